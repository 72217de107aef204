# The version text: the project version plus `git describe` when the source is a git checkout.
find_package(Git QUIET)
set(KIVO_GIT_DESCRIBE "")
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --tags
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE KIVO_GIT_DESCRIBE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(KIVO_GIT_DESCRIBE STREQUAL "")
    set(KIVO_GIT_DESCRIBE "unknown")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/KivoVersion.h.in ${CMAKE_BINARY_DIR}/generated/KivoVersion.h @ONLY)
