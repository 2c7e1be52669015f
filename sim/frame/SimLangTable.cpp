#include "sim/frame/SimLangTable.h"

#include <vector>

#include "platform/unicode/Utf8.h"

namespace sim {
namespace {

constexpr char kHeader[] = "#markui-lang 1";
constexpr char kHeaderPrefix[] = "#markui-lang ";

std::wstring LineError(int line, const std::wstring& what) {
    return L"line " + std::to_wstring(line) + L": " + what;
}

// Resolves the escapes of an entry's text; false on an unknown escape.
bool Unescape(const std::wstring& raw, std::wstring& text) {
    text.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != L'\\') {
            text += raw[i];
            continue;
        }
        if (++i == raw.size())
            return false;
        switch (raw[i]) {
            case L'n':
                text += L'\n';
                break;
            case L'r':
                text += L'\r';
                break;
            case L't':
                text += L'\t';
                break;
            case L'\\':
                text += L'\\';
                break;
            default:
                return false;
        }
    }
    return true;
}

std::wstring Escape(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
            case L'\n':
                out += L"\\n";
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'\t':
                out += L"\\t";
                break;
            case L'\\':
                out += L"\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Splits the decoded text into lines at LF, dropping one CR before each LF.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool ParseLangTable(const std::string& utf8, LangTable& table, std::wstring& error) {
    table.clear();
    std::string bytes = utf8;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::wstring text;
    if (!Utf8ToWideStrict(bytes, text)) {
        error = L"the file is not valid UTF-8 text";
        return false;
    }
    const std::vector<std::wstring> lines = SplitLines(text);
    bool headerSeen = false;
    LangTable parsed;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        const std::wstring& line = lines[i];
        if (line.empty())
            continue;
        if (!headerSeen) {
            const std::string narrow = WideToUtf8(line);
            if (narrow.compare(0, sizeof(kHeaderPrefix) - 1, kHeaderPrefix) != 0) {
                error = LineError(lineNo, L"missing the header line \"#markui-lang 1\"");
                return false;
            }
            if (narrow != kHeader) {
                error = LineError(lineNo, L"unsupported language file version");
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (line[0] == L'#')
            continue;
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) {
            error = LineError(lineNo, L"entry without '='");
            return false;
        }
        if (eq == 0) {
            error = LineError(lineNo, L"entry with an empty key");
            return false;
        }
        std::wstring value;
        if (!Unescape(line.substr(eq + 1), value)) {
            error = LineError(lineNo, L"unknown escape after '\\'");
            return false;
        }
        if (!parsed.emplace(line.substr(0, eq), value).second) {
            error = LineError(lineNo, L"key \"" + line.substr(0, eq) + L"\" appears twice");
            return false;
        }
    }
    if (!headerSeen) {
        error = L"the file is empty";
        return false;
    }
    if (parsed.empty()) {
        error = L"the file holds no entries";
        return false;
    }
    table = std::move(parsed);
    return true;
}

const LangTable& BuiltinEnglishTable() {
    static const LangTable kTable = [] {
        LangTable table;
        std::wstring error;
        ParseLangTable(std::string(BuiltinEnglishText()), table, error);
        return table;
    }();
    return kTable;
}

std::string FormatLangTable(const LangTable& table) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [key, text] : table)
        out += WideToUtf8(key + L"=" + Escape(text)) + "\n";
    return out;
}

}  // namespace sim
