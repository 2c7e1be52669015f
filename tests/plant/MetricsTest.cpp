// The station's figures: the exporter's text for what was reported, reports racing scrapes, the
// card watch against simulated cards, and who may scrape /metrics.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/markui-station/StationMetrics.h"
#include "app/markui-station/StationOptions.h"
#include "console/ConsoleServer.h"
#include "core/IniFile.h"
#include "host/CardMetricsWatch.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Thread.h"
#include "platform/text/FileSystem.h"
#include "tests/sim_device/SimDeviceFixture.h"
#include "tests/support/TestFolder.h"

namespace {

// Matches a whole line, so a value of 3 is not found in a line that ends in 30. The text must
// begin with a line break for its first line to match, which is why callers put one before the
// scrape.
bool Has(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

// The defaults describe a card with nothing wrong, so a test spells out only the flags that
// differ.
platform::SCardReport Report(std::string_view alias, std::string_view state, bool doorClosed = true,
                             bool ready = true, bool connected = true) {
    return {.alias = alias,
            .state = state,
            .doorClosed = doorClosed,
            .ready = ready,
            .connected = connected};
}

TEST(StationMetricsTest, ScrapeShowsEachReportAsItsSeries) {
    CStationMetrics metrics;
    // The quotes in the name have to come out as \" inside the label value, or the line could not
    // be parsed.
    metrics.SetStation("Press 3 \"left\"");
    metrics.SetCardState("A", Report("Left head", "error", false, true));
    metrics.SetCardState("B", Report("Right", "a host's own", true, false, false));
    metrics.CountMarks("A", 2);
    metrics.CountMarks("A", 1);
    metrics.ObserveRun("A", 0.3);
    // Buckets are cumulative and 700 lies above the 600 bound. The 0.3 run therefore counts in the
    // 0.5, 600 and +Inf buckets, but this one only in +Inf, giving 1, 1 and 2.
    metrics.ObserveRun("A", 700);
    metrics.ObserveRedLight("B", 2.96);
    metrics.CountCardError("A", 10);
    metrics.CountCardError("A", 10);
    metrics.CountDoorOpenedDuringRun("B");
    metrics.CountOfflineDownload("A", 100);
    // A negative result counts as a failure under its own code and as a download too, so the total
    // for A becomes 2 with one failure.
    metrics.CountOfflineDownload("A", -2);
    metrics.CountIoTrigger("B");
    metrics.CountMissedTrigger();
    metrics.CountConfigSave(true);
    // A failed save also counts as a save: two saves, one of them failed.
    metrics.CountConfigSave(false);
    metrics.CountRunLogLine(3);
    // A level above the highest is counted under 15, so an odd level cannot add a series of its
    // own.
    metrics.CountRunLogLine(99);
    metrics.SetConsoleClients(2);
    // Lies between the bounds 0.0001 and 0.0005, so the first bucket stays at 0 and the second
    // shows 1.
    metrics.ObserveMessageLag(0.0002);
    const std::string text = "\n" + metrics.Scrape();

    const char* expected[] = {
        R"(markui_station_info{station="Press 3 \"left\""} 1)",
        R"(markui_marks_total{card="A"} 3)",
        R"(markui_marks_total{card="B"} 0)",
        R"(markui_run_duration_seconds_count{card="A"} 2)",
        R"(markui_run_duration_seconds_bucket{card="A",le="0.5"} 1)",
        R"(markui_run_duration_seconds_bucket{card="A",le="600"} 1)",
        R"(markui_run_duration_seconds_bucket{card="A",le="+Inf"} 2)",
        R"(markui_run_duration_seconds_count{card="B"} 0)",
        R"(markui_red_light_duration_seconds_count{card="B"} 1)",
        R"(markui_red_light_duration_seconds_sum{card="B"} 2.96)",
        R"(markui_red_light_duration_seconds_count{card="A"} 0)",
        R"(markui_card_state{card="A",state="error"} 1)",
        R"(markui_card_state{card="A",state="finished"} 0)",
        R"(markui_card_state{card="B",state="marking"} 1)",  // a name it does not know
        R"(markui_card_info{alias="Left head",card="A"} 1)",
        R"(markui_card_door_closed{card="A"} 0)",
        R"(markui_card_ready{card="B"} 0)",
        R"(markui_card_connected{card="A"} 1)",
        R"(markui_card_connected{card="B"} 0)",
        R"(markui_card_errors_total{card="A",code="10"} 2)",
        R"(markui_card_door_opened_during_run_total{card="B"} 1)",
        R"(markui_offline_downloads_total{card="A"} 2)",
        R"(markui_offline_download_failures_total{card="A",code="-2"} 1)",
        R"(markui_io_triggers_total{card="B"} 1)",
        R"(markui_io_missed_triggers_total 1)",
        R"(markui_config_saves_total 2)",
        R"(markui_config_save_failures_total 1)",
        R"(markui_run_log_lines_total{level="3"} 1)",
        R"(markui_run_log_lines_total{level="15"} 1)",
        R"(markui_console_clients 2)",
        R"(markui_ui_message_lag_seconds_bucket{le="0.0001"} 0)",
        R"(markui_ui_message_lag_seconds_bucket{le="0.0005"} 1)",
    };
    for (const char* line : expected) {
        EXPECT_TRUE(Has(text, line)) << line << "\nin:" << text;
    }

    // A second scrape adds only what came since; a new alias replaces the old series.
    metrics.CountMarks("A", 4);
    // The alias and the station name are label values, so a changed name makes a different series.
    // The old one has to vanish, or the card would appear twice.
    metrics.SetCardState("A", Report("Left", "finished"));
    metrics.SetStation("Press 4");
    const std::string again = "\n" + metrics.Scrape();
    EXPECT_TRUE(Has(again, R"(markui_marks_total{card="A"} 7)")) << again;
    EXPECT_TRUE(Has(again, R"(markui_card_state{card="A",state="finished"} 1)")) << again;
    EXPECT_TRUE(Has(again, R"(markui_card_info{alias="Left",card="A"} 1)")) << again;
    EXPECT_TRUE(Has(again, R"(markui_station_info{station="Press 4"} 1)")) << again;
    // A plain search is enough for absence: the old alias may not occur anywhere, whatever line it
    // would be on.
    EXPECT_EQ(again.find(R"(alias="Left head")"), std::string::npos) << again;
    EXPECT_EQ(again.find(R"(Press 3)"), std::string::npos) << again;
}

// Every counter a card or the station has is there at 0 from the first scrape that shows the
// card, so that increase() over it sees the first event; a card's state is one of the names.
TEST(StationMetricsTest, EveryKnownSeriesStartsAtZeroWithTheCardsFirstReport) {
    CStationMetrics metrics;
    metrics.SetCardState("A", Report("Left", "idle"));
    const std::string first = "\n" + metrics.Scrape();
    const char* atZero[] = {
        R"(markui_card_errors_total{card="A",code="10"} 0)",
        R"(markui_offline_download_failures_total{card="A",code="-1"} 0)",
        R"(markui_offline_download_failures_total{card="A",code="-2"} 0)",
        R"(markui_offline_download_failures_total{card="A",code="-3"} 0)",
        R"(markui_offline_download_failures_total{card="A",code="-4"} 0)",
        R"(markui_offline_downloads_total{card="A"} 0)",
        R"(markui_card_door_opened_during_run_total{card="A"} 0)",
        R"(markui_run_log_lines_total{level="0"} 0)",
        R"(markui_run_log_lines_total{level="15"} 0)",
        R"(markui_card_state{card="A",state="idle"} 1)",
        R"(markui_card_state{card="A",state="red_light"} 0)",
    };
    for (const char* line : atZero) {
        EXPECT_TRUE(Has(first, line)) << line << "\nin:" << first;
    }
    // No state series may be called invalid, and the station line stays out because SetStation was
    // not called.
    EXPECT_EQ(first.find("invalid"), std::string::npos) << first;
    EXPECT_EQ(first.find("markui_station_info"), std::string::npos) << first;

    // The first events count from those zeros; a host's own code gets a series of its own.
    metrics.CountCardError("A", 10);
    // Code 77 is not among the codes that start at zero, so its series appears only with this
    // first count.
    metrics.CountCardError("A", 77);
    metrics.CountOfflineDownload("A", -4);
    metrics.CountRunLogLine(0);
    const std::string second = "\n" + metrics.Scrape();
    const char* counted[] = {
        R"(markui_card_errors_total{card="A",code="10"} 1)",
        R"(markui_card_errors_total{card="A",code="77"} 1)",
        R"(markui_offline_download_failures_total{card="A",code="-4"} 1)",
        R"(markui_offline_download_failures_total{card="A",code="-1"} 0)",
        R"(markui_run_log_lines_total{level="0"} 1)",
    };
    for (const char* line : counted) {
        EXPECT_TRUE(Has(second, line)) << line << "\nin:" << second;
    }
}

// Four threads make 5000 reports each, 20000 in all, spread evenly over eight cards. Each card
// must end at exactly 2500 marks; a lost update or a card added twice would show as a smaller
// number.
TEST(StationMetricsTest, ReportsFromManyThreadsAddUpWhileScrapesRun) {
    CStationMetrics metrics;
    constexpr int kThreads = 4;
    constexpr int kReports = 5000;
    std::vector<std::thread> reporters;
    for (int t = 0; t < kThreads; ++t) {
        reporters.emplace_back([&metrics, t] {
            // Every thread names every card, so cards are added by several threads at once.
            for (int i = 0; i < kReports; ++i) {
                // Thread t starts at card t and goes round all eight, so the threads meet new
                // cards in a different order.
                metrics.CountMarks("CARD-" + std::to_string((i + t) % 8), 1);
                metrics.ObserveMessageLag(0.001);
                metrics.CountRunLogLine(2);
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        // The text is dropped on purpose; what matters is that reading goes on while other threads
        // add cards and counts.
        metrics.Scrape();
    }
    for (std::thread& reporter : reporters) {
        // The totals are exact only once every reporter has ended, so the final scrape has to come
        // after the joins.
        reporter.join();
    }
    const std::string text = "\n" + metrics.Scrape();
    for (int card = 0; card < 8; ++card) {
        const std::string line = "markui_marks_total{card=\"CARD-" + std::to_string(card) + "\"} " +
                                 std::to_string(kThreads * kReports / 8);
        EXPECT_TRUE(Has(text, line)) << line;
    }
    EXPECT_TRUE(
        Has(text, "markui_ui_message_lag_seconds_count " + std::to_string(kThreads * kReports)));
    EXPECT_TRUE(Has(
        text, R"(markui_run_log_lines_total{level="2"} )" + std::to_string(kThreads * kReports)));
}

// The name the figures carry: the option, else the configuration's, else the host name.
TEST(StationNameTest, OptionThenConfigurationThenHostName) {
    char host[256] = {};
    // The zeroed buffer is offered one byte short, so the name stays terminated even when it is
    // cut off.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const CString folder = markui_test::MakeTestFolder("station-name");
    const std::string home = ToNativePath(folder.View());
    ASSERT_TRUE(CreateFolders(folder + L"config"));
    // Goes down the order of precedence: no file, a file without the key and a blank value all
    // fall back to the host name. A configured name is trimmed and used, and the option, trimmed
    // as well, wins over it.
    const struct {
        const char* config;  // null: no configuration file
        std::vector<std::string> args;
        std::string name;
    } cases[] = {
        {nullptr, {}, host},
        {"[SYSPAR]\r\nLANGTYPE=2\r\n", {}, host},
        {"[SYSPAR]\r\nSTATIONNAME=   \r\n", {}, host},
        {"[SYSPAR]\r\nSTATIONNAME= Press 3 \r\n", {}, "Press 3"},
        {"[SYSPAR]\r\nSTATIONNAME=Press 3\r\n",
         {"--station-name", " Line 2 laser "},
         "Line 2 laser"},
    };
    for (const auto& c : cases) {
        const CString config = folder + L"config\\QorCAD.cfg";
        if (c.config != nullptr) {
            ASSERT_TRUE(WriteFileAtomic(config, c.config));
        } else {
            RemoveFile(config);
        }
        SStationOptions options;
        // ParseStationOptions returns an error text, so an empty result means the arguments were
        // accepted.
        ASSERT_EQ(ParseStationOptions(c.args, options), "");
        EXPECT_EQ(StationName(options, home), c.name) << (c.config ? c.config : "(none)");
    }
    SStationOptions options;
    // Unlike a blank configuration value, a blank option is refused instead of falling back to the
    // next source.
    EXPECT_EQ(ParseStationOptions({"--station-name", "  "}, options),
              "--station-name needs a name");
}

// What the card watch reported, in order.
class CRecordingMetrics : public platform::IMetrics {
public:
    void CountMarks(std::string_view card, std::int64_t marks) override {
        m_events.push_back("marks " + std::string(card) + " " + std::to_string(marks));
    }
    void ObserveRun(std::string_view card, double seconds) override {
        // Adding 0.5 before the cast rounds to the nearest millisecond. Truncation alone could
        // turn 0.3 s into 299 ms if the tick difference comes out slightly low.
        m_events.push_back("run " + std::string(card) + " " +
                           std::to_string(static_cast<int>(seconds * 1000 + 0.5)) + "ms");
    }
    void ObserveRedLight(std::string_view card, double seconds) override {
        m_events.push_back("red light " + std::string(card) + " " +
                           std::to_string(static_cast<int>(seconds * 1000 + 0.5)) + "ms");
    }
    void SetCardState(std::string_view card, const platform::SCardReport& report) override {
        // States of the other cards would mix into the lists, which tests compare entry by entry.
        // The three lists grow together, one entry for each report on CARD-A.
        if (card == "CARD-A") {
            m_states.emplace_back(report.state);
            m_doors.push_back(report.doorClosed);
            m_links.push_back(report.connected);
        }
    }
    void CountCardError(std::string_view card, int code) override {
        m_events.push_back("error " + std::string(card) + " " + std::to_string(code));
    }
    void CountDoorOpenedDuringRun(std::string_view card) override {
        m_events.push_back("door " + std::string(card));
    }
    void CountConfigSave(bool saved) override { m_events.push_back(saved ? "saved" : "unsaved"); }
    void ObserveMessageLag(double seconds) override {
        // A negative lag is not counted, so a wrong sign shows up as a missing count.
        if (seconds >= 0) {
            ++m_lags;
        }
    }

    std::vector<std::string> m_events;
    std::vector<std::string> m_states;
    std::vector<bool> m_doors;
    std::vector<bool> m_links;
    int m_lags = 0;
};

// The library's own reports: configuration saves, and the lag of the watched thread's messages.
TEST(LibraryMetricsTest, SavesAndTheWatchedThreadsLagReachTheSeam) {
    CRecordingMetrics metrics;
    // SetMetrics hands back the receiver it replaces. It is put back at the end, because the
    // recorder is a local that must not be reported to after the test.
    platform::IMetrics* previous = platform::SetMetrics(&metrics);
    const CString folder = markui_test::MakeTestFolder("metrics");
    const CString file = folder + L"plant.cfg";
    ASSERT_TRUE(WriteFileAtomic(file, "[S]\r\nk=1\r\n"));
    SetModuleFolder(folder);
    {
        CIniFile ini(L"plant.cfg", false);  // cached, below the module folder
        ini.SetInt(L"S", L"k", 2);
        EXPECT_TRUE(ini.Save());
        RemoveFolderTree(folder);  // the next save has nowhere to go
        ini.SetInt(L"S", L"k", 3);
        EXPECT_FALSE(ini.Save());
        // Compared before ini leaves its scope, so that nothing its destructor might report can
        // get into the list.
        EXPECT_EQ(metrics.m_events, (std::vector<std::string>{"saved", "unsaved"}));
    }

    MSG msg;
    // Peeking creates this thread's message queue before anything is posted to it.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD self = GetCurrentThreadId();
    const auto pump = [&msg] {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
    };
    platform::WatchMessageLag(self);
    for (int i = 0; i < 3; ++i) {
        platform::PostThreadTask(self, [] {});
    }
    // A post from another thread must be timed as well. The join makes sure the task is queued
    // before the pump runs, which gives 3 + 1 = 4 lags.
    std::thread([self] { platform::PostThreadTask(self, [] {}); }).join();
    pump();
    EXPECT_EQ(metrics.m_lags, 4);
    // Thread id 0 ends the watch, so the task posted next is handled but leaves the count at 4.
    platform::WatchMessageLag(0);
    platform::PostThreadTask(self, [] {});
    pump();
    EXPECT_EQ(metrics.m_lags, 4);
    platform::SetMetrics(previous);
}

// Installs a recorder around each test and puts the previous receiver back in the destructor body,
// which runs before the recorder itself is destroyed.
class CardMetricsWatchTest : public SimDeviceTest {
protected:
    CardMetricsWatchTest() : m_previous(platform::SetMetrics(&m_metrics)) {}
    ~CardMetricsWatchTest() override { platform::SetMetrics(m_previous); }

    CRecordingMetrics m_metrics;
    // Must stay declared after m_metrics: its initializer hands out that member's address, and
    // members are built in the order of declaration.
    platform::IMetrics* m_previous;
};

// Advances simulated time by hand and polls at chosen moments. Marks, runs, errors and door
// openings must be reported once when they happen, while the card's state is reported again at
// every poll.
TEST_F(CardMetricsWatchTest, ReportsMarksRunsErrorsAndDoorOpeningsOncePerEvent) {
    CCardMetricsWatch watch(*m_mgr);
    tagMarkCtlData ctl;
    ctl.m_nMarkCount = 3;
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 100)})}, ctl));
    // Halfway through the second of three 100 ms marks, so exactly one mark is complete.
    Advance(kWait + 150);
    watch.Poll();  // marking, one mark made
    m_pA->SetDoorClosed(false);
    watch.Poll();
    watch.Poll();  // the door stays open: one opening
    m_pA->SetDoorClosed(true);
    // Brings the run to 300 ms after the wait: the two remaining marks are complete, and the run
    // is timed at 300 ms although no poll fell on its start or end.
    Advance(150);
    watch.Poll();  // finished, two more marks, the run timed by its ticks
    watch.Poll();  // nothing new

    // A run that starts and fails between two polls is still timed, and its error counted.
    m_pA->SetFault(SimCardOp::Run, 1, false);
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 100)})}, ctl));
    Advance(kWait + 300);
    // This single poll has to yield both the error with code 10 and a run of 100 ms, but no marks.
    watch.Poll();
    // A count cleared between polls: the marks after the clear are all new.
    m_mgr->ClearMarkCount(L"CARD-A");
    // Two marks of 50 ms make the last run 100 ms long. Measured against a count remembered from
    // before the clear, these marks could be missed.
    ctl.m_nMarkCount = 2;
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 50)})}, ctl));
    Advance(kWait + 100);
    watch.Poll();

    const std::vector<std::string> expected = {
        "marks CARD-A 1",  "door CARD-A",      "marks CARD-A 2", "run CARD-A 300ms",
        "error CARD-A 10", "run CARD-A 100ms", "marks CARD-A 2", "run CARD-A 100ms",
    };
    EXPECT_EQ(m_metrics.m_events, expected);
    // One entry for each of the seven polls. The fifth repeats "finished" although it added no
    // event, and the failed run shows only as "error" because no poll saw it marking.
    const std::vector<std::string> states = {"marking",  "marking", "marking", "finished",
                                             "finished", "error",   "finished"};
    EXPECT_EQ(m_metrics.m_states, states);
    const std::vector<bool> doors = {true, false, false, true, true, true, true};
    EXPECT_EQ(m_metrics.m_doors, doors);
}

// The states read as the windows show them; a red-light run, however it ends, is no marking run.
TEST(CardMetricsWatchStateTest, StatesReadAsTheOperatorReadsThem) {
    // The red-light flag changes the name only while waiting or marking, and for a cancelled run,
    // which reads finished since stopping is how such a run normally ends. A state number outside
    // the list, such as 7, reads as if the card were marking.
    const struct {
        MarkState state;
        bool redLight;
        const char* name;
    } cases[] = {
        {MarkState::Invalid, false, "idle"},
        {MarkState::Waiting, false, "waiting"},
        {MarkState::Marking, false, "marking"},
        {MarkState::Paused, false, "paused"},
        {MarkState::Finished, false, "finished"},
        {MarkState::Cancelled, false, "cancelled"},
        {MarkState::Error, false, "error"},
        {MarkState::Invalid, true, "idle"},
        {MarkState::Waiting, true, "red_light"},
        {MarkState::Marking, true, "red_light"},
        {MarkState::Paused, true, "paused"},
        {MarkState::Finished, true, "finished"},
        {MarkState::Cancelled, true, "finished"},
        {MarkState::Error, true, "error"},
        {static_cast<MarkState>(7), false, "marking"},
        {static_cast<MarkState>(7), true, "red_light"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCardMetricsWatch::StateName(static_cast<int>(c.state), c.redLight), c.name)
            << static_cast<int>(c.state) << " " << c.redLight;
    }
}

// A red light stopped as the control bar stops it is timed as a red-light run; the card reads
// idle before it ever ran, red_light while it traces, finished once stopped; a card whose link
// is lost reads disconnected.
TEST_F(CardMetricsWatchTest, RedLightIsItsOwnRunAndALostLinkIsSeen) {
    CCardMetricsWatch watch(*m_mgr);
    watch.Poll();
    tagMarkCtlData ctl;
    ctl.m_nRedLight = 1;
    // Repeats the 100 ms document until it is stopped, which is how the trace can last 2960 ms.
    ctl.m_nContinuous = 1;
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 100)})}, ctl));
    // The run is timed from the end of the wait, so only the 2960 ms advanced after this line
    // appear in the event.
    Advance(kWait);
    watch.Poll();  // the trace begins
    Advance(2960);
    watch.Poll();
    ASSERT_TRUE(m_mgr->StopMark(L"CARD-A", 0));
    watch.Poll();
    m_pA->SetConnected(false);
    watch.Poll();

    // One event in all: the repeated passes give neither marks nor an ordinary run, and the polls
    // after the stop add nothing.
    EXPECT_EQ(m_metrics.m_events, (std::vector<std::string>{"red light CARD-A 2960ms"}));
    EXPECT_EQ(m_metrics.m_states,
              (std::vector<std::string>{"idle", "red_light", "red_light", "finished", "finished"}));
    // Losing the link changes only this flag; the state of the last poll still reads finished.
    EXPECT_EQ(m_metrics.m_links, (std::vector<bool>{true, true, true, true, false}));
}

// A console server with /metrics, and a second listener for it when asked.
class MetricsEndpointTest : public ::testing::Test {
protected:
    void Start(const std::string& token, int metricsPort) {
        CConsoleServer::SOptions options;
        // Port 0 lets the system pick a free port, so tests can run side by side; the chosen
        // number is read back through Port().
        options.port = 0;
        options.metrics = [] { return std::string("markui_marks_total{card=\"A\"} 1\n"); };
        options.metricsToken = token;
        // The tests pass -1 when they want no second listener and 0 for one on a free port.
        options.metricsPort = metricsPort;
        m_server = std::make_unique<CConsoleServer>(
            m_hub,
            [](const nlohmann::json&) {
                return nlohmann::json{{"ok", true}};
            },
            options);
        ASSERT_TRUE(m_server->Start()) << m_server->Error();
    }

    static httplib::Result Get(int port, const httplib::Headers& headers) {
        // Connects over loopback, so what differs between requests is the port and the headers,
        // including a Host that replaces the client's own.
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10);
        return client.Get("/metrics", headers);
    }

    CChangeHub m_hub;
    // Declared after m_hub so that the server, which was given the hub, is destroyed first.
    std::unique_ptr<CConsoleServer> m_server;
};

TEST_F(MetricsEndpointTest, WithoutTokenServesLoopbackClientsByTheirOwnNamesOnly) {
    Start("", -1);
    const int port = m_server->Port();
    auto ok = Get(port, {});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "markui_marks_total{card=\"A\"} 1\n");
    EXPECT_EQ(ok->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    // Only the name in Host counts: port 1 is not the port in use, yet it is accepted, and any of
    // these loopback forms will do.
    for (const char* host : {"localhost:1", "[::1]:1", "127.0.0.2"}) {
        auto named = Get(port, {{"Host", host}});
        ASSERT_TRUE(named);
        EXPECT_EQ(named->status, 200) << host;
    }
    // A page whose own name was made to resolve to the loopback address.
    auto rebound = Get(port, {{"Host", "evil.example:" + std::to_string(port)}});
    // This connection also comes from loopback, so the foreign Host name alone is what turns the
    // answer into 403.
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);
    // The console itself still wants its token.
    httplib::Client client("127.0.0.1", port);
    auto page = client.Get("/events");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403);
}

TEST_F(MetricsEndpointTest, WithTokenEveryScrapeMustBringIt) {
    Start("s3cret-token", 0);
    ASSERT_GT(m_server->MetricsPort(), 0);
    // Both listeners have to apply the same rule, so every case is tried on each of them.
    for (const int port : {m_server->Port(), m_server->MetricsPort()}) {
        // Covers no header, a wrong token of the right length, a token one character short and a
        // wrong scheme. The last two cases show that the scheme's letter case does not matter.
        const struct {
            const char* authorization;
            int status;
        } cases[] = {
            {nullptr, 401},
            {"Bearer wrong-token!", 401},
            {"Bearer s3cret-toke", 401},
            {"Basic s3cret-token", 401},
            {"Bearer s3cret-token", 200},
            {"bearer s3cret-token", 200},
        };
        for (const auto& c : cases) {
            httplib::Headers headers;
            if (c.authorization != nullptr) {
                headers.emplace("Authorization", c.authorization);
            }
            auto res = Get(port, headers);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, c.status)
                << port << " " << (c.authorization ? c.authorization : "");
            if (c.status == 401) {
                // A refusal must name the scheme the client should use, and its body must not
                // repeat any part of the expected token.
                EXPECT_EQ(res->get_header_value("WWW-Authenticate"), "Bearer");
                EXPECT_EQ(res->body.find("s3cret"), std::string::npos);
            }
        }
    }
    // The metrics listener answers nothing but /metrics.
    httplib::Client client("127.0.0.1", m_server->MetricsPort());
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 404);
}

// Waits for `done` with a bound; false when it never came.
bool WaitUntil(const std::function<bool()>& done) {
    // The steady clock keeps the ten-second bound independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Follows the event stream from a second thread and watches the reported number of clients rise to
// 1 and fall back to 0.
TEST_F(MetricsEndpointTest, ConsolePagesAreCountedWhileTheyFollow) {
    struct CClients : platform::IMetrics {
        // Starts at -1 so that neither awaited value is there before a report has come. It is
        // atomic because the server may report from its own threads while the test reads.
        std::atomic<int> clients{-1};
        void SetConsoleClients(int count) override { clients = count; }
    } metrics;
    platform::IMetrics* previous = platform::SetMetrics(&metrics);
    Start("", -1);
    const int port = m_server->Port();
    const std::string token = m_server->Guard().Token();
    // Get returns only when the stream ends, so it needs a thread of its own; the receiver returns
    // true to keep the stream open.
    std::thread page([port, token] {
        httplib::Client client("127.0.0.1", port);
        client.Get("/events", {{"X-Markui-Token", token}},
                   [](const char*, size_t) { return true; });  // follows until the end
    });
    EXPECT_TRUE(WaitUntil([&] { return metrics.clients == 1; })) << metrics.clients;
    // Has to come before the join, which would otherwise wait for a stream that nobody ends.
    m_server->Stop();  // ends the stream
    page.join();
    // The page thread being done does not prove that the server has already reported the drop, so
    // this waits as well.
    EXPECT_TRUE(WaitUntil([&] { return metrics.clients == 0; })) << metrics.clients;
    // Restored before the local receiver goes out of scope.
    platform::SetMetrics(previous);
}

TEST_F(MetricsEndpointTest, MetricsPortInUseFailsTheStartAndSaysSo) {
    Start("", 0);
    CConsoleServer::SOptions options;
    options.port = 0;
    options.metrics = [] { return std::string(); };
    // Takes the port the first server already listens on. The second server's console port is 0
    // and cannot clash, so the failure must come from the metrics listener, and the error text has
    // to say so.
    options.metricsPort = m_server->MetricsPort();
    CChangeHub hub;
    CConsoleServer second(
        hub, [](const nlohmann::json&) { return nlohmann::json(); }, options);
    EXPECT_FALSE(second.Start());
    EXPECT_NE(second.Error().find("for /metrics"), std::string::npos) << second.Error();
}

}  // namespace
