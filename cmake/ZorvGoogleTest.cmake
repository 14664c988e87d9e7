# GoogleTest from the system, or from Debian's sources when cross-compiling
# (libgtest-dev ships them under /usr/src/googletest; they define the GTest::
# targets themselves).
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()

# Helpers several test binaries share: JUCE's message manager, heap boxes.
set(ZORV_TEST_SUPPORT_DIR ${PROJECT_SOURCE_DIR}/tests/support)

# _zorv_compile_test_as_one(<target>): a test target on JUCE has its sources
# compiled as one translation unit; each of them would otherwise spend seconds
# on the same headers and the same template instances. Their test files
# therefore give their file-local helpers names of their own. GCC would warn of
# every test whose fixture is file-local in a file the unit includes.
function(_zorv_compile_test_as_one target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# zorv_use_test_pch(<target>): most of a test's compile time goes into the
# same JUCE and GoogleTest headers and into optimising test code. One small
# target per kind (executable, or object library, whose code is compiled
# position-independent) compiles the headers once into a precompiled header,
# which every test target of that kind reuses. Test code is optimised
# lightly; the bundles and the DSP tests, which check the optimised code's
# bits, keep the full level.
function(zorv_use_test_pch target)
    get_target_property(type ${target} TYPE)
    string(TOLOWER ${type} kind)
    set(owner zorv_test_pch_${kind})
    if(NOT TARGET ${owner})
        if(type STREQUAL "EXECUTABLE")
            add_executable(${owner} ${ZORV_TEST_SUPPORT_DIR}/PrecompiledHeaderOwner.cpp)
            target_link_libraries(${owner} PRIVATE zorv_juce GTest::gtest_main)
        else()
            add_library(${owner} OBJECT ${ZORV_TEST_SUPPORT_DIR}/PrecompiledHeaderOwner.cpp)
            target_link_libraries(${owner} PRIVATE zorv_juce GTest::gtest)
        endif()
        target_compile_options(${owner} PRIVATE -O1)
        target_precompile_headers(${owner} PRIVATE
            <juce_audio_processors/juce_audio_processors.h> <juce_gui_extra/juce_gui_extra.h> <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
    target_compile_options(${target} PRIVATE -O1)
    _zorv_compile_test_as_one(${target})
endfunction()

# zorv_add_test(<name> SOURCES ... LIBS ...): one test binary, its cases registered with CTest.
# Binaries on JUCE share one precompiled header (zorv_use_test_pch).
function(zorv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_LIBS MATCHES "zorv_(framework|host|bundle_test_support)")
        zorv_use_test_pch(${name})
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endfunction()

# zorv_add_bundle_tests(<plug-in> SOURCES ...): the test binary <plug-in>_tests
# for a built bundle, with the shared bundle helpers (zorv_bundle_test_support,
# compiled once in tests/plugins), the plug-in's own folder on the include path
# (for the few in-process checks) and <PLUG-IN>_BUNDLE (upper case) naming the
# bundle.
function(zorv_add_bundle_tests plugin)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    zorv_add_test(${plugin}_tests SOURCES ${ARG_SOURCES} LIBS zorv_bundle_test_support)
    target_include_directories(${plugin}_tests PRIVATE
        ${PROJECT_SOURCE_DIR}/plugins/${plugin} ${CMAKE_CURRENT_SOURCE_DIR} ${ZORV_TEST_SUPPORT_DIR})
    string(TOUPPER ${plugin} upper)
    target_compile_definitions(${plugin}_tests PRIVATE
        ${upper}_BUNDLE="$<TARGET_GENEX_EVAL:${plugin}_VST3,$<TARGET_PROPERTY:${plugin}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    add_dependencies(${plugin}_tests ${plugin}_VST3)
endfunction()

# zorv_window_test(<plug-in> <scale> <theme> <width> <height> [--title]):
# the test host opens the bundle's editor in a real window under Xvfb and
# saves what the X server shows; ui_png_check checks its size and pixels.
function(zorv_window_test plugin scale theme width height)
    set(name ui_window_${plugin}_${scale}_${theme})
    set(png ${CMAKE_BINARY_DIR}/tests/ui/${plugin}-${scale}-${theme}.png)
    add_test(NAME ${name}_grab
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:kvhost> editor
                "$<GENEX_EVAL:$<TARGET_PROPERTY:${plugin}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" --png ${png} --scale ${scale} --theme ${theme})
    set_tests_properties(${name}_grab PROPERTIES FIXTURES_SETUP ${name})
    add_test(NAME ${name}_check COMMAND ui_png_check ${png} ${width} ${height} ${scale} ${theme} ${ARGN})
    set_tests_properties(${name}_check PROPERTIES FIXTURES_REQUIRED ${name})
endfunction()
