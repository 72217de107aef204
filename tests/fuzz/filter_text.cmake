kivo_add_fuzz(filter_text SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/FilterTextFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/filter_text LINK kivo_data)
