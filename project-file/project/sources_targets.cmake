list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/product_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/target_dependency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swift_package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_operations.cpp
)
list(APPEND LOOMFILE_PROJECT_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/product_type_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/target_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/target_dependency_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/swift_package_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/project_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/project_operations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/corpus_entries_test.cpp
)
