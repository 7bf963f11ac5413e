# Scheme files and per-user scheme lists: elements, actions, the scheme document, the scheme list.
list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme_management.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rules.cpp)
list(APPEND LOOMFILE_SCHEMES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/xml_fields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/elements_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/actions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/scheme_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/scheme_management_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/corpus_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/attribute_rules_test.cpp)
