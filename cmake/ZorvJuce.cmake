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
