kivo_add_bench(data_mapper SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DataMapperBench.cpp LINK kivo_rundump kivo_mkreaderfix
               kivo_data)
