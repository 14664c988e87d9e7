/*
 * Hands the kvEqualizer class, once its header is included, to ZORV_PLUGIN_ENTRY.
 */
#include "kvEqualizer.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvEqualizer)
