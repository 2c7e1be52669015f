#include "pens/PenParStore.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

#include "pens/LaserType.h"

namespace {

const CString kSection = L"PENPAR";
constexpr int kPenCount = 256;

// One stored field: how it is converted and where it lives in the record.
using IntField = int tagPenPar::*;
using FloatField = float tagPenPar::*;
using NameField = CString tagPenPar::*;
using ColorField = unsigned int tagPenPar::*;
using FieldRef = std::variant<IntField, FloatField, NameField, ColorField>;

struct StoredKey {
    const wchar_t* writeKey;
    const wchar_t* readKey;  // the same entry; the store ignores the case of keys
    FieldRef field;
};

// The 44 keys in the order both loaders and the writer walk them.
const std::array<StoredKey, 44> kKeys = {{
    {L"SWITCHON", L"SWITCHON", &tagPenPar::m_nSwitch},
    {L"PARNAME", L"PARNAME", &tagPenPar::m_strName},
    {L"MACHINECOUNT", L"MACHINECOUNT", &tagPenPar::m_nMachineCount},
    {L"RUNSPEED", L"RUNSPEED", &tagPenPar::m_fSpeed},
    {L"LSRPWR", L"LSRPWR", &tagPenPar::m_nPower},
    {L"LSRFREQ", L"LSRFREQ", &tagPenPar::m_fFrequency},
    {L"LSRZKB", L"LSRZKB", &tagPenPar::m_fQPulseWidth},
    {L"OPENDEPLAY", L"OPENDEPLAY", &tagPenPar::m_nOpenDelay},
    {L"SHUTDEPLAY", L"SHUTDEPLAY", &tagPenPar::m_nShutDelay},
    {L"ENDDEPLAY", L"ENDDEPLAY", &tagPenPar::m_nEndDelay},
    {L"CORNERDEPLAY", L"CORNERDEPLAY", &tagPenPar::m_nCornerDelay},
    {L"STEPDEPLAY", L"STEPDEPLAY", &tagPenPar::m_nStepDelay},
    {L"STEPLEN", L"STEPLEN", &tagPenPar::m_fStepLen},
    {L"CURRENT", L"CURRENT", &tagPenPar::m_fCurrent},
    {L"QPULSE", L"QPULSE", &tagPenPar::m_nPulseWidth},
    {L"DAADVANCE", L"DAADVANCE", &tagPenPar::m_nDaAdvance},
    {L"OVERLAPLEN", L"OVERLAPLEN", &tagPenPar::m_fOverlapLen},
    {L"ACCLEN", L"ACCLEN", &tagPenPar::m_fAccLen},
    {L"DECLEN", L"DECLEN", &tagPenPar::m_fDecLen},
    {L"DAPOWERST", L"DAPOWERST", &tagPenPar::m_fDaPowerStart},
    {L"DAPOWEREND", L"DAPOWEREND", &tagPenPar::m_fDaPowerEnd},
    {L"PWMZKBST", L"PWMZKBST", &tagPenPar::m_fPwmDutyStart},
    {L"PWMZKBEND", L"PWMZkbEnd", &tagPenPar::m_fPwmDutyEnd},
    {L"PENCOLOR", L"PENCOLOR", &tagPenPar::m_dwColor},
    {L"ADV_JUMPSPEED", L"ADV_JUMPSPEED", &tagPenPar::m_nJumpSpeed},
    {L"ADV_JUMPPOSITONDELAY", L"ADV_JUMPPOSITONDELAY", &tagPenPar::m_nJumpPositionDelay},
    {L"ADV_JUMPDISTANCEDELAY", L"ADV_JUMPDISTANCEDELAY", &tagPenPar::m_nJumpDistanceDelay},
    {L"ADV_ENDCOMP", L"ADV_ENDCOMP", &tagPenPar::m_nEndComp},
    {L"ADV_ACCDISTANCE", L"ADV_ACCDISTANCE", &tagPenPar::m_nAccDistance},
    {L"ADV_POINTTIME", L"ADV_POINTTIME", &tagPenPar::m_fPointTime},
    {L"ADV_PULSEPOINTMODE", L"ADV_PULSEPOINTMODE", &tagPenPar::m_nPulsePointMode},
    {L"ADV_PULSEPERPOINT", L"ADV_PULSEPERPOINT", &tagPenPar::m_nPulsePerPoint},
    {L"ADV_WOBBLE", L"ADV_WOBBLE", &tagPenPar::m_nWobble},
    {L"ADV_WOBBLEDIAMETER", L"ADV_WOBBLEDIAMETER", &tagPenPar::m_fWobbleDiameter},
    {L"ADV_WOBBLEDISTANCE", L"ADV_WOBBLEDISTANCE", &tagPenPar::m_fWobbleDistance},
    {L"ADV_ENDADDPOINT", L"ADV_ENDADDPOINT", &tagPenPar::m_nEndAddPoint},
    {L"ADV_ADDCOUNT", L"ADV_ADDCOUNT", &tagPenPar::m_nAddCount},
    {L"ADV_ADDPOINTDISTANCE", L"ADV_ADDPOINTDISTANCE", &tagPenPar::m_fAddPointDistance},
    {L"ADV_ADDPOINTTIME", L"ADV_ADDPOINTTIME", &tagPenPar::m_fAddPointTime},
    {L"ADV_ADDPOINTCYCLES", L"ADV_ADDPOINTCYCLES", &tagPenPar::m_nAddPointCycles},
    {L"ADV_OPENLIGHTOFFSET", L"ADV_OPENLIGHTOFFSET", &tagPenPar::m_nOpenLightOffset},
    {L"ADV_JUMPMINDELAY", L"ADV_JUMPMINDELAY", &tagPenPar::m_nJumpMinDelay},
    {L"ADV_JUMPMAXDELAY", L"ADV_JUMPMAXDELAY", &tagPenPar::m_nJumpMaxDelay},
    {L"ADV_JUMPMAXDISTANCE", L"ADV_JUMPMAXDISTANCE", &tagPenPar::m_nJumpMaxDistance},
}};

// Colours of list entries 0 to 15 (red in the low byte); the rest default to 0.
constexpr std::array<unsigned int, 16> kDefaultColors = {
    0x000000, 0xFF0000, 0x0000FF, 0x00FF00, 0xFF00FF, 0x00FFFF, 0x7D7DFF, 0x0000AA,
    0x9B009B, 0x7D7D00, 0x007DCD, 0xC37D00, 0x7D00FF, 0xFF7DFF, 0x009191, 0xFF7D7D,
};

// Missing-key defaults of the list loader where they differ from the record's own.
tagPenPar ListDefaults(int index) {
    tagPenPar pen;
    pen.m_nPower = 75;
    pen.m_fQPulseWidth = 1.0f;
    pen.m_nPulseWidth = 10;
    pen.m_nOpenDelay = 0;
    pen.m_nEndDelay = 50;
    pen.m_nCornerDelay = 80;
    pen.m_dwColor = index < static_cast<int>(kDefaultColors.size()) ? kDefaultColors[index] : 0;
    pen.m_nPulsePerPoint = 1;
    pen.m_nJumpMinDelay = 20;
    pen.m_nJumpMaxDelay = 500;
    pen.m_nJumpMaxDistance = 20;
    return pen;
}

// Missing-key defaults of the default parameter set where they differ from the record's own.
tagPenPar DefaultSetDefaults() {
    tagPenPar pen;
    pen.m_nPower = 60;
    pen.m_fQPulseWidth = 25.0f;
    pen.m_nPulseWidth = 5;
    pen.m_nOpenDelay = 100;
    pen.m_nEndDelay = 300;
    pen.m_nCornerDelay = 100;
    pen.m_dwColor = 0xFF0000;
    pen.m_nPulsePerPoint = 1;
    pen.m_nJumpMinDelay = 200;
    pen.m_nJumpMaxDelay = 500;
    pen.m_nJumpMaxDistance = 50;
    return pen;
}

// The entry names of one pen, "KEY_007": the key and the pen index as three digits. The loaders
// ask for 11,264 entries in one go, so the names are built once and only their digits change
// from pen to pen; a formatted name per lookup would cost more than the lookup itself.
class EntryNames {
public:
    explicit EntryNames(bool forWriting) {
        for (size_t i = 0; i < kKeys.size(); ++i) {
            m_names[i] = CString(forWriting ? kKeys[i].writeKey : kKeys[i].readKey) + L"_000";
        }
    }
    void SetIndex(int index) {
        for (CString& name : m_names) {
            const int end = name.GetLength();
            name.SetAt(end - 3, static_cast<wchar_t>(L'0' + index / 100 % 10));
            name.SetAt(end - 2, static_cast<wchar_t>(L'0' + index / 10 % 10));
            name.SetAt(end - 1, static_cast<wchar_t>(L'0' + index % 10));
        }
    }
    const CString& operator[](size_t key) const { return m_names[key]; }

private:
    std::array<CString, kKeys.size()> m_names;
};

CString ColorText(unsigned int color) {
    CString text;
    text.Format(L"%u", color);
    return text;
}

// The colour is stored as decimal text; it is read as a 64-bit number and kept in its low 32
// bits, so an oversized value wraps instead of saturating at the 32-bit limit.
unsigned int ColorFromText(const CString& text) {
    return static_cast<unsigned int>(static_cast<uint64_t>(_wtoi64(text)) & 0xFFFFFFFFu);
}

void ReadPen(CIniFile& store, const EntryNames& names, const tagPenPar& defaults, tagPenPar& pen) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const CString& entry = names[i];
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, IntField>) {
                    pen.*field = store.GetInt(kSection, entry, defaults.*field);
                } else if constexpr (std::is_same_v<Field, FloatField>) {
                    pen.*field = store.GetFloat(kSection, entry, defaults.*field);
                } else if constexpr (std::is_same_v<Field, NameField>) {
                    pen.*field = store.GetString(kSection, entry, defaults.*field);
                } else {
                    pen.*field =
                        ColorFromText(store.GetString(kSection, entry, ColorText(defaults.*field)));
                }
            },
            kKeys[i].field);
    }
}

// The stored values of one pen, by key; a null view where the key is missing.
using PenValues = std::array<std::wstring_view, kKeys.size()>;

// The value read as by fn (_wtoi, _wtof) on its own text.
template <class Read>
auto ReadValue(std::wstring_view value, Read&& read) {
    constexpr size_t kShort = 64;
    if (value.size() >= kShort) {
        return read(std::wstring(value).c_str());
    }
    wchar_t text[kShort];
    std::copy(value.begin(), value.end(), text);
    text[value.size()] = L'\0';
    return read(text);
}

// Reads a pen from values found in a loaded store, converting as the store's getters do.
void ReadPen(const PenValues& values, const tagPenPar& defaults, tagPenPar& pen) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const std::wstring_view value = values[i];
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, IntField>) {
                    pen.*field =
                        value.data() != nullptr
                            ? ReadValue(value, [](const wchar_t* text) { return _wtoi(text); })
                            : defaults.*field;
                } else if constexpr (std::is_same_v<Field, FloatField>) {
                    pen.*field = value.data() != nullptr
                                     ? static_cast<float>(ReadValue(
                                           value, [](const wchar_t* text) { return _wtof(text); }))
                                     : defaults.*field;
                } else if constexpr (std::is_same_v<Field, NameField>) {
                    pen.*field = value.data() != nullptr ? CString(value) : defaults.*field;
                } else {
                    pen.*field =
                        value.data() != nullptr ? ColorFromText(CString(value)) : defaults.*field;
                }
            },
            kKeys[i].field);
    }
}

// The values of every pen in a loaded store's "PENPAR" section, found in one walk over its
// entries. A list load asks for 11,264 entries; one walk needs no lookup and no copy.
std::vector<PenValues> CollectPenValues(const CIniFile& store) {
    static const std::unordered_map<std::wstring, size_t> kKeyIndex = [] {
        std::unordered_map<std::wstring, size_t> index;
        for (size_t i = 0; i < kKeys.size(); ++i) {
            CString lower = kKeys[i].readKey;
            lower.MakeLower();
            index.emplace(lower.StdString(), i);
        }
        return index;
    }();
    std::vector<PenValues> pens(kPenCount);
    store.ForEachEntry(L"penpar", [&](std::wstring_view lowerKey, std::wstring_view value) {
        // "<key>_<three digits>"; other entries are not read by the loader.
        const size_t cut = lowerKey.size() >= 4 ? lowerKey.size() - 4 : std::wstring::npos;
        if (cut == std::wstring::npos || lowerKey[cut] != L'_') {
            return;
        }
        int index = 0;
        bool digits = true;
        for (size_t i = cut + 1; i < lowerKey.size(); ++i) {
            digits = digits && lowerKey[i] >= L'0' && lowerKey[i] <= L'9';
            index = index * 10 + (lowerKey[i] - L'0');
        }
        const auto key = kKeyIndex.find(std::wstring(lowerKey.substr(0, cut)));
        if (!digits || index >= kPenCount || key == kKeyIndex.end()) {
            return;
        }
        // An empty value is still a value: a non-null view.
        pens[static_cast<size_t>(index)][key->second] =
            value.data() != nullptr ? value : std::wstring_view(L"");
    });
    return pens;
}

}  // namespace

bool LoadPenParList(CIniFile& store, std::vector<tagPenPar>& penList) {
    penList.clear();
    penList.reserve(kPenCount);
    if (store.IsLoaded()) {
        const std::vector<PenValues> values = CollectPenValues(store);
        for (int index = 0; index < kPenCount; ++index) {
            tagPenPar pen;
            ReadPen(values[static_cast<size_t>(index)], ListDefaults(index), pen);
            penList.push_back(pen);
        }
        return true;
    }
    // Direct mode reads through the profile functions, where an empty value reads as missing.
    EntryNames names(false);
    for (int index = 0; index < kPenCount; ++index) {
        names.SetIndex(index);
        tagPenPar pen;
        ReadPen(store, names, ListDefaults(index), pen);
        penList.push_back(pen);
    }
    return true;
}

void LoadPenParDefault(CIniFile& store, tagPenPar& pen) {
    ReadPen(store, EntryNames(false), DefaultSetDefaults(), pen);
}

void SavePenParDefault(CIniFile& store, tagPenPar pen) {
    const EntryNames names(true);
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const CString& entry = names[i];
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, IntField>) {
                    store.SetInt(kSection, entry, pen.*field);
                } else if constexpr (std::is_same_v<Field, FloatField>) {
                    store.SetFloat(kSection, entry, pen.*field);
                } else if constexpr (std::is_same_v<Field, NameField>) {
                    store.SetString(kSection, entry, pen.*field);
                } else {
                    store.SetString(kSection, entry, ColorText(pen.*field));
                }
            },
            kKeys[i].field);
    }
}

bool CheckPenPar(tagCardPar card, tagPenPar pen, int& errorMask) {
    errorMask = 0;
    for (const tagPenParFault& fault : FindPenParFaults(card, pen)) {
        errorMask |= fault.m_nBit;
    }
    return errorMask == 0;
}

std::vector<tagPenParFault> FindPenParFaults(const tagCardPar& card, const tagPenPar& pen) {
    const bool stepMode = card.m_nStepMode != 0;
    const LaserType type = LaserTypeOf(card);
    // Power is tested for laser types 0, 2 and 3 and current for 1 and 4, each with a bit of
    // its own type.
    int powerBit = 0;
    switch (type) {
        case LaserType::FixedPulse:
            powerBit = 0x0100;
            break;
        case LaserType::AdjustablePulse:
            powerBit = 0x0400;
            break;
        case LaserType::WideRangePulse:
            powerBit = 0x0800;
            break;
        default:
            break;
    }
    const int currentBit = type == LaserType::QPulseCurrent        ? 0x0200
                           : type == LaserType::QPulseTunedCurrent ? 0x1000
                                                                   : 0;
    const struct {
        bool fault;
        int bit;
        const wchar_t* key;
    } tests[] = {
        {stepMode && !(pen.m_fStepLen > 0.0f), 0x0001, L"IDS_PENPAR_FAULT_STEPLEN"},
        {!stepMode && pen.m_fSpeed < 0.0f, 0x0002, L"IDS_PENPAR_FAULT_SPEED"},
        {pen.m_fFrequency < 0.0f, 0x0004, L"IDS_PENPAR_FAULT_FREQ"},
        {pen.m_fQPulseWidth < 0.0f, 0x0008, L"IDS_PENPAR_FAULT_QPULSE"},
        {pen.m_nShutDelay < 0, 0x0010, L"IDS_PENPAR_FAULT_SHUTDELAY"},
        {pen.m_nEndDelay < 0, 0x0020, L"IDS_PENPAR_FAULT_ENDDELAY"},
        {pen.m_nCornerDelay < 0, 0x0040, L"IDS_PENPAR_FAULT_CORNERDELAY"},
        {pen.m_nStepDelay < 0, 0x0080, L"IDS_PENPAR_FAULT_STEPDELAY"},
        {pen.m_fOverlapLen < 0.0f, 0x0100, L"IDS_PENPAR_FAULT_OVERLAP"},
        {pen.m_fAccLen < 0.0f, 0x0200, L"IDS_PENPAR_FAULT_ACCLEN"},
        {pen.m_fDecLen < 0.0f, 0x0400, L"IDS_PENPAR_FAULT_DECLEN"},
        {pen.m_fDaPowerStart < 0.0f, 0x0800, L"IDS_PENPAR_FAULT_DAPOWERST"},
        {pen.m_fDaPowerEnd < 0.0f, 0x1000, L"IDS_PENPAR_FAULT_DAPOWEREND"},
        {pen.m_fPwmDutyStart < 0.0f, 0x2000, L"IDS_PENPAR_FAULT_PWMST"},
        {pen.m_fPwmDutyEnd < 0.0f, 0x4000, L"IDS_PENPAR_FAULT_PWMEND"},
        {pen.m_nDaAdvance < 0, 0x8000, L"IDS_PENPAR_FAULT_DAADVANCE"},
        {powerBit != 0 && pen.m_nPower < 0, powerBit, L"IDS_PENPAR_FAULT_POWERLOW"},
        {powerBit != 0 && pen.m_nPower > 100, powerBit, L"IDS_PENPAR_FAULT_POWERHIGH"},
        {currentBit != 0 && !(pen.m_fCurrent > 0.0f), currentBit, L"IDS_PENPAR_FAULT_CURRENT"},
    };
    std::vector<tagPenParFault> faults;
    for (const auto& test : tests) {
        if (test.fault) {
            faults.push_back({test.bit, test.key});
        }
    }
    return faults;
}

void StorePenAsDefaultParam(CIniFile& store, const tagPenPar& current, tagPenPar& defaultPen,
                            std::vector<tagPenPar>& managerPenList) {
    tagPenPar pen = current;
    pen.m_strName = L"Default";
    pen.m_strName2 = L"Default";
    // The 44 keys go to the file in one durable replace, not one each: a direct store would
    // otherwise flush the file 44 times while the operator waits on the button.
    store.HoldWrites();
    SavePenParDefault(store, pen);
    store.CommitWrites();
    tagPenPar reloaded;
    LoadPenParDefault(store, reloaded);
    defaultPen = reloaded;
    LoadPenParList(store, managerPenList);
}
