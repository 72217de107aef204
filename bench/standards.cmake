kivo_add_bench(standards_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StandardsBench.cpp LINK kivo_engine kivo_engine_test_runs)
target_include_directories(standards_bench PRIVATE ${CMAKE_SOURCE_DIR})
# The benchmarks fit through the library beside them.
if(TARGET standards_bench)
    add_dependencies(standards_bench CurveFitPackage)
endif()
