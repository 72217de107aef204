kivo_add_fuzz(audit_backup SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/AuditBackupFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/audit_backup LINK kivo_core)
