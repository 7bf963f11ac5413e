# Errors, commented strings and values, project-file and XML layouts, constants and utilities.
list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/commented_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plist_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_layout.cpp)
list(APPEND LOOMFILE_CORE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/constants_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/errors_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/plist_value_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/project_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/utils_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/xml_layout_test.cpp)
