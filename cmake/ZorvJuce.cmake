# JUCE's modules compiled once for the whole family.
#
# zorv_juce links the juce::juce_* module targets PRIVATE, so their sources are
# compiled into it alone, and re-exports their include directories and
# definitions to its users. Every plug-in, the test host and the tests link it
# and no JUCE module directly; the module flags below are therefore the same in
# every translation unit.

set(ZORV_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics
    juce::juce_audio_formats juce::juce_audio_processors)

option(ZORV_JUCE_HOSTING "Compile JUCE's VST3 and LV2 hosting into the shared JUCE library" ON)

set(ZORV_JUCE_DEFINITIONS
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=JucePlugin_Build_Standalone # spelled as juce_add_plugin does
    JucePlugin_Build_VST=0
    JucePlugin_Build_VST3=1
    JucePlugin_Build_AU=0
    JucePlugin_Build_AUv3=0
    JucePlugin_Build_AAX=0
    JucePlugin_Build_Standalone=0
    JucePlugin_Build_Unity=0
    JucePlugin_Build_LV2=0
    JucePlugin_Enable_ARA=0)
if(ZORV_JUCE_HOSTING)
    list(APPEND ZORV_JUCE_DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
endif()

# zorv_patch_juce_module(<module> [TARGET <module target>] FILES <files> PATCHES <patches>)
#
# Mends faults in Debian's JUCE: the module is copied to
# <build>/juce-patched/<module>, FILES (paths in the module, which Debian ships
# with CRLF line ends; the patches have LF ones) are converted to LF, PATCHES
# are applied in order with patch -p1, and TARGET's sources, if given, are
# taken from the copy. The copy is remade when a patch or Debian's source changes.
set(ZORV_PATCHED_JUCE_MODULES ${CMAKE_BINARY_DIR}/juce-patched)

function(zorv_patch_juce_module module)
    cmake_parse_arguments(ARG "" "TARGET" "FILES;PATCHES" ${ARGN})
    get_target_property(modules juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(copy ${ZORV_PATCHED_JUCE_MODULES}/${module})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_PATCHES})

    set(hashes "")
    foreach(file IN LISTS ARG_PATCHES)
        file(SHA256 ${file} hash)
        string(APPEND hashes "${hash} ")
    endforeach()
    foreach(file IN LISTS ARG_FILES)
        file(SHA256 ${modules}/${module}/${file} hash)
        string(APPEND hashes "${hash} ")
    endforeach()
    set(stamp ${copy}/.patched)
    if(EXISTS ${stamp})
        file(READ ${stamp} applied)
    endif()
    if(NOT applied STREQUAL hashes)
        find_program(ZORV_PATCH patch REQUIRED)
        file(REMOVE_RECURSE ${copy})
        file(COPY ${modules}/${module} DESTINATION ${ZORV_PATCHED_JUCE_MODULES})
        foreach(file IN LISTS ARG_FILES)
            file(READ ${modules}/${module}/${file} text)
            string(REPLACE "\r\n" "\n" text "${text}")
            file(WRITE ${copy}/${file} "${text}")
        endforeach()
        foreach(patch_file IN LISTS ARG_PATCHES)
            execute_process(COMMAND ${ZORV_PATCH} -p1 --forward --batch --input ${patch_file}
                            WORKING_DIRECTORY ${copy} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "cannot apply ${patch_file} to JUCE's ${module}:\n${output}")
            endif()
        endforeach()
        file(WRITE ${stamp} "${hashes}")
    endif()
    if(ARG_TARGET)
        get_target_property(sources ${ARG_TARGET} INTERFACE_SOURCES)
        string(REPLACE "${modules}/${module}/" "${copy}/" sources "${sources}")
        set_property(TARGET ${ARG_TARGET} PROPERTY INTERFACE_SOURCES ${sources})
    endif()
endfunction()

# The test host's XEmbedComponent queues resizes that can outlive it. Only the
# module's sources move to the copy; its flags and headers stay Debian's.
zorv_patch_juce_module(juce_gui_extra TARGET juce_gui_extra
    FILES native/juce_linux_XEmbedComponent.cpp
    PATCHES ${PROJECT_SOURCE_DIR}/cmake/patches/juce-xembed-async-resize.patch)

add_library(zorv_juce STATIC)
target_link_libraries(zorv_juce PRIVATE ${ZORV_JUCE_MODULES})
set_target_properties(zorv_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_compile_definitions(zorv_juce PUBLIC ${ZORV_JUCE_DEFINITIONS})
target_compile_features(zorv_juce PUBLIC cxx_std_17)

foreach(module IN LISTS ZORV_JUCE_MODULES)
    target_include_directories(zorv_juce SYSTEM PUBLIC
        $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(zorv_juce PUBLIC
        $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    # System libraries and header-only helpers; the modules themselves stay private.
    target_link_libraries(zorv_juce PUBLIC
        "$<FILTER:$<TARGET_PROPERTY:${module},INTERFACE_LINK_LIBRARIES>,EXCLUDE,^(juce::)?juce_(core|events|data_structures|graphics|gui_basics|gui_extra|audio_basics|audio_formats|audio_processors)$>")
endforeach()

# Debian's JUCE adds these only to juce_add_* targets.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZORV_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)
target_link_libraries(zorv_juce PUBLIC PkgConfig::ZORV_IMAGE_LIBS)
