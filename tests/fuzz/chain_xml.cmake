kivo_add_fuzz(chain_xml SOURCE ${CMAKE_CURRENT_LIST_DIR}/targets/ChainXmlFuzz.cpp
              CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/chain_xml LINK kivo_engine)
# The fuzzed chains are rooted in runs held in memory, as the engine's tests are; their standard curves fit through
# the build's curve-fit library.
foreach(t chain_xml_replay chain_xml_fuzz)
    if(TARGET ${t})
        target_link_libraries(${t} PRIVATE kivo_engine_test_runs)
        target_compile_definitions(${t} PRIVATE KIVO_CURVEFIT_LIBRARY="$<TARGET_FILE:CurveFitPackage>")
        add_dependencies(${t} CurveFitPackage)
    endif()
endforeach()
