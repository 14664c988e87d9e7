#pragma once

#include "basics/Sample.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace Zorv
{
// A stereo peak shared between the audio thread, which raises it, and the
// editor's timer, which takes it and puts back the resting value. Both channels
// live in one 64-bit word so a reading never mixes two pairs, and taking is an
// exchange so a peak that arrives during a tick survives to the next one.
class PeakSlot
{
public:
    Stereo<float> load() const noexcept { return unpack (word.load (std::memory_order_relaxed)); }
    void store (Stereo<float> x) noexcept { word.store (pack (x), std::memory_order_relaxed); }
    Stereo<float> exchange (Stereo<float> x) noexcept
    {
        return unpack (word.exchange (pack (x), std::memory_order_relaxed));
    }

    // Stores x where keeps(held, x) says it is a new peak; a take between
    // the load and the store makes it compare again with the resting value.
    template <typename Keeps>
    void raise (Stereo<float> x, Keeps&& keeps) noexcept
    {
        auto held = word.load (std::memory_order_relaxed);
        while (keeps (unpack (held), x) &&
               !word.compare_exchange_weak (held, pack (x), std::memory_order_relaxed))
        {
        }
    }

private:
    static std::uint64_t pack (Stereo<float> x) noexcept
    {
        std::uint32_t l, r;
        std::memcpy (&l, &x.left, 4);
        std::memcpy (&r, &x.right, 4);
        return (std::uint64_t (r) << 32) | l;
    }
    static Stereo<float> unpack (std::uint64_t w) noexcept
    {
        const auto l = std::uint32_t (w), r = std::uint32_t (w >> 32);
        Stereo<float> x;
        std::memcpy (&x.left, &l, 4);
        std::memcpy (&x.right, &r, 4);
        return x;
    }

    std::atomic<std::uint64_t> word{0};
};
} // namespace Zorv
