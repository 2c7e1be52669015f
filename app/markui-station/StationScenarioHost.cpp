/*
 * Carries a scenario's steps into a running station and brings back what can be checked: windows,
 * documents, cards, settings, figures and the questions asked. Work on the station goes through
 * OnUiThread, which blocks until the task has run, so the tasks can write straight into the
 * caller's locals. Start has to succeed before the calls that use the station, and Stop ends it on
 * the UI thread. Scenario files and the run log are read from the folder on the caller's own
 * thread.
 */
#include "app/markui-station/StationScenarioHost.h"

#include <algorithm>

#include "console/ConsoleWindows.h"
#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/device/SimMarkMgr.h"

using nlohmann::json;

namespace {

CString Wide(const std::string& utf8) {
    return CString(Utf8ToWide(utf8));
}

// Turns the common button names into a scenario's words; a file path or another button passes
// unchanged, so "IDYES" gives "yes" and "IDRETRY" stays "IDRETRY".
std::string AnswerWord(const std::wstring& answer) {
    if (answer == L"IDOK")
        return "ok";
    if (answer == L"IDCANCEL")
        return "cancel";
    if (answer == L"IDYES")
        return "yes";
    if (answer == L"IDNO")
        return "no";
    return WideToUtf8(answer);
}

}  // namespace

// Members are initialised in the order they are declared, so the metrics are installed before
// m_station is built. The metrics found in place are kept for the destructor to put back.
CStationScenarioHost::CStationScenarioHost(std::string folder)
    : m_folder(std::move(folder)),
      m_uiThread(GetCurrentThreadId()),
      m_previousMetrics(platform::SetMetrics(&m_metrics)),
      m_operator([this](const std::string& message) { Fail(message); }) {
    platform::WatchMessageLag(m_uiThread);
}

// The station stops first, while its metrics are still installed, and the previous ones return
// before m_metrics is destroyed. Stop may have run already, as RunStationScenario calls it itself.
CStationScenarioHost::~CStationScenarioHost() {
    Stop();
    platform::WatchMessageLag(0);
    platform::SetMetrics(m_previousMetrics);
}

void CStationScenarioHost::Stop() {
    // The watch was built on the station's mark manager, so it goes before the station stops.
    m_cardWatch.reset();
    m_station.Stop();
}

void CStationScenarioHost::Fail(const std::string& message) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_failures.push_back(message);
}

// When this returns false the task never ran, and the caller's locals keep the values they were
// given beforehand. Callers use that to preset their answer for a lost thread.
bool CStationScenarioHost::OnUiThread(const std::function<void()>& task) {
    return platform::SendThreadTask(m_uiThread, task) != FALSE;
}

std::string CStationScenarioHost::Start(const std::vector<SScenarioCard>& cards,
                                        const std::string& lang) {
    // Stands only if the task never runs; otherwise the station's own answer replaces it, "" for
    // success.
    std::string why = "the window thread is gone";
    OnUiThread([&] {
        why = m_station.Start(m_folder, cards, lang, 1.0);
        if (why.empty()) {
            m_cardWatch = std::make_unique<CCardMetricsWatch>(m_station.Sim().GetMarkMgr());
            // Takes a first reading at once; later ones are taken when Metrics is called.
            m_cardWatch->Poll();
            // The lookup reads the station's language texts, so it is set only after the station
            // has started.
            m_operator.SetKeyLookup([this](const std::wstring& key) {
                return std::wstring(m_station.Sim().GetLang().GetString(CString(key)).View());
            });
        }
    });
    return why;
}

// Gives an empty array when the UI thread is gone.
json CStationScenarioHost::Snapshot() {
    json snapshot = json::array();
    OnUiThread([&] { snapshot = ConsoleRawSnapshot(); });
    return snapshot;
}

std::string CStationScenarioHost::Input(const json& action) {
    // Not wrapped in OnUiThread: the call is made from the caller's thread and is handed the UI
    // thread's id.
    return ConsoleInjectInput(action, m_uiThread, 10000);
}

std::string CStationScenarioHost::Document(const std::string& verb, const std::string& name) {
    std::string why;
    OnUiThread([&] {
        sim::CSimFrame& frame = m_station.Sim().GetFrame();
        // Opening and finding use the same logical path, built from the scenario's folder, so a
        // document opened by name is found again by that name.
        const CString path = ToLogicalPath(m_folder + "/" + name);
        if (verb == "open") {
            if (!frame.OpenBaseDoc(path, 1)) {
                why = "cannot open " + name + ": " + WideToUtf8(frame.LastError());
            }
            // Leaves only the task, not Document. The other verbs need a document that is already
            // open, and a missing one is reported before the verb is looked at.
            return;
        }
        sim::CSimDoc* doc = frame.FindDoc(path);
        if (doc == nullptr) {
            why = "the document " + name + " is not open";
        } else if (verb == "select") {
            frame.SetActiveBaseDoc(doc);
        } else {
            why = "the simulated host closes its documents only all together";
        }
    });
    return why;
}

std::string CStationScenarioHost::Send(const json& window, unsigned message, long long wParam,
                                       const std::optional<std::string>& textParam,
                                       long long lParam) {
    // Only an unsigned number passes as a handle; a name or a negative number is refused before
    // anything is sent.
    if (!window.is_number_unsigned()) {
        return "the window has no handle";
    }
    const HWND hwnd = HwndFromId(window.get<uint32_t>());
    // The library's messages that carry a text take the address of a CString, valid during
    // the call.
    const CString text(Utf8ToWide(textParam.value_or("")));
    OnUiThread([&] {
        // A given text wins over lParam, even an empty one; lParam counts only when no text was
        // passed. The message's own result is dropped.
        SendMessage(hwnd, message, static_cast<WPARAM>(wParam),
                    textParam ? reinterpret_cast<LPARAM>(&text) : static_cast<LPARAM>(lParam));
    });
    return "";
}

void CStationScenarioHost::ExpectMessageBox(const std::string& match, int answer) {
    m_operator.ExpectMessageBox(Utf8ToWide(match), answer);
}

void CStationScenarioHost::ExpectFileDialog(const std::string& match,
                                            const std::optional<std::string>& relativePath) {
    std::optional<std::wstring> path;
    // No path is passed on as no path, which differs from an empty one: that would name the
    // scenario's folder itself.
    if (relativePath) {
        path = std::wstring(Wide(m_folder + "/" + *relativePath).View());
    }
    m_operator.ExpectFileDialog(Utf8ToWide(match), path);
}

std::vector<std::string> CStationScenarioHost::TakeQuestions() {
    const std::vector<platform::ScriptedOperator::Entry> all = m_operator.Transcript();
    std::vector<std::string> lines;
    // The transcript keeps growing, and m_questionsTaken counts the entries already handed out.
    // With 5 entries and 3 taken, this returns the last two and sets the count to 5. Working on a
    // copy leaves entries added meanwhile for the next call.
    for (size_t i = m_questionsTaken; i < all.size(); ++i) {
        const auto& entry = all[i];
        const bool box = entry.kind == platform::ScriptedOperator::Entry::Kind::MessageBox;
        lines.push_back(std::string(box ? "message box \"" : "file dialog \"") +
                        WideToUtf8(entry.text) + "\" -> " + AnswerWord(entry.answer) +
                        (entry.expected ? "" : " (not expected)"));
    }
    m_questionsTaken = all.size();
    return lines;
}

std::vector<std::string> CStationScenarioHost::TakeFailures() {
    std::lock_guard<std::mutex> hold(m_lock);
    // Hands over the list and empties it under one lock, so a failure added from another thread is
    // neither lost nor returned twice.
    return std::exchange(m_failures, {});
}

size_t CStationScenarioHost::PendingAnswers() {
    return m_operator.PendingAnswers();
}

std::string CStationScenarioHost::CardAction(const json& action) {
    std::string why = "the window thread is gone";
    OnUiThread([&] { why = m_station.Simulator().Act(action); });
    return why;
}

json CStationScenarioHost::Card(const std::string& id) {
    json found;
    OnUiThread([&] {
        const json state = m_station.Simulator().State();
        for (const json& card : state["cards"]) {
            // The result stays null when no card has this id; if several had it, the last would
            // win.
            if (card["id"] == id) {
                found = card;
            }
        }
    });
    return found;
}

bool CStationScenarioHost::ReadFile(const std::string& path, std::string& bytes) {
    return ReadFileBytes(Wide(m_folder + "/" + path), bytes);
}

std::optional<std::string> CStationScenarioHost::Setting(const std::string& file,
                                                         const std::string& section,
                                                         const std::string& key) {
    std::string name = file;
    // Scenarios write forward slashes, while the configuration is asked for by backslash names:
    // "config/a.cfg" becomes "config\a.cfg".
    std::replace(name.begin(), name.end(), '/', '\\');
    std::optional<std::string> value;
    OnUiThread([&] {
        // A marker default tells a missing key from an empty value.
        const CString kMissing(L"\x1f");
        const CString text = CBaseMarkMgr::InstanceOfIni(Wide(name), 0, 0)
                                 ->GetString(Wide(section), Wide(key), kMissing);
        if (text != kMissing) {
            value = WideToUtf8(text.StdString());
        }
    });
    // Empty when the key is missing or the task did not run; a key with an empty value gives an
    // empty string.
    return value;
}

std::string CStationScenarioHost::Metrics() {
    OnUiThread([this] {
        // There is no watch before Start or after Stop; the scrape then shows the figures as they
        // last stood.
        if (m_cardWatch) {
            m_cardWatch->Poll();
        }
    });
    return m_metrics.Scrape();
}

std::vector<std::string> CStationScenarioHost::RunLogLines() {
    // The run log keeps a folder per day under "Log"; today's is the newest name.
    const CString logs = Wide(m_folder + "/Log");
    std::vector<CString> days;
    for (const FolderEntry& entry : ListFolder(logs)) {
        if (entry.isFolder) {
            days.push_back(entry.name);
        }
    }
    std::vector<std::string> lines;
    // Without a day folder there is no newest one, and days.back() below needs at least one entry.
    if (days.empty()) {
        return lines;
    }
    std::sort(days.begin(), days.end());
    std::string bytes;
    if (!ReadFileBytes(PathAppend(PathAppend(logs, days.back()), L"run.log"), bytes)) {
        return lines;
    }
    // The log's bytes are in the ANSI code page, so they are converted whole before being split
    // into UTF-8 lines.
    const std::string text = WideToUtf8(AnsiToWide(bytes));
    size_t start = 0;
    // A last line without a line break still counts, and a final line break adds no empty line:
    // "a\r\n\r\nb" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

uint32_t CStationScenarioHost::Now() {
    return GetTickCount();
}

void CStationScenarioHost::Pause() {
    // Sleeps on the caller's thread, so the UI thread goes on working between two looks of the
    // runner.
    Sleep(5);
}
