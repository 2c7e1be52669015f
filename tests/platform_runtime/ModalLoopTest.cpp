/*
 * Runs modal loops on Recorder windows and checks how they end: by their condition, by a quit
 * message, with their window, by refusal, or stalled when nothing is left that could wake them.
 * Message handlers change locals, and the loop's condition reads them on the same thread. With
 * true as the second argument of ScopedManualClock, an idle loop moves the time on to the next
 * timer, so tick counts are exact. A ScopedStallHandler is told of a stall before the loop
 * returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform_runtime/RuntimeTestSupport.h"

using ::testing::ElementsAre;

namespace {

TEST(ModalLoop, TimersFireInPeriodOrderInsideANestedLoop) {
    platform::ScopedManualClock clock(1000, true);
    Recorder outer, inner;
    std::vector<std::string> order;
    bool innerDone = false, outerDone = false;
    inner.onMessage = [&](UINT message, WPARAM id, LPARAM) -> LRESULT {
        if (message == WM_TIMER) {
            // Logs milliseconds since the clock's start at 1000, followed by the timer id.
            order.push_back(std::to_string(GetTickCount() - 1000) + ":" + std::to_string(id));
            if (GetTickCount() - 1000 >= 50) {
                // At 50 ms both timers are due. Timer 1 is handled first and kills timer 2, so no
                // "50:2" follows.
                KillTimer(inner.hwnd(), 1);
                KillTimer(inner.hwnd(), 2);
                innerDone = true;  // ends the inner loop from a timer, as EndDialog does
            }
        }
        return 0;
    };
    outer.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            SetTimer(inner.hwnd(), 1, 10);
            SetTimer(inner.hwnd(), 2, 25);
            EXPECT_EQ(platform::RunModalLoop(inner.hwnd(), [&] { return innerDone; }),
                      platform::ModalLoopEnd::Ended);
            // The inner loop has returned but the outer one is still running, hence a depth of 1.
            EXPECT_EQ(platform::GetModalDepth(), 1);
            outerDone = true;
        }
        return 0;
    };
    // Posted before the loop starts; the message waits in the queue and opens the inner loop from
    // within the outer one.
    PostMessage(outer.hwnd(), WM_USER);
    EXPECT_EQ(platform::RunModalLoop(outer.hwnd(), [&] { return outerDone; }),
              platform::ModalLoopEnd::Ended);
    EXPECT_THAT(order, ElementsAre("10:1", "20:1", "25:2", "30:1", "40:1", "50:1"));
    EXPECT_EQ(platform::GetModalDepth(), 0);
}

TEST(ModalLoop, AThirtyMillisecondPollEndsTheDialogFromItsTimer) {
    platform::ScopedManualClock clock(0, true);
    Recorder status;
    int polls = 0;
    bool ended = false;
    status.onMessage = [&](UINT message, WPARAM id, LPARAM) -> LRESULT {
        // The counter comes last, so only ticks of timer 1111 are counted.
        if (message == WM_TIMER && id == 1111 && ++polls == 4) {
            KillTimer(status.hwnd(), 1111);
            ended = true;
        }
        return 0;
    };
    SetTimer(status.hwnd(), 1111, 30);
    EXPECT_EQ(platform::RunModalLoop(status.hwnd(), [&] { return ended; }),
              platform::ModalLoopEnd::Ended);
    EXPECT_EQ(polls, 4);
    // Four polls of 30 ms each. The clock moves only from one timer to the next, so no further
    // time is added.
    EXPECT_EQ(GetTickCount(), 120u);
}

TEST(ModalLoop, AKilledTimersQueuedMessageNeverArrives) {
    platform::ScopedManualClock clock;
    Recorder dialog;
    // Both fire at 10 ms; the first handler kills the second while its WM_TIMER is queued.
    SetTimer(dialog.hwnd(), 1111, 10);
    SetTimer(dialog.hwnd(), 2222, 10);
    int killed = 0;
    dialog.onMessage = [&](UINT message, WPARAM id, LPARAM) -> LRESULT {
        if (message == WM_TIMER && id == 1111) {
            // KillTimer returns nonzero only while the timer exists. The call at 20 ms adds 0, and
            // killed stays 1.
            killed += KillTimer(dialog.hwnd(), 2222);
        }
        return 0;
    };
    // 25 ms covers the ticks at 10 and 20 but not the one at 30.
    platform::ManualClock::Advance(25);
    EXPECT_THAT(dialog.Log(), ElementsAre("timer 1111", "timer 1111"));
    EXPECT_EQ(killed, 1);
}

TEST(ModalLoop, RefusesReentryAndSurvivesItsWindowBeingDestroyed) {
    Recorder dialog;
    platform::ModalLoopEnd nested = platform::ModalLoopEnd::Ended;
    dialog.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            // Must be refused at once: its condition is never true, so a loop that did start would
            // not end by itself.
            nested = platform::RunModalLoop(dialog.hwnd(), [] { return false; });
        } else if (message == WM_CLOSE) {
            // Destroys the window while the loop is still dispatching to it. The loop has to
            // notice this when the handler returns.
            dialog.Destroy();
        }
        return 0;
    };
    // The order matters: the re-entry is tried while the window exists, and only then does the
    // close destroy it.
    PostMessage(dialog.hwnd(), WM_USER);
    PostMessage(dialog.hwnd(), WM_CLOSE);
    const HWND h = dialog.hwnd();
    EXPECT_EQ(platform::RunModalLoop(h, [] { return false; }), platform::ModalLoopEnd::Destroyed);
    EXPECT_EQ(nested, platform::ModalLoopEnd::Refused);
    EXPECT_EQ(platform::GetInnermostModalWindow(), nullptr);
}

TEST(ModalLoop, QuitEndsTheLoopAndReachesTheOuterLoop) {
    Recorder dialog;
    // Posted before any loop runs. The modal loop ends on it but passes it on, so the message loop
    // below still gets exit code 3.
    PostQuitMessage(3);
    EXPECT_EQ(platform::RunModalLoop(dialog.hwnd(), [] { return false; }),
              platform::ModalLoopEnd::Quit);
    EXPECT_EQ(platform::RunMessageLoop(), 3);
}

TEST(ModalLoop, ALoopThatWouldWaitForEverCallsTheStallHandler) {
    Recorder dialog;
    std::vector<HWND> stalled;
    platform::ScopedStallHandler handler([&](HWND h) { stalled.push_back(h); });
    // No message, timer or worker could wake this loop, so waiting would never end.
    EXPECT_EQ(platform::RunModalLoop(dialog.hwnd(), [] { return false; }),
              platform::ModalLoopEnd::Stalled);

    // On the manual clock without auto advance a timer that nothing advances to cannot fire.
    {
        platform::ScopedManualClock clock;
        SetTimer(dialog.hwnd(), 1, 30);
        EXPECT_EQ(platform::RunModalLoop(dialog.hwnd(), [] { return false; }),
                  platform::ModalLoopEnd::Stalled);
        KillTimer(dialog.hwnd(), 1);
    }
    // One call for each stalled loop, both with the handle of the modal window.
    EXPECT_THAT(stalled, ElementsAre(dialog.hwnd(), dialog.hwnd()));
}

TEST(ModalLoop, APollThatNeverEndsStallsOnceTheAutoAdvanceLimitIsReached) {
    platform::ScopedManualClock clock(0, true);
    // The poll below never ends its loop, so without a limit the clock would go on for ever.
    platform::ManualClock::SetAutoAdvanceLimit(60 * 1000);
    Recorder status;
    int polls = 0;
    status.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        // The comparison gives 0 or 1, so only WM_TIMER counts.
        polls += message == WM_TIMER;
        return 0;
    };
    SetTimer(status.hwnd(), 1111, 30);
    int stalls = 0;
    platform::ScopedStallHandler handler([&](HWND) { stalls++; });
    EXPECT_EQ(platform::RunModalLoop(status.hwnd(), [] { return false; }),
              platform::ModalLoopEnd::Stalled);
    EXPECT_EQ(stalls, 1);
    // 60000 / 30 is 2000, so the tick due exactly at the limit is still delivered.
    EXPECT_EQ(polls, 2000);
    EXPECT_EQ(GetTickCount(), 60000u);
}

TEST(ModalLoop, NoStallWhileAnotherThreadCanStillPost) {
    Recorder dialog;
    int stalls = 0;
    platform::ScopedStallHandler handler([&](HWND) { stalls++; });
    bool done = false;
    dialog.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        done = message == WM_USER + 100;
        return 0;
    };
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The worker sleeps on the real clock before posting: the loop must wait for it.
    HANDLE worker = platform::StartThread([&]() -> DWORD {
        Sleep(20);
        PostMessage(dialog.hwnd(), WM_USER + 100);
        return 0;
    });
    // The queue is empty and no timer is set, but the living worker may still post, so the loop
    // waits instead of reporting a stall.
    EXPECT_EQ(platform::RunModalLoop(dialog.hwnd(), [&] { return done; }),
              platform::ModalLoopEnd::Ended);
    EXPECT_EQ(stalls, 0);
    // The worker uses dialog by reference and must have ended before it goes out of scope.
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    CloseHandle(go);
}

TEST(ModalLoop, IdleHooksFeedTheLoopBeforeItStalls) {
    Recorder dialog;
    int stalls = 0;
    platform::ScopedStallHandler handler([&](HWND) { stalls++; });
    int clicks = 0;
    dialog.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        clicks += message == WM_COMMAND;
        return 0;
    };
    int fed = 0;
    // An idle hook returns true when it has produced work, so the loop looks at its queue again,
    // and false when it has none.
    const int token = platform::AddIdleHook([&] {
        if (fed == 3) {
            return false;
        }
        fed++;
        PostMessage(dialog.hwnd(), WM_COMMAND, IDOK);
        return true;
    });
    // Each idle round feeds one click. The third makes the condition true, so the loop ends before
    // the hook runs dry.
    EXPECT_EQ(platform::RunModalLoop(dialog.hwnd(), [&] { return clicks == 3; }),
              platform::ModalLoopEnd::Ended);
    // The hook captures locals by reference and must not be called after this test.
    platform::RemoveIdleHook(token);
    EXPECT_EQ(stalls, 0);
}

}  // namespace
