#include "app/markui-station/ScenarioRunner.h"

#include <gtest/gtest.h>

#include "app/markui-station/WindowQuery.h"
#include "res/DlgMarkMgr.h"
#include "res/DlgMarkMgrChild.h"

using nlohmann::json;

namespace {

// A station as the runner sees it: a fixed window tree whose check box follows clicks, one
// card whose state moves on as time passes, files and a run log in memory.
class FakeHost : public IScenarioHost {
public:
    FakeHost() {
        // The expected texts below depend on these values: selection 1 makes the combo box read
        // SIM-2, and the edit box is disabled. The list has one row as a plain array and one as an
        // object with cells, so both forms get read. Input only logs and never changes this tree,
        // so later checks still see what is set here.
        m_windows =
            json::parse(R"({"windows": [{"handle": 7, "kind": "Window", "className": "CSimFrame",
          "children": [{"handle": 8, "kind": "Window", "className": "CDlgMarkMcd",
                        "templateId": 300, "caption": "Mark", "children": [
              {"handle": 9, "kind": "PushButton", "id": 1001, "caption": "Mark"},
              {"handle": 10, "kind": "CheckBox", "id": 1002, "caption": "Red", "checked": 0},
              {"handle": 11, "kind": "Edit", "id": 1003, "text": "12", "enabled": false},
              {"handle": 12, "kind": "ComboBox", "id": 1004, "items": ["SIM-1", "SIM-2"],
               "selection": 1},
              {"handle": 13, "kind": "ListView", "id": 1011, "columns": ["No", "Name"],
               "rows": [["0", "Pen 0"], {"cells": [{"text": "1"}, {"text": "Pen 1"}]}]}]}]}]})");
    }

    std::string Start(const std::vector<SScenarioCard>& cards, const std::string& lang) override {
        m_log.push_back("start " + std::to_string(cards.size()) + " " + lang);
        return "";
    }
    json Snapshot() override { return m_windows; }
    std::string Input(const json& action) override {
        m_log.push_back("input " + action.dump());
        return "";
    }
    std::string Document(const std::string& verb, const std::string& name) override {
        m_log.push_back(verb + " " + name);
        return "";
    }
    std::string Send(const json& window, unsigned message, long long wParam,
                     const std::optional<std::string>& text, long long lParam) override {
        m_log.push_back("send " + window.dump() + " " + std::to_string(message) + " " +
                        std::to_string(wParam) + " " + text.value_or("-") + " " +
                        std::to_string(lParam));
        return "";
    }
    void ExpectMessageBox(const std::string& match, int answer) override {
        m_log.push_back("expect box \"" + match + "\" " + std::to_string(answer));
        ++m_pending;
    }
    void ExpectFileDialog(const std::string& match,
                          const std::optional<std::string>& path) override {
        m_log.push_back("expect file \"" + match + "\" " + path.value_or("cancel"));
        ++m_pending;
    }
    std::vector<std::string> TakeQuestions() override { return std::exchange(m_questions, {}); }
    std::vector<std::string> TakeFailures() override { return std::exchange(m_failures, {}); }
    size_t PendingAnswers() override { return m_pending; }
    std::string CardAction(const json& action) override {
        m_log.push_back("card " + action.dump());
        return "";
    }
    json Card(const std::string& id) override {
        if (id != "SIM-1") {
            return nullptr;
        }
        // Marks once 30 ms after start, then reports finished.
        const bool done = m_now >= 30;
        return {{"state", done ? 4 : 2},
                {"count", done ? 1 : 0},
                {"offline", false},
                {"outputs", 0b100}};
    }
    bool ReadFile(const std::string& path, std::string& bytes) override {
        if (path != "config/DlgPar.cfg") {
            return false;
        }
        bytes = "[MARKMCD]\r\nDEVICE=SIM-1\r\n";
        return true;
    }
    std::vector<std::string> RunLogLines() override { return {"12:00:01 [2] mark start SIM-1"}; }
    std::string Metrics() override {
        return "# TYPE markui_marks_total counter\nmarkui_marks_total{card=\"SIM-1\"} 3\n";
    }
    std::optional<std::string> Setting(const std::string& file, const std::string& section,
                                       const std::string& key) override {
        if (file != "config/QorCAD.cfg" || section != "Default")
            return std::nullopt;
        if (key == "TOTALPARTNUM")
            return "2";
        if (key == "MARKTOTALTIME")
            return "150";
        return std::nullopt;
    }
    uint32_t Now() override { return m_now; }
    void Pause() override { m_now += 10; }

    json m_windows;
    std::vector<std::string> m_log;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_failures;
    size_t m_pending = 0;
    uint32_t m_now = 0;
};

struct Outcome {
    // Neither 0 for a pass nor 1 for a failure, so an outcome that was never filled in stands out.
    int status = -1;
    std::vector<std::string> transcript;
    std::string failure;
};

Outcome RunText(FakeHost& host, const std::string& text) {
    CScenario scenario;
    // A parse error is recorded as a test failure but does not end the function; the run still
    // follows.
    EXPECT_TRUE(scenario.Parse(text)) << scenario.Error();
    Outcome outcome;
    CScenarioRunner runner(host,
                           [&](const std::string& line) { outcome.transcript.push_back(line); });
    outcome.status = runner.Run(scenario);
    outcome.failure = runner.Failure();
    return outcome;
}

}  // namespace

TEST(ScenarioRunner, DrivesTheStationAndChecksWhatItShows) {
    FakeHost host;
    const Outcome outcome =
        RunText(host,
                "card SIM-1 8 Left\n"
                "lang en\n"
                "click CDlgMarkMcd 1001\n"
                "check 300 1002 2\n"
                "type CDlgMarkMcd 1003 \"7\"\n"
                "choose CDlgMarkMcd 1004 #0\n"
                "list CDlgMarkMcd 1011 1 0 right\n"
                "key CDlgMarkMcd Ctrl+Shift+O\n"
                "send CDlgMarkMcd WM_USER+500 0 \"SIM-2\"\n"
                "input SIM-1 3 1\n"
                "wait card SIM-1 state 4 within 100\n"
                "expect card SIM-1 count 1\n"
                "expect card SIM-1 output 2 1\n"
                "expect text CDlgMarkMcd 1004 SIM-2\n"
                "expect enabled CDlgMarkMcd 1003 0\n"
                "expect cell CDlgMarkMcd 1011 1 1 \"Pen 1\"\n"
                "expect rows CDlgMarkMcd 1011 2\n"
                "expect caption 300 Mark\n"
                "expect closed CDlgMarkStatus\n"
                "expect lines config/DlgPar.cfg [MARKMCD] DEVICE=SIM-1\n"
                "expect lines config/DlgPar.cfg [MARKMCD] ...\n"
                "expect file config/DlgPar.cfg \"[MARKMCD]\\r\\nDEVICE=SIM-1\\r\\n\"\n"
                "expect log \"mark start\"\n"
                "expect setting config/QorCAD.cfg Default TOTALPARTNUM 2\n"
                "expect setting config/QorCAD.cfg Default MARKTOTALTIME >100\n");
    EXPECT_EQ(outcome.status, 0) << outcome.failure;
    ASSERT_EQ(outcome.transcript.size(), 26u);
    EXPECT_EQ(outcome.transcript.back(), "scenario passed (25 lines)");
    EXPECT_EQ(outcome.transcript[10].substr(0, 5), "  11 ");
    EXPECT_NE(outcome.transcript[10].find("ok (30 ms)"), std::string::npos)
        << outcome.transcript[10];

    const std::vector<std::string> expected = {
        "start 1 en",
        "card {\"action\":\"timescale\",\"value\":0.01}",
        "input {\"action\":\"click\",\"control\":1001,\"window\":8}",
        "input {\"action\":\"check\",\"control\":1002,\"state\":2,\"window\":8}",
        "input {\"action\":\"text\",\"control\":1003,\"text\":\"7\",\"window\":8}",
        "input {\"action\":\"combo\",\"control\":1004,\"index\":0,\"window\":8}",
        "input {\"action\":\"list\",\"button\":\"right\",\"column\":0,\"control\":1011,\"row\":1,"
        "\"window\":8}",
        "input {\"action\":\"key\",\"alt\":false,\"ctrl\":true,\"key\":\"O\",\"shift\":true,"
        "\"window\":8}",
        "send 8 1524 0 SIM-2 0",
        "card {\"action\":\"input\",\"bit\":3,\"card\":\"SIM-1\",\"value\":1}",
    };
    EXPECT_EQ(host.m_log, expected);
}

// The pen panel as the snapshot shows it: the pen list and the editor, a child dialog, and a
// second child dialog that happens to use the editor's speed id for a control of its own.
json PenPanelTree() {
    return {{"windows",
             {{{"handle", 7},
               {"className", "CSimFrame"},
               {"children",
                {{{"handle", 20},
                  {"className", "CDlgMarkMgr"},
                  {"templateId", IDD_DLG_MARK_MGR},
                  {"children",
                   {{{"handle", 21}, {"kind", "list"}, {"id", IDC_LIST_PEN}},
                    {{"handle", 30},
                     {"className", "COther"},
                     {"templateId", 999},
                     {"children", {{{"handle", 31}, {"kind", "edit"}, {"id", IDC_EDIT_SPEED}}}}},
                    {{"handle", 40},
                     {"className", "CDlgMarkMgrChild"},
                     {"templateId", IDD_DLG_MARK_MGR_CHILD},
                     {"children",
                      {{{"handle", 41}, {"kind", "edit"}, {"id", IDC_EDIT_SPEED}},
                       {{"handle", 42},
                        {"kind", "button"},
                        {"id", IDC_BTN_APPLY_PEN_NO},
                        {"caption", "&Apply pen"}}}}}}}}}}}}}};
}

TEST(ScenarioRunner, NamesControlsByResourceNameOrCaption) {
    FakeHost host;
    host.m_windows = PenPanelTree();
    const Outcome outcome = RunText(host,
                                    "type CDlgMarkMgr IDC_EDIT_SPEED 500\n"
                                    "click IDD_DLG_MARK_MGR \"Apply pen\"\n"
                                    "type CDlgMarkMgr 1098 7\n"
                                    "menu CDlgMarkMgr ID_PENMENU_EDIT\n"
                                    "expect visible CDlgMarkMgr IDC_LIST_PEN 1\n");
    EXPECT_EQ(outcome.status, 0) << outcome.failure;
    const auto input = [](json action) { return "input " + action.dump(); };
    const std::vector<std::string> expected = {
        "start 0 ",
        "card {\"action\":\"timescale\",\"value\":0.01}",
        // The name is looked up in the dialog whose header gives it; a bare number is the
        // first control of that id.
        input({{"action", "text"}, {"control", IDC_EDIT_SPEED}, {"text", "500"}, {"window", 40}}),
        input({{"action", "click"}, {"control", IDC_BTN_APPLY_PEN_NO}, {"window", 40}}),
        input({{"action", "text"}, {"control", IDC_EDIT_SPEED}, {"text", "7"}, {"window", 30}}),
        input({{"action", "menu"}, {"item", ID_PENMENU_EDIT}, {"window", 20}}),
    };
    EXPECT_EQ(host.m_log, expected);

    FakeHost missing;
    missing.m_windows = PenPanelTree();
    EXPECT_EQ(RunText(missing, "click CDlgMarkMgr \"Apply all\"").failure,
              "line 1: click CDlgMarkMgr \"Apply all\": no control Apply all in CDlgMarkMgr");
}

TEST(ScenarioRunner, ConsoleInputNamesResolveAgainstTheKeyedState) {
    // The console's state keys every list by handle; the page's actions may name what they
    // act on as a scenario does.
    std::function<json(const json&)> keyed = [&](const json& list) {
        json byHandle = json::object();
        int order = 0;
        for (json node : list) {
            node["order"] = order++;
            node["children"] = keyed(node.value("children", json::array()));
            byHandle[node["handle"].dump()] = node;
        }
        return byHandle;
    };
    const json state = {{"windows", keyed(PenPanelTree()["windows"])}};
    struct Case {
        json action;
        json resolved;  // null: refused with `why`
        const char* why;
    };
    const Case cases[] = {
        {{{"window", "CDlgMarkMgr"}, {"control", "IDC_EDIT_SPEED"}},
         {{"window", 40}, {"control", IDC_EDIT_SPEED}},
         ""},
        {{{"window", 20}, {"control", "Apply pen"}},
         {{"window", 40}, {"control", IDC_BTN_APPLY_PEN_NO}},
         ""},
        {{{"window", 20}, {"control", IDC_LIST_PEN}},
         {{"window", 20}, {"control", IDC_LIST_PEN}},
         ""},
        {{{"item", "ID_PENMENU_SELCOL"}}, {{"item", ID_PENMENU_SELCOL}}, ""},
        {{{"window", "CDlgMarkStatus"}, {"control", "IDOK"}},
         nullptr,
         "no window CDlgMarkStatus is open"},
        {{{"window", 20}, {"control", "Remove pen"}}, nullptr, "no control Remove pen in 20"},
        {{{"item", "ID_NOTHING"}}, nullptr, "no menu command is named \"ID_NOTHING\""},
        {{{"window", 20}, {"control", "IDC_EDIT_PASSES"}},
         nullptr,
         "no resource is named \"IDC_EDIT_PASSES\""},
    };
    for (const Case& c : cases) {
        json action = c.action;
        EXPECT_EQ(ResolveInputNames(state, action), c.why) << c.action.dump();
        if (!c.resolved.is_null()) {
            EXPECT_EQ(action, c.resolved) << c.action.dump();
        }
    }
}

TEST(ScenarioRunner, FailingLineStopsTheRunAndSaysWhy) {
    struct Case {
        const char* text;
        const char* failure;
    };
    const Case cases[] = {
        {"expect text CDlgMarkMcd 1004 SIM-1\nclick CDlgMarkMcd 1001",
         "line 1: expect text CDlgMarkMcd 1004 SIM-1: expected \"SIM-1\", got \"SIM-2\""},
        {"click CDlgDevDoc 1001", "line 1: click CDlgDevDoc 1001: no window CDlgDevDoc is open"},
        {"click 300 4242", "line 1: click 300 4242: no control 4242 in 300"},
        {"wait card SIM-1 state 5 within 50",
         "line 1: wait card SIM-1 state 5 within 50: still not after 50 ms: expected state 5, "
         "got 4"},
        {"expect lines config/DlgPar.cfg [MARKMCD]",
         "line 1: expect lines config/DlgPar.cfg [MARKMCD]: extra line 2: \"DEVICE=SIM-1\""},
        {"expect file config/DlgPar.cfg \"[MARKMCD]\\n\"",
         "line 1: expect file config/DlgPar.cfg \"[MARKMCD]\\n\": the bytes differ from offset 9: "
         "expected \"\\n\", got \"\\r\\nDEVICE=SIM-1\\r\\n\""},
        {"expect setting config/QorCAD.cfg Default MARKTOTALTIME >150",
         "line 1: expect setting config/QorCAD.cfg Default MARKTOTALTIME >150: expected "
         "config/QorCAD.cfg [Default] MARKTOTALTIME above 150, got \"150\""},
        {"expect setting config/QorCAD.cfg Default TOTAL 2",
         "line 1: expect setting config/QorCAD.cfg Default TOTAL 2: config/QorCAD.cfg [Default] "
         "TOTAL is not set"},
        {"expect card SIM-9 count 0",
         "line 1: expect card SIM-9 count 0: no simulated card \"SIM-9\""},
        {"expect metric markui_marks_total{card=\"SIM-1\"} 4",
         "line 1: expect metric markui_marks_total{card=\"SIM-1\"} 4: expected "
         "markui_marks_total{card=SIM-1} 4, got 3"},
        {"expect metric markui_marks_total{card=SIM-1} >3",
         "line 1: expect metric markui_marks_total{card=SIM-1} >3: expected "
         "markui_marks_total{card=SIM-1} above 3, got 3"},
        {"expect metric markui_marks_total{card=SIM-2} 0",
         "line 1: expect metric markui_marks_total{card=SIM-2} 0: the station has no series "
         "markui_marks_total{card=SIM-2}"},
        {"key 300 Win+R", "line 1: key 300 Win+R: unknown modifier \"Win\" (Ctrl, Shift, Alt)"},
        {"click 300 1001\ncard SIM-3 8",
         "line 2: card SIM-3 8: cards and the language are chosen before the station starts "
         "(before the first other command)"},
        {"answer \"Start?\" yes\nclick 300 1001",
         "2 queued answer(s) never asked for by a message box or file dialog"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        if (std::string(c.text).rfind("answer", 0) == 0) {
            host.m_pending = 1;  // one answer was queued before the scenario's own
        }
        const Outcome outcome = RunText(host, c.text);
        EXPECT_EQ(outcome.status, 1) << c.text;
        EXPECT_EQ(outcome.failure, c.failure) << c.text;
        EXPECT_EQ(outcome.transcript.back(), "scenario failed at " + std::string(c.failure));
    }
}

TEST(ScenarioRunner, QuestionsAreTranscribedAndUnexpectedOnesFail) {
    FakeHost host;
    host.m_questions = {"message box \"Start marking?\" -> yes"};
    host.m_failures = {"unexpected message box \"Door open\" (answered cancel)"};
    const Outcome outcome = RunText(host, "click 300 1001\nclick 300 1001");
    EXPECT_EQ(outcome.status, 1);
    ASSERT_GE(outcome.transcript.size(), 2u);
    // The question comes under the line that made it appear.
    EXPECT_EQ(outcome.transcript[0].substr(0, 19), "   1 click 300 1001");
    EXPECT_EQ(outcome.transcript[1], "     ? message box \"Start marking?\" -> yes");
    EXPECT_EQ(outcome.failure,
              "line 1: click 300 1001: unexpected message box \"Door open\" (answered cancel)");
}
