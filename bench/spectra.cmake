kivo_add_bench(spectra_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SpectraBench.cpp LINK kivo_model)
