/*
 * Loads the system record, the pens and the card parameter sets from an INI store into the
 * parameter manager, and writes card sets back. The system record comes first because it names the
 * card sets to read. A card set starts from its defaults, reads its keys with the current values
 * as fallback, then passes a range check that puts defaults back and counts them. One table of
 * keys and members serves both reading and writing, so the two cannot drift apart.
 */
#include "sim/frame/SimConfig.h"

#include <cmath>
#include <set>
#include <variant>

#include "core/IniFile.h"
#include "core/SplitString.h"
#include "sim/documents/SimPenJson.h"

namespace sim {
namespace {

// Colours of the first 16 pens when "PENCOLOR" is missing (red in the low byte).
constexpr uint32_t kDefaultColors[16] = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00, 0xFF00FF, 0x00FFFF,
                                         0x7D7DFF, 0x0000AA, 0x9B009B, 0x7D7D00, 0x007DCD, 0xC37D00,
                                         0x7D00FF, 0xFF7DFF, 0x009191, 0xFF7D7D};

// Replaces a value outside [low, high] by the default and counts it.
template <class T>
void Clamp(T& value, T low, T high, T fallback, int& nReplaced) {
    // The negated test also catches NaN, which fails both comparisons. The value goes to the
    // fallback and not to the nearer bound: a log level of 12, with range 0 to 9 and fallback 2,
    // becomes 2.
    if (!(value >= low && value <= high)) {
        value = fallback;
        ++nReplaced;
    }
}

void SanitiseSysPar(tagSysPar& par, int& nReplaced) {
    for (int* flag :
         {&par.nMarkAct, &par.nRedLightTest, &par.nReconnMark, &par.nAutoAss, &par.nAutoAssAsNo,
          &par.nMainDev, &par.nExitWhenMarkFinished, &par.nSaveMarkedCount}) {
        // The flags are compared by address because only nMarkAct falls back to 1; a 7 read for it
        // becomes 1, for the others 0.
        Clamp(*flag, 0, 1, flag == &par.nMarkAct ? 1 : 0, nReplaced);
    }
    Clamp(par.nLangType, 0, 2, 0, nReplaced);
    Clamp(par.nLogLevel, 0, 9, 2, nReplaced);
    Clamp(par.nLogLeaveDay, 0, 4, 4, nReplaced);
    Clamp(par.nMaxDevCount, 0, 24, 24, nReplaced);
}

using CardMember = std::variant<int tagCardPar::*, uint16_t tagCardPar::*, float tagCardPar::*,
                                double tagCardPar::*>;
struct CardField {
    const wchar_t* key;
    CardMember member;
};

const std::vector<CardField>& CardFields() {
    // Built once, on the first call. The type of the member pointer picks the overload that
    // std::visit calls, so a field of a new type needs an alternative in CardMember and an
    // overload in both CardReader and CardWriter.
    static const std::vector<CardField> kFields = {
        {L"LASERTYPE", &tagCardPar::m_wLaserType},
        {L"LASERSUBTYPE", &tagCardPar::m_wLaserSubType},
        {L"MAXFREQ", &tagCardPar::m_fMaxFreq},
        {L"MINFREQ", &tagCardPar::m_fMinFreq},
        {L"MAXFREQ3", &tagCardPar::m_fMaxFreq3},
        {L"MINFREQ3", &tagCardPar::m_fMinFreq3},
        {L"MINPULSEWIDTH", &tagCardPar::m_fMinPulseWidth},
        {L"MAXPULSEWIDTH", &tagCardPar::m_fMaxPulseWidth},
        {L"MAXSPEED", &tagCardPar::m_fMaxSpeed},
        {L"MINSPEED", &tagCardPar::m_fMinSpeed},
        {L"PULSEADJUSTABLE", &tagCardPar::m_wPulseAdjustable},
        {L"STEPMODE", &tagCardPar::m_nStepMode},
        {L"FIELDSIZE", &tagCardPar::m_dFieldSize},
        {L"OUTLINETYPE", &tagCardPar::m_nOutlineType},
        {L"REDLIGHTPORT", &tagCardPar::m_nRedLightPort},
        {L"CONFIRMMARK", &tagCardPar::m_nConfirmBeforeMark},
        {L"SAVEAFTERMARK", &tagCardPar::m_nSaveAfterMark},
        {L"ASKTOCONTINUE", &tagCardPar::m_nAskToContinue},
        {L"PARTCOUNTMODE", &tagCardPar::m_nPartCountMode},
        {L"COLLECTOR", &tagCardPar::m_nCollector},
        {L"COLLECTNEXT", &tagCardPar::m_nCollectNext},
        {L"FLYMARK", &tagCardPar::m_nFlyMark},
        {L"POWERSWITCH", &tagCardPar::m_nPowerSwitch},
        {L"OFFLINEINPORT", &tagCardPar::m_nOfflineInPort},
        {L"OFFLINETRIGGER2", &tagCardPar::m_nOfflineTrigger2},
        {L"FINISHPORT", &tagCardPar::m_nFinishPort},
        {L"FINISHLEVEL", &tagCardPar::m_nFinishLevel},
        {L"FINISHVALUE", &tagCardPar::m_nFinishValue},
        {L"TOTALPARTNUM", &tagCardPar::m_nTotalParts},
        {L"MARKTOTALTIME", &tagCardPar::m_nTotalMarkTime},
    };
    return kFields;
}

struct CardReader {
    const CIniFile& ini;
    const CString& section;
    const wchar_t* key;
    tagCardPar& par;
    void operator()(int tagCardPar::*m) const { par.*m = ini.GetInt(section, key, par.*m); }
    void operator()(uint16_t tagCardPar::*m) const {
        const int value = ini.GetInt(section, key, par.*m);
        // The range test comes before the cast, which would otherwise wrap 65537 to 1 and let it
        // pass as a valid small number.
        par.*m = value >= 0 && value <= 0xFFFF ? static_cast<uint16_t>(value) : par.*m;
    }
    void operator()(float tagCardPar::*m) const { par.*m = ini.GetFloat(section, key, par.*m); }
    void operator()(double tagCardPar::*m) const {
        // Doubles go through float in both directions, so they keep about seven significant
        // digits.
        par.*m = ini.GetFloat(section, key, static_cast<float>(par.*m));
    }
};

struct CardWriter {
    CIniFile& ini;
    const CString& section;
    const wchar_t* key;
    const tagCardPar& par;
    void operator()(int tagCardPar::*m) const { ini.SetInt(section, key, par.*m); }
    void operator()(uint16_t tagCardPar::*m) const { ini.SetInt(section, key, par.*m); }
    void operator()(float tagCardPar::*m) const { ini.SetFloat(section, key, par.*m); }
    void operator()(double tagCardPar::*m) const {
        ini.SetFloat(section, key, static_cast<float>(par.*m));
    }
};

void SanitiseCardPar(tagCardPar& par, int& nReplaced) {
    const tagCardPar def;
    Clamp<uint16_t>(par.m_wLaserType, 0, 6, def.m_wLaserType, nReplaced);
    Clamp(par.m_dFieldSize, 0.001, 1e6, def.m_dFieldSize, nReplaced);
    if (par.m_nOutlineType != 3 && par.m_nOutlineType != 4) {
        par.m_nOutlineType = def.m_nOutlineType;
        ++nReplaced;
    }
    Clamp(par.m_fMinSpeed, 0.0f, 1e7f, def.m_fMinSpeed, nReplaced);
    // The minimum must be checked first because it is the lower bound here. With a minimum of 8000
    // and a maximum of 5000, the maximum becomes the larger of its default and 8000, so the
    // fallback cannot land below the minimum either.
    Clamp(par.m_fMaxSpeed, par.m_fMinSpeed, 1e7f, std::max(def.m_fMaxSpeed, par.m_fMinSpeed),
          nReplaced);
    Clamp(par.m_fMinFreq, 0.0f, 1e9f, def.m_fMinFreq, nReplaced);
    Clamp(par.m_fMaxFreq, par.m_fMinFreq, 1e9f, std::max(def.m_fMaxFreq, par.m_fMinFreq),
          nReplaced);
    Clamp(par.m_nOfflineInPort, -1, 15, def.m_nOfflineInPort, nReplaced);
    Clamp(par.m_nTotalParts, 0, INT32_MAX, 0, nReplaced);
    Clamp(par.m_nTotalMarkTime, 0, INT32_MAX, 0, nReplaced);
}

}  // namespace

void LoadPen(const CIniFile& ini, int nIndex, tagPenPar& pen) {
    wchar_t suffix[8];
    // Index 7 gives "_007" and 255 gives "_255"; with the terminator that takes five of the eight
    // characters.
    swprintf(suffix, 8, L"_%03d", nIndex);
    PenFromIni(ini, L"PENPAR", suffix, pen);
}

tagCardPar LoadCardPar(const CIniFile& ini, const CString& strName, int& nReplaced) {
    tagCardPar par;
    par.m_strName = strName;
    for (const CardField& field : CardFields()) {
        std::visit(CardReader{ini, strName, field.key, par}, field.member);
    }
    SanitiseCardPar(par, nReplaced);
    return par;
}

void SaveCardPar(CIniFile& ini, const tagCardPar& cardPar) {
    for (const CardField& field : CardFields()) {
        std::visit(CardWriter{ini, cardPar.m_strName, field.key, cardPar}, field.member);
    }
}

int LoadParaMgr(const CIniFile& ini, CParaMgr& paraMgr) {
    int nReplaced = 0;
    tagSysPar sysPar;
    sysPar.nMarkAct = 1;  // the host marks the active document unless told otherwise
    ReadSysPar(ini, sysPar);
    SanitiseSysPar(sysPar, nReplaced);
    paraMgr.GetSysPar() = sysPar;

    std::vector<tagPenPar>& pens = paraMgr.GetPenList();
    pens.assign(kPenCount, tagPenPar{});
    for (int i = 0; i < kPenCount; ++i) {
        // The colour is set before LoadPen so that it stands when the store has none for this pen;
        // pens from 16 up start with 0, black.
        pens[i].m_dwColor = i < 16 ? kDefaultColors[i] : 0;
        LoadPen(ini, i, pens[i]);
    }
    paraMgr.SetDefaultPenIndex(0);
    // This is a copy of pen 0, so it has to be taken after the loop; taken earlier it would miss
    // the stored values.
    paraMgr.GetDefaultPen() = pens[0];

    std::vector<tagCardPar>& sets = paraMgr.GetCardParList();
    sets.clear();
    std::set<std::wstring> seen;
    for (const CString& name : SplitString(sysPar.strParNames, L";")) {
        // A name listed twice is loaded once, at its first place: "A;B;A" gives A and B.
        if (!seen.insert(name.StdString()).second)
            continue;
        sets.push_back(LoadCardPar(ini, name, nReplaced));
    }
    // Without a name in the list the section "Default" is read, so there is at least one set
    // afterwards.
    if (sets.empty())
        sets.push_back(LoadCardPar(ini, L"Default", nReplaced));
    return nReplaced;
}

}  // namespace sim
