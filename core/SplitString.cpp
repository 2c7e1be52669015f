/*
 * Trims and cuts texts on views of the caller's characters; SplitString alone copies the pieces,
 * into CStrings of their own.
 */
#include "core/SplitString.h"

#include <algorithm>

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
    while (last > first && IsTrimSpace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

size_t FindDelimiterBeforeEnd(std::wstring_view text, std::wstring_view delimiter, size_t pos) {
    if (pos > text.size()) {
        return std::wstring_view::npos;
    }
    const size_t found = text.find(delimiter, pos);
    if (found != std::wstring_view::npos) {
        return found;
    }
    // A match that starts in text and runs on into the delimiter appended after it.
    const size_t overlap = std::min(text.size() - pos, delimiter.size() - 1);
    // With text "a;" and delimiter ";;", at is 1: the ";" in text and the first ";" of the
    // appended delimiter form a match, so the piece is "a" and not "a;".
    for (size_t at = text.size() - overlap; at < text.size(); ++at) {
        const size_t inText = text.size() - at;
        if (text.substr(at) == delimiter.substr(0, inText) &&
            delimiter.substr(inText) == delimiter.substr(0, delimiter.size() - inText)) {
            return at;
        }
    }
    // The appended delimiter itself starts here. The caller's next pos then lies past the end of
    // text, which gives npos and ends its loop.
    return text.size();
}

std::vector<CString> SplitString(CString text, CString delimiter) {
    std::vector<CString> pieces;
    ForEachSplitPiece(text.View(), delimiter.View(),
                      [&pieces](std::wstring_view piece) { pieces.emplace_back(piece); });
    return pieces;
}
