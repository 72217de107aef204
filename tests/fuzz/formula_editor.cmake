kivo_add_fuzz(formula_editor SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/FormulaEditorFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/formula_editor LINK kivo_calcdialogs)
