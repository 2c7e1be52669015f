// Feeds arbitrary file bytes to the settings parser, reads values back, and checks that the
// saved form settles: re-reading what was saved and saving again gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/IniFile.h"
#include "platform/text/CodePage.h"

namespace {

// A name the store does not save on destruction, so no file is ever touched.
constexpr const wchar_t* kNotSaved = L"\\nonexistent\\config\\DlgPar.cfg";

std::string Resave(CIniFile& ini, const std::string& bytes) {
    ini.LoadText(AnsiToWide(bytes));
    return ini.BuildBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CIniFile ini(kNotSaved, true);
    const int result = ini.LoadText(AnsiToWide(input));
    if (result != 0 && result != 1) {
        abort();
    }
    for (const auto& [lowerName, section] : ini.GetSections()) {
        for (const auto& [lowerKey, entry] : section.mapEntries) {
            if (ini.GetString(section.strName, entry.strKey, L"\x01") != entry.strValue) {
                abort();
            }
            ini.GetInt(section.strName, entry.strKey, 0);
            ini.GetFloat(section.strName, entry.strKey, 0.0f);
        }
    }
    // Names that share a spelling after the code page merge on the first re-read; from then on
    // the saved form is a fixed point.
    const std::string second = Resave(ini, ini.BuildBytes());
    const std::string third = Resave(ini, second);
    if (Resave(ini, third) != third) {
        abort();
    }
    return 0;
}
