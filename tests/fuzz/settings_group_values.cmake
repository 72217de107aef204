kivo_add_fuzz(settings_group_values SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/SettingsGroupValuesFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/settings_group_values LINK kivo_settings)
