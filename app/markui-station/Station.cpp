#include "app/markui-station/Station.h"

#include "core/IniFile.h"
#include "core/RunLog.h"
#include "host/Lang.h"
#include "platform/runtime/Operator.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/device/SimMarkMgr.h"

namespace {

CString Wide(const std::string& utf8) {
    return CString(Utf8ToWide(utf8));
}

std::string Narrow(const std::wstring& wide) {
    return WideToUtf8(wide);
}

// The sample station: the build's own copy first, then wherever the host finds one.
CString SampleFolder() {
#ifdef MARKUI_SAMPLE_STATION
    if (FolderExists(Wide(MARKUI_SAMPLE_STATION))) {
        return Wide(MARKUI_SAMPLE_STATION);
    }
#endif
    return sim::CSimStation::FindSampleFolder();
}

std::string CopyTree(const CString& from, const CString& to) {
    if (!CreateFolders(to)) {
        return "cannot create " + ToNativePath(to.View());
    }
    for (const FolderEntry& entry : ListFolder(from)) {
        const CString source = PathAppend(from, entry.name);
        const CString target = PathAppend(to, entry.name);
        if (entry.isFolder) {
            std::string why = CopyTree(source, target);
            if (!why.empty()) {
                return why;
            }
        } else if (!CopyFileTo(source, target, true)) {
            return "cannot copy " + ToNativePath(source.View());
        }
    }
    return "";
}

// A folder's native path without its final "/".
std::string NativeFolder(const CString& folder) {
    std::string native = ToNativePath(folder.View());
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

}  // namespace

CStation::CStation() = default;

CStation::~CStation() {
    Stop();
}

std::string CStation::AbsoluteHome(const std::string& home) {
    // The module folder is the station folder once the station starts, and setting it resolves
    // a relative name against the working folder: the station's own rule, taken early, so that
    // the folder's files name each other by absolute paths.
    SetModuleFolder(Wide(home));
    return NativeFolder(GetModuleFolder());
}

std::string CStation::PrepareHome(const std::string& home) {
    const CString folder = Wide(home);
    if (FileExists(PathAppend(folder, L"config\\QorCAD.cfg"))) {
        return "";
    }
    const CString sample = SampleFolder();
    if (sample.IsEmpty()) {
        return "the station folder " + home + " is missing and no sample station was found";
    }
    std::wstring error;
    if (!sim::CSimStation::CreateFromSample(sample, folder, error)) {
        return "cannot make the station folder " + home + ": " + Narrow(error);
    }
    return "";
}

std::string CStation::CopyHome(const std::string& from, const std::string& to) {
    if (FolderExists(Wide(to))) {
        return "the folder " + to + " already exists";
    }
    return CopyTree(Wide(from), Wide(to));
}

std::vector<SimCardConfig> CStation::StationCards() {
    std::vector<SimCardConfig> cards = sim::SimStationConfig::DefaultCards();
    if (cards.size() >= 2) {
        cards[0].m_strAlias = L"Left head";
        cards[1].m_strAlias = L"Right head";
        cards[1].m_bRestricted = true;  // this one cannot mark offline
    }
    return cards;
}

std::string CStation::Start(const std::string& folder, const std::vector<SScenarioCard>& cards,
                            const std::string& lang, double timeScale) {
    if (m_sim) {
        return "the station runs already";
    }
    sim::SimStationConfig config;
    config.m_strFolder = Wide(folder);
    config.m_cards = StationCards();
    if (!cards.empty()) {
        config.m_cards.clear();
        for (const SScenarioCard& card : cards) {
            SimCardConfig one;
            one.m_strDevID = Wide(card.id);
            one.m_nCardType = card.type;
            one.m_strAlias = Wide(card.alias);
            config.m_cards.push_back(one);
        }
    }
    config.m_dTimeScale = timeScale;
    CIniFile::TakeLostChanges();  // what was lost before is not this station's
    config.m_strLanguage = Wide(lang);
    auto station = std::make_unique<sim::CSimStation>(config);
    std::wstring error;
    if (!station->Start(error)) {
        return "the simulated host did not start: " + Narrow(error);
    }
    m_sim = std::move(station);
    m_simulator = std::make_unique<CSimulatorPanel>(m_sim->GetMarkMgr());
    m_document = std::make_unique<CDocumentPanel>(*m_sim);
    m_folder = NativeFolder(GetModuleFolder());
    m_windows.Open(*m_sim);
    for (const std::string& warning : StartWarnings()) {
        CRunLog::Instance()->Write(kRunLogWarning, L"station start: %s", Wide(warning).GetString());
    }
    return "";
}

std::vector<std::string> CStation::StartWarnings() const {
    std::vector<std::string> warnings;
    if (!m_sim) {
        return warnings;
    }
    // The frame says only that a document did not open; its file's reader knows why.
    constexpr std::wstring_view kNotOpened = L"cannot open ";
    for (const std::wstring& warning : m_sim->GetStartWarnings()) {
        std::wstring why;
        if (warning.starts_with(kNotOpened)) {
            why = m_sim->GetDocFiles().RefusalOf(CString(warning.substr(kNotOpened.size())));
        }
        warnings.push_back(Narrow(why.empty() ? warning : why));
    }
    return warnings;
}

std::string CStation::Language() {
    return m_sim ? Narrow(m_sim->GetLang().GetLanguage().StdString()) : "";
}

std::vector<std::string> CStation::ModifiedDocuments() {
    std::vector<std::string> titles;
    if (!m_sim) {
        return titles;
    }
    std::vector<CBaseDoc*> docs;
    m_sim->GetFrame().GetAllBaseDocs(docs);
    for (CBaseDoc* doc : docs) {
        if (doc->IsModified()) {
            titles.push_back(Narrow(doc->GetTitle().StdString()));
        }
    }
    return titles;
}

bool CStation::ConfirmStop() {
    if (!m_sim) {
        return true;
    }
    std::vector<CBaseDoc*> docs;
    m_sim->GetFrame().GetAllBaseDocs(docs);
    for (CBaseDoc* doc : docs) {
        if (!doc->IsModified()) {
            continue;
        }
        CString text;
        text.Format(m_sim->GetLang().GetString(L"DLG_SAVE_CHANGES"), doc->GetTitle().GetString());
        const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL || (answer == IDYES && !doc->DoFileSave())) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> CStation::Stop() {
    std::vector<std::string> lost;
    if (!m_sim) {
        return lost;
    }
    m_windows.Close();
    m_document.reset();
    m_simulator.reset();
    m_sim->Stop();
    m_sim.reset();
    for (const CString& file : CIniFile::TakeLostChanges()) {
        lost.push_back(ToNativePath(file.View()));
    }
    return lost;
}
