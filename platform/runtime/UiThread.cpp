/*
 * Runs a thread's message loops, both the plain one and nested modal ones, and keeps the idle
 * hooks and the stall handler they use. A modal loop takes a queued message first, runs the idle
 * hooks when there is none, and waits only when no hook did any work. Hooks and handler are shared
 * under the kernel lock but called without it, so they may call back into these functions.
 */
#include "platform/runtime/UiThread.h"

#include <algorithm>

#include "platform/runtime/Kernel.h"
#include "platform/runtime/MessageQueue.h"

using namespace platform::detail;

namespace platform {

namespace {

// Keeps the modal stack right on every way out of a loop.
class ModalEntry {
public:
    // Entries are popped in reverse order of pushing, which holds because nested loops on a thread
    // end from the inside out.
    ModalEntry(ThreadState& me, HWND hWnd) : m_me(me) {
        Lock lk(K().mutex);
        m_me.modalStack.push_back(hWnd);
    }
    ~ModalEntry() {
        Lock lk(K().mutex);
        m_me.modalStack.pop_back();
    }

private:
    ThreadState& m_me;
};

bool AlreadyModal(ThreadState& me, HWND hWnd) {
    Lock lk(K().mutex);
    return hWnd &&
           std::find(me.modalStack.begin(), me.modalStack.end(), hWnd) != me.modalStack.end();
}

// Runs the idle hooks; true when one of them produced work.
bool RunIdleHooks() {
    std::vector<std::shared_ptr<std::function<bool()>>> hooks;
    {
        Lock lk(K().mutex);
        for (auto& [token, hook] : K().idleHooks) {
            // Sharing ownership keeps a hook alive if it is removed while this round is running;
            // it may then still be called once more.
            hooks.push_back(hook);
        }
    }
    bool worked = false;
    for (auto& hook : hooks) {
        // The call stands on the left so that every hook runs even after one has reported work.
        worked = (*hook)() || worked;
    }
    return worked;
}

// Waits for the next message; true when the process stalled instead.
bool WaitIdle(ThreadState& me) {
    Lock lk(K().mutex);
    // Without a stall handler the wait is not asked to report a stall.
    const bool stallable = static_cast<bool>(K().stallHandler);
    return WaitForMessage(lk, me, stallable);
}

}  // namespace

ModalLoopEnd RunModalLoop(HWND hWnd, const std::function<bool()>& ended) {
    ThreadState& me = Self();
    {
        Lock lk(K().mutex);
        EnsureQueue(me);
    }
    // Checked before ModalEntry, so a refused call leaves the stack alone. A null window is never
    // refused.
    if (AlreadyModal(me, hWnd)) {
        return ModalLoopEnd::Refused;
    }
    ModalEntry entry(me, hWnd);
    for (;;) {
        // Tested before each message, so the loop stops right after the one that ended it and
        // leaves the rest queued.
        if (ended()) {
            return ModalLoopEnd::Ended;
        }
        if (hWnd && !IsWindow(hWnd)) {
            return ModalLoopEnd::Destroyed;
        }
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Posts the quit again with its exit code, so that each enclosing loop ends in
                // turn.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return ModalLoopEnd::Quit;
            }
            TranslateAndDispatch(hWnd, msg);
            continue;
        }
        if (RunIdleHooks()) {
            continue;
        }
        if (WaitIdle(me)) {
            StallHandler handler;
            {
                Lock lk(K().mutex);
                handler = K().stallHandler;
            }
            if (handler) {
                // The modal entry still exists here, so the handler sees this window as the
                // innermost one.
                handler(hWnd);
            }
            return ModalLoopEnd::Stalled;
        }
    }
}

int RunMessageLoop() {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateAndDispatch(nullptr, msg);
    }
    return static_cast<int>(msg.wParam);
}

int GetModalDepth() {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    return static_cast<int>(me.modalStack.size());
}

HWND GetInnermostModalWindow() {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    return me.modalStack.empty() ? nullptr : me.modalStack.back();
}

StallHandler SetStallHandler(StallHandler handler) {
    Lock lk(K().mutex);
    // After the swap the parameter holds the former handler, which the caller can put back later.
    std::swap(handler, K().stallHandler);
    return handler;
}

ScopedStallHandler::ScopedStallHandler(StallHandler handler)
    : m_previous(SetStallHandler(std::move(handler))) {}

ScopedStallHandler::~ScopedStallHandler() {
    SetStallHandler(std::move(m_previous));
}

int AddIdleHook(std::function<bool()> hook) {
    Lock lk(K().mutex);
    const int token = K().nextIdleToken++;
    K().idleHooks.emplace_back(token, std::make_shared<std::function<bool()>>(std::move(hook)));
    return token;
}

void RemoveIdleHook(int token) {
    std::shared_ptr<std::function<bool()>> removed;  // destroyed without the lock
    Lock lk(K().mutex);
    auto& hooks = K().idleHooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](auto& h) { return h.first == token; });
    if (it != hooks.end()) {
        removed = std::move(it->second);
        hooks.erase(it);
    }
    lk.unlock();
}

}  // namespace platform
