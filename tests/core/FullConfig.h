#pragma once
// A full main configuration as the library saves it: 256 pens of 44 stored keys each in section
// "PENPAR" (about 11.5k entries, 287 KB), plus a "SYSPAR" section. Shared by the save crash test
// and the benchmarks.

#include <string>
#include <vector>

#include "core/IniFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/WinFormat.h"

namespace fullconfig {

enum class KeyType { Int, Float, Text };

struct PenKey {
    const wchar_t* name;
    KeyType type;
};

// The stored keys of one pen, as the pen loader reads them.
inline const std::vector<PenKey>& PenKeys() {
    static const std::vector<PenKey> keys = {
        {L"SWITCHON", KeyType::Int},
        {L"PARNAME", KeyType::Text},
        {L"MACHINECOUNT", KeyType::Int},
        {L"RUNSPEED", KeyType::Float},
        {L"LSRPWR", KeyType::Int},
        {L"CURRENT", KeyType::Float},
        {L"LSRFREQ", KeyType::Float},
        {L"LSRZKB", KeyType::Float},
        {L"QPULSE", KeyType::Int},
        {L"OPENDEPLAY", KeyType::Int},
        {L"SHUTDEPLAY", KeyType::Int},
        {L"ENDDEPLAY", KeyType::Int},
        {L"CORNERDEPLAY", KeyType::Int},
        {L"STEPDEPLAY", KeyType::Int},
        {L"STEPLEN", KeyType::Float},
        {L"DAADVANCE", KeyType::Int},
        {L"OVERLAPLEN", KeyType::Float},
        {L"ACCLEN", KeyType::Float},
        {L"DECLEN", KeyType::Float},
        {L"DAPOWERST", KeyType::Float},
        {L"DAPOWEREND", KeyType::Float},
        {L"PWMZKBST", KeyType::Float},
        {L"PWMZKBEND", KeyType::Float},
        {L"PENCOLOR", KeyType::Text},
        {L"ADV_JUMPSPEED", KeyType::Int},
        {L"ADV_JUMPPOSITONDELAY", KeyType::Int},
        {L"ADV_JUMPDISTANCEDELAY", KeyType::Int},
        {L"ADV_ENDCOMP", KeyType::Int},
        {L"ADV_ACCDISTANCE", KeyType::Int},
        {L"ADV_POINTTIME", KeyType::Float},
        {L"ADV_PULSEPOINTMODE", KeyType::Int},
        {L"ADV_PULSEPERPOINT", KeyType::Int},
        {L"ADV_WOBBLE", KeyType::Int},
        {L"ADV_WOBBLEDIAMETER", KeyType::Float},
        {L"ADV_WOBBLEDISTANCE", KeyType::Float},
        {L"ADV_ENDADDPOINT", KeyType::Int},
        {L"ADV_ADDCOUNT", KeyType::Int},
        {L"ADV_ADDPOINTDISTANCE", KeyType::Float},
        {L"ADV_ADDPOINTTIME", KeyType::Float},
        {L"ADV_ADDPOINTCYCLES", KeyType::Int},
        {L"ADV_OPENLIGHTOFFSET", KeyType::Int},
        {L"ADV_JUMPMINDELAY", KeyType::Int},
        {L"ADV_JUMPMAXDELAY", KeyType::Int},
        {L"ADV_JUMPMAXDISTANCE", KeyType::Int},
    };
    return keys;
}

constexpr int kPenCount = 256;

// "SWITCHON_000" .. "ADV_JUMPMAXDISTANCE_255", pen by pen, as the pen loader asks for them.
inline std::vector<CString> PenKeyNames() {
    std::vector<CString> names;
    for (int pen = 0; pen < kPenCount; ++pen) {
        for (const PenKey& key : PenKeys()) {
            names.emplace_back(WinFormat(L"%s_%03d", key.name, pen));
        }
    }
    return names;
}

// Sets every pen value of generation (values differ between generations) in a loaded store.
inline void SetPens(CIniFile& ini, int generation) {
    int serial = 0;
    for (int pen = 0; pen < kPenCount; ++pen) {
        for (const PenKey& key : PenKeys()) {
            const CString name(WinFormat(L"%s_%03d", key.name, pen));
            const int value = (serial++ * 7 + generation * 13) % 5000;
            switch (key.type) {
                case KeyType::Int:
                    ini.SetInt(L"PENPAR", name, value);
                    break;
                case KeyType::Float:
                    ini.SetFloat(L"PENPAR", name, static_cast<float>(value) / 8.0f);
                    break;
                case KeyType::Text:
                    ini.SetString(L"PENPAR", name, CString(WinFormat(L"Pen%d", value)));
                    break;
            }
        }
    }
    ini.SetInt(L"SYSPAR", L"ILOGLEVEL", 2);
    ini.SetString(L"SYSPAR", L"ENTRY", L"");
}

// The saved bytes of the full configuration of generation.
inline std::string Bytes(int generation) {
    CIniFile ini(L"/nonexistent/full.cfg", true);
    ini.LoadText(L"");
    SetPens(ini, generation);
    return ini.BuildBytes();
}

}  // namespace fullconfig
