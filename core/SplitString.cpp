/*
 * Trims white space from the ends of a text and collects the pieces that ForEachSplitPiece
 * reports, in order, into a list.
 */
#include "core/SplitString.h"

bool IsTrimSpace(wchar_t ch) {
    // The white space CString::Trim removes: space, tab, LF, VT, FF and CR.
    return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

std::wstring_view TrimView(std::wstring_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsTrimSpace(text[first])) {
        ++first;
    }
    // Stops at first, so a text of white space alone gives an empty view.
    while (last > first && IsTrimSpace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::vector<CString> SplitString(CString text, CString delimiter) {
    std::vector<CString> pieces;
    ForEachSplitPiece(text.View(), delimiter.View(),
                      [&pieces](std::wstring_view piece) { pieces.emplace_back(piece); });
    return pieces;
}
