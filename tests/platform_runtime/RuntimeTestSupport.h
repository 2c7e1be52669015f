/*
 * Lets a test watch messages arrive and run code on a second thread that has its own message loop.
 * A registered target logs what it is sent and forwards it to handlers the test supplies, and the
 * pump empties the calling thread's queue by hand. The loop thread starts, reports its id, runs
 * the tasks sent to it and is joined on destruction. Handlers are read without a lock, so a test
 * should set them before messages can arrive from another thread.
 */
#pragma once
// Small targets and helpers shared by the runtime tests.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"

// A registered target that records what it handles and lets a test react to messages.
class Recorder : public CMessageTarget {
public:
    Recorder() : m_hWnd(platform::RegisterTarget(this)) {}
    ~Recorder() override { Destroy(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        {
            // The lock covers the log alone and is released before the handler runs, so a handler
            // may call Log() or cause another message without blocking on itself.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back(Describe(message, wParam));
        }
        return onMessage ? onMessage(message, wParam, lParam) : 0;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        return onPreTranslate ? onPreTranslate(pMsg) : FALSE;
    }

    void Destroy() {
        if (m_hWnd) {
            platform::UnregisterTarget(m_hWnd);
            m_hWnd = nullptr;
        }
    }
    HWND hwnd() const { return m_hWnd; }
    std::vector<std::string> Log() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }

    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
    std::function<BOOL(MSG*)> onPreTranslate;

    static std::string Describe(UINT message, WPARAM wParam) {
        if (message == WM_TIMER) {
            return "timer " + std::to_string(wParam);
        }
        if (message >= WM_USER) {
            return "user+" + std::to_string(message - WM_USER) + " " + std::to_string(wParam);
        }
        return "msg " + std::to_string(message) + " " + std::to_string(wParam);
    }

private:
    HWND m_hWnd;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
};

// Handles everything queued for the calling thread.
inline int PumpAll() {
    int n = 0;
    MSG msg;
    // Messages posted by a handler during the loop are handled and counted too.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
        n++;
    }
    return n;
}

// Runs a message loop on its own thread until the test asks it to quit.
class LoopThread {
public:
    explicit LoopThread(std::function<void()> setup = {}) {
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = platform::StartThread(
            [this, ready, setup]() -> DWORD {
                if (setup) {
                    setup();
                }
                m_tid = GetCurrentThreadId();
                MSG msg;
                PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make the queue
                // Set last, when the id and the queue exist, so the constructor returns with a
                // thread that can already take tasks.
                SetEvent(ready);
                return static_cast<DWORD>(platform::RunMessageLoop());
            },
            nullptr);
        EXPECT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
        CloseHandle(ready);
    }
    ~LoopThread() { Stop(); }
    void Stop() {
        if (m_thread) {
            // PostQuitMessage acts on the thread that calls it, so it is sent over as a task. The
            // handle set to null below makes a second Stop, such as the destructor's, do nothing.
            platform::PostThreadTask(m_tid, [] { PostQuitMessage(0); });
            EXPECT_EQ(WaitForSingleObject(m_thread, INFINITE), WAIT_OBJECT_0);
            CloseHandle(m_thread);
            m_thread = nullptr;
        }
    }
    DWORD tid() const { return m_tid; }
    // Runs `fn` on the loop thread and waits for it.
    void Run(std::function<void()> fn) {
        ASSERT_TRUE(platform::SendThreadTask(m_tid, std::move(fn)));
    }

private:
    HANDLE m_thread = nullptr;
    std::atomic<DWORD> m_tid{0};
};
