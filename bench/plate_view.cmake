# Repainting the plate view of the large generated run. Cell texts need a QGuiApplication: the bench main is
# compiled in with it.
add_executable(plate_view_bench ${CMAKE_CURRENT_SOURCE_DIR}/PlateViewBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp)
set_target_properties(plate_view_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_compile_options(plate_view_bench PRIVATE ${KIVO_WARNINGS})
target_compile_definitions(plate_view_bench PRIVATE KIVO_BENCH_QTGUI KIVO_READER_LIB_DIR="${CMAKE_BINARY_DIR}/lib/kivo")
target_link_libraries(plate_view_bench PRIVATE kivo_app kivo_rundump kivo_mkreaderfix benchmark::benchmark)
target_include_directories(plate_view_bench PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(plate_view_bench kivo_expimp kivo_login)
