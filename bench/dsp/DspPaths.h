#pragma once

#include "basics/CpuFeatures.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Each benchmark body built twice, as the framework builds its DSP loop
// (core/DspLoop.h): a baseline build and, on x86-64, an FMA build, each with
// everything it calls inlined so that the whole timed path takes its build's
// instructions. A body registers as <name>/baseline and, where the CPU has
// AVX2 and FMA, as <name>/fma. The framework picks the FMA build on such CPUs.
//
// A body may report a hash of its output bits; both builds must give the same
// bits (std::fma is exact and contraction is off), and the FMA entry fails
// when they differ.

namespace Zorv::Bench
{
using Body = void (*) (benchmark::State&);

// FNV-1a over the bits of the outputs.
class OutputBits
{
public:
    void add (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        hash = (hash ^ bits) * 16777619u;
    }
    // A stereo output held in two arrays, frame by frame.
    void addFrames (const std::vector<float>& left, const std::vector<float>& right) noexcept
    {
        for (std::size_t i = 0; i < left.size() && i < right.size(); ++i)
        {
            add (left[i]);
            add (right[i]);
        }
    }
    std::uint32_t value() const noexcept { return hash; }

private:
    std::uint32_t hash = 2166136261u;
};

namespace detail
{
// The hash the running body reported, taken by the entry that ran it.
inline std::optional<std::uint32_t> reportedBits;

template <Body body>
[[gnu::flatten]] void baselineBuild (benchmark::State& state)
{
    body (state);
}

#if defined(__x86_64__)
template <Body body>
[[gnu::flatten, gnu::target ("avx2,fma")]] void fmaBuild (benchmark::State& state)
{
    body (state);
}
#endif

// Each build's hash for one benchmark and argument.
struct BuildBits
{
    std::optional<std::uint32_t> baseline;
    std::optional<std::uint32_t> fma;
};

inline void runAndCompare (Body build, bool isFma, BuildBits& bits, benchmark::State& state)
{
    reportedBits.reset();
    build (state);
    if (!reportedBits)
        return;
    (isFma ? bits.fma : bits.baseline) = reportedBits;
    if (bits.baseline && bits.fma && *bits.baseline != *bits.fma)
        state.SkipWithError ("the FMA build's output bits differ from the baseline build's");
}
} // namespace detail

// Called by a body after an untimed pass over its input.
inline void reportOutputBits (benchmark::State& state, const OutputBits& bits)
{
    detail::reportedBits = bits.value();
    char label[24];
    std::snprintf (label, sizeof label, "bits %08x", static_cast<unsigned> (bits.value()));
    state.SetLabel (label);
}

// Registers body's entries, one pair per argument (none when args is empty).
template <Body body>
int registerBuilds (const std::string& name, std::initializer_list<std::int64_t> args = {})
{
    struct Build
    {
        const char* suffix;
        Body run;
        bool isFma;
    };
    std::initializer_list<Build> builds = {
        {"baseline", detail::baselineBuild<body>, false},
#if defined(__x86_64__)
        {"fma", detail::fmaBuild<body>, true}
#endif
    };
    const std::vector<std::int64_t> each = args.size() == 0 ? std::vector<std::int64_t>{0} : args;
    for (const auto arg : each)
    {
        static std::map<std::int64_t, detail::BuildBits> bitsByArg; // lives as long as the entries
        auto& bits = bitsByArg[arg];
        for (const auto& build : builds)
        {
#if defined(__x86_64__)
            if (build.isFma && !cpuHasAvx2Fma())
                continue;
#endif
            auto* entry = benchmark::RegisterBenchmark (
                (name + "/" + build.suffix).c_str(), [build, &bits] (benchmark::State& state)
                { detail::runAndCompare (build.run, build.isFma, bits, state); });
            if (args.size() != 0)
                entry->Arg (arg);
        }
    }
    return 0;
}
} // namespace Zorv::Bench

// Registers a benchmark body in both builds, without arguments or once per argument.
#define ZORV_DSP_BENCHMARK(body)                                                                             \
    [[maybe_unused]] const int body##Builds = ::Zorv::Bench::registerBuilds<body> (#body)
#define ZORV_DSP_BENCHMARK_ARGS(body, ...)                                                                   \
    [[maybe_unused]] const int body##Builds = ::Zorv::Bench::registerBuilds<body> (#body, {__VA_ARGS__})
