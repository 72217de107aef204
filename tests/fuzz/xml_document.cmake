kivo_add_fuzz(xml_document SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/XmlDocumentFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/xml_document LINK kivo_core)
