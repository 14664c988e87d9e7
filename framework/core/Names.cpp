/*
 * Builds identifiers by turning blanks into underscores.
 */
#include "core/Names.h"

#include <algorithm>

namespace Zorv
{
std::string spacesToUnderscores (std::string s)
{
    std::replace (s.begin(), s.end(), ' ', '_');
    return s;
}

std::string mangleName (const std::string& prefix, const std::string& group, const std::string& name)
{
    // "EQ", "Band 1", "Low Gain" becomes "EQ:Band_1:Low_Gain"; colons pass unchanged.
    return spacesToUnderscores (prefix + ":" + group + ":" + name);
}
} // namespace Zorv
