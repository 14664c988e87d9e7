/*
 * Tests the state XML reader, which turns text into a root tag plus a flat list of child elements
 * with attributes, or into no value at all when the text breaks its rules. It accepts several
 * well-formed spellings of the same tree and decodes the standard entities and numeric character
 * references. Anything outside this narrow shape is refused as a whole, not partly read.
 */
#include "core/StateXml.h"

#include <gtest/gtest.h>

TEST (StateXml, ReadsTheSavedTreeInEveryWellFormedSpelling)
{
    // The same tree is written three ways. The second spelling has a UTF-8 byte order mark, line
    // breaks, single quotes, reversed attribute order, an explicit end tag and a space before '>'.
    // The third uses decimal and hex character references.
    for (const char* text :
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?> <kvGate><PARAM id=\"A B\" value=\"-1.5\"/><PARAM "
          "id=\"x\" value=\"2\"/></kvGate>",
          "\xef\xbb\xbf<kvGate>\n  <PARAM value='-1.5' id='A B' />\n  <PARAM id=\"x\" "
          "value=\"2\"></PARAM>\n</kvGate >\n",
          "<kvGate><PARAM id=\"A&#32;B\" value=\"-1.5\"/><PARAM id=\"&#x78;\" value=\"2\"/></kvGate>"})
    {
        const auto xml = Zorv::parseStateXml (text);
        ASSERT_TRUE (xml.has_value()) << text;
        EXPECT_EQ (xml->rootTag, "kvGate");
        ASSERT_EQ (xml->children.size(), 2u);
        EXPECT_EQ (xml->children[0].tag, "PARAM");
        EXPECT_EQ (*xml->children[0].attribute ("id"), "A B");
        EXPECT_EQ (*xml->children[0].attribute ("value"), "-1.5");
        EXPECT_EQ (*xml->children[1].attribute ("id"), "x");
        EXPECT_EQ (xml->children[1].attribute ("missing"), nullptr);
    }
}

TEST (StateXml, DecodesEntities)
{
    // Numeric references come out as UTF-8: &#233; becomes the two bytes C3 A9, and &#x1F600;
    // becomes four bytes.
    const auto xml = Zorv::parseStateXml ("<r><P v=\"&lt;&gt;&amp;&quot;&apos;&#233;&#x1F600;\"/></r>");
    ASSERT_TRUE (xml.has_value());
    EXPECT_EQ (*xml->children[0].attribute ("v"), "<>&\"'\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_TRUE (Zorv::parseStateXml ("<r/>").has_value());
}

TEST (StateXml, RefusesEverythingElse)
{
    // Refused inputs include empty or unclosed documents, text, comments, CDATA, DOCTYPE,
    // grandchildren, a second root, unknown or unterminated entities, NUL, surrogate or
    // out-of-range code points, and unquoted or unseparated attributes.
    for (const char* text : {"",
                             "   ",
                             "<?xml version=\"1.0\"",
                             "<r>",
                             "<r></s>",
                             "<r><P/>",
                             "<r><P></r>",
                             "<r>text</r>",
                             "<r><P/>text</r>",
                             "<r><!-- c --></r>",
                             "<r><![CDATA[x]]></r>",
                             "<!DOCTYPE r><r/>",
                             "<r><P><Q/></P></r>",
                             "<r/><r/>",
                             "<r/>junk",
                             "<r a=\"1\"b=\"2\"/>",
                             "<r a=1/>",
                             "<r a=\"1/>",
                             "<r a=\"<\"/>",
                             "<r a=\"&bogus;\"/>",
                             "<r a=\"&#0;\"/>",
                             "<r a=\"&#xD800;\"/>",
                             "<r a=\"&#99999999;\"/>",
                             "<r a=\"&amp\"/>",
                             "<1r/>",
                             "<r><P id=\"x\"/>?<?xml version=\"1.0\"?>6</r>",
                             "< r/>"})
        EXPECT_FALSE (Zorv::parseStateXml (text).has_value()) << text;
}
