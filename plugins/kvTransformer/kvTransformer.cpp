/*
 * Names kvTransformer as the DSP class behind this plug-in's entry point.
 */
#include "kvTransformer.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvTransformer)
