/*
 * Hands the kvFilters class, once its header is included, to ZORV_PLUGIN_ENTRY.
 */
#include "kvFilters.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvFilters)
