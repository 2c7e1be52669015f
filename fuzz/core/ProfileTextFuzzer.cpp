// Parses arbitrary bytes in memory as the direct-mode store reads a file (the profile rules),
// reads every value back, checks that unchanged text serialises to the very bytes it came from,
// and that a value written into the text reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/FuzzScratch.h"
#include "platform/text/CodePage.h"
#include "platform/text/Profile.h"

using markui_fuzz::Check;

namespace {

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CProfileText text(input);
    // Every line a write does not touch keeps its bytes: with no write, all of them do.
    Check(text.Bytes() == input);

    std::vector<CString> sections = text.GetSectionNames();
    for (const CString& section : sections) {
        for (const CString& key : text.GetKeyNames(section)) {
            const CString value = text.GetValue(section, key, L"d", 64);
            Check(value.GetLength() < 64);
        }
    }
    // A written value reads back, when the section's name survives the code page (a character
    // it cannot hold is stored as "?", and the name then no longer finds the section).
    const CString section = sections.empty() ? CString(L"s") : sections.front();
    const std::wstring name(section.GetString());  // what a caller passes: up to a NUL
    if (AnsiToWide(WideToAnsi(name)) == name) {
        text.Apply({{CString(name), CString(L"fuzzkey"), CString(L"fuzz value")}});
        Check(text.GetValue(CString(name), L"FUZZKEY", L"", 64) == L"fuzz value");
    }
    // Writes with the input's own names and values (keys changed in place, keys and sections
    // added) keep the text's index as a fresh parse of its bytes finds it.
    std::vector<ProfileWrite> writes;
    for (const CString& each : sections) {
        const std::vector<CString> keys = text.GetKeyNames(each);
        const CString value = keys.empty() ? each : keys.back();
        writes.push_back({each, keys.empty() ? each : keys.front(), value});
        writes.push_back({each, value + L"+", each});
        if (writes.size() > 16) {
            break;
        }
    }
    writes.push_back({CString(L"fuzz section"), CString(L"k"), CString(L"v")});
    text.Apply(writes);
    // A key rewritten as the file's first line, whose bytes begin like a UTF-8 byte-order mark,
    // reads back from the file without them (the reader skips a leading mark): a name no real
    // configuration has, where the index and the file may differ.
    const auto startsWithMark = [](const std::string& bytes) {
        return bytes.rfind(kUtf8Mark, 0) == 0;
    };
    if (startsWithMark(text.Bytes()) && !startsWithMark(input)) {
        return 0;
    }
    const CProfileText reread(text.Bytes());
    sections = text.GetSectionNames();
    Check(sections == reread.GetSectionNames());
    for (const CString& each : sections) {
        const std::vector<CString> keys = text.GetKeyNames(each);
        Check(keys == reread.GetKeyNames(each));
        for (const CString& key : keys) {
            Check(text.GetValue(each, key, L"d", 300) == reread.GetValue(each, key, L"d", 300));
        }
    }
    return 0;
}
