#pragma once
// What the scenario runner drives: a station started headless. CStationScenarioHost is the real
// one (simulated host, the library's windows, a scripted operator); tests of the runner use a
// fake. The runner calls it from its own thread; implementations hand window work to the UI
// thread.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct SScenarioCard {
    std::string id;
    int type = 8;
    std::string alias;
};

class IScenarioHost {
public:
    virtual ~IScenarioHost() = default;

    // Starts the station with these cards (empty: the default two) in this language ("zh",
    // "en"; empty: the configuration's "LANGTYPE"). Returns "" or why it could not start.
    virtual std::string Start(const std::vector<SScenarioCard>& cards, const std::string& lang) = 0;
    // The snapshot of every top-level window, taken on the UI thread.
    virtual nlohmann::json Snapshot() = 0;
    // One input action, as the console sends them ({"action": "click", "window": HANDLE,
    // "control": ID, ...}); returns once the UI thread has taken it. "" or why not.
    virtual std::string Input(const nlohmann::json& action) = 0;
    // "open", "select" or "close" a document (path relative to the station folder, or title).
    virtual std::string Document(const std::string& verb, const std::string& name) = 0;
    // Sends a window message (a text LPARAM goes as the address of a CString). Returns "" or
    // why not.
    virtual std::string Send(const nlohmann::json& window, unsigned message, long long wParam,
                             const std::optional<std::string>& textParam, long long lParam) = 0;

    // Questions.
    virtual void ExpectMessageBox(const std::string& match, int answer) = 0;
    virtual void ExpectFileDialog(const std::string& match,
                                  const std::optional<std::string>& relativePath) = 0;
    // Transcript lines of the questions asked since the last call.
    virtual std::vector<std::string> TakeQuestions() = 0;
    // Failures reported since the last call (an unexpected question, ...).
    virtual std::vector<std::string> TakeFailures() = 0;
    // Answers queued that no question took yet.
    virtual size_t PendingAnswers() = 0;

    // Cards: the simulator panel's actions ({"action": "input", "card": ..., ...}) and state.
    virtual std::string CardAction(const nlohmann::json& action) = 0;
    // One card as the simulator panel shows it, plus "outputs" bits; null when unknown.
    virtual nlohmann::json Card(const std::string& id) = 0;

    // Files of the station folder (relative path). False when it cannot be read.
    virtual bool ReadFile(const std::string& path, std::string& bytes) = 0;
    // The value of a key of a configuration file (relative path, "/" or "\\") as the library
    // reads it through the file's shared store, unsaved changes included; nothing when the
    // section or key is missing.
    virtual std::optional<std::string> Setting(const std::string& file, const std::string& section,
                                               const std::string& key) = 0;
    // Today's run log lines.
    virtual std::vector<std::string> RunLogLines() = 0;
    // The station's figures as a scrape of /metrics would read them now (Prometheus text).
    virtual std::string Metrics() = 0;

    // Milliseconds of the clock, for the waits' bounds.
    virtual uint32_t Now() = 0;
    // Lets time pass for a wait's next look (bounded, a few milliseconds).
    virtual void Pause() = 0;
};
