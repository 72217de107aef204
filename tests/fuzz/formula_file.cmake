kivo_add_fuzz(formula_file SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/FormulaFileFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/formula_file LINK kivo_calcdialogs)
