/*
 * Names kvTapeEcho as the DSP class behind this plug-in's entry point.
 */
#include "kvTapeEcho.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvTapeEcho)
