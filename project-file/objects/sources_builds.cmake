# Build files, build phases, build rules, configurations, configuration lists and container item proxies.
list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/build_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_phase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/copy_files_build_phase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_script_build_phase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_configuration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configuration_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/container_item_proxy.cpp
)
list(APPEND LOOMFILE_OBJECTS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/build_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/build_phase_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/build_rule_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/build_configuration_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/container_item_proxy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/build_objects_read_test.cpp
)
