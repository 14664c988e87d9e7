/*
 * Passes the stereo chorus class kvChorus to the ZORV_PLUGIN_ENTRY macro.
 */
#include "kvChorus.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvChorus)
