/*
 * Passes kvDeEsser, the lookahead de-esser with three reduction modes, to ZORV_PLUGIN_ENTRY.
 */
#include "kvDeEsser.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (kvDeEsser)
