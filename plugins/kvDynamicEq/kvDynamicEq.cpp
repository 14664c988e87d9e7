/*
 * Hands the kvDynamicEq class, once its header is included, to ZORV_PLUGIN_ENTRY.
 */
#include "kvDynamicEq.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvDynamicEq)
