#include "ui/KnobGrid.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct GridCase
{
    size_t knobs, rows, cols;
};

// Within the default 3 x 6 grid: the fewest cells, then the fewest rows.
TEST (KnobGrid, SearchFindsTheFewestCellsThenTheFewestRows)
{
    const GridCase cases[] = {{0, 1, 0}, {1, 1, 1}, {5, 1, 5},  {6, 1, 6},  {7, 2, 4},
                              {8, 2, 4}, {9, 3, 3}, {12, 2, 6}, {13, 3, 5}, {18, 3, 6}};
    for (const auto& c : cases)
    {
        size_t rows = 0, cols = 0;
        EXPECT_TRUE (Zorv::searchKnobGrid (c.knobs, rows, cols, 3, 6)) << c.knobs;
        EXPECT_EQ (rows, c.rows) << c.knobs << " knobs";
        EXPECT_EQ (cols, c.cols) << c.knobs << " knobs";
    }
}

TEST (KnobGrid, TooManyKnobsLeaveRowsAndColumnsUntouched)
{
    size_t rows = 0, cols = 0;
    EXPECT_FALSE (Zorv::searchKnobGrid (19, rows, cols, 3, 6));
    EXPECT_EQ (rows, 0u);
    EXPECT_EQ (cols, 0u);
    EXPECT_FALSE (Zorv::searchKnobGrid (1, rows, cols, 0, 6));
}

TEST (KnobGrid, ColumnLimitDecidesBetweenEqualCellCounts)
{
    // 4 knobs: 1 x 4 and 2 x 2 both have four cells; the single row wins
    // unless the row would be too wide.
    size_t rows = 0, cols = 0;
    ASSERT_TRUE (Zorv::searchKnobGrid (4, rows, cols, 3, 6));
    EXPECT_EQ (rows, 1u);
    EXPECT_EQ (cols, 4u);
    ASSERT_TRUE (Zorv::searchKnobGrid (4, rows, cols, 3, 3));
    EXPECT_EQ (rows, 2u);
    EXPECT_EQ (cols, 2u);
}

TEST (KnobGrid, WarningNamesTheMaximum)
{
    EXPECT_EQ (Zorv::badGridMessage (18), "Too many parameters. Max is 18.");
    EXPECT_EQ (Zorv::badGridMessage (0), "Too many parameters. Max is 0.");
}
} // namespace
