# Project bundles, workspaces, breakpoint lists, workspace settings and configuration files.
list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xcconfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workspace_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workspace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/breakpoint_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shared_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loomfile.cpp)
list(APPEND LOOMFILE_BUNDLE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/xcconfig_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/workspace_settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/workspace_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/breakpoint_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/loomfile_test.cpp)
