#pragma once
// CWnd: a window or control of the window tree. The tree's nodes (handle, id, kind, caption,
// rectangle, visible, enabled, focus, style bits, per-kind state) belong to the UI thread that
// created them; a CWnd object is the C++ side of one node, receiving its messages through the
// class's message map (platform/windows/MessageMap.h). Every operation on a destroyed window or a
// null handle does nothing and returns the framework's failure value (FALSE, 0, null, -1).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Messages.h"
#include "platform/text/CString.h"
#include "platform/windows/MessageMap.h"
#include "platform/windows/Styles.h"
#include "platform/windows/Template.h"

class CWnd;
class CDataExchange;
class CMenu;
class CCmdUI;
class CScrollBar;

namespace markui {

// Kind-specific state of a node (a button's check, a list's rows, ...). Each control class
// keeps its own derived state; see the control headers.
struct ControlState {
    virtual ~ControlState() = default;
};

struct WindowNode;

// One observable property of a control kind: its snapshot name and how to read it from a node.
// Each control class lists its properties once (Properties()) and registers them with its
// kind (ControlClass.h); the snapshot, the change feed and the console all read them there.
struct Property {
    const char* name;
    void (*get)(const WindowNode& node, nlohmann::json& value);
};

struct ScrollBarState {
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
};

// A node of the window tree. Layer-internal: windows use CWnd's operations; snapshots and the
// controls read nodes directly.
struct WindowNode final : CMessageTarget {
    HWND handle = nullptr;
    ControlKind kind = ControlKind::Window;
    std::string className;    // the C++ class of the object receiving the node's messages
    unsigned templateId = 0;  // the dialog template the window was made from, 0 for none
    int id = 0;               // control id
    CString caption;          // window text: a button's caption, an edit's text, ...
    CRect rect;               // relative to the parent's client area; screen for top levels
    DWORD style = 0;          // WS_*, BS_*, ES_*, ... bits
    DWORD exStyle = 0;        // a list's extended style (LVS_EX_*)
    HWND parent = nullptr;
    HWND owner = nullptr;               // a popup's owner (a top-level window), for modal gates
    std::vector<HWND> children;         // creation order = tab order
    DWORD thread = 0;                   // the owning UI thread (GetCurrentThreadId)
    CWnd* object = nullptr;             // the permanent C++ object that gets the node's messages
    std::unique_ptr<CWnd> ownedObject;  // the default object of a control nobody attached to
    std::unique_ptr<ControlState> state;
    ScrollBarState vscroll;
    ScrollBarState hscroll;
    void* font = nullptr;
    bool redraw = true;
    bool destroying = false;
    bool modal = false;  // a dialog running DoModal

    template <class T>
    T* StateAs() const {
        return dynamic_cast<T*>(state.get());
    }

    // The runtime delivers the node's messages here; they go on to the permanent object.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
};

// The text a snapshot or the console may show of a window: a password edit shows one '*' per
// character, so what the operator types never leaves the window.
std::string ObservableText(const WindowNode& node);

// The node of a handle, or null when the handle is null, unknown or destroyed. Call on the
// node's own thread.
WindowNode* FindNode(HWND handle);

// Every window of the process in creation order.
std::vector<HWND> AllWindows();

// Every top-level window (no parent) in creation order.
std::vector<HWND> TopLevelWindows();

// Records that `changed` (a window or control) changed: bumps the change version, records it
// for `changed` and for the top-level window holding it, and wakes watchers (Observer.h). Null
// for a change in no live window.
void TreeChanged(HWND changed);

// The handle that has the keyboard focus on the calling thread, or null.
HWND FocusHandle();

// Sends a control's WM_COMMAND notification `code` to its parent. Returns the parent's result,
// 0 when the control or its parent does not exist.
LRESULT NotifyParentCommand(HWND control, UINT code);
// Fills `header` (sender, id, code) and sends WM_NOTIFY to the control's parent.
LRESULT NotifyParentNotify(HWND control, UINT code, NMHDR* header);
// Asks the parent's colour hook (ON_WM_CTLCOLOR) how the control is painted.
CtlColor AskCtlColor(HWND control, UINT kind);

// The modifier keys held with a key or a click.
enum class KeyModifiers : unsigned { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };
constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
    return static_cast<KeyModifiers>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// The mouse position (screen coordinates, shared by every thread) and the keys held on the
// calling thread, as the input door sets them while it delivers input: GetCursorPos,
// GetMessagePos and GetKeyState answer from here.
void SetCursorScreenPos(CPoint screen);
void SetHeldModifiers(KeyModifiers held);

}  // namespace markui

// Scroll information of a window's scroll bar (GetScrollInfo / SetScrollInfo).
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    // The permanent object of a handle (a dialog, a control), or null for a null, unknown or
    // destroyed handle.
    static CWnd* FromHandle(HWND handle);

    // Creates a window of `kind` as a child of `parent` (or a top-level window when null) with
    // the rectangle in the parent's client coordinates. Returns FALSE when this object already
    // has a window or the parent is destroyed.
    BOOL CreateNode(markui::ControlKind kind, LPCTSTR caption, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id);
    // A plain window (host preview areas, frames): kind Window, or Custom when `className` is
    // given.
    BOOL Create(LPCTSTR className, LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent,
                UINT id);
    // Attaches this object to an existing node (a template control): it receives the node's
    // messages from now on. Returns FALSE when the handle is destroyed or this object already
    // has a window.
    BOOL SubclassWindow(HWND handle);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    // Destroys the window and its children: WM_DESTROY goes to the window first, then to the
    // children; afterwards the handle is invalid and PostNcDestroy runs. Returns FALSE for a
    // window that does not exist.
    virtual BOOL DestroyWindow();

    // Tree.
    CWnd* GetParent() const;
    CWnd* GetOwner() const { return GetParent(); }
    CWnd* GetTopLevelParent() const;
    // The direct child with that control id, or null when there is none.
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* handle) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetWindow(UINT cmd) const;  // GW_CHILD, GW_HWNDNEXT, GW_HWNDPREV
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    BOOL IsChild(const CWnd* window) const;
    BOOL IsWindow() const;

    // State.
    void SetWindowText(LPCTSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowText(LPTSTR buffer, int maxCount) const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL enable = TRUE);  // returns TRUE when the window was disabled before
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);  // returns TRUE when the window was visible before
    BOOL IsWindowVisible() const;  // visible itself and all its parents
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const;  // screen coordinates
    void GetClientRect(LPRECT rect) const;  // (0, 0, width, height)
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    // Moves the focus here; the control that loses it notifies its parent (EN_KILLFOCUS, ...)
    // before this one gains it. Returns the window that had the focus, or null.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void SetFont(void* font, BOOL redraw = TRUE);
    void* GetFont() const;
    void SetRedraw(BOOL redraw = TRUE);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr, UINT flags = 0);

    // Dialog-item helpers.
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId);
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Scroll bars (SB_VERT, SB_HORZ).
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);  // returns the previous position
    void GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    int GetScrollLimit(int bar) const;
    // Moves every child by (dx, dy), as scrolling the window contents does.
    void ScrollWindow(int dx, int dy, LPCRECT rect = nullptr, LPCRECT clip = nullptr);

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // WM_TIMER with `id` every `elapse` ms, through the owning thread's loop. Returns id, or 0
    // for a window that does not exist.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* callback = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Data exchange: UpdateData(TRUE) reads the controls into the members and validates them
    // (FALSE when a validation refused, with the focus on the offending control);
    // UpdateData(FALSE) writes the members into the controls. Defined with the exchange
    // (platform/windows/DataExchange.cpp).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Override to bind members to controls with DDX_/DDV_ calls (platform/windows/DataExchange.h).
    virtual void DoDataExchange(CDataExchange* dx);
    // Override to change what a refused validation does; the base puts the focus on the
    // control.
    virtual void OnDataValidateError(int controlId);

    // Dispatch. Override PreTranslateMessage to filter key-downs before the dialog's own key
    // handling; return TRUE to consume the message.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Every message of the window: the message map, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Default processing of a message (WM_CLOSE destroys the window, ...). Controls add their
    // own (a click on a check box toggles it).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();
    // The message the calling thread is handling (innermost), or null outside a handler.
    static const MSG* GetCurrentMessage();
    // WM_COMMAND: offers it to the control first (OnChildNotify), then to OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: offers it to the control first (OnChildNotify), then to the message map.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Override in a control to handle its own notifications before its parent sees them;
    // return TRUE to keep them from the parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Routes a command id (menu pick, button, update-command-UI with CN_UPDATE_COMMAND_UI)
    // through the message map. TRUE when a handler ran.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra);
    // Called after the window was destroyed; override to delete a heap object.
    virtual void PostNcDestroy();
    virtual const markui::MessageMap* GetMessageMap() const;
    // The C++ class name of the window (the snapshot's "className"): the class of the most
    // derived message map.
    const char* GetWindowClassName() const;

    // Default handlers the message map may name.
    void OnTimer(UINT_PTR id);
    void OnClose();
    virtual void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnMButtonDown(UINT flags, CPoint point);
    void OnMButtonUp(UINT flags, CPoint point);
    void OnMButtonDblClk(UINT flags, CPoint point);
    void OnPaint();
    void OnShowWindow(BOOL show, UINT status);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT key, UINT repeat, UINT flags);
    void OnSetFocus(CWnd* oldWindow);
    void OnKillFocus(CWnd* newWindow);
    void OnContextMenu(CWnd* window, CPoint point);
    void OnCtlColor(CtlColor& colors, CWnd* control, UINT kind);

    // Snapshot properties every window has (kind, id, caption, rect, visible, ...).
    static const std::vector<markui::Property>& Properties();

    // The node of this window, or null when it has none (layer-internal).
    markui::WindowNode* Node() const { return markui::FindNode(m_hWnd); }

protected:
    static const markui::MessageMap* GetThisMessageMap();

    // Creates the default state of a control kind on its node; controls override to add
    // theirs.
    virtual std::unique_ptr<markui::ControlState> CreateState() const;
};

// The scroll bar a WM_VSCROLL / WM_HSCROLL handler receives: null for a window's own bar.
class CScrollBar : public CWnd {};

// Key state while injected input is delivered: the high bit (0x8000) is set for a held key
// (VK_SHIFT, VK_CONTROL, VK_MENU), 0 otherwise.
short GetKeyState(int virtualKey);
// The screen position of the last mouse input.
BOOL GetCursorPos(LPPOINT point);
DWORD GetMessagePos();

// GetWindow commands.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_CHILD = 5;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// RedrawWindow flags (accepted and ignored: nothing is painted).
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
