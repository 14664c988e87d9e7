#pragma once

#include "BundleHost.h"

// The built kvCompressor bundle through the shared bundle helpers.
namespace CompressorHost
{
using namespace BundleHost;

// The host rate the tests render at where they name no other.
constexpr double rate = 48000.0;

inline std::unique_ptr<Zorv::Host::HostedPlugin> load()
{
    return BundleHost::load (KVCOMPRESSOR_BUNDLE);
}

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVCOMPRESSOR_BUNDLE, input, options);
}
} // namespace CompressorHost
