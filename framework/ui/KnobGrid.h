#pragma once

#include <cstddef>
#include <string>

namespace Zorv
{
// The knob grid for n knobs within maxRows x maxCols: the fewest cells, and of
// those the fewest rows. False, with rows and cols untouched, when n does not fit.
bool searchKnobGrid (std::size_t n, std::size_t& rows, std::size_t& cols, std::size_t maxRows,
                     std::size_t maxCols);

// The text of the warning shown when the knobs do not fit.
std::string badGridMessage (std::size_t maxKnobs);
} // namespace Zorv
