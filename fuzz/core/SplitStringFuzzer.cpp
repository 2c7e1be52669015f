// Checks SplitString against the literal form of its steps (cut pieces off the front of the
// text) on arbitrary texts and delimiters: the same pieces, each trimmed and non-empty.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/SplitString.h"
#include "platform/text/CodePage.h"

namespace {

// The steps as written, quadratic: fine for the fuzzer's short inputs.
std::vector<std::wstring> LiteralSplit(std::wstring text, const std::wstring& delimiter) {
    std::vector<std::wstring> pieces;
    text = std::wstring(TrimView(text));
    if (text.empty()) {
        return pieces;
    }
    if (delimiter.empty() || text.find(delimiter) == std::wstring::npos) {
        pieces.push_back(text);
        return pieces;
    }
    while (text.compare(0, delimiter.size(), delimiter) == 0) {
        text.erase(0, delimiter.size());
    }
    text += delimiter;
    for (size_t cut = text.find(delimiter); cut != std::wstring::npos; cut = text.find(delimiter)) {
        const std::wstring piece(TrimView(std::wstring_view(text).substr(0, cut)));
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        text.erase(0, cut + delimiter.size());
    }
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) {
        return 0;
    }
    // First byte: the delimiter's length in characters (0 to 3), taken from the text's front.
    const std::wstring all =
        Utf8ToWide(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    const size_t delimiterLength = std::min<size_t>(data[0] % 4, all.size());
    const std::wstring delimiter = all.substr(0, delimiterLength);
    const std::wstring text = all.substr(delimiterLength);

    std::vector<std::wstring> pieces;
    for (const CString& piece : SplitString(text, delimiter)) {
        pieces.push_back(piece.StdString());
    }
    if (pieces != LiteralSplit(text, delimiter)) {
        abort();
    }
    for (const std::wstring& piece : pieces) {
        if (piece.empty() || TrimView(piece).size() != piece.size()) {
            abort();
        }
    }
    return 0;
}
