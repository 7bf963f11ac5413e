# Reference proxies.
list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reference_proxy.cpp)
list(APPEND LOOMFILE_PROJECT_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference_proxy_test.cpp)
