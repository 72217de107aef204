# Helpers that keep the folder CMakeLists short: one library per folder, one test program per library.

set(KIVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(KIVO_WERROR)
    list(APPEND KIVO_WARNINGS -Werror)
endif()
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A unity batch includes each source like a header, so GCC would warn on every test fixture type of an
    # anonymous namespace; each name stays unique within its target.
    list(APPEND KIVO_WARNINGS -Wno-subobject-linkage)
endif()
set(KIVO_PCH ${CMAKE_SOURCE_DIR}/cmake/kivo_pch.h)
# Test and benchmark code needs no deep optimisation: it is mostly assertions, compiled once, while the product
# libraries it calls keep theirs. Sanitizer builds keep their own level.
set(KIVO_TEST_CODE_OPTIMIZATION "")
if(NOT KIVO_SANITIZE)
    set(KIVO_TEST_CODE_OPTIMIZATION -O0)
endif()
set(KIVO_TEST_UNITY_BATCH_SIZE 32)

if(KIVO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(KIVO_LIBFUZZER)
    # Coverage for every library the fuzz targets link; the fuzz programs add the libFuzzer main. Undefined behaviour
    # ends the run as a finding, as an address fault does.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# kivo_glob_sources(<out-var> <dir> [RECURSE]): the .cpp/.h files of a folder. Subfolders that have their
# own CMakeLists.txt belong to their own target and are left out.
function(kivo_glob_sources out dir)
    cmake_parse_arguments(G "RECURSE" "" "" ${ARGN})
    if(G_RECURSE)
        file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
        file(GLOB_RECURSE sublists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
        foreach(sub ${sublists})
            get_filename_component(subdir ${sub} DIRECTORY)
            list(FILTER files EXCLUDE REGEX "^${subdir}/")
        endforeach()
    else()
        file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    endif()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# kivo_use_pch(<target> <group> <headers...>): one precompiled header per group of targets with the same flags.
# The first target of a group builds it, the others reuse it: building a precompiled header costs more than the
# parsing it saves in a small target.
function(kivo_use_pch target group)
    get_property(provider GLOBAL PROPERTY KIVO_PCH_PROVIDER_${group})
    if(provider)
        target_precompile_headers(${target} REUSE_FROM ${provider})
    else()
        target_precompile_headers(${target} PRIVATE ${ARGN})
        set_property(GLOBAL PROPERTY KIVO_PCH_PROVIDER_${group} ${target})
    endif()
endfunction()

# kivo_add_library(<name> [SHARED] [RECURSE] [NO_PCH] DIR <dir> [PCH_GROUP <group>] [EXCLUDE <files...>]
#                  LINK <libs...>)
# A static library (or shared) built from every source of <dir> but the EXCLUDE files, which another target
# compiles. The include root is the source root, so headers are included by their folder:
# #include "core/XmlValues.h".
function(kivo_add_library name)
    cmake_parse_arguments(L "SHARED;RECURSE;NO_PCH" "DIR;PCH_GROUP" "LINK;EXCLUDE" ${ARGN})
    if(L_RECURSE)
        kivo_glob_sources(srcs ${L_DIR} RECURSE)
    else()
        kivo_glob_sources(srcs ${L_DIR})
    endif()
    if(L_EXCLUDE)
        list(REMOVE_ITEM srcs ${L_EXCLUDE})
    endif()
    set(flags "")
    foreach(f SHARED NO_PCH)
        if(L_${f})
            list(APPEND flags ${f})
        endif()
    endforeach()
    if(L_PCH_GROUP)
        list(APPEND flags PCH_GROUP ${L_PCH_GROUP})
    endif()
    kivo_add_library_from(${name} "${srcs}" ${flags} LINK ${L_LINK})
endfunction()

# kivo_add_library_from(<name> <sources> [SHARED] [NO_PCH] [PCH_GROUP <group>] LINK <libs...>): the library of
# a list of sources, as kivo_add_library describes.
function(kivo_add_library_from name srcs)
    cmake_parse_arguments(L "SHARED;NO_PCH" "PCH_GROUP" "LINK" ${ARGN})
    set(stub "")
    if(NOT srcs)
        # A folder without sources still gives a target, so the targets that link it need no condition.
        set(stub ${CMAKE_BINARY_DIR}/generated/${name}_empty.cpp)
        file(WRITE ${stub} "namespace kivo { void ${name}_placeholder() {} }\n")
        set(srcs ${stub})
    endif()
    if(L_SHARED)
        add_library(${name} SHARED ${srcs})
    else()
        add_library(${name} STATIC ${srcs})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_compile_options(${name} PRIVATE ${KIVO_WARNINGS})
    if(L_LINK)
        target_link_libraries(${name} PUBLIC ${L_LINK})
    endif()
    if(NOT L_NO_PCH AND NOT stub)
        if(NOT L_PCH_GROUP)
            set(L_PCH_GROUP core)
        endif()
        kivo_use_pch(${name} ${L_PCH_GROUP} ${KIVO_PCH})
    endif()
endfunction()

# kivo_add_gui_folder(<folder> LINK <libs...> [WIDGETS_LINK <libs...>] [EXCLUDE <files...>])
# The two libraries of a GUI folder: kivo_<folder>, its QtCore part (every source below the folder but
# <folder>/widgets, in subfolders too), built in every pass and never linking QtWidgets; and, with the GUI,
# kivo_<folder>_widgets from <folder>/widgets (and its subfolders), which links the QtCore part, core/widgets and
# QtWidgets. Files added to a subfolder join their library without a change here.
function(kivo_add_gui_folder folder)
    cmake_parse_arguments(G "" "" "LINK;WIDGETS_LINK;EXCLUDE" ${ARGN})
    set(dir ${CMAKE_SOURCE_DIR}/${folder})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/widgets/")
    if(G_EXCLUDE)
        list(REMOVE_ITEM srcs ${G_EXCLUDE})
    endif()
    kivo_add_library_from(kivo_${folder} "${srcs}" LINK ${G_LINK})
    if(KIVO_BUILD_GUI)
        file(GLOB_RECURSE wsrcs CONFIGURE_DEPENDS ${dir}/widgets/*.cpp ${dir}/widgets/*.h)
        kivo_add_library_from(kivo_${folder}_widgets "${wsrcs}" PCH_GROUP gui
                              LINK kivo_${folder} kivo_core_widgets ${G_WIDGETS_LINK} Qt6::Widgets)
    endif()
endfunction()

# kivo_add_test(<name> DIR <dir> LINK <libs...> [GUI] [SHARDS <n>] [FIXTURES <fixtures...>] [EXCLUDE <files...>]
#               [EXCLUDE_DIRS <dirs...>]): one GoogleTest program for a test folder and its subfolders, run whole
# (kivo_add_test_entries);
# FIXTURES names CTest fixtures every test of it needs; EXCLUDE leaves out files that a shared library of the
# tests compiles, EXCLUDE_DIRS subfolders that belong to another test program.
# GUI tests get a QApplication (offscreen), QTGUI tests a QGuiApplication (offscreen, label nongui), the others a
# QCoreApplication; all come from the test main.
function(kivo_add_test name)
    cmake_parse_arguments(T "GUI;QTGUI" "DIR;SHARDS" "LINK;FIXTURES;EXCLUDE;EXCLUDE_DIRS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp ${T_DIR}/*.h)
    if(T_EXCLUDE)
        list(REMOVE_ITEM srcs ${T_EXCLUDE})
    endif()
    foreach(d ${T_EXCLUDE_DIRS})
        list(FILTER srcs EXCLUDE REGEX "^${d}/")
    endforeach()
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    # Many copy the generated reader installations: made before the program, so it runs alone after its build.
    add_dependencies(${name} kivo_reader_installations)
    # Test files share much of what they include and instantiate: larger unity batches than the libraries'.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                             UNITY_BUILD_BATCH_SIZE ${KIVO_TEST_UNITY_BATCH_SIZE})
    target_compile_options(${name} PRIVATE ${KIVO_WARNINGS})
    target_compile_definitions(${name} PRIVATE KIVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               KIVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(T_GUI)
        target_link_libraries(${name} PRIVATE ${T_LINK} kivo_test_main_gui)
        set(labels gui)
    elseif(T_QTGUI)
        target_link_libraries(${name} PRIVATE ${T_LINK} kivo_test_main_qtgui)
        set(labels nongui)
    else()
        target_link_libraries(${name} PRIVATE ${T_LINK} kivo_test_main)
        set(labels nongui)
    endif()
    target_compile_options(${name} PRIVATE ${KIVO_TEST_CODE_OPTIMIZATION})
    kivo_use_pch(${name} test_${labels} ${KIVO_PCH} <gtest/gtest.h> ${CMAKE_SOURCE_DIR}/tests/support/QtPrinters.h)
    if(NOT T_SHARDS)
        set(T_SHARDS 1)
    endif()
    kivo_add_test_entries(${name} ${T_SHARDS} LABELS ${labels} FIXTURES ${T_FIXTURES})
endfunction()

# kivo_add_fuzz(<name> SOURCE <file> CORPUS <dir> LINK <libs...>)
# The file defines LLVMFuzzerTestOneInput. It always becomes a CTest that feeds every file of the corpus to
# that entry point; with KIVO_LIBFUZZER (a clang build, see scripts/fuzz.sh) it also becomes a libFuzzer program.
function(kivo_add_fuzz name)
    cmake_parse_arguments(F "" "SOURCE;CORPUS" "LINK" ${ARGN})
    if(NOT TARGET kivo_fuzz_replay_main)
        # The replaying main, compiled once for every fuzz target.
        add_library(kivo_fuzz_replay_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    endif()
    add_executable(${name}_replay ${F_SOURCE})
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name}_replay PRIVATE ${F_LINK} kivo_fuzz_replay_main)
    target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR})
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${F_CORPUS})
    set_tests_properties(${name}_corpus PROPERTIES LABELS "nongui;fuzz")
    if(KIVO_LIBFUZZER)
        add_executable(${name}_fuzz ${F_SOURCE})
        set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
        target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name}_fuzz PRIVATE ${F_LINK})
    endif()
endfunction()

# kivo_add_test_entries(<program> <shards> [LABELS <labels...>] [FIXTURES <fixtures...>] [ENVIRONMENT <vars...>]
#                       [ARGS <args...>] [NAME <name>]): the CTest entries of a GoogleTest program. The program runs
# whole, its tests in a shuffled order (GTEST_SHUFFLE; the log names the seed, GTEST_RANDOM_SEED repeats one), so tests
# that only pass in a process of their own show; <shards> entries split a long program between the cores
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX). A failure lists the failed tests at the end of the program's output.
function(kivo_add_test_entries program shards)
    cmake_parse_arguments(E "" "NAME" "LABELS;FIXTURES;ENVIRONMENT;ARGS" ${ARGN})
    if(NOT E_NAME)
        set(E_NAME ${program})
    endif()
    set(env "QT_QPA_PLATFORM=offscreen" "GTEST_SHUFFLE=1" ${E_ENVIRONMENT})
    foreach(i RANGE 1 ${shards})
        math(EXPR index "${i} - 1")
        if(shards EQUAL 1)
            set(entry ${E_NAME})
            set(shard_env ${env})
        else()
            set(entry ${E_NAME}/${i})
            set(shard_env ${env} GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
        endif()
        add_test(NAME ${entry} COMMAND ${program} ${E_ARGS})
        # Long programs, the ones in shards, start first.
        set_tests_properties(${entry} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests LABELS "${E_LABELS}"
                                                 ENVIRONMENT "${shard_env}" COST ${shards})
        if(E_FIXTURES)
            set_tests_properties(${entry} PROPERTIES FIXTURES_REQUIRED "${E_FIXTURES}")
        endif()
    endforeach()
endfunction()
