/*
 * Chooses a knob grid by trying every row count up to the limit and keeping the one with the
 * fewest cells. It also builds the text of the warning shown when the knobs do not fit.
 */
#include "ui/KnobGrid.h"

#include <limits>

namespace Zorv
{
bool searchKnobGrid (std::size_t n, std::size_t& rows, std::size_t& cols, std::size_t maxRows,
                     std::size_t maxCols)
{
    if (maxRows * maxCols < n)
        return false;
    std::size_t best = std::numeric_limits<std::size_t>::max();
    rows = 1;
    cols = n;
    for (std::size_t r = 1; r <= maxRows; ++r)
    {
        // This is the fewest columns that hold n knobs in r rows: n = 7 and r = 3 give c = 3, so 9
        // cells. The strict comparison on the next line keeps the smaller r when two row counts
        // tie.
        const std::size_t c = (n + r - 1) / r;
        if (r * c < best && c <= maxCols)
        {
            rows = r;
            cols = c;
            best = r * c;
        }
    }
    return true;
}

std::string badGridMessage (std::size_t maxKnobs)
{
    return "Too many parameters. Max is " + std::to_string (maxKnobs) + ".";
}
} // namespace Zorv
