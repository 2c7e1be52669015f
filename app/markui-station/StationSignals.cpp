/*
 * Takes the stop signals by waiting for them on a thread of its own, and bounds how long a stop
 * may take with a second, one-shot timer thread. The signals have to be blocked before either
 * wait, because a signal with default handling would end the process instead of staying pending.
 * CStopSignals and CStopDeadline share no state here; the callbacks given to them are the only
 * link to the rest of the station.
 */
#include "app/markui-station/StationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"

namespace {

// SIGUSR2 only wakes the watch thread when the station ends without a signal.
sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR2);
    return set;
}

}  // namespace

void CStopSignals::BlockInAllThreads() {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int CStopSignals::WaitForStop(DWORD ms) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The nanosecond part must stay below one second, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    const timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    const int signal = sigtimedwait(&set, nullptr, &timeout);
    // A timeout and an interrupted wait both return -1, so both count as no signal.
    return signal > 0 ? signal : 0;
}

CStopSignals::CStopSignals(std::function<void(int)> onStop) : m_onStop(std::move(onStop)) {
    m_thread = platform::StartThread([this] { return Watch(); });
}

CStopSignals::~CStopSignals() {
    if (m_thread != nullptr) {
        kill(getpid(), SIGUSR2);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
}

DWORD CStopSignals::Watch() {
    const sigset_t set = StopSet();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0 || signal == SIGUSR2) {
            return 0;
        }
        // The exchange also runs for SIGTERM, so Ctrl+C after a SIGTERM exits at once too, with
        // 128 + 2 = 130.
        if (m_stopping.exchange(true) && signal != SIGTERM) {
            std::fputs("markui-station: stopped at once (second signal)\n", stderr);
            _exit(128 + signal);
        }
        m_onStop(signal);
    }
}

CStopDeadline::CStopDeadline(std::function<void()> onExpired, DWORD graceMs)
    : m_onExpired(std::move(onExpired)), m_graceMs(graceMs) {}

CStopDeadline::~CStopDeadline() {
    Finish();
    // Run needs m_lock to wake up and return, so joining while holding it would deadlock. The
    // thread is moved out under the lock and joined after it is released.
    std::thread thread;
    {
        std::lock_guard hold(m_lock);
        thread = std::move(m_thread);
    }
    if (thread.joinable()) {
        thread.join();
    }
}

bool CStopDeadline::Start(DWORD ms) {
    std::lock_guard hold(m_lock);
    // A thread that has returned from Run stays joinable until the destructor, so the deadline can
    // be started only once.
    if (m_thread.joinable() || m_finished) {
        return false;
    }
    m_thread = std::thread([this, ms] { Run(ms); });
    return true;
}

void CStopDeadline::Hurry() {
    std::lock_guard hold(m_lock);
    m_hurry = true;
    m_changed.notify_all();
}

void CStopDeadline::Finish() {
    std::lock_guard hold(m_lock);
    m_finished = true;
    m_changed.notify_all();
}

void CStopDeadline::Run(DWORD ms) {
    std::unique_lock hold(m_lock);
    // The condition is tested before waiting, so a Hurry that came before Start makes the time run
    // out immediately.
    m_changed.wait_for(hold, std::chrono::milliseconds(ms),
                       [this] { return m_hurry || m_finished; });
    if (m_finished) {
        return;
    }
    // The callback runs unlocked so that it may call Finish itself. The next wait tests m_finished
    // first and so notices a Finish made meanwhile.
    hold.unlock();
    m_onExpired();
    hold.lock();
    if (!m_changed.wait_for(hold, std::chrono::milliseconds(m_graceMs),
                            [this] { return m_finished; })) {
        std::fputs("markui-station: the station did not finish stopping in time; stopped at once\n",
                   stderr);
        _exit(1);
    }
}
