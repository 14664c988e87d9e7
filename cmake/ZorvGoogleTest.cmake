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

# zorv_add_test(<name> SOURCES ... LIBS ...): one test binary, its cases registered with CTest.
function(zorv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endfunction()
