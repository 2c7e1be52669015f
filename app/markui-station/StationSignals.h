#pragma once
// Turns Ctrl+C (SIGINT) and SIGTERM into a call on a thread of its own, outside any signal
// handler, so the station can stop the way a host closes: the call posts the stop to the UI
// thread. A second Ctrl+C while a stop is handled ends the process at once, unless the stop was
// called off (Rearm) meanwhile; a second SIGTERM is passed on like the first, so that a stop by
// the system can hurry the one under way instead of losing what it would have kept.
//
// CStopDeadline bounds how long a stop by the system waits for the operator.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/runtime/Messages.h"

class CStopSignals {
public:
    // Call first thing in main, before any thread starts: every thread made afterwards
    // inherits the blocked signals, so only the watch thread receives them.
    static void BlockInAllThreads();
    // Before a watch thread runs (while the station waits to start): the stop signal that came
    // within ms milliseconds, taken from the blocked ones, or 0 when none came.
    static int WaitForStop(DWORD ms);

    // onStop runs on the watch thread with the signal's number.
    explicit CStopSignals(std::function<void(int)> onStop);
    ~CStopSignals();

    // The stop was called off (the operator kept the station running): the next signal asks
    // to stop again instead of ending the process. Any thread.
    void Rearm() { m_stopping = false; }

    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

private:
    DWORD Watch();

    std::function<void(int)> m_onStop;
    std::atomic<bool> m_stopping{false};
    HANDLE m_thread = nullptr;
};

// The time a stop by the system may wait for the operator. Once started, `onExpired` runs on
// the deadline's own thread when the time is up or at Hurry. Should the station still not have
// finished its part of the stop (Finish) kGraceMs after that, the process ends at once: a
// station whose UI thread hangs must not keep the system waiting either.
class CStopDeadline {
public:
    static constexpr DWORD kGraceMs = 10000;

    explicit CStopDeadline(std::function<void()> onExpired, DWORD graceMs = kGraceMs);
    // Finishes and waits for the deadline's thread.
    ~CStopDeadline();

    // Starts the time of ms milliseconds; false (nothing changes) when it runs already. Any
    // thread.
    bool Start(DWORD ms);
    // Lets the time run out now. Any thread.
    void Hurry();
    // The stop went ahead: nothing more happens. Any thread.
    void Finish();

    CStopDeadline(const CStopDeadline&) = delete;
    CStopDeadline& operator=(const CStopDeadline&) = delete;

private:
    void Run(DWORD ms);

    const std::function<void()> m_onExpired;
    const DWORD m_graceMs;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_hurry = false;     // guarded by m_lock
    bool m_finished = false;  // guarded by m_lock
    std::thread m_thread;     // started once, under m_lock
};
