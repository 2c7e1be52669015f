#pragma once
// Turns Ctrl+C (SIGINT) and SIGTERM into a call on a thread of its own, outside any signal
// handler, so the station can stop the way a host closes: the call posts the stop to the UI
// thread. A second stop signal while the first is handled ends the process at once, unless
// the stop was called off (Rearm) meanwhile.

#include <atomic>
#include <functional>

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
