# zorv_add_plugin(<name> CODE <4 letters> CATEGORY <VST3 categories list> SOURCES ...)
#
# One VST3 bundle: JUCE's plug-in client compiled for this plug-in, the shared
# framework and JUCE library linked in, and only the VST3 entry points exported.
function(zorv_add_plugin name)
    cmake_parse_arguments(ARG "" "CODE" "CATEGORY;SOURCES" ${ARGN})
    juce_add_plugin(${name}
        PRODUCT_NAME ${name}
        PLUGIN_NAME ${name}
        COMPANY_NAME Zorv
        PLUGIN_MANUFACTURER_CODE Zorv
        PLUGIN_CODE ${ARG_CODE}
        VERSION ${PROJECT_VERSION}
        FORMATS VST3
        VST3_CATEGORIES ${ARG_CATEGORY}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE)
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE zorv_framework)
    target_link_options(${name}_VST3 PRIVATE
        "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map")
    set_property(TARGET ${name}_VST3 APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map)
    set_property(GLOBAL APPEND PROPERTY ZORV_PLUGINS ${name})
endfunction()
