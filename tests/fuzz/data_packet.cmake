kivo_add_fuzz(data_packet SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/DataPacketFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/data_packet LINK kivo_data)
