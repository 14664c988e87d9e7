#include "dsp/Kiss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The generator written out with Python's unbounded integers, reduced modulo
// 2^64 by hand, and the value in [-1, 1] rounded to single precision with
// integer arithmetic (round half to even at 24 significant bits), so that
// neither the wrapping nor the float conversions come from C++.
const char* const referenceScript = R"(
import sys
M = (1 << 64) - 1
def round24(n):
    s = -1 if n < 0 else 1
    n = abs(n)
    shift = n.bit_length() - 24
    if shift <= 0:
        return s * n
    q, rest = divmod(n, 1 << shift)
    half = 1 << (shift - 1)
    if rest > half or (rest == half and q & 1):
        q += 1
    return s * (q << shift)
x, y, z, c = 123456789, 362436000, 521288629, 7654321
for i in range(int(sys.argv[1])):
    x = (69069 * x + 12345) & M
    y ^= (y << 13) & M
    y ^= y >> 17
    y ^= (y << 5) & M
    t = (698769069 * z + c) & M
    c = t >> 32
    z = t
    u = (x + y + z + (1 << 63) + 1) & M
    r = round24(2 * round24(u) - (1 << 64)) / float(1 << 64)
    print(u, r.hex())
)";

struct Step
{
    std::uint64_t integer;
    float value;
};

std::vector<Step> referenceSteps (int count)
{
    const std::string command =
        "/usr/bin/python3 -c '" + std::string (referenceScript) + "' " + std::to_string (count);
    std::vector<Step> steps;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        unsigned long long integer = 0;
        char hex[64];
        while (std::fscanf (pipe, "%llu %63s", &integer, hex) == 2)
            steps.push_back ({integer, std::strtof (hex, nullptr)});
        EXPECT_EQ (pclose (pipe), 0);
    }
    else
        ADD_FAILURE() << "cannot run python3";
    return steps;
}
} // namespace

TEST (Kiss, FollowsTheAlgorithmStepByStep)
{
    const int count = 5000;
    const auto expected = referenceSteps (count);
    ASSERT_EQ (expected.size(), static_cast<std::size_t> (count));
    Zorv::KISS integers, values;
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ (integers.nextInteger(), expected[(std::size_t)i].integer) << i;
        ASSERT_EQ (values.nextFloat(), expected[(std::size_t)i].value) << i;
    }
}

// Uniform on [-1, 1]: mean 0, variance 1/3, every value within the range.
TEST (Kiss, ValuesAreUniformOnTheUnitRange)
{
    Zorv::KISS kiss;
    const int count = 1 << 20;
    double sum = 0.0, squares = 0.0;
    int below = 0;
    for (int i = 0; i < count; ++i)
    {
        const float r = kiss.nextFloat();
        ASSERT_GE (r, -1.0f);
        ASSERT_LE (r, 1.0f);
        sum += r;
        squares += double (r) * r;
        below += r < -0.5f ? 1 : 0;
    }
    EXPECT_NEAR (sum / count, 0.0, 5e-3);
    EXPECT_NEAR (squares / count, 1.0 / 3.0, 5e-3);
    EXPECT_NEAR (double (below) / count, 0.25, 5e-3);
}

TEST (Kiss, EveryObjectStartsFromTheSameSeeds)
{
    Zorv::KISS first, second;
    for (int i = 0; i < 100; ++i)
        first.nextInteger();
    Zorv::KISS third;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (second.nextFloat(), third.nextFloat()) << i;
}
