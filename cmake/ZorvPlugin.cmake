# JUCE's VST3 client trusts the sizes in the private data it appends to a
# state, on Linux lets its own thread run a new editor's messages until the
# host attaches it, and prepares the processor only after a host may have read
# its latency. The client is compiled from a patched copy (see
# zorv_patch_juce_module), once for the whole family by framework/client, which
# searches the copy before Debian's modules so that the client's own
# <juce_audio_plugin_client/...> includes find it too. The client targets JUCE
# links into each bundle keep their settings but lose their sources.
zorv_patch_juce_module(juce_audio_plugin_client
    FILES VST3/juce_VST3_Wrapper.cpp
    PATCHES ${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-state-trailer.patch
            ${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-editor-thread.patch
            ${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-setup-latency.patch)
set_property(TARGET juce_audio_plugin_client_VST3 juce_audio_plugin_client_utils PROPERTY INTERFACE_SOURCES "")

# The maker, as every bundle and the shared client name it.
set(ZORV_MANUFACTURER Zorv)
string(HEX ${ZORV_MANUFACTURER} ZORV_MANUFACTURER_CODE_HEX)
set(ZORV_MANUFACTURER_CODE_HEX 0x${ZORV_MANUFACTURER_CODE_HEX})

# zorv_add_plugin(<name> CODE <4 letters> CATEGORY <VST3 categories list> SOURCES ...)
#
# One VST3 bundle: the family's VST3 client with this plug-in's identity, the
# shared framework and JUCE library linked in, and only the VST3 entry points
# exported. Every bundle is an effect without MIDI, as the shared client is
# compiled.
function(zorv_add_plugin name)
    cmake_parse_arguments(ARG "" "CODE" "CATEGORY;SOURCES" ${ARGN})
    juce_add_plugin(${name}
        PRODUCT_NAME ${name}
        PLUGIN_NAME ${name}
        COMPANY_NAME ${ZORV_MANUFACTURER}
        PLUGIN_MANUFACTURER_CODE ${ZORV_MANUFACTURER}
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
    target_sources(${name}_VST3 PRIVATE ${PROJECT_SOURCE_DIR}/framework/client/BundleIdentity.cpp)
    target_link_libraries(${name}_VST3 PRIVATE zorv_vst3_client)
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE zorv_framework)
    target_link_options(${name}_VST3 PRIVATE
        "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map")
    set_property(TARGET ${name}_VST3 APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map)
    set_property(GLOBAL APPEND PROPERTY ZORV_PLUGINS ${name})
endfunction()
