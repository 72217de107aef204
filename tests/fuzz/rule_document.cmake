kivo_add_fuzz(rule_document SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/RuleDocumentFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/rule_document LINK kivo_data)
