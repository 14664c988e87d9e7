/*
 * Names kvAdaptiveDeEsser as the class for the ZORV_PLUGIN_ENTRY macro.
 */
#include "kvAdaptiveDeEsser.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvAdaptiveDeEsser)
