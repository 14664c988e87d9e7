/*
 * Runs a command through popen and reads the numbers it prints; complexes pairs them up.
 */
#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace PythonReference
{
std::vector<double> numbers (const std::string& command)
{
    std::vector<double> values;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        double v = 0.0;
        // Reading stops at the first token that is not a number.
        while (std::fscanf (pipe, "%lf", &v) == 1)
            values.push_back (v);
        EXPECT_EQ (pclose (pipe), 0) << command;
    }
    else
        ADD_FAILURE() << "cannot run " << command;
    return values;
}

std::vector<std::complex<double>> complexes (const std::string& command)
{
    const auto values = numbers (command);
    std::vector<std::complex<double>> pairs;
    // An odd value left at the end is dropped.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        pairs.emplace_back (values[i], values[i + 1]);
    return pairs;
}
} // namespace PythonReference
