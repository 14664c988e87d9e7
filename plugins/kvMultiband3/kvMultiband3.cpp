/*
 * Makes the kvMultiband3 three-band compressor a plugin through ZORV_PLUGIN_ENTRY.
 */
#include "kvMultiband3.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvMultiband3)
