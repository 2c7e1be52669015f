/*
 * Reads named pen records from a configuration: COUNT bounds the NAME_ keys tried, and PenFromIni
 * fills the pen for each name found.
 */
#include "sim/dialogs/SimParamLib.h"

#include "core/IniFile.h"
#include "sim/documents/SimPenJson.h"

namespace sim {

std::vector<tagParamLibEntry> LoadParamLibrary(const CIniFile& ini) {
    std::vector<tagParamLibEntry> entries;
    const int count = ini.GetInt(L"LIBRARY", L"COUNT", 0);
    // A negative COUNT gives no entries, and at most 1000 are tried.
    for (int i = 0; i < count && i < 1000; ++i) {
        tagParamLibEntry entry;
        entry.m_strName = ini.GetString(L"LIBRARY", CString(L"NAME_") + std::to_wstring(i), L"");
        entry.m_strName.Trim();
        if (entry.m_strName.IsEmpty())
            continue;
        entry.m_pen.m_strName = entry.m_strName;
        PenFromIni(ini, entry.m_strName, L"", entry.m_pen);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace sim
