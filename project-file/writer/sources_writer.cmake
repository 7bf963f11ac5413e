# The project-file writer: encoder, sections, sorting, identifiers, batch additions, default settings.
list(APPEND LOOMFILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/document_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batch_updater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_settings_provider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sorting.cpp)
list(APPEND LOOMFILE_WRITER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/batch_updater_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/build_settings_provider_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/encoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference_generator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/roundtrip_corpus_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/sorting_test.cpp)
