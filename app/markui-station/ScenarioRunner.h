#pragma once
// Carries out a parsed scenario against a station and writes its transcript: one line per
// command with its outcome, one line per question asked, and a last line saying whether the
// scenario passed or which line failed and why. The language is in docs/scenarios.md.

#include <functional>
#include <string>

#include "app/markui-station/Scenario.h"
#include "app/markui-station/ScenarioHost.h"

class CScenarioRunner {
public:
    using Output = std::function<void(const std::string& line)>;

    // lang: the windows' language unless the scenario says otherwise ("zh" or "en"; empty:
    // the station's configuration decides).
    CScenarioRunner(IScenarioHost& host, Output output, std::string lang = "");

    // Runs every step in order and stops at the first that fails. Returns 0 when every step
    // held, 1 otherwise.
    int Run(const CScenario& scenario);

    // The failure that stopped the run ("line N: command: why"), "" when it passed.
    const std::string& Failure() const { return m_failure; }

private:
    // Each returns "" when the step did what it says, otherwise why not.
    std::string Execute(const SScenarioStep& step);
    std::string EnsureStarted();
    std::string Act(const SScenarioStep& step);
    std::string Wait(const SScenarioStep& step);
    std::string Check(const std::vector<std::string>& expectation);
    std::string CheckWindow(const std::vector<std::string>& expectation);
    std::string CheckFile(const std::vector<std::string>& expectation);
    std::string CheckCard(const std::vector<std::string>& expectation);
    std::string CheckSetting(const std::vector<std::string>& expectation);
    std::string CheckMetric(const std::vector<std::string>& expectation);
    std::string Dump(const std::string& window);
    // Takes the questions asked so far for the transcript, under the current step's line.
    void FlushQuestions();

    IScenarioHost& m_host;
    Output m_output;
    std::vector<SScenarioCard> m_cards;
    std::string m_lang;
    // Scenarios mark 100 times faster than real unless they say otherwise.
    double m_timeScale = 0.01;
    bool m_started = false;
    std::string m_failure;
    std::vector<std::string> m_asked;  // questions asked during the step, printed after its line
    std::vector<std::string> m_dumps;  // dump output, printed after the step's line
};
