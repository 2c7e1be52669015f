#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/platform_runtime/RuntimeTestSupport.h"

namespace {

TEST(Clock, ManualTickCountWrapsAt32Bits) {
    // Starts 16 ms below 2^32, so the 32 ms advance crosses the 32-bit limit.
    platform::ScopedManualClock clock(0xFFFFFFF0ull);
    const DWORD start = GetTickCount();
    EXPECT_EQ(start, 0xFFFFFFF0u);
    Recorder target;
    // Ticks are due after 10, 20 and 30 ms, the last two past the wrap. Advance delivers them
    // itself, since no loop is pumped here.
    SetTimer(target.hwnd(), 9, 10);
    platform::ManualClock::Advance(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    // Unsigned subtraction works modulo 2^32: 0x10 - 0xFFFFFFF0 gives 0x20.
    EXPECT_EQ(GetTickCount() - start, 0x20u) << "elapsed time survives the wrap";
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    EXPECT_EQ(target.Log(), (std::vector<std::string>{"timer 9", "timer 9", "timer 9"}));
}

TEST(Clock, ManualLocalTimeFollowsTheTicks) {
    platform::ScopedManualClock clock;
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wHour, 8);
    // The third field is the weekday. Its 0 does not fit the date, and the check below expects 5,
    // so the weekday has to come from the date.
    SYSTEMTIME set{2026, 12, 0, 31, 23, 59, 59, 500};
    platform::ManualClock::SetLocalTime(set);
    // 23:59:59.500 plus 600 ms is 00:00:00.100 on the next day, which carries into day, month and
    // year.
    platform::ManualClock::Advance(600);
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2027);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 5);  // a Friday
    EXPECT_EQ(st.wHour, 0);
    EXPECT_EQ(st.wMilliseconds, 100);
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.GetYear(), 2027);
    // CTime holds whole seconds, so the 100 ms do not count and the difference is exactly one
    // hour.
    EXPECT_EQ((now - CTime(2026, 12, 31, 23, 0, 0)).GetTotalSeconds(), 3600);
}

TEST(Clock, AdvanceLetsWorkersCatchUpStepByStep) {
    platform::ScopedManualClock clock;
    std::atomic<bool> run{true};
    std::atomic<int> beats{0};
    HANDLE worker = platform::StartThread([&]() -> DWORD {
        while (run) {
            Sleep(100);
            beats++;
        }
        return 0;
    });
    // Advance has to stop at each due Sleep and let the worker start its next one. A single jump
    // of 1000 ms would end just one Sleep and give one beat.
    platform::ManualClock::Advance(1000);
    EXPECT_EQ(beats.load(), 10);
    // The worker may already be in its eleventh Sleep, so beats is read before this point. The
    // wait below must let that Sleep finish although nobody advances the clock.
    run = false;
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    CloseHandle(worker);
}

TEST(Sync, EventWaitsTimeOutOnTheRealClock) {
    struct Case {
        BOOL manualReset;
        BOOL initial;
        DWORD first, second;
    } cases[] = {
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},  // auto-reset: one waiter takes it
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},  // manual-reset stays signalled
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const auto& c : cases) {
        // The first wait only polls. Its success resets an auto-reset event, so the second wait
        // runs into its 5 ms time-out.
        HANDLE e = CreateEvent(nullptr, c.manualReset, c.initial, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(e, 5), c.second);
        CloseHandle(e);
    }
    CEvent event;
    HANDLE setter = platform::StartThread([&]() -> DWORD { return event.SetEvent() ? 0 : 1; });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    WaitForSingleObject(setter, INFINITE);
    CloseHandle(setter);
}

TEST(Sync, EventWaitsTimeOutOnTheManualClockWithoutHanging) {
    platform::ScopedManualClock clock(500);
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Nobody advances the clock: the wait itself jumps to its time-out.
    EXPECT_EQ(WaitForSingleObject(never, 5000), WAIT_TIMEOUT);
    // The clock started at 500, and 500 + 5000 is 5500.
    EXPECT_EQ(GetTickCount(), 5500u);

    // A worker's time-out expires exactly when the test's time reaches it.
    HANDLE worker =
        platform::StartThread([&]() -> DWORD { return WaitForSingleObject(never, 1000); });
    // The worker's wait runs from 5500 to 6500, so 999 ms leaves it one short.
    platform::ManualClock::Advance(999);
    DWORD code = 0;
    GetExitCodeThread(worker, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    platform::ManualClock::Advance(1);
    EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0);
    GetExitCodeThread(worker, &code);
    // The exit code is the worker's own wait result, which differs from STILL_ACTIVE.
    EXPECT_EQ(code, WAIT_TIMEOUT);
    CloseHandle(worker);
    CloseHandle(never);
}

// A thread that waits for `handles` (all of them, or any) for at most five seconds of the clock;
// its exit code is the wait's result.
HANDLE StartWaiter(std::vector<HANDLE> handles, BOOL all) {
    HANDLE thread = platform::StartThread([handles, all]() -> DWORD {
        return WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), all,
                                      5000);
    });
    platform::ManualClock::Advance(0);  // it waits before the next one starts
    return thread;
}

DWORD ResultOf(HANDLE thread) {
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    return code;
}

TEST(Sync, EverySignalOfAnAutoResetEventReleasesOneWaiterAndNoneIsLost) {
    platform::ScopedManualClock clock;
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The first waiter needs an event that never comes as well: it leaves the signal to the next.
    HANDLE needsBoth = StartWaiter({event, never}, TRUE);
    HANDLE plain = StartWaiter({event}, FALSE);
    SetEvent(event);
    platform::ManualClock::Advance(0);
    EXPECT_EQ(ResultOf(plain), WAIT_OBJECT_0);
    EXPECT_EQ(ResultOf(needsBoth), STILL_ACTIVE);

    // A waiter released by another object at the same time leaves the event to the next.
    HANDLE either = StartWaiter({go, event}, FALSE);
    HANDLE next = StartWaiter({event}, FALSE);
    SetEvent(go);
    SetEvent(event);
    platform::ManualClock::Advance(0);
    EXPECT_EQ(ResultOf(either), WAIT_OBJECT_0);
    EXPECT_EQ(ResultOf(next), WAIT_OBJECT_0);

    // One signal, one waiter.
    HANDLE first = StartWaiter({event}, FALSE);
    HANDLE second = StartWaiter({event}, FALSE);
    SetEvent(event);
    platform::ManualClock::Advance(0);
    EXPECT_EQ((ResultOf(first) == WAIT_OBJECT_0) + (ResultOf(second) == WAIT_OBJECT_0), 1);
    SetEvent(event);
    platform::ManualClock::Advance(0);
    EXPECT_EQ(ResultOf(first), WAIT_OBJECT_0);
    EXPECT_EQ(ResultOf(second), WAIT_OBJECT_0);

    platform::ManualClock::Advance(5000);
    EXPECT_EQ(ResultOf(needsBoth), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "a signal was taken twice";
    for (HANDLE h : {needsBoth, plain, either, next, first, second, event, never, go}) {
        CloseHandle(h);
    }
}

TEST(Sync, NamedMutexIsSharedAcrossThreads) {
    HANDLE mine = CreateMutex(nullptr, FALSE, L"mtxDevList");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE locked = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE worker = platform::StartThread([&]() -> DWORD {
        HANDLE theirs = CreateMutex(nullptr, FALSE, L"mtxDevList");
        // Read directly after CreateMutex, because a later call can overwrite the last error.
        const DWORD existed = GetLastError();
        WaitForSingleObject(theirs, INFINITE);
        SetEvent(locked);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(theirs);
        CloseHandle(theirs);
        return existed;
    });
    WaitForSingleObject(locked, INFINITE);
    // The worker signals locked only once it owns the mutex, so this poll cannot win a race for
    // it.
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(mine));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(mine, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0) << "recursive for its owner";
    // Two successful waits need two releases before the mutex is free.
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_TRUE(ReleaseMutex(mine));
    WaitForSingleObject(worker, INFINITE);
    DWORD existed = 0;
    GetExitCodeThread(worker, &existed);
    EXPECT_EQ(existed, ERROR_ALREADY_EXISTS);
    for (HANDLE h : {worker, locked, release, mine}) {
        CloseHandle(h);
    }
}

TEST(Sync, AMutexWhoseOwnerEndedIsAbandoned) {
    CMutex mutex(FALSE, L"abandoned-test");
    HANDLE worker = platform::StartThread([&]() -> DWORD {
        return WaitForSingleObject(mutex, INFINITE);  // ends while owning it
    });
    WaitForSingleObject(worker, INFINITE);
    // WAIT_ABANDONED still hands over ownership. The lock below is therefore a second, recursive
    // one, and both it and the mutex itself must be unlocked.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    CSingleLock lock(&mutex);
    EXPECT_TRUE(lock.Lock(0));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    CloseHandle(worker);
}

TEST(Sync, ClosedAndUnknownHandlesFailSafely) {
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(e));
    EXPECT_FALSE(CloseHandle(e));
    // A bad handle fails at once, even with an infinite time-out.
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    EXPECT_FALSE(SetEvent(mutex)) << "a mutex is not an event";
    CloseHandle(mutex);
}

TEST(Thread, AThreadThatStartsOneIsAThreadOfTheLayer) {
    // A thread of its own starts a worker and will release it. When this thread and the worker
    // both wait for ever, the starter can still act: that is no deadlock to report.
    platform::ScopedStallHandler handler([](HWND) {});
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // a queue, to be sent to
    const DWORD self = GetCurrentThreadId();
    HANDLE started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ::testing::internal::CaptureStderr();
    std::thread starter([self, started, finished] {
        HANDLE queued = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        DWORD workerId = 0;
        HANDLE worker = platform::StartThread(
            [&]() -> DWORD {
                MSG queue;
                PeekMessage(&queue, nullptr, 0, 0, PM_NOREMOVE);
                SetEvent(queued);
                return platform::WaitPumpingSent(go, INFINITE);
            },
            &workerId);
        SetEvent(started);
        WaitForSingleObject(queued, INFINITE);
        // A send to a thread in a pumping wait returns once that thread waits again: then both
        // wait, and only the starter runs.
        platform::SendThreadTask(workerId, [] {});
        platform::SendThreadTask(self, [] {});
        SetEvent(go);
        WaitForSingleObject(worker, INFINITE);
        for (HANDLE h : {worker, go, queued}) {
            CloseHandle(h);
        }
        SetEvent(finished);
    });
    // Until the starter has started the worker it is no thread of the layer, and this wait for it
    // would be the only one: it is bounded, so it is none for ever.
    EXPECT_EQ(WaitForSingleObject(started, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(platform::WaitPumpingSent(finished, INFINITE), WAIT_OBJECT_0);
    starter.join();
    CloseHandle(started);
    CloseHandle(finished);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Returns the incremented value, so the exit code proves that the thread worked on the caller's
// counter. The counter must outlive the thread.
UINT CountTo(LPVOID param) {
    auto* counter = static_cast<std::atomic<int>*>(param);
    return static_cast<UINT>(++*counter);
}

TEST(Thread, HandlesAreSignalledWithTheExitCode) {
    std::atomic<int> counter{41};
    CWinThread* suspended = AfxBeginThread(CountTo, &counter, 0, 0, CREATE_SUSPENDED);
    ASSERT_NE(suspended, nullptr);
    // Must be set before the thread runs: an auto-deleting CWinThread frees itself at its end, and
    // m_hThread is still read after that.
    suspended->m_bAutoDelete = FALSE;
    EXPECT_EQ(WaitForSingleObject(suspended->m_hThread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(counter.load(), 41);
    // ResumeThread returns the previous suspend count, which is 1 for a thread created suspended.
    EXPECT_EQ(suspended->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(suspended->m_hThread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(suspended->m_hThread, &code));
    EXPECT_EQ(code, 42u);
    delete suspended;

    EXPECT_NE(GetCurrentThreadId(), 0u);
}

}  // namespace
