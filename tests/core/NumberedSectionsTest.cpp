/*
 * Checks the mapping between a numbered entry and its section name, such as 12 and DEV12, in both
 * directions, and the filter that picks such entries from a list of names. Apart from letter case,
 * a name counts as an entry in the one spelling the writer produces; anything else gives -1.
 */
#include "core/NumberedSections.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberedSectionsTest, OnlyTheSpellingTheWriterGivesNamesAnEntry) {
    struct Case {
        const wchar_t* name;
        int expected;
    };
    // 2147483647 is the largest int, so the next number up gives -1 instead of wrapping round.
    const Case cases[] = {
        {L"DEV0", 0},           {L"DEV12", 12},
        {L"dev7", 7},           {L"DEV2147483647", 2147483647},
        {L"DEV2147483648", -1}, {L"DEV99999999999", -1},
        {L"DEV", -1},           {L"DEV01", -1},
        {L"DEV00", -1},         {L"DEV-1", -1},
        {L"DEV+1", -1},         {L"DEV1 ", -1},
        {L"DEV1a", -1},         {L"DE1", -1},
        {L"XDEV1", -1},         {L"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberedSectionIndex(c.name, L"DEV"), c.expected) << CString(c.name).StdString();
    }
    EXPECT_EQ(NumberedSectionIndex(L"item_1_3", L"ITEM_1_"), 3);
    EXPECT_EQ(NumberedSectionIndex(L"ITEM_2_3", L"ITEM_1_"), -1);
}

TEST(NumberedSectionsTest, NamesReadBackAsTheirEntry) {
    for (int n : {0, 1, 9, 10, 4711, 2147483647}) {
        EXPECT_EQ(NumberedSectionIndex(NumberedSectionName(L"ITEM_1_", n), L"ITEM_1_"), n);
    }
    EXPECT_EQ(NumberedSectionName(L"DEV", 3), CString(L"DEV3"));
    EXPECT_EQ(NumberedSectionName(L"100%", 5), CString(L"100%5")) << "the prefix is no format";
}

TEST(NumberedSectionsTest, TheEntriesBelowTheCountComeAscendingAndOnce) {
    const std::vector<CString> names = {L"BAS",  L"DEV5", L"DEV1",     L"dev1", L"DEV01",
                                        L"DEV3", L"DEV9", L"DEVCOUNT", L"DEV0"};
    // DEV1 and dev1 both mean 1 and count once; DEV01, BAS and DEVCOUNT are no entries, and 9 is
    // not below 6.
    EXPECT_EQ(NumberedSectionsBelow(names, L"DEV", 6), (std::vector<int>{0, 1, 3, 5}));
    EXPECT_EQ(NumberedSectionsBelow(names, L"DEV", 1), (std::vector<int>{0}));
    EXPECT_TRUE(NumberedSectionsBelow(names, L"DEV", 0).empty());
    EXPECT_TRUE(NumberedSectionsBelow(names, L"DEV", -4).empty());
    // The result is drawn from the names present, so a huge count adds no entries.
    EXPECT_EQ(NumberedSectionsBelow(names, L"DEV", 2147483647), (std::vector<int>{0, 1, 3, 5, 9}));
}

}  // namespace
