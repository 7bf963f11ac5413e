# File elements, file references, groups and the adding of files and groups.
list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/file_element.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_reference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/group_editing.cpp)
list(APPEND LOOMFILE_OBJECTS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/file_element_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/group_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/group_editing_test.cpp)
