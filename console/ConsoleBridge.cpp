#include "console/ConsoleBridge.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "console/ActionLimits.h"
#include "console/ConsoleWindows.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/Observer.h"

using nlohmann::json;

// What the server threads waiting for the UI thread share: one lock and wake-up for all, and
// the flag that releases them when the station stops.
struct CConsoleBridge::SCall {
    std::mutex lock;
    std::condition_variable done;
    bool stopped = false;
};

// What a thread that changed the console's state needs to wake the bridge: whether it is
// quiet, whether a wake-up is already on its way, and where to post one.
struct CConsoleBridge::SWake {
    std::atomic<bool> lively{true};
    std::atomic<bool> posted{false};
    DWORD uiThread = 0;
};

namespace {

// One call's answer, guarded by SCall::lock. The waiting thread and the posted task both own it,
// so a task that runs after the wait timed out still writes to live memory.
struct SResult {
    bool done = false;
    json value;
};

json Outcome(const std::string& error) {
    return error.empty() ? json{{"ok", true}} : json{{"ok", false}, {"error", error}};
}

}  // namespace

CConsoleBridge::CConsoleBridge(CChangeHub& hub, CConsoleOperator& op)
    : m_hub(hub),
      m_operator(op),
      m_calls(std::make_shared<SCall>()),
      m_wake(std::make_shared<SWake>()) {
    m_uiThread = GetCurrentThreadId();
    m_wake->uiThread = m_uiThread;
    m_hwnd = platform::RegisterTarget(this);
    m_lastChange = GetTickCount();
    SetTimer(m_hwnd, kPublishTimer, kPublishMs);
    // The listeners hold only what they share with the bridge: a window may change on
    // another thread while the bridge goes.
    m_treeListener = markui::AddChangeListener(
        [wake = m_wake, bridge = this, alive = m_alive](uint64_t) { Wake(wake, bridge, alive); });
    m_operator.SetChangeListener(
        [wake = m_wake, bridge = this, alive = m_alive] { Wake(wake, bridge, alive); });
}

CConsoleBridge::~CConsoleBridge() {
    Stop();
    m_operator.SetChangeListener(nullptr);
    markui::RemoveChangeListener(m_treeListener);
    for (IConsolePanel* panel : m_panels) {
        panel->SetChangeListener(nullptr);
    }
    *m_alive = false;
    KillTimer(m_hwnd, kPublishTimer);
    platform::UnregisterTarget(m_hwnd);
}

bool CConsoleBridge::IsLively() const {
    return m_wake->lively;
}

void CConsoleBridge::Wake(const std::shared_ptr<SWake>& wake, CConsoleBridge* bridge,
                          const std::shared_ptr<bool>& alive) {
    // While the bridge is lively its timer sees the change soon enough. The bridge itself is
    // reached only on its own thread, and only while it is alive.
    if (wake->lively || wake->posted.exchange(true)) {
        return;
    }
    platform::PostThreadTask(wake->uiThread, [wake, bridge, alive] {
        wake->posted = false;
        if (*alive) {
            bridge->Changed();
        }
    });
}

void CConsoleBridge::Changed() {
    m_lastChange = GetTickCount();
    if (!m_wake->lively) {
        m_wake->lively = true;
        SetTimer(m_hwnd, kPublishTimer, kPublishMs);
    }
    PublishNow();
}

void CConsoleBridge::Tick() {
    if (PublishNow() != 0) {
        m_lastChange = GetTickCount();
        if (!m_wake->lively) {
            m_wake->lively = true;
            SetTimer(m_hwnd, kPublishTimer, kPublishMs);
        }
        return;
    }
    if (!m_wake->lively || GetTickCount() - m_lastChange < kQuietAfterMs) {
        return;
    }
    m_wake->lively = false;
    if (m_panelsTell) {
        KillTimer(m_hwnd, kPublishTimer);
    } else {
        SetTimer(m_hwnd, kPublishTimer, kQuietPollMs);
    }
    // A change between the look above and going quiet woke nobody: look once more.
    if (ChangedUnseen()) {
        Changed();
    }
}

bool CConsoleBridge::ChangedUnseen() {
    if (ConsoleWindowsVersion() != m_windowsVersion || m_operator.Version() != m_questionsVersion) {
        return true;
    }
    // A panel that cannot tell its changes says it may have changed every time: the slow
    // timer looks at it.
    for (size_t i = 0; i < m_panels.size(); ++i) {
        if (m_tells[i] && m_panels[i]->MayHaveChanged()) {
            return true;
        }
    }
    return false;
}

void CConsoleBridge::AddPanel(IConsolePanel& panel) {
    m_panels.push_back(&panel);
    const bool tells = panel.SetChangeListener(
        [wake = m_wake, bridge = this, alive = m_alive] { Wake(wake, bridge, alive); });
    m_tells.push_back(tells);
    m_panelsTell = m_panelsTell && tells;
}

void CConsoleBridge::SetStation(json station) {
    const json main = station.value("mainWindow", json());
    m_mainWindow = main.is_number_unsigned() ? HwndFromId(main.get<uint32_t>()) : nullptr;
    m_station = std::move(station);
    m_stationChanged = true;
}

LRESULT CConsoleBridge::WindowProc(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_TIMER && wParam == kPublishTimer) {
        Tick();
    }
    return 0;
}

std::vector<SStateEntry> CConsoleBridge::CollectPanels() {
    std::vector<SStateEntry> changes;
    json all = json::object();  // every panel, on the first publish
    for (IConsolePanel* panel : m_panels) {
        if (!m_published) {
            all[panel->Name()] = panel->State();
        } else if (panel->MayHaveChanged()) {
            changes.push_back({{"panels", panel->Name()}, panel->State()});
        }
    }
    if (!m_published) {
        changes.push_back({{"panels"}, std::move(all)});
    }
    return changes;
}

uint64_t CConsoleBridge::PublishNow() {
    // Only the parts that may have moved are collected and handed on: most ticks change
    // nothing, and while one control changes (a status window's clock) the other controls and
    // windows, the questions and the station are neither copied nor compared. Each panel says
    // cheaply whether it may have changed; only those that may have are collected.
    json parts = json::object();
    std::vector<SStateEntry> entries = CollectPanels();
    if (!m_published || m_stationChanged) {
        parts["station"] = m_station;
        m_stationChanged = false;
    }
    if (const uint64_t version = ConsoleWindowsVersion();
        !m_published || version != m_windowsVersion) {
        parts.update(ConsoleModalAndMenu());
        std::vector<SStateEntry> windows = m_windows.Changes();
        entries.insert(entries.end(), std::make_move_iterator(windows.begin()),
                       std::make_move_iterator(windows.end()));
        m_windowsVersion = version;
    }
    if (const uint64_t version = m_operator.Version();
        !m_published || version != m_questionsVersion) {
        parts["questions"] = m_operator.Questions();
        m_questionsVersion = version;
    }
    m_published = true;
    return m_hub.PublishParts(std::move(parts), std::move(entries));
}

// Exceptions from json are turned into a result here because this runs inside a posted task, where
// the catch in Act on the server thread cannot reach them.
json CConsoleBridge::ActOnUiThread(const json& action) {
    try {
        const std::string kind = action.value("kind", "");
        if (kind == "panel") {
            const std::string name = action.value("panel", "");
            for (IConsolePanel* panel : m_panels) {
                if (panel->Name() == name) {
                    return Outcome(panel->Act(action));
                }
            }
            return Outcome("no panel \"" + name + "\"");
        }
        return Outcome("unknown action \"" + kind + "\"");
    } catch (const json::exception& e) {
        // A field of the wrong type: the page (or someone posing as it) sent nonsense.
        return Outcome(std::string("bad action: ") + e.what());
    }
}

json CConsoleBridge::Act(const json& action) {
    // Before any field is read: a number outside its field's range would otherwise be cut to
    // fit (a window 2^32+5 is window 5) or be undefined to convert.
    if (std::string why = CheckActionFields(action); !why.empty()) {
        return Outcome(why);
    }
    std::string kind;
    try {
        kind = action.value("kind", "");
        if (kind == "answer") {
            return Outcome(m_operator.Answer(action));
        }
        if (kind == "browse") {
            return Outcome(m_operator.Browse(action));
        }
        if (kind == "input") {
            // The input door queues on the window's thread by itself and passes the same gates
            // as a person's input.
            const std::string why =
                ConsoleInjectInput(action, m_uiThread, kActTimeoutMs, m_mainWindow);
            if (why.empty()) {
                // Behind the input: the page sees what it did without waiting for the next tick.
                platform::PostThreadTask(m_uiThread, [bridge = this, alive = m_alive] {
                    if (*alive) {
                        bridge->Changed();
                    }
                });
            }
            return Outcome(why);
        }
    } catch (const json::exception& e) {
        return Outcome(std::string("bad action: ") + e.what());
    }
    std::shared_ptr<SCall> calls = m_calls;
    {
        std::lock_guard<std::mutex> hold(calls->lock);
        if (calls->stopped) {
            return Outcome("the station is stopping");
        }
    }
    auto result = std::make_shared<SResult>();
    const bool posted =
        platform::PostThreadTask(m_uiThread, [this, alive = m_alive, calls, result, action] {
            if (!*alive) {
                return;
            }
            json value = ActOnUiThread(action);
            // The page sees what the action did without waiting for the next tick.
            Changed();
            {
                std::lock_guard<std::mutex> hold(calls->lock);
                result->value = std::move(value);
                result->done = true;
            }
            calls->done.notify_all();
        });
    if (!posted) {
        return Outcome("the station's window thread is gone");
    }
    std::unique_lock<std::mutex> hold(calls->lock);
    calls->done.wait_for(hold, std::chrono::milliseconds(kActTimeoutMs),
                         [&] { return result->done || calls->stopped; });
    if (result->done) {
        return result->value;
    }
    return Outcome(calls->stopped ? "the station is stopping"
                                  : "the station did not take the action in time (busy?)");
}

void CConsoleBridge::Stop() {
    {
        std::lock_guard<std::mutex> hold(m_calls->lock);
        m_calls->stopped = true;
    }
    m_calls->done.notify_all();
}
