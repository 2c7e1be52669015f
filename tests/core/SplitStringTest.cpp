#include <gtest/gtest.h>

#include <vector>

#include "core/SplitString.h"
#include "platform/text/CodePage.h"

namespace {

// Copies the pieces into standard strings, so that one comparison covers a whole result.
std::vector<std::wstring> Split(const wchar_t* text, const wchar_t* delimiter) {
    std::vector<std::wstring> pieces;
    for (const CString& piece : SplitString(text, delimiter)) {
        pieces.push_back(piece.StdString());
    }
    return pieces;
}

TEST(SplitStringTest, PiecesAreTrimmedAndNeverEmpty) {
    const struct {
        const wchar_t* text;
        const wchar_t* delimiter;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"a;;b;", L";", {L"a", L"b"}},
        {L" \t ", L";", {}},
        {L"", L";", {}},
        {L"  whole text  ", L";", {L"whole text"}},
        {L";;; a ; b ;;", L";", {L"a", L"b"}},
        {L";;;", L";", {}},
        {L"x\r\n\r\n  y \r\nz", L"\r\n", {L"x", L"y", L"z"}},
        {L"k=v\nk2=v2", L"\r\n", {L"k=v\nk2=v2"}},
        {L"a||b|c", L"||", {L"a", L"b|c"}},
        // A delimiter that overlaps itself ends the last piece where it first occurs, even
        // when that occurrence runs past the end of the text.
        {L"a;;b;", L";;", {L"a", L"b"}},
        {L"a;;b;;", L";;", {L"a", L"b"}},
        {L"a;;b;;;", L";;", {L"a", L"b"}},
        {L"xabab", L"abab", {L"x"}},
        {L"x abab yab", L"abab", {L"x", L"y"}},
        // An empty delimiter never occurs: cutting at it would never end.
        {L" a;b ", L"", {L"a;b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text, c.delimiter), c.pieces) << WideToUtf8(c.text);
    }
}

}  // namespace
