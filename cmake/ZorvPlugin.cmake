# JUCE's VST3 client trusts the sizes in the private data it appends to a
# state. The client is compiled from a copy of Debian's juce_audio_plugin_client
# in the build tree with cmake/patches/juce-vst3-state-trailer.patch applied;
# the copy is remade when the patch or Debian's source changes.
function(_zorv_patch_vst3_client)
    get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(patch_file ${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-state-trailer.patch)
    set(copy ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client)
    set(wrapper VST3/juce_VST3_Wrapper.cpp)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_file})

    file(SHA256 ${patch_file} patch_hash)
    file(SHA256 ${modules}/juce_audio_plugin_client/${wrapper} source_hash)
    set(stamp ${copy}/.patched)
    if(EXISTS ${stamp})
        file(READ ${stamp} applied)
    endif()
    if(NOT applied STREQUAL "${patch_hash} ${source_hash}")
        find_program(ZORV_PATCH patch REQUIRED)
        file(REMOVE_RECURSE ${copy})
        file(COPY ${modules}/juce_audio_plugin_client DESTINATION ${CMAKE_BINARY_DIR}/juce-patched)
        # Debian ships the wrapper with CRLF line ends; the patch has LF ones.
        file(READ ${modules}/juce_audio_plugin_client/${wrapper} text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE ${copy}/${wrapper} "${text}")
        execute_process(COMMAND ${ZORV_PATCH} -p1 --forward --batch --input ${patch_file}
                        WORKING_DIRECTORY ${copy} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "cannot apply ${patch_file} to JUCE's VST3 client:\n${output}")
        endif()
        file(WRITE ${stamp} "${patch_hash} ${source_hash}")
    endif()
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    string(REPLACE "${modules}/juce_audio_plugin_client/" "${copy}/" sources "${sources}")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${sources})
    # Searched before Debian's modules, so that the client's own
    # <juce_audio_plugin_client/...> includes find the copy too.
    set(ZORV_PATCHED_JUCE_MODULES ${CMAKE_BINARY_DIR}/juce-patched PARENT_SCOPE)
endfunction()
_zorv_patch_vst3_client()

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
    target_include_directories(${name}_VST3 BEFORE PRIVATE ${ZORV_PATCHED_JUCE_MODULES})
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE zorv_framework)
    target_link_options(${name}_VST3 PRIVATE
        "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map")
    set_property(TARGET ${name}_VST3 APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map)
    set_property(GLOBAL APPEND PROPERTY ZORV_PLUGINS ${name})
endfunction()
