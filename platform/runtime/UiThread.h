#pragma once
// The loops of a user-interface thread: the main message loop and nested modal loops, the idle
// hooks that feed them scripted work, and the stall handler that tests install so that a modal
// loop that could only wait for ever ends instead of hanging.

#include <functional>

#include "platform/runtime/Messages.h"

namespace platform {

enum class ModalLoopEnd {
    Ended,      // `ended` returned true
    Destroyed,  // the loop's window was unregistered while the loop ran
    Quit,       // WM_QUIT arrived (it is posted again for the outer loop)
    Stalled,    // nothing could ever wake the loop; the stall handler was called
    Refused,    // a loop for the same window is already running on this thread
};

// Runs a nested loop on the calling thread until `ended()` is true, dispatching sent messages,
// posted messages (through WalkPreTranslateTree up to `hWnd`), tasks and timers. `ended` is
// checked before each wait and after each dispatch. `hWnd` may be nullptr (a loop that belongs to
// no window, such as the operator's wait); otherwise a second loop for the same window on the
// same thread is refused, and the loop ends when the window is unregistered.
//
// When the process is quiescent (every thread of the layer waits, no message, no due timer, no
// pending send, no idle hook has work) and the clock cannot move on by itself (or the manual
// clock has moved on by itself past its limit, Clock.h), the stall handler is called with
// `hWnd`; the loop then ends with Stalled. Without a stall handler it waits.
ModalLoopEnd RunModalLoop(HWND hWnd, const std::function<bool()>& ended);

// The thread's main loop: GetMessage / PreTranslate / DispatchMessage until WM_QUIT. Returns the
// exit code given to PostQuitMessage.
int RunMessageLoop();

// The windows whose modal loops run on the calling thread, innermost last; nullptr entries are
// loops without a window.
int GetModalDepth();
HWND GetInnermostModalWindow();

// Called on a stalled loop's thread with the loop's window (may be nullptr). Tests install one
// that fails the test (caption, snapshot) and ends the dialog. Returns the previous handler.
using StallHandler = std::function<void(HWND)>;
StallHandler SetStallHandler(StallHandler handler);

// Installs a stall handler for one scope.
class ScopedStallHandler {
public:
    explicit ScopedStallHandler(StallHandler handler);
    ~ScopedStallHandler();
    ScopedStallHandler(const ScopedStallHandler&) = delete;
    ScopedStallHandler& operator=(const ScopedStallHandler&) = delete;

private:
    StallHandler m_previous;
};

// An idle hook runs on a loop's thread whenever that loop has nothing to dispatch, before it
// waits. It returns true when it produced work (posted input, ended a dialog); a loop is never
// declared stalled while a hook still produces work. Scripts ("when dialog N opens, click OK")
// use this. AddIdleHook returns a token for RemoveIdleHook; hooks are process-wide.
int AddIdleHook(std::function<bool()> hook);
void RemoveIdleHook(int token);

}  // namespace platform
