kivo_add_bench(kinetic_fit_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/KineticFitBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/engine/support/TestRun.cpp
               ${CMAKE_SOURCE_DIR}/tests/engine/support/WholeChain.cpp LINK kivo_engine)
target_include_directories(kinetic_fit_bench PRIVATE ${CMAKE_SOURCE_DIR})
# The benchmarks fit through the library beside them.
if(TARGET kinetic_fit_bench)
    add_dependencies(kinetic_fit_bench CurveFitPackage)
endif()
