kivo_add_fuzz(formula_xml SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/targets/FormulaXmlFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/formula_xml LINK kivo_model)
