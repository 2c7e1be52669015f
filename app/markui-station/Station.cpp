/*
 * Runs a simulated station in its folder and carries unsaved documents from one stop to the next
 * start. PrepareHome fills a folder that has no configuration from a sample; Start then creates
 * m_sim, followed by the panels and windows that work on it, and a null m_sim means no station
 * runs. ConfirmStop notes the documents whose changes the operator gave up, so WriteRecovery,
 * which leaves those out, belongs after it and before Stop. The next Start finds the recoveries,
 * and OfferRecoveries opens or discards them.
 */
#include "app/markui-station/Station.h"

#include <algorithm>

#include "app/markui-station/PanelText.h"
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

// The target is created before the source is listed, so empty folders are copied too. The first
// failure ends the whole copy and its sentence passes up through the recursion; what was copied by
// then stays.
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
    // The length test preserves the root: "/" stays "/", while "/data/st//" becomes "/data/st".
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

void Log(const std::string& sentence) {
    // The sentence is an argument and not the format, so a percent sign in a file name is written
    // as it stands.
    CRunLog::Instance()->Write(kRunLogWarning, L"station: %s", Wide(sentence).GetString());
}

std::string FileName(const std::string& path) {
    return Narrow(PathFileName(Wide(path)).StdString());
}

// What the next start says about a recovery: where it is and what it holds.
std::string RecoveryWarning(const SRecovery& recovery) {
    std::string names;
    for (const SRecoveredDoc& doc : recovery.docs) {
        names += names.empty() ? "" : ", ";
        names += FileName(doc.original);
        if (doc.variable) {
            names += " (with the serial numbers and counters it used since its last save)";
        }
    }
    const size_t count = recovery.docs.size();
    return std::to_string(count) + (count == 1 ? " document was" : " documents were") +
           " recovered from the last stop into " + recovery.folder + ": " + names +
           "; the console offers to open them";
}

constexpr SPanelText kOfferOne{
    "1 document was recovered from the last stop; open it?\n\nYes opens it under its own "
    "name, so that a save writes the original; No discards it; Cancel asks again at the next "
    "start.",
    "上次停止时恢复了 1 个文档，要打开它吗？\n\n是：以原来的名称打开，保存时写回原文件；否：丢弃"
    "它；取消：下次启动时再问。"};
constexpr SPanelText kOfferMany{
    "{} documents were recovered from the last stop; open them?\n\nYes opens them under their "
    "own names, so that a save writes the originals; No discards them; Cancel asks again at the "
    "next start.",
    "上次停止时恢复了 {} 个文档，要打开它们吗？\n\n是：以原来的名称打开，保存时写回原文件；否："
    "丢弃它们；取消：下次启动时再问。"};

}  // namespace

CStation::CStation() = default;

CStation::~CStation() {
    // Does nothing after an earlier Stop. The list of lost files is dropped here, so whoever wants
    // to report it must call Stop first.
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
    // The configuration file decides, not the folder: an existing folder without it still goes to
    // CreateFromSample.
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
    // The changes go by position, so a default list of fewer than two cards is returned as it is.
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
    // Scenario cards replace the default list entirely. Only id, type and alias are taken from
    // them, so the restriction StationCards sets on its second card does not carry over.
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
    // Held in a local until it has started: after a failure m_sim is still null, and Start can be
    // called again.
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
    // The same object can be started again after Stop, so an earlier run's warnings must go before
    // new ones are gathered.
    m_recoveryWarnings.clear();
    m_recoveries = PendingRecoveries(m_folder, m_recoveryWarnings);
    for (const SRecovery& recovery : m_recoveries) {
        m_recoveryWarnings.push_back(RecoveryWarning(recovery));
    }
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
            // What follows the prefix is taken as the document's name: for "cannot open a.doc" the
            // reader is asked about "a.doc". If it has no reason to give, the frame's wording is
            // used.
            why = m_sim->GetDocFiles().RefusalOf(CString(warning.substr(kNotOpened.size())));
        }
        warnings.push_back(Narrow(why.empty() ? warning : why));
    }
    warnings.insert(warnings.end(), m_recoveryWarnings.begin(), m_recoveryWarnings.end());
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
    m_declined.clear();
    std::vector<CBaseDoc*> docs;
    m_sim->GetFrame().GetAllBaseDocs(docs);
    for (CBaseDoc* doc : docs) {
        if (!doc->IsModified()) {
            continue;
        }
        CString text;
        text.Format(m_sim->GetLang().GetString(L"DLG_SAVE_CHANGES"), doc->GetTitle().GetString());
        const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
        // No lets the stop go on. The path is remembered so that WriteRecovery does not bring the
        // declined changes back at the next start.
        if (answer == IDNO) {
            m_declined.push_back(Narrow(doc->GetPathName().StdString()));
        }
        // Cancel or a failed save ends the questions at once. If A is saved and B cancelled, C is
        // not asked about, A stays saved and the answer is false.
        if (answer == IDCANCEL || (answer == IDYES && !doc->DoFileSave())) {
            return false;
        }
    }
    return true;
}

SRecovery CStation::WriteRecovery(std::vector<std::string>& errors) {
    if (!m_sim) {
        return {};
    }
    std::vector<CBaseDoc*> open;
    m_sim->GetFrame().GetAllBaseDocs(open);
    std::vector<sim::CSimDoc*> unsaved;
    for (CBaseDoc* doc : open) {
        auto* simDoc = dynamic_cast<sim::CSimDoc*>(doc);
        const std::string path = Narrow(doc->GetPathName().StdString());
        // The recovery writer takes CSimDoc pointers, so a document of another kind is left out,
        // as are unmodified ones and those declined in ConfirmStop.
        if (simDoc != nullptr && doc->IsModified() &&
            std::find(m_declined.begin(), m_declined.end(), path) == m_declined.end()) {
            unsaved.push_back(simDoc);
        }
    }
    // The leading :: reaches the free function; without it the name would find this method, which
    // takes different parameters.
    SRecovery recovery = ::WriteRecovery(m_sim->GetFrame(), unsaved, m_folder, errors);
    if (!recovery.docs.empty()) {
        Log("stopped by the system with unsaved documents: " +
            std::to_string(recovery.docs.size()) + " written to " + recovery.folder);
    }
    for (const std::string& error : errors) {
        Log(error);
    }
    return recovery;
}

std::vector<std::string> CStation::OfferRecoveries() {
    size_t count = 0;
    // One question covers all recovery folders, so their documents are added up: folders holding 2
    // and 1 give 3.
    for (const SRecovery& recovery : m_recoveries) {
        count += recovery.docs.size();
    }
    // SettleRecoveries uses m_sim without testing it and relies on this check.
    if (!m_sim || count == 0) {
        return {};
    }
    const std::string text =
        PanelText(Language(), count == 1 ? kOfferOne : kOfferMany, {std::to_string(count)});
    switch (AfxMessageBox(Wide(text), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            return SettleRecoveries(false);
        case IDNO:
            return SettleRecoveries(true);
        default:
            return {"the recovered documents are offered again at the next start"};
    }
}

std::vector<std::string> CStation::SettleRecoveries(bool discard) {
    std::vector<std::string> said;
    for (const SRecovery& recovery : m_recoveries) {
        // When discarding, the loop runs over an empty list, so nothing is opened and only the
        // folder is settled below. Either way the list is a temporary, which the range loop keeps
        // alive until it ends.
        for (const SRecoveredDoc& doc : discard ? std::vector<SRecoveredDoc>() : recovery.docs) {
            sim::CSimFrame& frame = m_sim->GetFrame();
            // The copy is recorded as a native path and is converted for the frame; the original
            // is already a logical path and is passed unchanged.
            if (frame.OpenDocCopy(ToLogicalPath(doc.copy), Wide(doc.original))) {
                said.push_back("opened the recovered " + FileName(doc.original) +
                               " with unsaved changes: a save writes " +
                               ToNativePath(Wide(doc.original).View()));
            } else {
                said.push_back("cannot open the recovery copy " + doc.copy + ": " +
                               Narrow(frame.LastError()) + "; it stays there");
            }
        }
        // Reached even when a document did not open. A failure here is reported and the remaining
        // folders are still handled.
        if (!SettleRecovery(recovery, discard)) {
            said.push_back("cannot change the recovery folder " + recovery.folder +
                           ": it is offered again at the next start");
        } else if (discard) {
            said.push_back("discarded the recovery folder " + recovery.folder);
        }
    }
    // Forgotten for this run, so a second OfferRecoveries counts 0 documents and asks nothing.
    m_recoveries.clear();
    for (const std::string& sentence : said) {
        Log(sentence);
    }
    return said;
}

std::vector<std::string> CStation::Stop() {
    std::vector<std::string> lost;
    if (!m_sim) {
        return lost;
    }
    // Windows and panels go while m_sim still exists: the simulator panel's destructor withdraws
    // its listener from the mark manager, which it reaches through a reference into the station.
    m_windows.Close();
    m_document.reset();
    m_simulator.reset();
    m_sim->Stop();
    m_sim.reset();
    // Read after the station is gone, so that a change lost during the shutdown itself is
    // included. Start emptied this list before its station ran, which keeps earlier losses out of
    // the answer.
    for (const CString& file : CIniFile::TakeLostChanges()) {
        lost.push_back(ToNativePath(file.View()));
    }
    return lost;
}
