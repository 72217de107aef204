kivo_add_fuzz(window_messages SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/WindowMessagesFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/window_messages LINK kivo_platform)
