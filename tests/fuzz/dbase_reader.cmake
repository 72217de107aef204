kivo_add_fuzz(dbase_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/DbaseReaderFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/dbase_reader LINK kivo_data kivo_dbfio)
