#pragma once
// One station: the simulated host in a station folder with its cards, and the library's
// windows opened on it the way a host opens them. Used by the served station and by the
// scenario runner alike. A UI-thread object: create, start and stop it on the UI thread.

#include <memory>
#include <string>
#include <vector>

#include "app/markui-station/DocumentPanel.h"
#include "app/markui-station/ScenarioHost.h"
#include "app/markui-station/SimulatorPanel.h"
#include "app/markui-station/StationRecovery.h"
#include "app/markui-station/StationWindows.h"
#include "sim/frame/SimStation.h"

class CStation {
public:
    CStation();
    ~CStation();

    CStation(const CStation&) = delete;
    CStation& operator=(const CStation&) = delete;

    // The station folder `home` as an absolute native path, without a final "/": a relative
    // one is taken from the folder the command was typed in (the working folder).
    static std::string AbsoluteHome(const std::string& home);

    // Makes `home` from the sample station when it has no configuration yet. Returns "" or why
    // not.
    static std::string PrepareHome(const std::string& home);

    // Copies the station folder `from` into the new folder `to` (a scenario's fresh copy).
    // Returns "" or why not.
    static std::string CopyHome(const std::string& from, const std::string& to);

    // The station's own two cards: one able to work offline, one not, both with aliases.
    static std::vector<SimCardConfig> StationCards();

    // Starts the simulated host in `folder` with `cards` (empty: StationCards) in language
    // `lang` ("zh", "en"; empty: as the configuration's "LANGTYPE" says), then opens the
    // windows. Returns "" or why not.
    std::string Start(const std::string& folder, const std::vector<SScenarioCard>& cards,
                      const std::string& lang, double timeScale);

    // What the start left out or replaced (a document or language file refused, configuration
    // values replaced by their defaults), one sentence each; Start also wrote them to the run
    // log.
    std::vector<std::string> StartWarnings() const;

    // The titles of the open documents with unsaved changes.
    std::vector<std::string> ModifiedDocuments();

    // Asks about each document with unsaved changes, as the host asks when it closes: "Save
    // changes to <title>?" (Yes saves it, No leaves the changes unsaved, Cancel keeps the
    // station running). Returns true when the station may stop; false after Cancel or a save
    // that failed. UI thread; the questions go to the operator.
    bool ConfirmStop();

    // Writes the documents that still have unsaved changes, but for those the operator answered
    // No in the last ConfirmStop, to a new recovery folder of the station folder (a stop by the
    // system that nobody answered in time). Returns the folder and its copies (none: nothing
    // was unsaved); `errors` receives what could not be written. Also in the run log. UI
    // thread.
    SRecovery WriteRecovery(std::vector<std::string>& errors);
    // The stop was called off: the answers of its ConfirmStop no longer count.
    void ForgetStopAnswers() { m_declined.clear(); }

    // The recoveries the last stops left for the operator, found by Start.
    const std::vector<SRecovery>& Recoveries() const { return m_recoveries; }
    // Asks the operator whether to open the recovered documents: Yes opens each with its own
    // path (a save writes the original), No discards them, Cancel leaves them for the next
    // start. Returns what came of it, one sentence each (also in the run log). UI thread.
    std::vector<std::string> OfferRecoveries();

    // Closes the windows as the host closes them (they save their settings), then stops the
    // simulated host, which writes the configuration back. Returns the files (native paths)
    // whose changes could not be written, which are lost. Safe to call more than once.
    std::vector<std::string> Stop();

    bool IsStarted() const { return m_sim != nullptr; }
    sim::CSimStation& Sim() { return *m_sim; }
    CSimulatorPanel& Simulator() { return *m_simulator; }
    CDocumentPanel& Document() { return *m_document; }
    CStationWindows& Windows() { return m_windows; }
    // The station folder, native, without a final "/".
    const std::string& Folder() const { return m_folder; }
    // The language the windows speak: "zh" or "en".
    std::string Language();

private:
    std::unique_ptr<sim::CSimStation> m_sim;
    std::unique_ptr<CSimulatorPanel> m_simulator;
    std::unique_ptr<CDocumentPanel> m_document;
    // Opens (or discards) every recovery; the sentences of OfferRecoveries.
    std::vector<std::string> SettleRecoveries(bool discard);

    CStationWindows m_windows;
    std::string m_folder;
    std::vector<std::string> m_declined;  // paths answered No in the last ConfirmStop
    std::vector<SRecovery> m_recoveries;
    std::vector<std::string> m_recoveryWarnings;
};
