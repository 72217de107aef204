kivo_add_bench(model_stats_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModelStatsBench.cpp LINK kivo_model)
