/*
 * Checks two name helpers: spacesToUnderscores turns each space into an underscore and leaves tabs
 * alone, and mangleName joins prefix, group and member with colons after that replacement.
 */
#include "core/Names.h"

#include <gtest/gtest.h>

TEST (Names, IdentifiersReplaceOnlyBlanks)
{
    struct Case
    {
        std::string in, out;
    };
    // Runs of spaces give one underscore each, so " a  b " keeps its six characters.
    for (const auto& c : {Case{"SC HPF", "SC_HPF"}, Case{"UI Scale", "UI_Scale"}, Case{"Gain", "Gain"},
                          Case{" a  b ", "_a__b_"}, Case{"tab\there", "tab\there"}, Case{"", ""}})
        EXPECT_EQ (Zorv::spacesToUnderscores (c.in), c.out) << c.in;
}

TEST (Names, MangledNamesJoinPrefixGroupAndMember)
{
    EXPECT_EQ (Zorv::mangleName ("kg", "HPF", "Freq"), "kg:HPF:Freq");
    EXPECT_EQ (Zorv::mangleName ("rb", "Side Chain", "Normal"), "rb:Side_Chain:Normal");
    EXPECT_EQ (Zorv::mangleName ("kg", "Low Mid", "Gain"), "kg:Low_Mid:Gain");
    // The member's blank is replaced as well as the group's.
    EXPECT_EQ (Zorv::mangleName ("tg", "Band Solo", "Low Mid"), "tg:Band_Solo:Low_Mid");
}
