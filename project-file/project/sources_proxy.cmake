# Reference proxies.
list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reference_proxy.cpp)
