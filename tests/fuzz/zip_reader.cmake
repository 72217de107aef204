kivo_add_fuzz(zip_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/ZipReaderFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/zip_reader LINK kivo_data)
