#pragma once

#include <string>

namespace Zorv
{
// A copy of s with every blank (0x20) replaced by "_": a record's parameter identifier.
std::string spacesToUnderscores (std::string s);

// prefix:group:name with blanks as "_": the identifier of a group, set or radio member.
std::string mangleName (const std::string& prefix, const std::string& group, const std::string& name);
} // namespace Zorv
