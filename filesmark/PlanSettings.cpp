/*
 * Carries the multi-file marking settings between the settings store, the dialog's control values
 * and the process-wide trigger pair. On the way in, LoadFilesMarkSettings reads the section and
 * tagFilesMarkChoices::Of turns the result into control values. On the way out, Settings builds
 * the record again, the caller adds the work mode, and SaveFilesMarkSettings writes it. Reading
 * does not publish the trigger values: until SetTriggerSettings is called, the getters, and so
 * Settings, keep giving the initial pair.
 */
#include "filesmark/PlanSettings.h"

#include <atomic>

#include "core/IniFile.h"
#include "filesmark/FilesMarkEngine.h"
#include "host/BaseMarkMgr.h"
#include "res/DlgFilesMark.h"

namespace {

constexpr const wchar_t* kSettingsFile = L"config\\DlgPar.cfg";
constexpr const wchar_t* kSection = L"MUTIL_FILE_MARK";

// These start values equal the member defaults of tagFilesMarkSettings, so a process that never
// sets the pair saves the same values a missing key would give. Change both places together.
std::atomic<int> g_nPulsePattern{1};
std::atomic<int> g_nTimeInterval{50};

}  // namespace

tagFilesMarkSettings tagFilesMarkSettings::Read(CIniFile& store) {
    // The fallbacks come from the member initialisers in the header, so a default is changed there
    // and not here.
    const tagFilesMarkSettings defaults;
    tagFilesMarkSettings s;
    s.m_strPlanFileName = store.GetString(kSection, L"PLANFILENAME", defaults.m_strPlanFileName);
    s.m_nWorkMode = store.GetInt(kSection, L"MUTIL_FILE_WORK_MODE", defaults.m_nWorkMode);
    s.m_nPreview = store.GetInt(kSection, L"PREVIEW", defaults.m_nPreview);
    s.m_nMarkSave = store.GetInt(kSection, L"MARKSAVE", defaults.m_nMarkSave);
    s.m_nExitSave = store.GetInt(kSection, L"EXITSAVE", defaults.m_nExitSave);
    s.m_nStartPort = store.GetInt(kSection, L"IOPORT", defaults.m_nStartPort);
    s.m_nReadyPort = store.GetInt(kSection, L"READYIOPORT", defaults.m_nReadyPort);
    s.m_nReadyLevel = store.GetInt(kSection, L"READYIOPORTLEVEL", defaults.m_nReadyLevel);
    s.m_nPulsePattern = store.GetInt(kSection, L"PULSE_PATTERN", defaults.m_nPulsePattern);
    s.m_nTimeInterval = store.GetInt(kSection, L"TIME_INTERVAL", defaults.m_nTimeInterval);
    return s;
}

void tagFilesMarkSettings::Write(CIniFile& store) const {
    store.SetInt(kSection, L"MUTIL_FILE_WORK_MODE", m_nWorkMode);
    store.SetInt(kSection, L"PREVIEW", m_nPreview);
    store.SetInt(kSection, L"EXITSAVE", m_nExitSave);
    store.SetInt(kSection, L"MARKSAVE", m_nMarkSave);
    store.SetString(kSection, L"PLANFILENAME", m_strPlanFileName);
    store.SetInt(kSection, L"TIME_INTERVAL", m_nTimeInterval);
    store.SetInt(kSection, L"PULSE_PATTERN", m_nPulsePattern);
    store.SetInt(kSection, L"READYIOPORT", m_nReadyPort);
    store.SetInt(kSection, L"READYIOPORTLEVEL", m_nReadyLevel);
    store.SetInt(kSection, L"IOPORT", m_nStartPort);
}

tagFilesMarkChoices tagFilesMarkChoices::Of(const tagFilesMarkSettings& s) {
    tagFilesMarkChoices c;
    c.m_nPreview = s.m_nPreview;
    c.m_nMarkSave = s.m_nMarkSave;
    c.m_nExitSave = s.m_nExitSave;
    // Entry 0 of a port box means none, so a stored port moves up by one: -1 becomes 0 and port 3
    // becomes entry 4.
    c.m_nStartPortIndex = s.m_nStartPort + 1;
    c.m_nReadyPort = s.m_nReadyPort + 1;
    // Stored ports -1 to 7 give entries 0 to 8. A stored 12 would give 13, which has no entry, and
    // falls back to 0.
    if (c.m_nReadyPort < 0 || c.m_nReadyPort > 8) {
        c.m_nReadyPort = 0;
    }
    c.m_nReadyLevel = s.m_nReadyLevel;
    return c;
}

// The work mode keeps its default, run the first, unless the caller sets it before saving.
tagFilesMarkSettings tagFilesMarkChoices::Settings(const CString& strPlanPath) const {
    tagFilesMarkSettings s;
    s.m_nPreview = m_nPreview;
    s.m_nExitSave = m_nExitSave;
    s.m_nMarkSave = m_nMarkSave;
    s.m_strPlanFileName = strPlanPath;
    // Taken from the shared pair and not from the settings Of was given, so a change made in
    // another dialog is what gets saved.
    s.m_nTimeInterval = GetTimeInterval();
    s.m_nPulsePattern = GetPulsePattern();
    s.m_nReadyPort = m_nReadyPort - 1;
    // Of passes the level on as stored; here it is reduced to two values, so a stored 5 is written
    // back as 1.
    s.m_nReadyLevel = m_nReadyLevel != 0 ? 1 : 0;
    s.m_nStartPort = m_nStartPortIndex - 1;
    return s;
}

int WorkModeRadio(int nWorkMode) {
    switch (nWorkMode) {
        case tagFilesMarkSettings::kWorkModeInTurn:
            return IDC_RADIO_SHARE_PORT;
        case tagFilesMarkSettings::kWorkModeAll:
            return IDC_RADIO_SHARE_PORT_ALL;
        // An unknown stored mode such as 7 selects this button, and WorkModeOfRadio then turns it
        // into 3.
        default:
            return IDC_RADIO_MARK_FIRST;
    }
}

int WorkModeOfRadio(int nRadioId) {
    switch (nRadioId) {
        case IDC_RADIO_SHARE_PORT:
            return tagFilesMarkSettings::kWorkModeInTurn;
        case IDC_RADIO_SHARE_PORT_ALL:
            return tagFilesMarkSettings::kWorkModeAll;
        default:
            return tagFilesMarkSettings::kWorkModeFirst;
    }
}

int EngineModeOfRadio(int nRadioId) {
    switch (nRadioId) {
        case IDC_RADIO_SHARE_PORT:
            return CFilesMarkEngine::kModeInTurn;
        case IDC_RADIO_SHARE_PORT_ALL:
            return CFilesMarkEngine::kModeAll;
        default:
            return CFilesMarkEngine::kModeFirst;
    }
}

tagFilesMarkSettings LoadFilesMarkSettings() {
    return tagFilesMarkSettings::Read(*CBaseMarkMgr::InstanceOfIni(kSettingsFile, 0, 0));
}

void SaveFilesMarkSettings(const tagFilesMarkSettings& settings) {
    CIniFile* store = CBaseMarkMgr::InstanceOfIni(kSettingsFile, 0, 0);
    // Write only fills the store; the Save after it puts the values into the file.
    settings.Write(*store);
    store->Save();
}

int GetPulsePattern() {
    return g_nPulsePattern.load();
}

int GetTimeInterval() {
    return g_nTimeInterval.load();
}

void SetTriggerSettings(int nPulsePattern, int nTimeInterval) {
    g_nPulsePattern.store(nPulsePattern);
    g_nTimeInterval.store(nTimeInterval);
}
