#include "platform/CString.h"

#include <gtest/gtest.h>

TEST(CString, SlicesAndSearchesClampToTheString) {
    const CString text(L"config\\QorCAD.cfg");
    EXPECT_EQ(text.Left(6), L"config");
    EXPECT_EQ(text.Right(3), L"cfg");
    EXPECT_EQ(text.Mid(7), L"QorCAD.cfg");
    EXPECT_EQ(text.Mid(7, 6), L"QorCAD");
    EXPECT_EQ(text.Left(-1), L"");
    EXPECT_EQ(text.Mid(100), L"");
    EXPECT_EQ(text.Mid(15, 100), L"fg");
    EXPECT_EQ(text.Find(L'\\'), 6);
    EXPECT_EQ(text.Find(L"cfg"), 14);
    EXPECT_EQ(text.Find(L"cfg", 15), -1);
    EXPECT_EQ(text.ReverseFind(L'.'), 13);
    EXPECT_EQ(text.FindOneOf(L".\\"), 6);
    EXPECT_EQ(text.GetAt(100), L'\0');
}
