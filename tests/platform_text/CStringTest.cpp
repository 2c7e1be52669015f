/*
 * Pins down how CString behaves at its edges: positions outside the text, return values of edits,
 * trimming, comparing, splitting, raw buffers and formatting. Each test builds its own strings.
 * The edit test chains its steps on one string, so a check there depends on the text the earlier
 * steps left.
 */
#include "platform/text/CString.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

TEST(CString, SlicesAndSearchesClampToTheString) {
    // The backslash is at index 6 and "cfg" starts at 14 of 17 characters, so Mid(15, 100) can
    // give only "fg", and a search from 15 finds nothing.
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

TEST(CString, EditsReportWhatTheyChanged) {
    CString text(L"a,b,,a");
    EXPECT_EQ(text.Replace(L',', L';'), 3);
    EXPECT_EQ(text, L"a;b;;a");
    EXPECT_EQ(text.Replace(L";;", L" - "), 1);
    EXPECT_EQ(text, L"a;b - a");
    EXPECT_EQ(text.Replace(L"a", L""), 2);
    EXPECT_EQ(text, L";b - ");
    EXPECT_EQ(text.Replace(L"", L"x"), 0);
    EXPECT_EQ(text.Remove(L' '), 2);
    EXPECT_EQ(text, L";b-");
    // Insert and Delete return the new length, not the number changed: Delete(2, 99) cuts one
    // character off ";-!" and returns 2. Index 99 is pulled back to the end.
    EXPECT_EQ(text.Insert(1, L"ab"), 5);
    EXPECT_EQ(text.Insert(99, L'!'), 6);
    EXPECT_EQ(text, L";abb-!");
    EXPECT_EQ(text.Delete(1, 3), 3);
    EXPECT_EQ(text.Delete(2, 99), 2);
    EXPECT_EQ(text, L";-");
}

TEST(CString, TrimCaseAndComparison) {
    CString text(L" \t Pen 1\r\n");
    EXPECT_EQ(text.Trim(), L"Pen 1");
    EXPECT_EQ(CString(L"xxPenxx").Trim(L'x'), L"Pen");
    EXPECT_EQ(CString(L"[Pen]").TrimLeft(L"[(").TrimRight(L"])"), L"Pen");
    EXPECT_EQ(CString(L"SysPar Ä").MakeUpper(), L"SYSPAR Ä");
    EXPECT_EQ(CString(L"SysPar Ä").MakeLower(), L"syspar ä");
    EXPECT_EQ(CString(L"abc").MakeReverse(), L"cba");
    EXPECT_EQ(CString(L"ILOGLEVEL").CompareNoCase(L"iLogLevel"), 0);
    // Ignoring case, a comes before B; Compare goes by character code, where B (66) comes before a
    // (97).
    EXPECT_LT(CString(L"a").CompareNoCase(L"B"), 0);
    EXPECT_GT(CString(L"ab").CompareNoCase(L"A"), 0);
    EXPECT_LT(CString(L"B").Compare(L"a"), 0);
    EXPECT_TRUE(CString(L"a") < L"b");
    EXPECT_TRUE(L"a" == CString(L"a"));
    EXPECT_EQ(CString(L"12ab").SpanIncluding(L"0123456789"), L"12");
    EXPECT_EQ(CString(L"key=value").SpanExcluding(L"="), L"key");
}

TEST(CString, TokenizeSkipsEmptyTokens) {
    const CString text(L";a;;b c;");
    std::vector<CString> tokens;
    int position = 0;
    // The position turns -1 only on the call that finds no further token, so "c" is still stored
    // before the loop ends.
    for (CString token = text.Tokenize(L"; ", position); position != -1;
         token = text.Tokenize(L"; ", position)) {
        tokens.push_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<CString>{L"a", L"b", L"c"}));
}

TEST(CString, BuffersConversionsAndFormat) {
    CString text;
    wchar_t* buffer = text.GetBuffer(10);
    wcscpy(buffer, L"abc");
    // Without an argument the length is found by looking for the zero, here 3; with one it is set
    // directly and the text is cut.
    text.ReleaseBuffer();
    EXPECT_EQ(text.GetLength(), 3);
    text.GetBuffer(10);
    text.ReleaseBuffer(2);
    EXPECT_EQ(text, L"ab");

    EXPECT_EQ(CString("\xD6\xD0\xCE\xC4"), L"中文");  // narrow text is ANSI (936)
    EXPECT_EQ(CString(L'-', 3), L"---");
    EXPECT_EQ(CString(L"abc", 2), L"ab");
    EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)), L"");
    EXPECT_EQ(CString(L"a") + L'b' + L"c" + CString(L"d"), L"abcd");

    CString formatted;
    // The double nearest to 1.005 is slightly smaller, so two decimals give 1.00.
    formatted.Format(L"%s=%d (%0.2f)", CString(L"TOTALPARTNUM"), 15, 1.005);
    EXPECT_EQ(formatted, L"TOTALPARTNUM=15 (1.00)");
    formatted.AppendFormat(L" %e", 0.1);
    EXPECT_EQ(formatted, L"TOTALPARTNUM=15 (1.00) 1.000000e-01");
    const wchar_t* pointer = formatted;
    EXPECT_EQ(std::wstring(pointer), formatted.StdString());
}
