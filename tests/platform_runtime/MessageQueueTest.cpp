#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "tests/platform_runtime/RuntimeTestSupport.h"

using ::testing::ElementsAre;

namespace {

// Counts how many copies of itself are alive, to see owned payloads freed.
struct Tracked {
    // Shared by the tests of this file, which compare it with absolute numbers, so each user must
    // bring it back to 0.
    static inline std::atomic<int> alive{0};
    std::wstring text;
    explicit Tracked(std::wstring t) : text(std::move(t)) { alive++; }
    // Declaring this suppresses the implicit move constructor. A move therefore counts as a copy,
    // and each construction is matched by one destructor call.
    Tracked(const Tracked& o) : text(o.text) { alive++; }
    ~Tracked() { alive--; }
};

TEST(MessageQueue, PostedMessagesArriveInOrderAndOwnTheirPayload) {
    Recorder target;
    std::wstring seen;
    target.onMessage = [&](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message == WM_USER + 211) {
            // Copies the text, because the queue owns the payload and frees it after delivery.
            seen = reinterpret_cast<const Tracked*>(lParam)->text;
        }
        return 0;
    };
    PumpAll();  // whatever earlier tests left for this thread
    ASSERT_TRUE(PostMessage(target.hwnd(), WM_USER + 1, 7));
    ASSERT_TRUE(platform::PostMessageWith(target.hwnd(), WM_USER + 211, 0, Tracked(L"marking")));
    ASSERT_TRUE(PostMessage(target.hwnd(), WM_USER + 2, 8));
    // The temporary ended with the statement that posted it, so the one left is the copy in the
    // queue.
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(PumpAll(), 3);
    EXPECT_THAT(target.Log(), ElementsAre("user+1 7", "user+211 0", "user+2 8"));
    EXPECT_EQ(seen, L"marking");
    EXPECT_EQ(Tracked::alive, 0);
}

// A payload whose destructor calls into the runtime, as a task holding an event does when it
// closes the handle: a loop that reuses its MSG must free it outside the runtime's lock.
TEST(MessageQueue, APayloadMayCallTheRuntimeWhenTheLoopFreesIt) {
    Recorder target;
    PumpAll();
    struct CallsBack {
        HWND hwnd;
        // Runs for each copy that is destroyed, including the temporary passed to PostMessageWith,
        // so more than one WM_USER+3 can be posted.
        ~CallsBack() { PostMessage(hwnd, WM_USER + 3, 0, 0); }
    };
    ASSERT_TRUE(platform::PostMessageWith(target.hwnd(), WM_USER + 1, 0, CallsBack{target.hwnd()}));
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    DispatchMessage(&msg);
    // The next take frees the first payload, whose destructor posts WM_USER+3.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
}

TEST(MessageQueue, AQuitComesAfterThePostedMessagesBeforeItWhateverTimersAreDue) {
    // A 5 ms timer whose handler takes 20 ms: a new WM_TIMER is always queued by the time the
    // loop looks again, and the quit must still end the loop.
    platform::ScopedManualClock clock(0, true);
    Recorder target;
    PumpAll();
    int ticks = 0;
    target.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_TIMER) {
            return 0;
        }
        if (++ticks == 3) {
            PostMessage(target.hwnd(), WM_USER, 1);
            PostQuitMessage(7);
            PostMessage(target.hwnd(), WM_USER, 2);
        } else if (ticks == 10) {
            KillTimer(target.hwnd(), 1);  // ends the loop when the quit is starved
        }
        Sleep(20);
        return 0;
    };
    SetTimer(target.hwnd(), 1, 5);
    EXPECT_EQ(platform::RunMessageLoop(), 7);
    KillTimer(target.hwnd(), 1);
    EXPECT_EQ(ticks, 3);
    EXPECT_THAT(target.Log(), ElementsAre("timer 1", "timer 1", "timer 1", "user+0 1"));
}

TEST(MessageQueue, MessagesForDestroyedOrUnknownWindowsAreDropped) {
    auto target = std::make_unique<Recorder>();
    // Kept apart from the Recorder so that the calls after Destroy use the old handle value.
    const HWND h = target->hwnd();
    ASSERT_TRUE(PostMessage(h, WM_USER + 1));
    ASSERT_TRUE(platform::PostMessageWith(h, WM_USER + 211, 0, Tracked(L"lost")));
    ASSERT_EQ(SetTimer(h, 5, 10), 5u);
    target->Destroy();
    EXPECT_EQ(Tracked::alive, 0) << "the queued payload is freed with its window";
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER + 1));
    // A refused post must free its payload too, as the count below shows.
    EXPECT_FALSE(platform::PostMessageWith(h, WM_USER + 211, 0, Tracked(L"late")));
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(SendMessage(h, WM_USER + 1), 0);
    EXPECT_FALSE(KillTimer(h, 5)) << "the timer went with the window";
    EXPECT_EQ(SetTimer(h, 6, 10), 0u);
    PumpAll();
    // The empty log shows that the 0 from SendMessage was not a handler's answer and that neither
    // the queued message nor the timer got through.
    EXPECT_TRUE(target->Log().empty());

    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(PostMessage(HwndFromId(0xFFFFFFF0u), WM_USER));
    MSG forged;
    // A hand-made MSG can name a window that does not exist. Dispatching it calls no handler and
    // returns 0.
    forged.hwnd = HwndFromId(0xFFFFFFF0u);
    forged.message = WM_USER;
    EXPECT_EQ(DispatchMessage(&forged), 0);
}

TEST(MessageQueue, SendOnTheOwnerThreadIsADirectCall) {
    Recorder target;
    target.onMessage = [](UINT, WPARAM wParam, LPARAM) -> LRESULT { return wParam * 2; };
    EXPECT_EQ(SendMessage(target.hwnd(), WM_USER + 3, 21), 42);
    PumpAll();
    EXPECT_EQ(target.Log().size(), 1u) << "nothing was queued";
}

TEST(MessageQueue, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    Recorder mine;
    mine.onMessage = [](UINT, WPARAM wParam, LPARAM) -> LRESULT { return wParam + 1; };
    std::unique_ptr<Recorder> theirs;
    LoopThread worker;
    // A window belongs to the thread that creates it, so the Recorder is made on the worker. Run
    // returns after the task is done, and theirs can be used right away.
    worker.Run([&] { theirs = std::make_unique<Recorder>(); });
    // A send into the worker whose handler sends back to this (waiting) thread.
    theirs->onMessage = [&](UINT, WPARAM wParam, LPARAM) -> LRESULT {
        return SendMessage(mine.hwnd(), WM_USER, wParam) * 10;
    };
    // The worker passes 4 back, this thread answers 5 from inside its own waiting send, and the
    // worker returns 5 * 10.
    EXPECT_EQ(SendMessage(theirs->hwnd(), WM_USER, 4), 50);

    // Both threads sending at the same time, many times over.
    constexpr int kRounds = 300;
    // The handler may be replaced from here because the previous send has returned, so the worker
    // is no longer running it.
    theirs->onMessage = [](UINT, WPARAM wParam, LPARAM) -> LRESULT { return wParam + 1; };
    std::atomic<int> workerSum{0};
    platform::PostThreadTask(worker.tid(), [&] {
        for (int i = 0; i < kRounds; i++) {
            workerSum += static_cast<int>(SendMessage(mine.hwnd(), WM_USER, i));
        }
    });
    int mySum = 0;
    for (int i = 0; i < kRounds; i++) {
        mySum += static_cast<int>(SendMessage(theirs->hwnd(), WM_USER, i));
    }
    // The worker may still be sending: serve it until it is done.
    worker.Run([] {});
    // Each side adds i + 1 for i from 0 to 299, that is 1 + 2 + ... + 300 = 45150. The worker's
    // sum reaches this only when its last send has been answered.
    while (workerSum.load() != kRounds * (kRounds + 1) / 2) {
        HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        // Nobody sets the event, so this is a 1 ms slice in which the worker's sends to mine are
        // handled.
        platform::WaitPumpingSent(never, 1);
        CloseHandle(never);
    }
    EXPECT_EQ(mySum, kRounds * (kRounds + 1) / 2);
    // Destroyed on the worker, the thread that owns the window.
    worker.Run([&] { theirs.reset(); });
}

TEST(MessageQueue, WaitingForAWorkerHandlesWhatTheWorkerSends) {
    Recorder mine;
    mine.onMessage = [](UINT, WPARAM wParam, LPARAM) -> LRESULT { return wParam + 100; };
    std::atomic<LRESULT> answer{0};
    HANDLE worker = platform::StartThread([&]() -> DWORD {
        answer = SendMessage(mine.hwnd(), WM_USER + 229, 5);
        return 0;
    });
    // The worker cannot end before its send is answered, so a wait that did not run mine's handler
    // would never return. The answer is 5 + 100.
    EXPECT_EQ(platform::WaitPumpingSent(worker, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(answer.load(), 105);
    CloseHandle(worker);
}

TEST(MessageQueue, StepwiseWaitWithPeekLetsTheWorkersSendComplete) {
    // The shape of a bar stopping its red-light thread: wait in 50 ms steps, and between the
    // steps let PeekMessage handle the worker's sent messages.
    platform::ScopedManualClock clock;
    Recorder mine;
    HANDLE worker = platform::StartThread(
        [&]() -> DWORD { return static_cast<DWORD>(SendMessage(mine.hwnd(), WM_USER + 229, 1)); });
    int steps = 0;
    while (WaitForSingleObject(worker, 50) == WAIT_TIMEOUT) {
        MSG msg;
        // PM_NOREMOVE leaves posted messages in the queue, yet the call still handles sent ones.
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        // A send that is never served fails here after 100 steps instead of looping for ever.
        ASSERT_LT(++steps, 100);
    }
    EXPECT_EQ(mine.Log(), std::vector<std::string>{"user+229 1"});
    CloseHandle(worker);
}

TEST(MessageQueue, SendToAThreadThatEndsReturnsZero) {
    platform::ScopedManualClock clock;
    std::unique_ptr<Recorder> theirs;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The worker owns a window but never pumps: it sleeps, then ends.
    HANDLE worker = platform::StartThread([&]() -> DWORD {
        theirs = std::make_unique<Recorder>();
        SetEvent(ready);
        Sleep(100);
        return 0;
    });
    // The worker fills theirs before it signals, so the pointer is not read too early.
    WaitForSingleObject(ready, INFINITE);
    // The worker never serves the send. It returns 0 once the Sleep has run out and the thread has
    // ended; the empty log below shows that no handler gave this 0.
    EXPECT_EQ(SendMessage(theirs->hwnd(), WM_USER, 0), 0);
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(theirs->Log().empty());
    EXPECT_FALSE(IsWindow(theirs->hwnd())) << "its windows went with its thread";
    CloseHandle(worker);
    CloseHandle(ready);
}

TEST(MessageQueue, ThreadTasksAndMessagesRunOnTheirThread) {
    LoopThread worker;
    std::atomic<DWORD> ranOn{0};
    ASSERT_TRUE(platform::SendThreadTask(worker.tid(), [&] { ranOn = GetCurrentThreadId(); }));
    // SendThreadTask returns after the task has run, so the result can be read without another
    // wait.
    EXPECT_EQ(ranOn.load(), worker.tid());

    auto payload = std::make_shared<int>(1);
    std::weak_ptr<int> weak = payload;
    // The task takes over the only shared_ptr, so the weak_ptr expires exactly when the task is
    // destroyed.
    EXPECT_FALSE(platform::PostThreadTask(0xFFFFFF, [p = std::move(payload)] {}));
    EXPECT_TRUE(weak.expired()) << "a task that cannot be queued is destroyed";
    EXPECT_FALSE(PostThreadMessage(0xFFFFFF, WM_USER, 0, 0));

    // A message without a window is a thread message of the calling thread.
    PumpAll();
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 5, 9));
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_EQ(msg.wParam, 9u);
}

TEST(MessageQueue, PreTranslateWalksFromTargetUpToTheModalWindow) {
    Recorder dialog, group, edit, outside;
    // Sets up the chain edit, group, dialog, outside. The resolver captures the Recorders by
    // reference.
    platform::SetParentResolver([&](HWND h) -> HWND {
        if (h == edit.hwnd())
            return group.hwnd();
        if (h == group.hwnd())
            return dialog.hwnd();
        if (h == dialog.hwnd())
            return outside.hwnd();
        return nullptr;
    });
    std::vector<std::string> order;
    auto watch = [&](Recorder& r, const char* name, bool swallowEscape) {
        // The name is captured by value because it is a parameter of watch and gone when the
        // callback runs.
        r.onPreTranslate = [&order, name, swallowEscape](MSG* m) -> BOOL {
            order.push_back(name);
            return swallowEscape && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE;
        };
    };
    watch(edit, "edit", false);
    watch(group, "group", false);
    watch(dialog, "dialog", true);
    watch(outside, "outside", false);

    MSG key;
    key.hwnd = edit.hwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_RETURN;
    // The walk includes the window given as its end and stops there, so outside is not asked
    // although it is the dialog's parent.
    EXPECT_FALSE(platform::WalkPreTranslateTree(dialog.hwnd(), &key));
    EXPECT_THAT(order, ElementsAre("edit", "group", "dialog"));

    order.clear();
    key.wParam = VK_ESCAPE;
    // No end window is given here. The walk stops at the dialog because the dialog swallows
    // Escape.
    EXPECT_TRUE(platform::WalkPreTranslateTree(nullptr, &key));
    EXPECT_THAT(order, ElementsAre("edit", "group", "dialog"));

    // Inside a modal loop of the dialog, a swallowed key never reaches the edit's WindowProc.
    PostMessage(edit.hwnd(), WM_KEYDOWN, VK_ESCAPE);
    PostMessage(edit.hwnd(), WM_KEYDOWN, VK_RETURN);
    bool done = false;
    edit.onMessage = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        done = true;
        return 0;
    };
    EXPECT_EQ(platform::RunModalLoop(dialog.hwnd(), [&] { return done; }),
              platform::ModalLoopEnd::Ended);
    // 256 is WM_KEYDOWN and 13 is VK_RETURN. Had Escape got through, it would have ended the loop
    // first and left "msg 256 27".
    EXPECT_THAT(edit.Log(), ElementsAre("msg 256 13"));
    // Must be removed before the Recorders it refers to go out of scope.
    platform::SetParentResolver(nullptr);
}

}  // namespace
