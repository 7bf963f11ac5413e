list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/object_kind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linked_equality.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pbxproj.cpp
)
list(APPEND LOOMFILE_CORE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/object_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/pbxproj_read_test.cpp
)
