#pragma once
// Turns Ctrl+C (SIGINT) and SIGTERM into a call on a thread of its own, outside any signal
// handler, so the station can stop the way a host closes: the call posts the stop to the UI
// thread. A second stop signal while the first is handled ends the process at once.

#include <functional>

#include "platform/runtime/Messages.h"

class CStopSignals {
public:
    // Call first thing in main, before any thread starts: every thread made afterwards
    // inherits the blocked signals, so only the watch thread receives them.
    static void BlockInAllThreads();

    // onStop runs on the watch thread with the signal's number.
    explicit CStopSignals(std::function<void(int)> onStop);
    ~CStopSignals();

    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

private:
    DWORD Watch();

    std::function<void(int)> m_onStop;
    HANDLE m_thread = nullptr;
};
