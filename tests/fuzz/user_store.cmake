kivo_add_fuzz(user_store SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/UserStoreFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/user_store LINK kivo_readerlib_common)
