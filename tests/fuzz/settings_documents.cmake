kivo_add_fuzz(settings_documents SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/SettingsDocumentsFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/settings_documents LINK kivo_core)
