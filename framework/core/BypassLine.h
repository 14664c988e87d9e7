#pragma once

#include "basics/Sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Zorv
{
// The host's bypass of a latent plug-in: the input, delayed by exactly the
// latency the host is told, so that a bypassed track stays in time with the
// others. It is written every block, bypassed or not, so switching either way
// plays the input of the moment and nothing stale.
//
// Capacity is fixed at construction; write() and readDelayed() neither
// allocate nor lock.
class BypassLine
{
public:
    BypassLine (int longestDelay, int longestBlock)
        : maxDelay (longestDelay), maxBlock (longestBlock), capacity (longestDelay + longestBlock),
          left (std::size_t (capacity)), right (std::size_t (capacity))
    {
    }

    int longestBlock() const noexcept { return maxBlock; }

    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        writePosition = 0;
    }

    // Makes n frames finite in place (non-finite samples become 0, as the
    // processed path takes them) and appends them, n at most longestBlock();
    // a null r (mono) appends l on both sides.
    void cleanAndWrite (float* l, float* r, int n) noexcept
    {
        const int first = std::min (n, capacity - writePosition);
        cleanAndCopy (l, r, 0, writePosition, first);
        cleanAndCopy (l, r, first, 0, n - first);
        writePosition = wrap (writePosition + n);
    }

    // Replaces l and r (r may be null) with the n frames written last, each
    // delayed by delay frames (clamped to longestDelay).
    void readDelayed (float* l, float* r, int n, int delay) const noexcept
    {
        const int start = wrap (writePosition - n - std::clamp (delay, 0, maxDelay));
        const int first = std::min (n, capacity - start);
        paste (l, r, start, 0, first);
        paste (l, r, 0, first, n - first);
    }

    // Whether the host bypasses the block to come, and by how much it delays
    // the input then: the latency it is told.
    void setBypass (bool on, int delay) noexcept
    {
        bypassed = on;
        bypassDelay = delay;
    }

    // While bypassed, the output of the n frames written last is the input
    // delayed as setBypass() said, so that what is metered as output is what
    // goes out; otherwise l and r are left as they are.
    void playIfBypassed (float* l, float* r, int n) const noexcept
    {
        if (bypassed)
            readDelayed (l, r, n, bypassDelay);
    }

private:
    int wrap (int position) const noexcept
    {
        if (position < 0)
            position += capacity;
        return position >= capacity ? position - capacity : position;
    }

    void cleanAndCopy (float* l, float* r, int from, int to, int n) noexcept
    {
        const auto channel = [from, to, n] (float* x, std::vector<float>& line)
        {
            for (int i = 0; i < n; ++i)
                line[std::size_t (to + i)] = x[from + i] = finiteOrZero (x[from + i]);
        };
        channel (l, left);
        if (r != nullptr)
            channel (r, right);
        else
            std::copy_n (left.begin() + to, std::max (n, 0), right.begin() + to);
    }

    void paste (float* l, float* r, int from, int to, int n) const noexcept
    {
        std::memcpy (l + to, left.data() + from, sizeof (float) * std::size_t (std::max (n, 0)));
        if (r != nullptr)
            std::memcpy (r + to, right.data() + from, sizeof (float) * std::size_t (std::max (n, 0)));
    }

    const int maxDelay, maxBlock, capacity;
    std::vector<float> left, right;
    int writePosition = 0;
    bool bypassed = false;
    int bypassDelay = 0;
};
} // namespace Zorv
