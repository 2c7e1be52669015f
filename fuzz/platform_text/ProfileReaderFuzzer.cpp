// Reads arbitrary bytes as an INI file through the profile functions, and checks that a
// value written into it reads back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzScratch.h"
#include "platform/text/CodePage.h"
#include "platform/text/Paths.h"
#include "platform/text/Profile.h"

using markui_fuzz::Check;

namespace {

const std::string& FuzzFile() {
    return markui_fuzz::ScratchPath("profile", ".ini");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    markui_fuzz::WriteScratch(FuzzFile(), data, size);
    // Every version of the file is read afresh: the fuzzer rewrites it faster than its
    // times can tell.
    FlushProfileCache();
    const CString path = ToLogicalPath(FuzzFile());

    wchar_t buffer[64];
    std::vector<CString> sections = GetProfileSectionNames(path);
    sections.push_back(L"");
    sections.push_back(L"s");
    for (const CString& section : sections) {
        for (const CString& key : GetProfileKeyNames(path, section)) {
            const uint32_t length = GetPrivateProfileStringW(section, key, L"d", buffer, 64, path);
            Check(length < 64 && buffer[length] == 0);
            GetPrivateProfileIntW(section, key, 7, path);
        }
    }
    GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 64, path);
    GetPrivateProfileStringW(L"s", nullptr, L"", buffer, 3, path);

    // A written value reads back (one input in eight, since writes flush to disk), when the
    // section's name survives the code page: a character it cannot hold is stored as "?", and
    // the name then no longer finds the section, as on Windows.
    if (size > 0 && data[0] % 8 == 0) {
        const CString section = sections.empty() ? CString(L"s") : sections.front();
        const std::wstring name(section.GetString());  // what the call sees: up to a NUL
        const bool storable = AnsiToWide(WideToAnsi(name)) == name;
        if (storable && WritePrivateProfileStringW(section, L"fuzzkey", L"fuzz value", path)) {
            const uint32_t length =
                GetPrivateProfileStringW(section, L"FUZZKEY", L"", buffer, 64, path);
            Check(std::wstring(buffer, length) == L"fuzz value");
        }
    }
    return 0;
}
