kivo_add_fuzz(text_table SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/TextTableFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/text_table LINK kivo_data)
