/*
 * Passes kvCompressor, the stereo compressor with an external side-chain key, to
 * ZORV_PLUGIN_ENTRY.
 */
#include "kvCompressor.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvCompressor)
