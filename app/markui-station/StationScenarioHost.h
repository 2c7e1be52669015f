#pragma once
// The scenario runner's station: a CStation in a scenario's own copy of the station folder,
// with a scripted operator answering its questions. The runner calls it from its own thread;
// every call that touches the host or the windows is run on the UI thread as a sent task, so
// it is taken even while a modal loop runs there.

#include <mutex>

#include "app/markui-station/ScenarioHost.h"
#include "app/markui-station/Station.h"
#include "app/markui-station/StationMetrics.h"
#include "host/CardMetricsWatch.h"
#include "platform/runtime/ScriptedOperator.h"

class CStationScenarioHost : public IScenarioHost {
public:
    // Call on the UI thread. folder: the scenario's station folder (native).
    explicit CStationScenarioHost(std::string folder);
    ~CStationScenarioHost() override;

    std::string Start(const std::vector<SScenarioCard>& cards, const std::string& lang) override;
    nlohmann::json Snapshot() override;
    std::string Input(const nlohmann::json& action) override;
    std::string Document(const std::string& verb, const std::string& name) override;
    std::string Send(const nlohmann::json& window, unsigned message, long long wParam,
                     const std::optional<std::string>& textParam, long long lParam) override;
    void ExpectMessageBox(const std::string& match, int answer) override;
    void ExpectFileDialog(const std::string& match,
                          const std::optional<std::string>& relativePath) override;
    std::vector<std::string> TakeQuestions() override;
    std::vector<std::string> TakeFailures() override;
    size_t PendingAnswers() override;
    std::string CardAction(const nlohmann::json& action) override;
    nlohmann::json Card(const std::string& id) override;
    bool ReadFile(const std::string& path, std::string& bytes) override;
    std::optional<std::string> Setting(const std::string& file, const std::string& section,
                                       const std::string& key) override;
    std::vector<std::string> RunLogLines() override;
    std::string Metrics() override;
    uint32_t Now() override;
    void Pause() override;

    // UI thread, after the run: closes the windows and stops the host.
    void Stop();

private:
    // Runs `task` on the UI thread and returns when it ran (false when the thread is gone).
    bool OnUiThread(const std::function<void()>& task);
    void Fail(const std::string& message);

    const std::string m_folder;
    const DWORD m_uiThread;
    // Installed for the host's life, so that they outlive the station; the card watch polls
    // when the figures are read instead of on a thread of its own, so a run stays repeatable.
    CStationMetrics m_metrics;
    platform::IMetrics* m_previousMetrics;
    std::unique_ptr<CCardMetricsWatch> m_cardWatch;
    CStation m_station;
    platform::ScriptedOperator m_operator;
    std::mutex m_lock;
    std::vector<std::string> m_failures;  // guarded by m_lock
    size_t m_questionsTaken = 0;          // runner thread only
};
