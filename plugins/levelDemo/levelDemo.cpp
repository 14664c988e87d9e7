/*
 * Names levelDemo as the DSP class behind this plug-in's entry point.
 */
#include "levelDemo.h"

#include "core/KvPluginAudioProcessor.h"

ZORV_PLUGIN_ENTRY (levelDemo)
