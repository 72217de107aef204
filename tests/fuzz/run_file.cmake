kivo_add_fuzz(run_file SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/RunFileFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/run_file LINK kivo_expimp_core)
