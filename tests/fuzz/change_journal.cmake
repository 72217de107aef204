kivo_add_fuzz(change_journal SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/ChangeJournalFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/change_journal LINK kivo_data kivo_dbfio)
