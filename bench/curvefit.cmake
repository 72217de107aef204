# The library's fits through its public path, with a counting malloc for the allocations per fit.
kivo_add_bench(bench_curvefit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_curvefit.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/MallocCounter.cpp LINK CurveFitPackage kivo_model)
target_include_directories(bench_curvefit PRIVATE ${CMAKE_SOURCE_DIR})
# The same benchmarks beside GSL's nonlinear least squares on the same curves, in one program. GSL is only a
# yardstick here: the library never links it.
find_package(GSL QUIET)
if(GSL_FOUND)
    kivo_add_bench(bench_curvefit_gsl SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_curvefit.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/CurveFitGsl.cpp ${CMAKE_CURRENT_SOURCE_DIR}/MallocCounter.cpp
                   LINK CurveFitPackage curvefit_core kivo_model GSL::gsl)
    target_include_directories(bench_curvefit_gsl PRIVATE ${CMAKE_SOURCE_DIR})
else()
    message(STATUS "libgsl-dev is not installed: skipping bench_curvefit_gsl, the comparison of the curve fits "
                   "with GSL")
endif()
