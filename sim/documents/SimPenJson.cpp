#include "sim/documents/SimPenJson.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <variant>
#include <vector>

#include "core/IniFile.h"
#include "platform/unicode/Utf8.h"

namespace sim {
namespace {

using Member = std::variant<int tagPenPar::*, float tagPenPar::*, bool tagPenPar::*,
                            uint32_t tagPenPar::*, CString tagPenPar::*, std::wstring tagPenPar::*>;

struct Field {
    const char* key;
    Member member;
};

// Every field of the record, in the order of the configuration keys, then those without one.
const std::vector<Field>& Fields() {
    static const std::vector<Field> kFields = {
        {"SWITCHON", &tagPenPar::m_nSwitch},
        {"PARNAME", &tagPenPar::m_strName},
        {"MACHINECOUNT", &tagPenPar::m_nMachineCount},
        {"RUNSPEED", &tagPenPar::m_fSpeed},
        {"LSRPWR", &tagPenPar::m_nPower},
        {"LSRFREQ", &tagPenPar::m_fFrequency},
        {"LSRZKB", &tagPenPar::m_fQPulseWidth},
        {"OPENDEPLAY", &tagPenPar::m_nOpenDelay},
        {"SHUTDEPLAY", &tagPenPar::m_nShutDelay},
        {"ENDDEPLAY", &tagPenPar::m_nEndDelay},
        {"CORNERDEPLAY", &tagPenPar::m_nCornerDelay},
        {"STEPDEPLAY", &tagPenPar::m_nStepDelay},
        {"STEPLEN", &tagPenPar::m_fStepLen},
        {"CURRENT", &tagPenPar::m_fCurrent},
        {"QPULSE", &tagPenPar::m_nPulseWidth},
        {"DAADVANCE", &tagPenPar::m_nDaAdvance},
        {"OVERLAPLEN", &tagPenPar::m_fOverlapLen},
        {"ACCLEN", &tagPenPar::m_fAccLen},
        {"DECLEN", &tagPenPar::m_fDecLen},
        {"DAPOWERST", &tagPenPar::m_fDaPowerStart},
        {"DAPOWEREND", &tagPenPar::m_fDaPowerEnd},
        {"PWMZKBST", &tagPenPar::m_fPwmDutyStart},
        {"PWMZKBEND", &tagPenPar::m_fPwmDutyEnd},
        {"PENCOLOR", &tagPenPar::m_dwColor},
        {"ADV_JUMPSPEED", &tagPenPar::m_nJumpSpeed},
        {"ADV_JUMPPOSITONDELAY", &tagPenPar::m_nJumpPositionDelay},
        {"ADV_JUMPDISTANCEDELAY", &tagPenPar::m_nJumpDistanceDelay},
        {"ADV_ENDCOMP", &tagPenPar::m_nEndComp},
        {"ADV_ACCDISTANCE", &tagPenPar::m_nAccDistance},
        {"ADV_POINTTIME", &tagPenPar::m_fPointTime},
        {"ADV_PULSEPOINTMODE", &tagPenPar::m_nPulsePointMode},
        {"ADV_PULSEPERPOINT", &tagPenPar::m_nPulsePerPoint},
        {"ADV_WOBBLE", &tagPenPar::m_nWobble},
        {"ADV_WOBBLEDIAMETER", &tagPenPar::m_fWobbleDiameter},
        {"ADV_WOBBLEDISTANCE", &tagPenPar::m_fWobbleDistance},
        {"ADV_ENDADDPOINT", &tagPenPar::m_nEndAddPoint},
        {"ADV_ADDCOUNT", &tagPenPar::m_nAddCount},
        {"ADV_ADDPOINTDISTANCE", &tagPenPar::m_fAddPointDistance},
        {"ADV_ADDPOINTTIME", &tagPenPar::m_fAddPointTime},
        {"ADV_ADDPOINTCYCLES", &tagPenPar::m_nAddPointCycles},
        {"ADV_OPENLIGHTOFFSET", &tagPenPar::m_nOpenLightOffset},
        {"ADV_JUMPMINDELAY", &tagPenPar::m_nJumpMinDelay},
        {"ADV_JUMPMAXDELAY", &tagPenPar::m_nJumpMaxDelay},
        {"ADV_JUMPMAXDISTANCE", &tagPenPar::m_nJumpMaxDistance},
        {"PARNAME2", &tagPenPar::m_strName2},
        {"HOSTRESERVED", &tagPenPar::m_nHostReserved},
        {"POWERENABLETIME", &tagPenPar::m_nPowerEnableTime},
        {"VARCORNERDELAY", &tagPenPar::m_bVarCornerDelay},
        {"ENABLEVOLTAGE", &tagPenPar::m_nEnableVoltage},
    };
    return kFields;
}

// Fields stored under a "PENPAR" key: all but the last five of the table.
constexpr size_t kStoredFields = 44;

struct IniReader {
    const CIniFile& ini;
    tagPenPar& pen;
    const CString key;
    const wchar_t* kSection;
    void operator()(int tagPenPar::*m) const { pen.*m = ini.GetInt(kSection, key, pen.*m); }
    void operator()(float tagPenPar::*m) const { pen.*m = ini.GetFloat(kSection, key, pen.*m); }
    void operator()(bool tagPenPar::*) const {}
    void operator()(uint32_t tagPenPar::*m) const {
        const CString text = ini.GetString(kSection, key, L"");
        if (!text.IsEmpty())
            pen.*m = static_cast<uint32_t>(std::wcstoull(text, nullptr, 10));
    }
    void operator()(CString tagPenPar::*m) const { pen.*m = ini.GetString(kSection, key, pen.*m); }
    void operator()(std::wstring tagPenPar::*) const {}
};

struct Writer {
    const tagPenPar& pen;
    nlohmann::ordered_json& json;
    const char* key;
    void operator()(int tagPenPar::*m) const { json[key] = pen.*m; }
    void operator()(float tagPenPar::*m) const { json[key] = static_cast<double>(pen.*m); }
    void operator()(bool tagPenPar::*m) const { json[key] = pen.*m; }
    void operator()(uint32_t tagPenPar::*m) const { json[key] = pen.*m; }
    void operator()(CString tagPenPar::*m) const { json[key] = WideToUtf8((pen.*m).StdString()); }
    void operator()(std::wstring tagPenPar::*m) const { json[key] = WideToUtf8(pen.*m); }
};

struct Reader {
    tagPenPar& pen;
    const nlohmann::ordered_json& value;
    bool operator()(int tagPenPar::*m) const {
        if (!value.is_number_integer())
            return false;
        const auto v = value.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX)
            return false;
        pen.*m = static_cast<int>(v);
        return true;
    }
    bool operator()(float tagPenPar::*m) const {
        // A value beyond the float range would load as infinity and could not be saved again.
        if (!value.is_number())
            return false;
        const double v = value.get<double>();
        if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
            return false;
        pen.*m = static_cast<float>(v);
        return true;
    }
    bool operator()(bool tagPenPar::*m) const {
        if (!value.is_boolean())
            return false;
        pen.*m = value.get<bool>();
        return true;
    }
    bool operator()(uint32_t tagPenPar::*m) const {
        if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX)
            return false;
        pen.*m = value.get<uint32_t>();
        return true;
    }
    bool operator()(CString tagPenPar::*m) const {
        std::wstring text;
        if (!value.is_string() || !Utf8ToWideStrict(value.get<std::string>(), text))
            return false;
        pen.*m = CString(text);
        return true;
    }
    bool operator()(std::wstring tagPenPar::*m) const {
        std::wstring text;
        if (!value.is_string() || !Utf8ToWideStrict(value.get<std::string>(), text))
            return false;
        pen.*m = text;
        return true;
    }
};

}  // namespace

nlohmann::ordered_json PenToJson(const tagPenPar& pen) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const Field& field : Fields())
        std::visit(Writer{pen, json, field.key}, field.member);
    return json;
}

void PenFromIni(const CIniFile& ini, const wchar_t* section, const wchar_t* suffix,
                tagPenPar& pen) {
    for (size_t i = 0; i < kStoredFields; ++i) {
        const Field& field = Fields()[i];
        std::visit(IniReader{ini, pen, CString(field.key) + suffix, section}, field.member);
    }
}

bool PenFromJson(const nlohmann::ordered_json& json, tagPenPar& pen, std::string& error) {
    if (!json.is_object()) {
        error = "a pen is not an object";
        return false;
    }
    for (const Field& field : Fields()) {
        const auto it = json.find(field.key);
        if (it == json.end())
            continue;
        if (!std::visit(Reader{pen, *it}, field.member)) {
            error = std::string("pen member \"") + field.key + "\" has the wrong type";
            return false;
        }
    }
    return true;
}

}  // namespace sim
