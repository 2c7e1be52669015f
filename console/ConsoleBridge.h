#pragma once
// The console's side of the UI thread. It lives on the UI thread and is the only part of the
// console that reads the window tree: a timer there collects the console state (the windows'
// snapshot, the questions waiting for an answer, the panels) and publishes it to the hub
// whenever it changed. Once nothing changed for a while the timer stops and the bridge does no
// work at all; a change of the windows, the questions or a panel, or an action, wakes it at
// once (a panel that cannot tell its changes keeps a slow timer going instead). The server's
// threads hand it the page's actions: answers go straight to the operator; input goes through the
// input door, which queues it on the UI thread; panel actions are posted to the UI thread's queue.
// The server thread waits for either, with a bound.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/ChangeHub.h"
#include "console/ConsoleOperator.h"
#include "console/ConsolePanel.h"
#include "console/ConsoleWindows.h"
#include "platform/runtime/MessageQueue.h"

class CConsoleBridge : public CMessageTarget {
public:
    static constexpr UINT_PTR kPublishTimer = 1;
    // How often the UI thread looks for changes while things change. A card's counter reaches
    // the page within this plus the status window's own poll.
    static constexpr UINT kPublishMs = 15;
    // Once nothing changed for kQuietAfterMs, the panels that cannot tell their changes are
    // looked at only this often; everything else wakes the bridge.
    static constexpr UINT kQuietPollMs = 250;
    static constexpr DWORD kQuietAfterMs = 2000;
    // How long a server thread waits for the UI thread to take an action.
    static constexpr int kActTimeoutMs = 3000;

    // Call on the UI thread. The hub, the operator and the panels must outlive the bridge.
    CConsoleBridge(CChangeHub& hub, CConsoleOperator& op);
    ~CConsoleBridge() override;

    CConsoleBridge(const CConsoleBridge&) = delete;
    CConsoleBridge& operator=(const CConsoleBridge&) = delete;

    // UI thread, before the server starts.
    void AddPanel(IConsolePanel& panel);
    // Facts about the station the page shows (its title, language, folder). Its "mainWindow"
    // (a handle) is the window the page offers no close box for: actions cannot close it either.
    void SetStation(nlohmann::json station);

    // UI thread: collects the state now and publishes it if it changed. Returns the hub's new
    // change number, or 0 when nothing changed.
    uint64_t PublishNow();

    // True while the bridge looks for changes every kPublishMs, false once it went quiet.
    // Any thread.
    bool IsLively() const;

    // Any thread but the UI thread: carries out one page action and returns {"ok":true} or
    // {"ok":false,"error":"..."}. Kinds: "answer", "browse" (questions), "input" (the window
    // layer's input door), "panel" (a panel's action).
    nlohmann::json Act(const nlohmann::json& action);

    // Any thread: refuses every further action and releases the server threads waiting for
    // one. Call before the server stops.
    void Stop();

    // The UI thread the bridge posts to.
    DWORD UiThread() const { return m_uiThread; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct SCall;
    struct SWake;
    nlohmann::json ActOnUiThread(const nlohmann::json& action);
    // The states of the panels that may have changed (of all before the first publish).
    std::vector<SStateEntry> CollectPanels();
    // UI thread: the publishing timer's tick, which stops or slows down after a quiet while.
    void Tick();
    // UI thread: whether anything changed that woke nobody, as the bridge went quiet.
    bool ChangedUnseen();
    // UI thread: something changed or an action was carried out: publish now, and look often.
    void Changed();
    // Any thread: asks the UI thread to run Changed when the bridge has gone quiet.
    static void Wake(const std::shared_ptr<SWake>& wake, CConsoleBridge* bridge,
                     const std::shared_ptr<bool>& alive);

    CChangeHub& m_hub;
    CConsoleOperator& m_operator;
    std::vector<IConsolePanel*> m_panels;
    std::vector<bool> m_tells;  // for each panel, whether it tells its changes
    bool m_panelsTell = true;   // every panel tells its changes: no timer while quiet
    nlohmann::json m_station = nlohmann::json::object();
    std::atomic<HWND> m_mainWindow{nullptr};
    HWND m_hwnd = nullptr;
    DWORD m_uiThread = 0;
    // Posted tasks still queued when the bridge is gone must not reach it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<SCall> m_calls;  // the shared list of waiting server calls (Stop wakes them)
    std::shared_ptr<SWake> m_wake;   // shared with the threads that wake the bridge
    int m_treeListener = 0;

    // UI thread only: what was last collected, to skip work when nothing moved.
    CConsoleWindowFeed m_windows;
    bool m_published = false;
    bool m_stationChanged = false;
    uint64_t m_windowsVersion = 0;
    uint64_t m_questionsVersion = 0;
    DWORD m_lastChange = 0;
};
