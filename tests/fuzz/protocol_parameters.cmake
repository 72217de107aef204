kivo_add_fuzz(protocol_parameters SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/ProtocolParametersFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/protocol_parameters LINK kivo_model)
