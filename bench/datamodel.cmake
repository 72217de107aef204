kivo_add_bench(datamodel_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DataModelBench.cpp LINK kivo_model)
