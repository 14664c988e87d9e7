/*
 * Parses the restricted XML of a saved parameter tree into a StateXml in one forward pass of a
 * Reader over a string_view. document() drives the pass: it skips a byte order mark and an
 * optional declaration, reads the root start tag, then reads each child's start tag (and end tag,
 * if the child is not self-closing) until the root's end tag. Every helper advances the shared
 * position pos and returns false on malformed input, which document() turns into std::nullopt.
 * Attribute values decode the five named entities and numeric character references into UTF-8.
 */
#include "core/StateXml.h"

#include <cstdint>

namespace Zorv
{
namespace
{
bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar (char c)
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Writes code as one to four UTF-8 bytes; its only caller passes values already checked by
// decodeEntity. Example: 0xe9 is below 0x800, so it gives 0xc0|3 = 0xc3, then 0x80|0x29 = 0xa9.
void appendUtf8 (std::string& out, std::uint32_t code)
{
    if (code < 0x80)
        out += char (code);
    else if (code < 0x800)
    {
        out += char (0xc0 | (code >> 6));
        out += char (0x80 | (code & 0x3f));
    }
    else if (code < 0x10000)
    {
        out += char (0xe0 | (code >> 12));
        out += char (0x80 | ((code >> 6) & 0x3f));
        out += char (0x80 | (code & 0x3f));
    }
    else
    {
        out += char (0xf0 | (code >> 18));
        out += char (0x80 | ((code >> 12) & 0x3f));
        out += char (0x80 | ((code >> 6) & 0x3f));
        out += char (0x80 | (code & 0x3f));
    }
}

class Reader
{
public:
    explicit Reader (std::string_view textToRead) : text (textToRead) {}

    std::optional<StateXml> document()
    {
        // The UTF-8 byte order mark is skipped only at the very start of the text.
        if (text.substr (0, 3) == "\xef\xbb\xbf")
            pos = 3;
        skipBlanks();
        if (text.substr (pos, 5) == "<?xml")
        {
            // The declaration's contents are not checked; everything up to "?>" is skipped, and an
            // unterminated declaration fails.
            const auto end = text.find ("?>", pos);
            if (end == std::string_view::npos)
                return std::nullopt;
            pos = end + 2;
            skipBlanks();
        }

        StateXml xml;
        StateXml::Element root;
        bool rootIsEmpty = false;
        if (!startTag (root, rootIsEmpty))
            return std::nullopt;
        xml.rootTag = std::move (root.tag);

        // Text ending inside the root fails here, because startTag sees peek() return '\0' instead
        // of '<'.
        while (!rootIsEmpty)
        {
            skipBlanks();
            if (text.substr (pos, 2) == "</")
            {
                if (!endTag (xml.rootTag))
                    return std::nullopt;
                break;
            }
            StateXml::Element child;
            bool childIsEmpty = false;
            if (!startTag (child, childIsEmpty))
                return std::nullopt;
            // A child that is not self-closing must be followed by its own end tag, blanks aside,
            // so text or a nested element inside it fails the end-tag check.
            if (!childIsEmpty)
            {
                skipBlanks();
                if (!endTag (child.tag))
                    return std::nullopt;
            }
            xml.children.push_back (std::move (child));
        }

        skipBlanks();
        // Any non-blank input after the root, such as a second root or text after a self-closing
        // root, fails the whole parse.
        if (pos != text.size())
            return std::nullopt;
        return xml;
    }

private:
    bool atEnd() const { return pos >= text.size(); }
    // Returning '\0' at the end makes every character test fail there rather than read past the
    // view.
    char peek() const { return atEnd() ? '\0' : text[pos]; }

    void skipBlanks()
    {
        while (!atEnd() && isBlank (text[pos]))
            ++pos;
    }

    bool name (std::string& out)
    {
        // This fails without moving pos, so callers can report the error at the same place.
        if (!isNameStart (peek()))
            return false;
        const auto start = pos;
        while (isNameChar (peek()))
            ++pos;
        out = std::string (text.substr (start, pos - start));
        return true;
    }

    // "<name attributes>" or "<name attributes/>"
    bool startTag (StateXml::Element& element, bool& isEmpty)
    {
        if (peek() != '<')
            return false;
        ++pos;
        if (!name (element.tag))
            return false;
        for (;;)
        {
            // An attribute must be preceded by at least one blank, so <a b="1"c="2"> fails.
            // Duplicate attribute names are all kept, in order.
            const bool blankBefore = isBlank (peek());
            skipBlanks();
            if (text.substr (pos, 2) == "/>")
            {
                pos += 2;
                isEmpty = true;
                return true;
            }
            if (peek() == '>')
            {
                ++pos;
                isEmpty = false;
                return true;
            }
            std::string attributeName, value;
            if (!blankBefore || !name (attributeName))
                return false;
            skipBlanks();
            if (peek() != '=')
                return false;
            ++pos;
            skipBlanks();
            if (!quoted (value))
                return false;
            element.attributes.emplace_back (std::move (attributeName), std::move (value));
        }
    }

    bool endTag (const std::string& tag)
    {
        if (text.substr (pos, 2) != "</")
            return false;
        pos += 2;
        std::string closing;
        // The closing name must match exactly. Blanks are allowed before '>' but not between "</"
        // and the name.
        if (!name (closing) || closing != tag)
            return false;
        skipBlanks();
        if (peek() != '>')
            return false;
        ++pos;
        return true;
    }

    bool quoted (std::string& out)
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++pos;
        for (;;)
        {
            if (atEnd())
                return false;
            const char c = text[pos++];
            if (c == quote)
                return true;
            // A raw '<' inside a value fails, while a raw '>' is kept as it is.
            if (c == '<')
                return false;
            if (c != '&')
            {
                out += c;
                continue;
            }
            const auto end = text.find (';', pos);
            // An entity with no ';' or with a body longer than 8 characters fails. This also
            // limits a numeric reference to at most 7 digits, so code below cannot overflow 32
            // bits.
            if (end == std::string_view::npos || end - pos > 8)
                return false;
            const auto entity = text.substr (pos, end - pos);
            pos = end + 1;
            if (!decodeEntity (entity, out))
                return false;
        }
    }

    static bool decodeEntity (std::string_view entity, std::string& out)
    {
        static constexpr std::pair<std::string_view, char> named[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entityName, character] : named)
            if (entity == entityName)
            {
                out += character;
                return true;
            }
        // Numeric references are "#" followed by decimal digits, or "#x" (lowercase x only)
        // followed by hex digits. Example: "#x41" gives digits "41", then 4*16 + 1 = 65, which is
        // 'A'.
        if (entity.size() < 2 || entity[0] != '#')
            return false;
        const bool hex = entity[1] == 'x';
        const auto digits = entity.substr (hex ? 2 : 1);
        if (digits.empty())
            return false;
        std::uint32_t code = 0;
        for (char d : digits)
        {
            int value;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                value = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                value = d - 'A' + 10;
            else
                return false;
            code = code * (hex ? 16 : 10) + std::uint32_t (value);
        }
        // Zero, values above the Unicode range and surrogate code points are refused.
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        appendUtf8 (out, code);
        return true;
    }

    std::string_view text;
    std::size_t pos = 0;
};
} // namespace

// Does a linear search and returns the first match. The pointer stays valid only while the element
// and its attributes are unchanged. Returns nullptr when the name is absent.
const std::string* StateXml::Element::attribute (std::string_view attributeName) const
{
    for (const auto& [key, value] : attributes)
        if (key == attributeName)
            return &value;
    return nullptr;
}

// The Reader keeps only a view, so text needs to live only for the duration of this call; the
// returned strings are copies.
std::optional<StateXml> parseStateXml (std::string_view text)
{
    return Reader (text).document();
}
} // namespace Zorv
