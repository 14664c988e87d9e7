/*
 * Tests Zorv::db against 20 log10 of the magnitude and at its edges: minus infinity below float
 * epsilon, NaN kept as NaN, infinity kept as infinity.
 */
#include "basics/Db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (Db, MatchesTwentyLog10OfTheMagnitude)
{
    for (float x : {1.0f, 0.5f, 2.0f, 1e-3f, 0.7071f, 1e-6f, 1.2e-7f, 3.0e4f})
    {
        EXPECT_NEAR (Zorv::db (x), 20.0 * std::log10 (double (x)), 1e-4) << x;
        EXPECT_EQ (Zorv::db (-x), Zorv::db (x)) << x;
    }
    EXPECT_NEAR (Zorv::db (0.5f), -6.0206f, 1e-4f);
}

TEST (Db, SilenceBelowTwoToTheMinus23IsMinusInfinity)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (Zorv::db (0.0f), -inf);
    EXPECT_EQ (Zorv::db (1e-8f), -inf);
    // The float just below epsilon already reads as silence, while epsilon itself reads as a
    // finite level.
    EXPECT_EQ (Zorv::db (std::nextafter (std::numeric_limits<float>::epsilon(), 0.0f)), -inf);
    EXPECT_GT (Zorv::db (std::numeric_limits<float>::epsilon()), -inf);
    EXPECT_TRUE (std::isnan (Zorv::db (std::nanf (""))));
    EXPECT_EQ (Zorv::db (inf), inf);
}
