#pragma once

#include <complex>
#include <string>
#include <vector>

// References no one here wrote: scripts next to the tests, run through
// Debian's Python (scipy), that print their values as plain numbers.
namespace PythonReference
{
// The numbers the command prints, in order; fails the calling test when the
// command cannot start or ends with an error.
std::vector<double> numbers (const std::string& command);

// The numbers read as (real, imaginary) pairs.
std::vector<std::complex<double>> complexes (const std::string& command);
} // namespace PythonReference
