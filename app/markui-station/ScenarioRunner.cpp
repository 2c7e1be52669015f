/*
 * Plays the parsed steps one after another on a station host and writes a transcript, stopping at
 * the first step that fails. Run hands each step to Execute, which deals with cards, answers and
 * documents itself and passes on the rest: window actions to Act, conditions to Check, and waits
 * to Wait, which repeats Check. Among these methods an empty string means success, and other text
 * is the reason for a failure. Cards and language are collected until the first command that needs
 * the station starts it. Questions and dumps are gathered during a step and printed under its
 * line.
 */
#include "app/markui-station/ScenarioRunner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "app/markui-station/WindowQuery.h"

using nlohmann::json;

namespace {

// The same values as Windows' IDOK, IDCANCEL, IDYES and IDNO; the host gets them as the answer to
// a message box.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

long long Number(const std::string& word) {
    long long value = 0;
    CScenario::ReadNumber(word, value);  // the parser checked the form already
    return value;
}

// Writes the escapes that SplitWords reads back, so a text from a failure message can be copied
// into a scenario. Line breaks become visible and the message stays on one line; other bytes pass
// unchanged.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, so the bytes of UTF-8 text have to arrive as
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "Ctrl+Shift+F2" -> {"key": "F2", "ctrl": true, "shift": true}; an error text for an unknown
// modifier.
std::string ReadKeys(const std::string& keys, json& action) {
    size_t start = 0;
    // All three are set first, so the host finds each modifier in the action whether or not it was
    // pressed.
    action["ctrl"] = false;
    action["shift"] = false;
    action["alt"] = false;
    for (;;) {
        const size_t plus = keys.find('+', start);
        if (plus == std::string::npos) {
            // What follows the last '+' is the key. Its name is not checked here but left to the
            // host.
            action["key"] = keys.substr(start);
            return "";
        }
        const std::string modifier = Lower(keys.substr(start, plus - start));
        if (modifier != "ctrl" && modifier != "shift" && modifier != "alt") {
            return "unknown modifier \"" + keys.substr(start, plus - start) +
                   "\" (Ctrl, Shift, Alt)";
        }
        // The lowered word doubles as the JSON field name, so "CTRL+O" sets "ctrl".
        action[modifier] = true;
        start = plus + 1;
    }
}

// "WM_USER+226", "WM_CLOSE", "0x10" -> the message number.
bool ReadMessage(const std::string& word, unsigned& message) {
    static const std::pair<const char*, unsigned> kNames[] = {
        {"WM_USER", 0x0400},  {"WM_CLOSE", 0x0010},   {"WM_COMMAND", 0x0111},
        {"WM_TIMER", 0x0113}, {"WM_KEYDOWN", 0x0100}, {"WM_DESTROY", 0x0002},
    };
    const size_t plus = word.find('+');
    // Without a '+', plus is npos and substr takes the whole word.
    const std::string name = word.substr(0, plus);
    long long offset = 0;
    if (plus != std::string::npos && !CScenario::ReadNumber(word.substr(plus + 1), offset)) {
        return false;
    }
    for (const auto& [known, value] : kNames) {
        if (name == known) {
            // For "WM_USER+226" this is 1024 + 226 = 1250. The offset stays 0 when the name stands
            // alone.
            message = value + static_cast<unsigned>(offset);
            return true;
        }
    }
    long long number = 0;
    // A bare number is taken only without '+', so "16+1" is refused, as is a name that is not in
    // the table. In those cases message keeps its old value.
    if (plus == std::string::npos && CScenario::ReadNumber(word, number) && number >= 0) {
        message = static_cast<unsigned>(number);
        return true;
    }
    return false;
}

// A line break ends a line and does not start another: "a\r\nb\n" gives a and b, and an empty file
// gives no lines. Empty lines in the middle are kept.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Dropping one '\r' lets files with Windows line ends compare equal to the lines of a
        // scenario.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The host is used by reference and has to outlive the runner. The language given here is a
// default that a "lang" line replaces.
CScenarioRunner::CScenarioRunner(IScenarioHost& host, Output output, std::string lang)
    : m_host(host), m_output(std::move(output)), m_lang(std::move(lang)) {}

int CScenarioRunner::Run(const CScenario& scenario) {
    // Cards, time scale and the started flag are not reset, so a second Run on the same runner
    // refuses "card" and "lang" lines once the station has been started.
    m_failure.clear();
    for (const SScenarioStep& step : scenario.Steps()) {
        const uint32_t started = m_host.Now();
        std::string why = Execute(step);
        FlushQuestions();
        // The step's own reason wins. Only when it has none do failures reported by the host
        // count, and of several the first is shown.
        if (why.empty()) {
            const std::vector<std::string> failures = m_host.TakeFailures();
            if (!failures.empty()) {
                why = failures.front();
            }
        }
        char head[32];
        // Four digits and a blank make five columns, the same width as the indent FlushQuestions
        // puts before a question.
        std::snprintf(head, sizeof head, "%4d ", step.line);
        std::string line = head + step.text;
        // Pads to 50 bytes so the outcomes line up. The test is needed because resize would cut a
        // longer line short.
        if (line.size() < 50) {
            line.resize(50, ' ');
        }
        const uint32_t took = m_host.Now() - started;
        std::string outcome = why.empty() ? "ok" : "FAILED: " + why;
        if (why.empty() && step.verb == "wait") {
            outcome += " (" + std::to_string(took) + " ms)";
        }
        // Written after the step has finished, since the outcome stands on the same line.
        m_output(line + " " + outcome);
        // What the step made the windows ask comes under the step's line.
        for (const std::string& asked : std::exchange(m_asked, {})) {
            m_output(asked);
        }
        for (const std::string& dumped : m_dumps) {
            m_output(dumped);
        }
        m_dumps.clear();
        // Later steps build on the state this one should have left, so the rest of the scenario is
        // not run.
        if (!why.empty()) {
            m_failure = "line " + std::to_string(step.line) + ": " + step.text + ": " + why;
            break;
        }
    }
    // An answer still queued means that a question the scenario counted on never came, which fails
    // the run even though each step passed. The host is asked only when it was started, so a
    // scenario of nothing but "card" and "lang" lines does not touch it.
    if (m_failure.empty() && m_started && m_host.PendingAnswers() > 0) {
        m_failure = std::to_string(m_host.PendingAnswers()) +
                    " queued answer(s) never asked for by a message box or file dialog";
    }
    if (m_failure.empty()) {
        m_output("scenario passed (" + std::to_string(scenario.Steps().size()) + " lines)");
        return 0;
    }
    m_output("scenario failed at " + m_failure);
    return 1;
}

// Collects instead of printing, because Wait calls this in its loop, before the line of the step
// has been written. TakeQuestions hands out each question once, so repeated calls add no
// duplicates.
void CScenarioRunner::FlushQuestions() {
    for (const std::string& question : m_host.TakeQuestions()) {
        m_asked.push_back("     ? " + question);
    }
}

std::string CScenarioRunner::EnsureStarted() {
    if (m_started) {
        return "";
    }
    // Set before Start is called, so the host is started at most once, even when it reports a
    // failure.
    m_started = true;
    std::string why = m_host.Start(m_cards, m_lang);
    // A scale read before the start could not be sent then and goes out now. ReadTimeScale accepts
    // only factors above 0, so another value means that no line has set one.
    if (why.empty() && m_timeScale > 0) {
        why = m_host.CardAction({{"action", "timescale"}, {"value", m_timeScale}});
    }
    return why;
}

std::string CScenarioRunner::Execute(const SScenarioStep& step) {
    const std::string& verb = step.verb;
    const std::vector<std::string>& args = step.args;
    // These lines are only noted for Start. They are refused later because the running station
    // would not learn of them.
    if (verb == "card" || verb == "lang") {
        if (m_started) {
            return "cards and the language are chosen before the station starts (before the "
                   "first other command)";
        }
        if (verb == "lang") {
            if (args[0] != "zh" && args[0] != "en") {
                return "the language is zh or en";
            }
            m_lang = args[0];
        } else {
            // A missing alias becomes an empty one. Cards keep the order of their lines.
            m_cards.push_back(
                {args[0], static_cast<int>(Number(args[1])), args.size() > 2 ? args[2] : ""});
        }
        return "";
    }
    if (verb == "timescale") {
        double scale = 1.0;
        if (!CScenario::ReadTimeScale(args[0], scale)) {
            return "the time scale is a factor above 0 and at most 100";
        }
        m_timeScale = scale;
        // Before the start the factor is just remembered, and EnsureStarted sends it. The command
        // therefore does not start the station, and "card" lines may still follow it.
        return m_started ? m_host.CardAction({{"action", "timescale"}, {"value", scale}}) : "";
    }
    // From here on each command needs a running station, so even an "answer" or an "expect" as the
    // first line starts it.
    std::string why = EnsureStarted();
    if (!why.empty()) {
        return "the station did not start: " + why;
    }
    if (verb == "open" || verb == "select" || verb == "close") {
        return m_host.Document(verb, args[0]);
    }
    if (verb == "answer") {
        static const std::pair<const char*, int> kButtons[] = {
            {"ok", kIdOk}, {"cancel", kIdCancel}, {"yes", kIdYes}, {"no", kIdNo}};
        for (const auto& [name, id] : kButtons) {
            if (Lower(args[1]) == name) {
                // Only queues the answer. The line has to stand before the step that brings the
                // box up, since an unexpected question is reported as a failure.
                m_host.ExpectMessageBox(args[0] == "*" ? "" : args[0], id);
                return "";
            }
        }
        return "the answer is ok, cancel, yes or no";
    }
    if (verb == "answer-file") {
        // No path means that the dialog is cancelled. The word is compared in lower case, so a
        // file cannot be given by the bare name "cancel".
        m_host.ExpectFileDialog(
            args[0] == "*" ? "" : args[0],
            Lower(args[1]) == "cancel" ? std::nullopt : std::optional<std::string>(args[1]));
        return "";
    }
    if (verb == "input") {
        // nlohmann::json makes an object of such a list only while each element is a pair that
        // begins with a string; otherwise the result is an array.
        return m_host.CardAction({{"action", "input"},
                                  {"card", args[0]},
                                  {"bit", Number(args[1])},
                                  {"value", Number(args[2])}});
    }
    if (verb == "door" || verb == "offline") {
        // The verb is also the name of the action, so renaming one of these commands changes what
        // the host receives.
        return m_host.CardAction({{"action", verb}, {"card", args[0]}, {"value", Number(args[1])}});
    }
    if (verb == "ready") {
        return m_host.CardAction({{"action", "ready"},
                                  {"card", args[0]},
                                  {"value", Number(args[1])},
                                  {"message", args.size() > 2 ? args[2] : ""}});
    }
    if (verb == "fail-download") {
        // The parser takes any word here, so the mode is checked before the host sees it.
        const std::string mode = args.size() > 3 ? Lower(args[3]) : "once";
        if (mode != "once" && mode != "always") {
            return "a download failure happens once or always";
        }
        return m_host.CardAction({{"action", "fail-download"},
                                  {"card", args[0]},
                                  {"code", Number(args[1])},
                                  {"call", Number(args[2])},
                                  {"mode", mode}});
    }
    if (verb == "wait") {
        return Wait(step);
    }
    if (verb == "expect") {
        return Check(args);
    }
    if (verb == "dump") {
        return Dump(args[0]);
    }
    // What is left acts on a window: click, check, type, choose, list, menu, key and send.
    return Act(step);
}

std::string CScenarioRunner::Act(const SScenarioStep& step) {
    const std::vector<std::string>& args = step.args;
    // One snapshot serves the whole action, and it is kept in a variable because the nodes found
    // below point into it. Nothing is waited for: a window that opens late needs a "wait open"
    // line first.
    const json snapshot = m_host.Snapshot();
    const json* window = FindWindowNode(snapshot, args[0]);
    if (window == nullptr) {
        return "no window " + args[0] + " is open";
    }
    json action = {{"window", NodeHandle(*window)}};
    if (step.verb == "send") {
        unsigned message = 0;
        if (!ReadMessage(args[1], message)) {
            return "\"" + args[1] + "\" is no window message (WM_USER+N, WM_CLOSE or a number)";
        }
        long long wParam = 0;
        if (args.size() > 2 && !CScenario::ReadNumber(args[2], wParam)) {
            return "WPARAM \"" + args[2] + "\" is not a number";
        }
        long long lParam = 0;
        std::optional<std::string> text;
        // The quotes are gone by now, so "42" in quotes also goes as a number; only a word that is
        // not wholly a number is sent as text.
        if (args.size() > 3 && !CScenario::ReadNumber(args[3], lParam)) {
            text = args[3];  // a text parameter (status texts, device identifiers)
        }
        return m_host.Send(NodeHandle(*window), message, wParam, text, lParam);
    }
    if (step.verb == "key") {
        action["action"] = "key";
        const std::string why = ReadKeys(args[1], action);
        // After an unknown modifier the action is only partly filled, and it is not sent.
        return why.empty() ? m_host.Input(action) : why;
    }
    // Menu commands and keys go to the window itself, so they are handled before a control is
    // looked up.
    if (step.verb == "menu") {
        action["action"] = "menu";
        action["item"] = MenuCommandId(args[1]).value_or(0);
        return m_host.Input(action);
    }
    const json* owner = nullptr;
    const json* control = FindControlNode(*window, args[1], &owner);
    if (control == nullptr) {
        return "no control " + args[1] + " in " + args[0];
    }
    // The control's own dialog: the door looks the id up there, where it is unique.
    action["window"] = NodeHandle(*owner);
    action["control"] = NodeId(*control);
    if (step.verb == "click") {
        action["action"] = "click";
        return m_host.Input(action);
    }
    if (step.verb == "check") {
        // The door clicks the box until it shows the state (three-state boxes cycle).
        action["action"] = "check";
        action["state"] = Number(args[2]);
        return m_host.Input(action);
    }
    if (step.verb == "type") {
        action["action"] = "text";
        action["text"] = args[2];
        return m_host.Input(action);
    }
    if (step.verb == "choose") {
        action["action"] = "combo";
        // "#2" picks index 2, and "#2a" is an error. A single "#" is taken as the entry's text,
        // but an entry whose longer text begins with # has to be chosen by its index.
        if (args[2].size() > 1 && args[2][0] == '#') {
            long long index = 0;
            if (!CScenario::ReadNumber(args[2].substr(1), index)) {
                return "\"" + args[2] + "\" is no entry index (#N)";
            }
            action["index"] = index;
        } else {
            action["entry"] = args[2];
        }
        return m_host.Input(action);
    }
    if (step.verb == "list") {
        const std::string button = args.size() > 4 ? Lower(args[4]) : "left";
        if (button != "left" && button != "right" && button != "double") {
            return "a list click is left, right or double";
        }
        action["action"] = "list";
        action["row"] = Number(args[2]);
        action["column"] = Number(args[3]);
        action["button"] = button;
        return m_host.Input(action);
    }
    // Reached when a verb is in the parser's table but has no branch in the runner.
    return "unknown command \"" + step.verb + "\"";
}

std::string CScenarioRunner::Wait(const SScenarioStep& step) {
    // "within 0" is a valid bound and gives a single look, which is why -1 and not 0 marks a wait
    // without one.
    const int bound = step.withinMs >= 0 ? step.withinMs : CScenario::kDefaultWaitMs;
    // A copy, since the step is const and "close" has to become the name that CheckWindow knows.
    std::vector<std::string> expectation = step.args;
    if (expectation[0] == "close") {
        expectation[0] = "closed";
    }
    const uint32_t start = m_host.Now();
    for (;;) {
        // The look comes before the test of the clock, so a condition that already holds passes
        // under any bound.
        const std::string why = Check(expectation);
        if (why.empty()) {
            return "";
        }
        // Unsigned subtraction stays right when the 32-bit clock wraps: from 4294967290 to 4 it
        // gives 10. The reason in the message is that of the last look.
        if (m_host.Now() - start >= static_cast<uint32_t>(bound)) {
            return "still not after " + std::to_string(bound) + " ms: " + why;
        }
        // A question asked meanwhile that nobody expected ends the wait at once.
        FlushQuestions();
        // Taking the failures here removes them from the host, so the first one has to be returned
        // or Run would not see it.
        const std::vector<std::string> failures = m_host.TakeFailures();
        if (!failures.empty()) {
            return failures.front();
        }
        // The loop counts on time passing here: with a host whose Pause does not let Now advance,
        // an unmet wait would not end.
        m_host.Pause();
    }
}

// Looks once, without waiting, and changes nothing in the runner, so Wait can call it as often as
// it likes. Words not named here are about windows.
std::string CScenarioRunner::Check(const std::vector<std::string>& expectation) {
    const std::string& what = expectation[0];
    if (what == "file" || what == "lines" || what == "log") {
        return CheckFile(expectation);
    }
    if (what == "card") {
        return CheckCard(expectation);
    }
    if (what == "setting") {
        return CheckSetting(expectation);
    }
    if (what == "metric") {
        return CheckMetric(expectation);
    }
    return CheckWindow(expectation);
}

std::string CScenarioRunner::CheckWindow(const std::vector<std::string>& e) {
    const std::string& what = e[0];
    const json snapshot = m_host.Snapshot();
    const json* window = FindWindowNode(snapshot, e[1]);
    // "open" and "closed" come before the test for a missing window, because for "closed" a
    // missing window is the success.
    if (what == "open") {
        return window ? "" : "no window " + e[1] + " is open";
    }
    if (what == "closed") {
        return window ? e[1] + " is still open" : "";
    }
    if (window == nullptr) {
        return "no window " + e[1] + " is open";
    }
    if (what == "caption") {
        const std::string caption = NodeText(*window);
        return caption == e[2] ? "" : "expected " + Quote(e[2]) + ", got " + Quote(caption);
    }
    const json* control = FindControlNode(*window, e[2]);
    if (control == nullptr) {
        return "no control " + e[2] + " in " + e[1];
    }
    if (what == "text") {
        const std::string text = NodeText(*control);
        return text == e[3] ? "" : "expected " + Quote(e[3]) + ", got " + Quote(text);
    }
    if (what == "check") {
        const int state = NodeCheck(*control);
        return state == Number(e[3]) ? ""
                                     : "expected check " + e[3] + ", got " + std::to_string(state);
    }
    if (what == "enabled" || what == "visible") {
        const bool is = what == "enabled" ? NodeEnabled(*control) : NodeVisible(*control);
        const bool wanted = e[3] == "1";
        if (is == wanted) {
            return "";
        }
        // Names the state found and then the one wanted: a disabled control gives "not enabled
        // (expected enabled)".
        return std::string(is ? "" : "not ") + what + " (expected " + (wanted ? "" : "not ") +
               what + ")";
    }
    if (what == "rows") {
        const int rows = ListRowCount(*control);
        return rows == Number(e[3]) ? ""
                                    : "expected " + e[3] + " rows, got " + std::to_string(rows);
    }
    if (what == "cell") {
        const std::optional<std::string> cell =
            ListCell(*control, static_cast<int>(Number(e[3])), static_cast<int>(Number(e[4])));
        // A cell that does not exist is told apart from one with an empty text, and the row count
        // helps to see which index was out of range.
        if (!cell) {
            return "no cell at row " + e[3] + ", column " + e[4] + " (" +
                   std::to_string(ListRowCount(*control)) + " rows)";
        }
        return *cell == e[5] ? "" : "expected " + Quote(e[5]) + ", got " + Quote(*cell);
    }
    return "unknown expectation \"" + what + "\"";
}

std::string CScenarioRunner::CheckFile(const std::vector<std::string>& e) {
    if (e[0] == "log") {
        // Part of a line is enough, and the whole log of the day is searched, so a line written
        // before this step also satisfies it.
        for (const std::string& line : m_host.RunLogLines()) {
            if (line.find(e[1]) != std::string::npos) {
                return "";
            }
        }
        return "no run-log line contains " + Quote(e[1]);
    }
    std::string bytes;
    if (!m_host.ReadFile(e[1], bytes)) {
        return "cannot read " + e[1];
    }
    if (e[0] == "file") {
        if (bytes == e[2]) {
            return "";
        }
        // Finds the first difference: "abXd" against "abcd" stops at 2. When one text is the start
        // of the other, it stops at the shorter length.
        size_t at = 0;
        while (at < bytes.size() && at < e[2].size() && bytes[at] == e[2][at]) {
            ++at;
        }
        // The offset is at most the length of either text, which substr requires; at the very end
        // it yields an empty text. At most 40 bytes of each are shown.
        return "the bytes differ from offset " + std::to_string(at) + ": expected " +
               Quote(e[2].substr(at, 40)) + ", got " + Quote(bytes.substr(at, 40));
    }
    std::vector<std::string> lines = SplitLines(bytes);
    // Skips "lines" and the path. The parser made sure that at least one word follows, so back()
    // has an element to read.
    std::vector<std::string> wanted(e.begin() + 2, e.end());
    // A last word "..." lets further lines follow the ones given.
    if (wanted.back() == "...") {
        wanted.pop_back();
        // Cuts off the surplus, so a, b, c against "a ..." compares just a. Too few lines still
        // fail, and "..." alone accepts any file that can be read.
        if (lines.size() > wanted.size()) {
            lines.resize(wanted.size());
        }
    }
    // Runs to the longer of the two, so both a missing and an extra line are found. The two size
    // tests have to come before the comparison, which reads both vectors.
    for (size_t i = 0; i < std::max(lines.size(), wanted.size()); ++i) {
        if (i >= lines.size()) {
            return "line " + std::to_string(i + 1) + " is missing: expected " + Quote(wanted[i]);
        }
        if (i >= wanted.size()) {
            return "extra line " + std::to_string(i + 1) + ": " + Quote(lines[i]);
        }
        if (lines[i] != wanted[i]) {
            return "line " + std::to_string(i + 1) + ": expected " + Quote(wanted[i]) + ", got " +
                   Quote(lines[i]);
        }
    }
    return "";
}

std::string CScenarioRunner::CheckCard(const std::vector<std::string>& e) {
    const json card = m_host.Card(e[1]);
    if (card.is_null()) {
        return "no simulated card \"" + e[1] + "\"";
    }
    const std::string& what = e[2];
    long long got = 0;
    long long wanted = 0;
    if (what == "output") {
        const long long port = Number(e[3]);
        // Keeps the shift below within the width of the number.
        if (port < 0 || port > 15) {
            return "output ports are 0 to 15";
        }
        // Each port is one bit: with outputs 5, binary 101, port 2 gives 1 and port 1 gives 0. A
        // card without the field counts as all off.
        got = (card.value("outputs", 0) >> port) & 1;
        wanted = Number(e[4]);
    } else {
        const char* field = what == "state" ? "state" : what == "count" ? "count" : "offline";
        // The const operator[] cannot add a field, so the host's card has to hold the one asked
        // for.
        const json& value = card[field];
        // A field may be a boolean or a number; true counts as 1, so "offline 1" fits both.
        got = value.is_boolean() ? (value.get<bool>() ? 1 : 0) : value.get<long long>();
        wanted = Number(e[3]);
    }
    if (got == wanted) {
        return "";
    }
    return "expected " + what + (what == "output" ? " " + e[3] : "") + " " +
           std::to_string(wanted) + ", got " + std::to_string(got);
}

// A value as the library reads it, unsaved changes included; ">N" holds for any number above N.
std::string CScenarioRunner::CheckSetting(const std::vector<std::string>& e) {
    const std::optional<std::string> value = m_host.Setting(e[1], e[2], e[3]);
    const std::string where = e[1] + " [" + e[2] + "] " + e[3];
    // A key that is missing fails for each form of expectation, while a key with an empty value
    // can be matched by "".
    if (!value) {
        return where + " is not set";
    }
    const std::string& wanted = e[4];
    // A lone ">" is no comparison and is compared as text.
    if (wanted.size() > 1 && wanted[0] == '>') {
        char* end = nullptr;
        const long long got = std::strtoll(value->c_str(), &end, 10);
        // The pointer test keeps a value with no leading number from counting as 0. Text after the
        // digits is ignored, so "12 ms" is above 5. The limit itself does not pass: 5 is not above
        // 5.
        if (end != value->c_str() && got > Number(wanted.substr(1))) {
            return "";
        }
        return "expected " + where + " above " + wanted.substr(1) + ", got " + Quote(*value);
    }
    // Compares text, not numbers: "05" is not "5".
    return *value == wanted ? "" : "expected " + Quote(wanted) + ", got " + Quote(*value);
}

// A series is named as the scrape writes it, its label values with or without their quotes:
// markui_marks_total{card=SIM-CARD-1}.
std::string CScenarioRunner::CheckMetric(const std::vector<std::string>& e) {
    // Applied to both the wanted series and each line, so the quotes make no difference on either
    // side.
    const auto unquoted = [](std::string text) {
        std::erase(text, '"');
        return text;
    };
    const std::string series = unquoted(e[1]);
    const std::string text = m_host.Metrics();
    std::optional<double> value;
    size_t begin = 0;
    // Stops at the first line that names the series.
    while (begin < text.size() && !value) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(begin, end - begin);
        // The last blank is the border between series and value, because label values may contain
        // blanks themselves. On an empty line, line[0] is the terminating null character and no
        // blank is found, so the line is skipped.
        const size_t space = line.rfind(' ');
        if (line[0] != '#' && space != std::string::npos &&
            unquoted(line.substr(0, space)) == series) {
            // The line markui_marks_total{card="SIM-CARD-1"} 3 is compared up to its last blank
            // and gives 3.
            value = std::strtod(line.c_str() + space + 1, nullptr);
        }
        begin = end + 1;
    }
    if (!value) {
        return "the station has no series " + series;
    }
    const bool above = e[2].size() > 1 && e[2][0] == '>';
    char* end = nullptr;
    const std::string number = above ? e[2].substr(1) : e[2];
    const double wanted = std::strtod(number.c_str(), &end);
    // The whole word has to be a number: "3x" is refused, and so is a lone ">", from which strtod
    // reads nothing.
    if (end == number.c_str() || *end != '\0') {
        return "\"" + e[2] + "\" is no number (VALUE or >N)";
    }
    // A stream writes 3 as "3", where std::to_string would give "3.000000".
    std::ostringstream got;
    got << *value;
    // Equality is exact. It suits counts, and a fraction matches when both texts read as the same
    // double.
    if (above ? *value > wanted : *value == wanted) {
        return "";
    }
    return "expected " + series + (above ? " above " : " ") + number + ", got " + got.str();
}

std::string CScenarioRunner::Dump(const std::string& name) {
    const json snapshot = m_host.Snapshot();
    const json* window = FindWindowNode(snapshot, name);
    if (window == nullptr) {
        return "no window " + name + " is open";
    }
    // Kept until Run has written the step's line, under which the window's JSON then appears,
    // indented by two blanks a level.
    m_dumps.push_back(window->dump(2));
    return "";
}
