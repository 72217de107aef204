kivo_add_fuzz(reader_ini SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/ReaderIniFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/reader_ini LINK kivo_readerlib_common)
