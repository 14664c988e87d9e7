#include "dsp/Kiss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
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

// The value in [-1, 1] for each integer u given, rounded as above.
const char* const valueScript = R"(
import sys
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
for u in sys.argv[1:]:
    print((round24(2 * round24(int(u)) - (1 << 64)) / float(1 << 64)).hex())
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

// Integers that round only by their lowest bits: halfway between two floats
// and one above or below, at and above 2^63, where the conversion of the top
// bit differs, and below it. State words x, y and z of 0 make the next
// integer 12346 + c + 2^63, so c picks it.
TEST (Kiss, RoundsEveryIntegerToTheNearestFloat)
{
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    const std::uint64_t cases[] = {
        0,
        1,
        top - 1,
        top,
        top + 1,
        ~std::uint64_t{0},
        top + (std::uint64_t{1} << 39),     // halfway: stays on the even float
        top + (std::uint64_t{1} << 39) + 1, // just above halfway: up
        top + (std::uint64_t{1} << 39) - 1,
        top + (std::uint64_t{3} << 39), // halfway: up to the even float
        top + (std::uint64_t{3} << 39) - 1,
        ~std::uint64_t{0} - (std::uint64_t{1} << 39), // halfway below 2^64: up
        (std::uint64_t{1} << 62) + (std::uint64_t{1} << 38) + 1,
        (std::uint64_t{1} << 62) + (std::uint64_t{1} << 38),
        (std::uint64_t{1} << 40) + (std::uint64_t{1} << 16) + 1,
    };
    std::ostringstream command;
    command << "/usr/bin/python3 -c '" << valueScript << "'";
    for (const auto u : cases)
        command << ' ' << u;
    std::vector<float> expected;
    if (FILE* pipe = popen (command.str().c_str(), "r"))
    {
        char hex[64];
        while (std::fscanf (pipe, "%63s", hex) == 1)
            expected.push_back (std::strtof (hex, nullptr));
        EXPECT_EQ (pclose (pipe), 0);
    }
    ASSERT_EQ (expected.size(), std::size (cases));
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        Zorv::KISS kiss;
        kiss.x = kiss.y = kiss.z = 0;
        kiss.c = cases[i] - top - 12346u;
        Zorv::KISS twin = kiss;
        ASSERT_EQ (twin.nextInteger(), cases[i]);
        EXPECT_EQ (kiss.nextFloat(), expected[i]) << "u = " << cases[i];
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
