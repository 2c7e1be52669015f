#pragma once
// Message targets, their handles and the per-thread message queues: posting, sending, the
// GetMessage / PeekMessage / DispatchMessage primitives, thread messages and closures, and
// WM_TIMER timers.
//
// A thread gets a queue the first time it registers a target or calls a message function. A
// target belongs to the thread that registered it: its WindowProc only ever runs on that thread.
// Sent messages are handled before posted ones, and any thread that waits in SendMessage, in a
// message call or in WaitPumpingSent handles the messages sent to it, so two threads that send
// to each other never deadlock.

#include <functional>
#include <memory>
#include <utility>

#include "platform/runtime/Messages.h"

// ---- Targets ----------------------------------------------------------------------------------

// Whatever receives messages: a window of the window tree, or any object that wants a handle.
class CMessageTarget {
public:
    virtual ~CMessageTarget() = default;
    // Handles one message on the owner thread; the result goes back to a SendMessage caller.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Sees every posted message for this target or a descendant before it is dispatched.
    // Return TRUE to swallow it. Override to handle keys before the dialog's own key handling.
    virtual BOOL PreTranslateMessage(MSG* pMsg) {
        (void)pMsg;
        return FALSE;
    }
};

namespace platform {

// Registers `target` for the calling thread and returns its new handle (never 0). The target
// must stay alive until UnregisterTarget.
HWND RegisterTarget(CMessageTarget* target);
// Forgets the handle: its timers stop, its posted messages are dropped (owned payloads freed),
// sends to it return 0 from now on. Returns FALSE for an unknown handle.
BOOL UnregisterTarget(HWND hWnd);
// The target behind a handle, or nullptr. Only meaningful on the owner thread.
CMessageTarget* TargetFromHandle(HWND hWnd);

// Supplies the parent of a handle (winlayer's window tree); without one every target is a root.
// Used to walk PreTranslateMessage from a message's target up to the innermost modal window.
void SetParentResolver(std::function<HWND(HWND)> resolver);

// Posts a message that owns `value`: LPARAM points at the owned copy, which lives until the
// message has been dispatched, or is destroyed when the message is dropped. FALSE when the
// handle is unknown (then `value` is destroyed at once).
BOOL PostMessageOwning(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                       std::shared_ptr<void> payload);
template <class T>
BOOL PostMessageWith(HWND hWnd, UINT message, WPARAM wParam, T value) {
    auto owned = std::make_shared<T>(std::move(value));
    LPARAM lParam = reinterpret_cast<LPARAM>(owned.get());
    return PostMessageOwning(hWnd, message, wParam, lParam, std::move(owned));
}

// Queues `task` to run on thread `threadId` when its loop dispatches it (any loop: GetMessage,
// a modal loop, the operator's wait). FALSE when that thread has no queue; the task is then
// destroyed without running.
BOOL PostThreadTask(DWORD threadId, std::function<void()> task);
// Runs `task` on thread `threadId` as a sent message: the owner runs it from any pump, including
// a pump of sent messages only, and the caller waits for it (handling what is sent to it). Runs
// it directly when `threadId` is the calling thread. FALSE when the thread has no queue.
BOOL SendThreadTask(DWORD threadId, std::function<void()> task);

// Handles the messages and tasks sent to the calling thread, nothing else. Returns how many.
int PumpSentMessages();
// Waits for `handle` (Sync.h) for at most `milliseconds` while handling sent messages: what a
// user-interface thread uses to wait for a worker that may SendMessage to it. Same results as
// WaitForSingleObject.
DWORD WaitPumpingSent(HANDLE handle, DWORD milliseconds);

// Walks PreTranslateMessage from pMsg->hwnd up through its parents, stopping after `stop`
// (nullptr: up to the root). TRUE when some target swallowed the message.
BOOL WalkPreTranslateTree(HWND stop, MSG* pMsg);

// Internal message number of posted tasks: DispatchMessage runs them.
constexpr UINT kTaskMessage = 0xC0DE;

}  // namespace platform

// ---- Win32-shaped calls -----------------------------------------------------------------------

// TRUE while the handle names a registered target.
BOOL IsWindow(HWND hWnd);
// The id of the thread that owns the handle, 0 for an unknown one.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD processId = nullptr);

// Queues a message for the owner thread (a null handle: a thread message for the calling
// thread). FALSE for an unknown or destroyed handle.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Calls the target and returns its result: directly on the owner thread; from another thread
// the message is queued and the caller waits, handling what is sent to it. 0 for an unknown
// handle, or when the target or its thread goes away before handling it.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues a message with no window for thread `threadId`. FALSE when it has no queue.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loops to end: the first retrieval (GetMessage, PeekMessage) after
// the messages posted before it have been taken returns WM_QUIT, whatever timers are due then;
// what is posted after it stays queued. A second call before the quit is handed out changes the
// exit code only.
void PostQuitMessage(int exitCode);

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// Handles sent messages, then waits for a posted message (or a due timer) matching the filters
// (window nullptr: any; min = max = 0: any number). FALSE on WM_QUIT, TRUE otherwise.
BOOL GetMessage(MSG* pMsg, HWND hWnd, UINT msgFilterMin, UINT msgFilterMax);
// Handles sent messages, then looks for a matching posted message without waiting. TRUE when
// one was found (and removed with PM_REMOVE).
BOOL PeekMessage(MSG* pMsg, HWND hWnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeMsg);
// Hands a message to its target's WindowProc (or runs a posted task). 0 when the target is
// gone or belongs to another thread.
LRESULT DispatchMessage(const MSG* pMsg);
// Character translation is done by whoever injects input; kept for loop shape. Returns FALSE.
BOOL TranslateMessage(const MSG* pMsg);

// Starts or restarts timer `idEvent` of `hWnd`: WM_TIMER (WPARAM idEvent) arrives in the owner
// thread's loop every `elapse` milliseconds of the clock (at least 1), one at a time. Returns
// idEvent, or 0 for an unknown handle or a zero id.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR idEvent, UINT elapse, void* timerProc = nullptr);
// Stops the timer and removes its WM_TIMER still in the queue. FALSE when there was none.
BOOL KillTimer(HWND hWnd, UINT_PTR idEvent);
