#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zorv
{
// The XML of a saved parameter tree: a root element whose children are empty
// elements with attributes.
struct StateXml
{
    struct Element
    {
        std::string tag;
        std::vector<std::pair<std::string, std::string>> attributes;

        const std::string* attribute (std::string_view name) const;
    };

    std::string rootTag;
    std::vector<Element> children;
};

// Reads exactly that shape: an optional XML declaration, one root element and
// its childless children, blanks between them, attribute values with the
// standard entities. Anything else (text, comments, deeper nesting, a second
// root) is refused. A plain loop with no recursion, so no input can exhaust
// the stack or fail to end.
std::optional<StateXml> parseStateXml (std::string_view text);
} // namespace Zorv
