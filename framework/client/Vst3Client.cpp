// JUCE's VST3 client, compiled once for every bundle of the family.
#include "client/ClientIdentity.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
