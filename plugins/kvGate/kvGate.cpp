/*
 * Makes the kvGate stereo noise gate a plugin through ZORV_PLUGIN_ENTRY.
 */
#include "kvGate.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvGate)
