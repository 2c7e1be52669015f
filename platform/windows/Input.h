#pragma once
// The input door: the console, the scenario runner and the window tests drive windows as an
// operator would. Every call may be made from any thread; it queues a task on the window's
// owner thread (the thread of the window when it exists, else the main window's thread, else
// the calling thread), which runs when that thread's loop next handles its queue (a DoModal
// loop, an open popup menu, PumpMessages, WaitFor). There the window is looked up, the input
// passes the gates real input passes (the control exists, it and its parents are visible and
// enabled, no modal dialog or popup menu of the thread lies above it) and is delivered as
// mouse and key messages, so key-downs go through PreTranslateMessage and clicks through the
// controls' own handling (check toggles, selection, notifications to the parent).
//
// Each call returns a receipt that tells, once the task ran, whether the input was delivered
// or refused and why.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/UiThread.h"
#include "platform/text/CodePage.h"  // Utf8ToWide / WideToUtf8 for callers passing texts
#include "platform/windows/Wnd.h"

namespace markui {

// How input names a window: by handle, by the C++ class name the window registered
// ("CDlgMarkStatus"), or by the template id it was made from.
struct WindowRef {
    HWND handle = nullptr;
    std::string className;
    unsigned templateId = 0;

    static WindowRef Of(HWND handle);
    static WindowRef Of(const CWnd& window) { return Of(window.GetSafeHwnd()); }
    static WindowRef Class(std::string className);
    static WindowRef Template(unsigned templateId);
    // "CDlgMarkStatus" (a class), "12004" (a template id) or "#17" (a handle).
    static WindowRef Parse(const std::string& text);
    std::string ToString() const;
};

// The window a reference names on the calling thread: the handle when it is alive; for a class
// or template id the most recently created visible window that matches (at any depth), else
// the most recent one. Null when none matches.
HWND ResolveWindow(const WindowRef& ref);

enum class InputStatus { Pending, Delivered, Refused };

class InputReceipt {
public:
    InputStatus Status() const { return m_status.load(); }
    bool Delivered() const { return Status() == InputStatus::Delivered; }
    bool Refused() const { return Status() == InputStatus::Refused; }
    std::string Reason() const;
    void Finish(InputStatus status, std::string reason);

private:
    std::atomic<InputStatus> m_status{InputStatus::Pending};
    mutable std::mutex m_mutex;
    std::string m_reason;
};
using InputResult = std::shared_ptr<InputReceipt>;

enum class MouseButton { Left, Right, Middle };

namespace input {

// A click on control `controlId` of the window (0: the window itself): a push button sends
// BN_CLICKED, a check box toggles, a radio button checks itself.
InputResult Click(const WindowRef& window, int controlId);
// Clicks a check box until its state is `state` (0, 1, or 2 for a three-state box). Refused
// when the box cannot reach it.
InputResult SetCheck(const WindowRef& window, int controlId, int state);
// A key press (down and up) with modifiers, to control `controlId` or, with 0, to the control
// that has the focus inside the window (the window itself when none has).
InputResult Key(const WindowRef& window, UINT virtualKey,
                KeyModifiers modifiers = KeyModifiers::None, int controlId = 0);
// Text entry: the focus moves to the edit (the previous control gets its kill-focus
// notification), its text becomes `text` (EN_CHANGE; a digits-only edit drops other
// characters, a limit cuts it), and with `leave` the focus moves on to the next control
// (EN_KILLFOCUS). An open cell editor of a grid list takes the text and ends. Refused for a
// read-only edit.
InputResult EnterText(const WindowRef& window, int controlId, const CString& text,
                      bool leave = true);
// Choice of a combo box entry by index or by its whole text (ignoring case): the selection
// changes and CBN_SELCHANGE goes to the parent. An open combo cell editor of a grid list takes
// the entry and ends.
InputResult ChooseIndex(const WindowRef& window, int controlId, int index);
InputResult ChooseText(const WindowRef& window, int controlId, const CString& text);
// A click at the middle of cell (row, column) of a list (row -1: the empty space below the
// rows): left, right or double.
InputResult ListClick(const WindowRef& window, int controlId, int row, int column,
                      MouseButton button = MouseButton::Left, bool doubleClick = false);
// Picks the item with command id `commandId` (or the first item whose text is `text`) in the
// popup menu the thread tracks; 0 dismisses the menu.
InputResult PickMenu(UINT commandId);
InputResult PickMenuText(const CString& text);
// A scroll bar action (SB_LINEDOWN, SB_THUMBTRACK with `pos`, ...) on the window's or the
// control's own bar.
InputResult Scroll(const WindowRef& window, int controlId, UINT code, int pos = 0,
                   bool vertical = true);
// A mouse wheel turn (WHEEL_DELTA per notch, negative downwards) over the control or window.
InputResult Wheel(const WindowRef& window, int controlId, short delta);
// One arrow of a spin control: up (delta > 0) or down.
InputResult SpinStep(const WindowRef& window, int controlId, int delta);
// A mouse message (WM_MBUTTONDOWN, WM_MOUSEMOVE, ...) at `point` in the client coordinates of
// the control (or window), with MK_* key flags.
InputResult Mouse(const WindowRef& window, int controlId, UINT message, CPoint point,
                  UINT keyFlags = 0);
// The close box of a top-level window (WM_CLOSE).
InputResult Close(const WindowRef& window);
// A message sent to the window as the host would send it (no gates but existence).
InputResult Send(const WindowRef& window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

}  // namespace input

// Handles everything queued for the calling thread now, including what that handling queues,
// through PreTranslateMessage as a message loop does. Returns how many messages it handled.
int PumpMessages();

// Handles the calling thread's messages until `condition()` is true or `timeoutMs` of the
// clock passed. Returns the condition's last value. A wait that could only wait for ever
// (manual clock that does not move, nothing queued) ends at once, telling the stall handler.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

// For one scope, a modal loop (a dialog, a popup menu, WaitFor) that could only wait for ever
// reports "modal loop would wait for ever: <caption, class, template, snapshot>" to `sink`
// and ends (DoModal returns IDCANCEL). Tests pass platform::GTestFailure().
class ScopedStallReport {
public:
    explicit ScopedStallReport(std::function<void(const std::string&)> sink);

private:
    platform::ScopedStallHandler m_handler;
};

}  // namespace markui
