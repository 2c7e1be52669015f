#pragma once
// Splitting of a text into trimmed, non-empty pieces: the one splitter of the settings parser
// and of the scheme and plan readers.

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/CString.h"

// True for the characters that trimming removes from the ends of a text.
bool IsTrimSpace(wchar_t ch);

// The text without white space at either end.
std::wstring_view TrimView(std::wstring_view text);

// Where delimiter first occurs at or after pos in text followed by one more delimiter, without
// building that text; npos when only past the end of text.
size_t FindDelimiterBeforeEnd(std::wstring_view text, std::wstring_view delimiter, size_t pos);

// Calls onPiece(std::wstring_view) for every piece SplitString returns, in order, without
// building the list. Runs in time linear in the text.
template <class OnPiece>
void ForEachSplitPiece(std::wstring_view text, std::wstring_view delimiter, OnPiece&& onPiece) {
    const std::wstring_view trimmed = TrimView(text);
    if (trimmed.empty()) {
        return;
    }
    if (delimiter.empty() || trimmed.find(delimiter) == std::wstring_view::npos) {
        onPiece(trimmed);
        return;
    }
    // The cut works on the text with one delimiter appended, so a delimiter that overlaps itself
    // across the end (";;" after a text ending in ";") ends the last piece where it first occurs.
    size_t pos = 0;
    while (trimmed.substr(pos, delimiter.size()) == delimiter) {
        pos += delimiter.size();
    }
    for (;;) {
        const size_t cut = FindDelimiterBeforeEnd(trimmed, delimiter, pos);
        if (cut == std::wstring_view::npos) {
            break;
        }
        const std::wstring_view piece = TrimView(trimmed.substr(pos, cut - pos));
        if (!piece.empty()) {
            onPiece(piece);
        }
        pos = cut + delimiter.size();
    }
}

// Splits text at delimiter. The text is trimmed first; an empty text gives an empty list and a
// text without the delimiter gives itself alone. Otherwise every piece between delimiters is
// trimmed and kept when not empty, so "a;;b;" split at ";" gives "a" and "b". An empty delimiter
// never occurs in a text.
std::vector<CString> SplitString(CString text, CString delimiter);
