#pragma once

#include <cstddef>

namespace Zorv
{
// The knob grid for n knobs within maxRows x maxCols: the fewest cells, and of
// those the fewest rows. False, with rows and cols untouched, when n does not fit.
bool searchKnobGrid (std::size_t n, std::size_t& rows, std::size_t& cols, std::size_t maxRows, std::size_t maxCols);
} // namespace Zorv
