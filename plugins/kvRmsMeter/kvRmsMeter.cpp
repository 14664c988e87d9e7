/*
 * Makes the kvRmsMeter peak and RMS meter a plugin through ZORV_PLUGIN_ENTRY.
 */
#include "kvRmsMeter.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvRmsMeter)
