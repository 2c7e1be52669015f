// The console's costs: the snapshot-and-diff of a window with 200 controls, the update latency
// from a simulated card's change to the page (median and 99th percentile over 1000 changes, and
// over changes made once the console went quiet), and the station's CPU use (the process's and
// its UI thread's), with its console bridge as the station runs it: while a card marks
// continuously from the control bar with the status window open, while the task window follows
// 24 cards marking 4 documents each, while 24 cards (with and without 4 documents each) stay
// idle, and while one document of 100,000 shapes stays open, with how long a click then waits
// for the UI thread.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <functional>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "app/markui-station/SimulatorPanel.h"
#include "app/markui-station/Station.h"
#include "console/ConsoleBridge.h"
#include "console/ConsoleServer.h"
#include "console/ConsoleWindows.h"
#include "console/StateDiff.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Input.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/Resources.h"
#include "res/DlgMarkMcd.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDoc.h"
#include "sim/documents/SimRectangle.h"
#include "status/DlgMarkMulStatus.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A page's stream, read on a thread of its own: keeps the state as the page does and tells
// when a watched value changed.
class CStreamReader {
public:
    using Probe = std::function<long long(const json& state)>;

    CStreamReader(int port, std::string token, Probe probe)
        : m_probe(std::move(probe)), m_thread([this, port, token] { Read(port, token); }) {}

    ~CStreamReader() {
        m_stop = true;
        m_thread.join();
    }

    // Waits until the probe reads `value`; returns when it arrived, or nothing after 5 s.
    std::optional<Clock::time_point> WaitFor(long long value) {
        std::unique_lock<std::mutex> hold(m_lock);
        const bool seen =
            m_changed.wait_for(hold, std::chrono::seconds(5), [&] { return m_value == value; });
        return seen ? std::optional<Clock::time_point>(m_at) : std::nullopt;
    }

    long long Events() const { return m_events; }

private:
    void Read(int port, const std::string& token) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30);
        std::string pending;
        json state;
        client.Get(("/events?token=" + token).c_str(), [&](const char* data, size_t size) {
            pending.append(data, size);
            size_t end;
            while ((end = pending.find("\n\n")) != std::string::npos) {
                const std::string event = pending.substr(0, end);
                pending.erase(0, end + 2);
                const size_t at = event.find("data: ");
                if (at == std::string::npos) {
                    continue;
                }
                const json message = json::parse(event.substr(at + 6));
                if (message.contains("state")) {
                    state = message["state"];
                } else {
                    state.merge_patch(message["patch"]);
                }
                ++m_events;
                const long long value = m_probe(state);
                std::lock_guard<std::mutex> hold(m_lock);
                if (value != m_value) {
                    m_value = value;
                    m_at = Clock::now();
                    m_changed.notify_all();
                }
            }
            return !m_stop;
        });
    }

    Probe m_probe;
    std::mutex m_lock;
    std::condition_variable m_changed;
    long long m_value = -1;
    Clock::time_point m_at;
    std::atomic<long long> m_events{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The console's server side on a UI thread of its own, over a set of panels made there.
class CConsoleRig {
public:
    using Setup = std::function<void(CConsoleBridge&)>;

    // setup runs on the UI thread before its loop; teardown after it, once the bridge is gone
    // (so the panels it read may go too).
    explicit CConsoleRig(
        Setup setup, std::function<void()> teardown = [] {}) {
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_ui = platform::StartThread([this, ready, setup, teardown] {
            {
                CConsoleBridge bridge(m_hub, m_operator);
                setup(bridge);
                m_bridge = &bridge;
                m_uiThread = GetCurrentThreadId();
                SetEvent(ready);
                platform::RunMessageLoop();
                bridge.Stop();
            }
            teardown();
            return DWORD{0};
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
        CConsoleServer::SOptions options;
        options.port = 0;
        m_server = std::make_unique<CConsoleServer>(
            m_hub, [this](const json& action) { return m_bridge->Act(action); }, options);
        m_server->Start();
    }

    ~CConsoleRig() {
        m_bridge->Stop();
        m_server->Stop();
        platform::PostThreadTask(m_uiThread, [] { PostQuitMessage(0); });
        WaitForSingleObject(m_ui, INFINITE);
        CloseHandle(m_ui);
    }

    CConsoleServer& Server() { return *m_server; }
    DWORD UiThread() const { return m_uiThread; }

private:
    CChangeHub m_hub;
    CConsoleOperator m_operator{
        "/", [](const std::string&) { return std::vector<CConsoleOperator::SEntry>(); },
        [](const std::string& path) { return std::optional<std::string>(path); }};
    CConsoleBridge* m_bridge = nullptr;
    DWORD m_uiThread = 0;
    HANDLE m_ui = nullptr;
    std::unique_ptr<CConsoleServer> m_server;
};

// A visible popup dialog's template, without controls yet.
markui::DialogTemplate BenchDialog(unsigned id, const wchar_t* caption, int cx, int cy) {
    markui::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.cx = cx;
    t.cy = cy;
    t.style = markui::DlgStyle::Popup | markui::DlgStyle::Caption | markui::DlgStyle::Visible;
    return t;
}

// A dialog of 200 controls (labels, edits, check boxes, buttons in a grid); one label's text
// changes before each snapshot, so every diff has one control to send.
void BM_SnapshotAndDiff200Controls(benchmark::State& state) {
    markui::DialogTemplate t = BenchDialog(9401, L"200 controls", 640, 400);
    const markui::ControlKind kinds[] = {markui::ControlKind::Label, markui::ControlKind::Edit,
                                         markui::ControlKind::CheckBox,
                                         markui::ControlKind::PushButton};
    for (unsigned i = 0; i < 200; ++i) {
        t.controls.push_back(
            {1000 + i,
             kinds[i % 4],
             L"Control " + std::to_wstring(i),
             {static_cast<int>(i % 10) * 62 + 4, static_cast<int>(i / 10) * 19 + 4, 58, 14}});
    }
    markui::ResourceModule module(L"console bench");
    module.AddDialog(t);
    markui::AttachModule(&module);
    {
        CDialog dialog;
        dialog.Create(t.id, nullptr);
        CWnd* label = dialog.GetDlgItem(1000);
        json before = ConsoleSnapshotWindows();
        size_t patchBytes = 0;
        int round = 0;
        for (auto _ : state) {
            label->SetWindowText(CString(L"changed " + std::to_wstring(++round)));
            json after = ConsoleSnapshotWindows();
            const json patch = StateDiff(before, after);
            patchBytes = patch.dump().size();
            before = std::move(after);
            benchmark::DoNotOptimize(patchBytes);
        }
        // The parts: the window layer's snapshot alone, and the diff alone.
        auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(ConsoleRawSnapshot());
        auto t1 = Clock::now();
        json other = ConsoleSnapshotWindows();
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(StateDiff(before, other));
        auto t2 = Clock::now();
        state.counters["raw_snapshot_us"] =
            std::chrono::duration<double, std::micro>(t1 - t0).count() / 20;
        state.counters["diff_us"] = std::chrono::duration<double, std::micro>(t2 - t1).count() / 20;
        state.counters["patch_bytes"] = static_cast<double>(patchBytes);
        state.counters["snapshot_bytes"] = static_cast<double>(before.dump().size());
        dialog.DestroyWindow();
        markui::PumpMessages();
    }
    markui::DetachModule(&module);
}
BENCHMARK(BM_SnapshotAndDiff200Controls)->Unit(benchmark::kMicrosecond);

// A report list of 4,096 rows in 4 columns; one cell changes before each snapshot.
void BM_SnapshotAndDiffOneCellOf4096Rows(benchmark::State& state) {
    constexpr unsigned kList = 1001;
    markui::DialogTemplate t = BenchDialog(9402, L"4096 rows", 400, 300);
    t.controls = {{kList, markui::ControlKind::ListView, L"", {4, 4, 390, 290}}};
    markui::ResourceModule module(L"console bench rows");
    module.AddDialog(t);
    markui::AttachModule(&module);
    {
        CDialog dialog;
        dialog.Create(t.id, nullptr);
        CListCtrl list;
        list.SubclassDlgItem(kList, &dialog);
        for (int c = 0; c < 4; ++c) {
            list.InsertColumn(c, CString(L"Column " + std::to_wstring(c)), LVCFMT_LEFT, 80);
        }
        for (int r = 0; r < 4096; ++r) {
            list.InsertItem(r, CString(L"Pen " + std::to_wstring(r)));
            for (int c = 1; c < 4; ++c) {
                list.SetItemText(r, c, CString(L"value " + std::to_wstring(r * 4 + c)));
            }
        }
        json before = ConsoleSnapshotWindows();
        size_t patchBytes = 0;
        int round = 0;
        for (auto _ : state) {
            list.SetItemText(2000, 2, CString(L"changed " + std::to_wstring(++round)));
            json after = ConsoleSnapshotWindows();
            patchBytes = StateDiff(before, after).dump().size();
            before = std::move(after);
            benchmark::DoNotOptimize(patchBytes);
        }
        state.counters["patch_bytes"] = static_cast<double>(patchBytes);
        state.counters["snapshot_bytes"] = static_cast<double>(before.dump().size());
        list.UnsubclassWindow();
        dialog.DestroyWindow();
        markui::PumpMessages();
    }
    markui::DetachModule(&module);
}
BENCHMARK(BM_SnapshotAndDiffOneCellOf4096Rows)->Unit(benchmark::kMillisecond);

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[index];
}

// A card's input goes high or low `changes` times, each after `pause` (given the random
// generator); the time until the page's state shows each change.
void MeasureCardChanges(benchmark::State& state, int changes,
                        const std::function<std::chrono::milliseconds(std::mt19937&)>& pause) {
    CSimMarkMgr service;
    SimCardConfig config;
    config.m_strDevID = L"SIM-1";
    CSimCard* card = service.AddCard(config);
    CSimulatorPanel panel(service);
    CConsoleRig rig([&](CConsoleBridge& bridge) { bridge.AddPanel(panel); });
    CStreamReader reader(rig.Server().Port(), rig.Server().Guard().Token(), [](const json& s) {
        const json cards = s.value("/panels/simulator/cards"_json_pointer, json::array());
        return cards.empty() ? -1LL : cards[0].value("inputs", -1LL);
    });
    reader.WaitFor(0);
    std::mt19937 random(31);
    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.clear();
        for (int i = 0; i < changes; ++i) {
            std::this_thread::sleep_for(pause(random));
            const bool high = i % 2 == 0;
            const Clock::time_point changed = Clock::now();
            card->SetInput(0, high);
            const std::optional<Clock::time_point> seen = reader.WaitFor(high ? 1 : 0);
            if (!seen) {
                state.SkipWithError("a change never reached the page");
                return;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(*seen - changed).count());
        }
    }
    rig.Server().Stop();  // ends the reader's stream
    state.counters["median_ms"] = Percentile(latencies, 0.5);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
}

// Changes back to back.
void BM_CardChangeToPage(benchmark::State& state) {
    MeasureCardChanges(state, 1000, [](std::mt19937&) { return std::chrono::milliseconds(0); });
}
BENCHMARK(BM_CardChangeToPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each change once the console went quiet (two seconds without a change), at a random moment
// of its quiet: what an operator sees who changes an input now and then.
void BM_CardChangeToPageWhenQuiet(benchmark::State& state) {
    MeasureCardChanges(state, 16, [](std::mt19937& random) {
        return std::chrono::milliseconds(2000 + std::uniform_int_distribution<int>(0, 400)(random));
    });
}
BENCHMARK(BM_CardChangeToPageWhenQuiet)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The operator clicks a card's input in the page: POST /act over a connection kept alive (as a
// browser keeps it, headers and body written apart, no delay on its own side), until the page
// has both the action's answer and the change on its stream.
void BM_ActOverKeptAliveConnection(benchmark::State& state) {
    CSimMarkMgr service;
    SimCardConfig config;
    config.m_strDevID = L"SIM-1";
    service.AddCard(config);
    CSimulatorPanel panel(service);
    CConsoleRig rig([&](CConsoleBridge& bridge) { bridge.AddPanel(panel); });
    const std::string token = rig.Server().Guard().Token();
    CStreamReader reader(rig.Server().Port(), token, [](const json& s) {
        const json cards = s.value("/panels/simulator/cards"_json_pointer, json::array());
        return cards.empty() ? -1LL : cards[0].value("inputs", -1LL);
    });
    reader.WaitFor(0);
    httplib::Client client("127.0.0.1", rig.Server().Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers = {{"X-Markui-Token", token}};
    std::vector<double> latencies;
    std::vector<double> answers;
    for (auto _ : state) {
        latencies.clear();
        answers.clear();
        for (int i = 0; i < 500; ++i) {
            const bool high = i % 2 == 0;
            const json action = {{"kind", "panel"},   {"panel", "simulator"},
                                 {"action", "input"}, {"card", "SIM-1"},
                                 {"bit", 0},          {"value", high ? 1 : 0}};
            const Clock::time_point clicked = Clock::now();
            auto res = client.Post("/act", headers, action.dump(), "application/json");
            const Clock::time_point answered = Clock::now();
            const std::optional<Clock::time_point> seen = reader.WaitFor(high ? 1 : 0);
            if (!res || res->status != 200 || !seen) {
                state.SkipWithError("a click never reached the page");
                return;
            }
            answers.push_back(
                std::chrono::duration<double, std::milli>(answered - clicked).count());
            latencies.push_back(
                std::chrono::duration<double, std::milli>(std::max(*seen, answered) - clicked)
                    .count());
        }
    }
    rig.Server().Stop();  // ends the reader's stream
    state.counters["median_ms"] = Percentile(latencies, 0.5);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
    state.counters["answer_median_ms"] = Percentile(answers, 0.5);
}
BENCHMARK(BM_ActOverKeptAliveConnection)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The CPU time of one thread (its clock, taken on it), read from any thread while it lives.
double ThreadCpuSeconds(clockid_t clock) {
    timespec spent{};
    clock_gettime(clock, &spent);
    return spent.tv_sec + spent.tv_nsec / 1e9;
}

// What the operator does before and after the measurement, from the bench's own thread as the
// console does it (through the input door, asking the UI thread). Returns "" or why it failed.
using OperatorStep = std::function<std::string(DWORD uiThread)>;

// The input, once the UI thread took it: "" or why it was refused.
std::string Delivered(const markui::InputResult& input) {
    const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
    while (input->Status() == markui::InputStatus::Pending && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (input->Status() == markui::InputStatus::Pending) {
        return "the UI thread did not take the input";
    }
    return input->Refused() ? input->Reason() : "";
}

// Whether a window of class `className` is open, asked on the UI thread; waits up to 10 s for
// the answer to be `open`.
bool WaitWindowOpen(DWORD uiThread, const char* className, bool open) {
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        bool found = false;
        platform::SendThreadTask(uiThread, [&] {
            found = markui::ResolveWindow(markui::WindowRef::Class(className)) != nullptr;
        });
        if (found == open) {
            return true;
        }
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// How long the UI thread makes a click wait at random moments: a task posted to it, until it
// ran, every 0 to 40 ms over `seconds`. In milliseconds, sorted.
std::vector<double> ClickWaits(DWORD uiThread, int seconds) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 40);
    std::vector<double> waits;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const Clock::time_point clicked = Clock::now();
        platform::SendThreadTask(uiThread, [] {});
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - clicked).count());
    }
    std::sort(waits.begin(), waits.end());
    return waits;
}

// What a station measurement sets up and does.
struct SStationRun {
    std::vector<SScenarioCard> cards;  // empty: the station's own two
    // UI thread, once the station started: documents and settings. Returns "" or why not.
    std::function<std::string(CStation&)> prepare = [](CStation&) { return std::string(); };
    OperatorStep begin;
    OperatorStep end;
    int settleSeconds = 1;
    int seconds = 5;
    bool clicks = false;  // also measure ClickWaits over a second stretch of `seconds`
};

// The whole station (simulated host, windows, console with a page connected, the bridge with
// the station's two panels as the served station has them): CPU time of the process and of its
// UI thread over `seconds` of wall time, once `begin` ran and the station settled; `end` runs
// before it closes.
void MeasureStationCpu(benchmark::State& state, const SStationRun& run) {
    const std::string home = "/tmp/markui-bench-station-" + std::to_string(getpid());
    RemoveFolderTree(ToLogicalPath(home));
    if (!CStation::PrepareHome(home).empty()) {
        state.SkipWithError("cannot make the station folder");
        return;
    }
    std::unique_ptr<CStation> station;  // made, used and closed on the rig's UI thread
    std::string why;
    clockid_t uiClock{};
    {
        CConsoleRig rig(
            [&](CConsoleBridge& bridge) {
                pthread_getcpuclockid(pthread_self(), &uiClock);
                station = std::make_unique<CStation>();
                why = station->Start(home, run.cards, "en", 1.0);
                if (why.empty()) {
                    why = run.prepare(*station);
                }
                if (!why.empty()) {
                    return;
                }
                bridge.AddPanel(station->Simulator());
                bridge.AddPanel(station->Document());
            },
            [&] { station.reset(); });
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        CStreamReader reader(rig.Server().Port(), rig.Server().Guard().Token(),
                             [](const json& s) { return static_cast<long long>(s.size()); });
        why = run.begin(rig.UiThread());
        // Let the windows settle (first layout, first drawing) before measuring.
        std::this_thread::sleep_for(std::chrono::seconds(run.settleSeconds));
        for (auto _ : state) {
            if (!why.empty()) {
                state.SkipWithError(why.c_str());
                break;
            }
            const double cpu = CpuSeconds();
            const double uiCpu = ThreadCpuSeconds(uiClock);
            const long long events = reader.Events();
            const uint64_t version = ConsoleWindowsVersion();
            const Clock::time_point start = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(run.seconds));
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            state.counters["cpu_percent_of_one_core"] = 100.0 * (CpuSeconds() - cpu) / wall;
            state.counters["ui_thread_cpu_percent_of_one_core"] =
                100.0 * (ThreadCpuSeconds(uiClock) - uiCpu) / wall;
            // How often the window tree changed meanwhile (each change costs a snapshot), and
            // how often the page heard of a change.
            state.counters["tree_changes_per_s"] =
                static_cast<double>(ConsoleWindowsVersion() - version) / wall;
            state.counters["page_events_per_s"] =
                static_cast<double>(reader.Events() - events) / wall;
            if (run.clicks) {
                const std::vector<double> waits = ClickWaits(rig.UiThread(), run.seconds);
                state.counters["click_wait_median_ms"] = Percentile(waits, 0.5);
                state.counters["click_wait_p99_ms"] = Percentile(waits, 0.99);
                state.counters["click_wait_max_ms"] = Percentile(waits, 1.0);
            }
        }
        if (why.empty()) {
            why = run.end(rig.UiThread());
            if (!why.empty()) {
                state.SkipWithError(why.c_str());
            }
        }
        rig.Server().Stop();  // ends the reader's stream
    }
    RemoveFolderTree(ToLogicalPath(home));
}

std::string NoStep(DWORD) {
    return "";
}

// The operator marks continuously from the control bar (the Continuous check box, then F2 in
// the frame) and the status window follows the run, polling every 30 ms; it is stopped from
// the status window at the end.
void BM_StationCpuWhileMarking(benchmark::State& state) {
    using markui::WindowRef;
    namespace input = markui::input;
    SStationRun run;
    run.begin = [](DWORD uiThread) {
        std::string why =
            Delivered(input::SetCheck(WindowRef::Class("CDlgMarkMcd"), IDC_CHECK_CONTINUOUS, 1));
        if (why.empty()) {
            why = Delivered(input::Key(WindowRef::Class("CSimFrame"), VK_F2));
        }
        if (why.empty() && !WaitWindowOpen(uiThread, "CDlgMarkStatus", true)) {
            why = "F2 opened no status window";
        }
        return why;
    };
    run.end = [](DWORD uiThread) {
        // Still open: the run was continuous all along.
        std::string why = Delivered(input::Click(WindowRef::Class("CDlgMarkStatus"), IDOK));
        if (why.empty() && !WaitWindowOpen(uiThread, "CDlgMarkStatus", false)) {
            why = "Stop left the status window open";
        }
        return why.empty() ? why : "stopping the run: " + why;
    };
    MeasureStationCpu(state, run);
}
BENCHMARK(BM_StationCpuWhileMarking)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cards of the idle and multi-card measurements.
std::vector<SScenarioCard> BenchCards(const std::string& prefix) {
    std::vector<SScenarioCard> cards;
    for (int i = 1; i <= 24; ++i) {
        cards.push_back({prefix + std::to_string(i), 8, "card " + std::to_string(i)});
    }
    return cards;
}

// Four documents of one rectangle for each card, associated with it, and every document
// marked (not the active one alone): the multi-card run's station.
std::string FourDocumentsPerCard(CStation& station) {
    sim::CSimFrame& frame = station.Sim().GetFrame();
    CSimMarkMgr& cards = station.Sim().GetMarkMgr();
    for (int i = 0; i < cards.GetCardCount(); ++i) {
        const CString id = cards.GetCardAt(i)->GetDevID();
        for (int j = 0; j < 4; ++j) {
            const std::wstring name =
                L"docs\\card" + std::to_wstring(i) + L"-" + std::to_wstring(j) + L".orz";
            sim::CSimDoc* doc = frame.NewDoc(
                PathAppend(CString(Utf8ToWide(station.Folder())), CString(name.c_str())));
            if (doc == nullptr) {
                return "cannot make a document";
            }
            doc->AddShape(std::make_unique<sim::CSimRectangle>(RectF{-10, 10, 20, 20}));
            cards.AssocDocToDev(doc->GetPathName(), id);
        }
    }
    frame.GetSysPar().nMarkAct = 0;
    frame.GetSysPar().nExitWhenMarkFinished = 0;
    return "";
}

// 24 cards and nothing changes: what the station costs the machine between the operator's
// actions.
void BM_StationCpuIdle24Cards(benchmark::State& state) {
    SStationRun run;
    run.cards = BenchCards("SIM-IDLE-");
    run.begin = run.end = NoStep;
    run.settleSeconds = 2;
    run.seconds = 10;
    MeasureStationCpu(state, run);
}
BENCHMARK(BM_StationCpuIdle24Cards)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with 4 documents open for each card (96 documents, one of them active).
void BM_StationCpuIdle24Cards4Docs(benchmark::State& state) {
    SStationRun run;
    run.cards = BenchCards("SIM-IDLE-");
    run.prepare = FourDocumentsPerCard;
    run.begin = run.end = NoStep;
    run.settleSeconds = 2;
    run.seconds = 10;
    MeasureStationCpu(state, run);
}
BENCHMARK(BM_StationCpuIdle24Cards4Docs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The multi-card run from the control bar (the multi-card check box, the total, F2): the task
// window follows 24 cards marking their 4 documents each, refreshing its 96 rows, while the
// console publishes what changed.
void BM_StationTaskWindow24Cards4Docs(benchmark::State& state) {
    using markui::WindowRef;
    namespace input = markui::input;
    SStationRun run;
    run.cards = BenchCards("SIM-CARD-");
    CSimMarkMgr* cards = nullptr;
    run.prepare = [&cards](CStation& station) {
        cards = &station.Sim().GetMarkMgr();
        return FourDocumentsPerCard(station);
    };
    run.begin = [](DWORD uiThread) {
        std::string why =
            Delivered(input::SetCheck(WindowRef::Class("CDlgMarkMcd"), IDC_CHK_MULTIMARK, 1));
        if (why.empty()) {
            why = Delivered(
                input::EnterText(WindowRef::Class("CDlgMarkMcd"), IDC_EDIT_TOTAL, L"1000000"));
        }
        if (why.empty()) {
            why = Delivered(input::Key(WindowRef::Class("CSimFrame"), VK_F2));
        }
        if (why.empty() && !WaitWindowOpen(uiThread, "CDlgMarkMulStatus", true)) {
            why = "F2 opened no task window";
        }
        return why;
    };
    run.end = [&cards](DWORD uiThread) {
        platform::SendThreadTask(uiThread, [&cards] {
            cards->StopMark(CString(), 1);
            if (HWND task = markui::ResolveWindow(WindowRef::Class("CDlgMarkMulStatus"))) {
                ::PostMessage(task, kMsgCloseStatus, 0, 0);
            }
        });
        return WaitWindowOpen(uiThread, "CDlgMarkMulStatus", false) ? "" : "the task window stayed";
    };
    run.settleSeconds = 1;
    run.seconds = 5;
    MeasureStationCpu(state, run);
}
BENCHMARK(BM_StationTaskWindow24Cards4Docs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One document of 100,000 rectangles, active and shown.
std::string LargeDocument(CStation& station, sim::CSimDoc** made) {
    sim::CSimFrame& frame = station.Sim().GetFrame();
    sim::CSimDoc* doc = frame.NewDoc(
        PathAppend(CString(Utf8ToWide(station.Folder())), CString(L"docs\\large.orz")));
    if (doc == nullptr) {
        return "cannot make a document";
    }
    for (int i = 0; i < 100000; ++i) {
        const float x = static_cast<float>(i % 400) * 0.25f - 50;
        const float y = static_cast<float>(i / 400) * 0.4f - 50;
        doc->AddShape(std::make_unique<sim::CSimRectangle>(RectF{x, y, 0.2f, 0.3f}));
    }
    frame.SetActiveBaseDoc(doc);
    *made = doc;
    return "";
}

// The large document and nothing changes: what the station costs idle, and how long a click at
// a random moment then waits for the UI thread.
void BM_StationIdle100000Shapes(benchmark::State& state) {
    SStationRun run;
    sim::CSimDoc* doc = nullptr;
    run.prepare = [&doc](CStation& station) { return LargeDocument(station, &doc); };
    run.begin = run.end = NoStep;
    run.settleSeconds = 3;
    run.seconds = 10;
    run.clicks = true;
    MeasureStationCpu(state, run);
}
BENCHMARK(BM_StationIdle100000Shapes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The large document's selection changes every 400 ms, so the console draws it again and again:
// how long a click at a random moment waits for the UI thread meanwhile.
void BM_StationClicksWhile100000ShapesRedraw(benchmark::State& state) {
    SStationRun run;
    sim::CSimDoc* doc = nullptr;
    std::atomic<bool> stop{false};
    std::thread selector;
    run.prepare = [&doc](CStation& station) { return LargeDocument(station, &doc); };
    run.begin = [&](DWORD uiThread) {
        selector = std::thread([&, uiThread] {
            for (int i = 0; !stop; ++i) {
                platform::PostThreadTask(uiThread, [&doc, i] { doc->SelectShape(i, i % 2 == 0); });
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            }
        });
        return std::string();
    };
    run.end = [&](DWORD) {
        stop = true;
        selector.join();
        return std::string();
    };
    run.settleSeconds = 3;
    run.seconds = 10;
    run.clicks = true;
    MeasureStationCpu(state, run);
    if (selector.joinable()) {
        stop = true;
        selector.join();
    }
}
BENCHMARK(BM_StationClicksWhile100000ShapesRedraw)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
