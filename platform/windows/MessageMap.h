#pragma once
// Message maps: each window class lists its handlers in one static table in its source file,
// in the framework's shape:
//
//     BEGIN_MESSAGE_MAP(CDlgMarkStatus, CDialogEx)
//         ON_WM_TIMER()
//         ON_MESSAGE(WM_USER + 211, &CDlgMarkStatus::OnUpdateMarkMsg)
//         ON_BN_CLICKED(IDOK, &CDlgMarkStatus::OnOK)
//     END_MESSAGE_MAP()
//
// with DECLARE_MESSAGE_MAP() in the class. A message the class's table does not name is looked
// up in the base class's table, and so on; a message nobody names gets the window's default
// processing (DefWindowProc). The table is the only place handlers are wired.

#include <type_traits>

#include "platform/runtime/Messages.h"

class CWnd;
class CCmdUI;
class CScrollBar;

// What a parent's colour hook may change about how a control is painted (ON_WM_CTLCOLOR).
struct CtlColor {
    UINT kind = 0;  // CTLCOLOR_*
    COLORREF text = 0x000000;
    COLORREF back = 0xFFFFFF;
    bool transparent = false;
    bool changed = false;  // set by the setters, so the snapshot reports the colours
    void SetTextColor(COLORREF colour) {
        text = colour;
        changed = true;
    }
    void SetBkColor(COLORREF colour) {
        back = colour;
        changed = true;
    }
    void SetBkMode(bool transparentBack) {
        transparent = transparentBack;
        changed = true;
    }
};
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// ---- Notification codes (WM_COMMAND: HIWORD(wParam); WM_NOTIFY: NMHDR::code) ---------------

constexpr UINT BN_SETFOCUS = 6;
constexpr UINT BN_KILLFOCUS = 7;

constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_MAXTEXT = 0x0501;

constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_EDITUPDATE = 6;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;
constexpr UINT CBN_SELENDOK = 9;
constexpr UINT CBN_SELENDCANCEL = 10;

constexpr UINT STN_CLICKED = 0;
constexpr UINT STN_DBLCLK = 1;

constexpr UINT NM_FIRST = 0U;
constexpr UINT NM_CLICK = NM_FIRST - 2U;
constexpr UINT NM_DBLCLK = NM_FIRST - 3U;
constexpr UINT NM_RETURN = NM_FIRST - 4U;
constexpr UINT NM_RCLICK = NM_FIRST - 5U;
constexpr UINT NM_RDBLCLK = NM_FIRST - 6U;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7U;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8U;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12U;

constexpr UINT LVN_FIRST = 0U - 100U;
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0U;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1U;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2U;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3U;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4U;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8U;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55U;
constexpr UINT LVN_BEGINLABELEDIT = LVN_FIRST - 75U;
constexpr UINT LVN_ENDLABELEDIT = LVN_FIRST - 76U;

constexpr UINT HDN_FIRST = 0U - 300U;
constexpr UINT HDN_ENDTRACK = HDN_FIRST - 27U;
constexpr UINT HDN_BEGINTRACK = HDN_FIRST - 26U;

constexpr UINT UDN_FIRST = 0U - 721U;
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1U;

// ---- Scroll codes and bars -------------------------------------------------------------------

constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

using LPINT = int*;

// OnCmdMsg codes.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

namespace markui {

// Internal message numbers of the layer (between WM_USER + 0x7000 and WM_APP, away from the
// WM_USER + n messages of the library).
constexpr UINT kUpdateCommandUIMessage = WM_USER + 0x7A00;  // LPARAM: CCmdUI*
constexpr UINT kCtlColorMessage = WM_USER + 0x7A01;         // any WM_CTLCOLOR* in a table

// Calls one handler with the message's parameters and returns the handler's result.
using MessageThunk = LRESULT (*)(CWnd* self, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message = 0;  // WM_*, WM_COMMAND, WM_NOTIFY, kUpdateCommandUIMessage
    UINT code = 0;     // notification code for WM_COMMAND / WM_NOTIFY entries
    UINT idFirst = 0;  // control or command id range for WM_COMMAND / WM_NOTIFY entries
    UINT idLast = 0;
    MessageThunk thunk = nullptr;  // null ends a table
};

struct MessageMap {
    const MessageMap* (*base)();  // the base class's table, null for CWnd
    const MessageMapEntry* entries;
    const char* className;  // the class that declared the table ("CDlgMarkStatus")
};

// The first entry of `map` or of its bases that handles the message, or null.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam,
                                        LPARAM lParam);

// Handler adapters, one per handler signature of the framework.
namespace mm {

template <class T, auto F>
LRESULT Void(CWnd* w, WPARAM, LPARAM) {
    (static_cast<T*>(w)->*F)();
    return 0;
}
template <class T, auto F>
LRESULT Message(CWnd* w, WPARAM wp, LPARAM lp) {
    return (static_cast<T*>(w)->*F)(wp, lp);
}
template <class T, auto F>
LRESULT Timer(CWnd* w, WPARAM wp, LPARAM) {
    (static_cast<T*>(w)->*F)(static_cast<UINT_PTR>(wp));
    return 0;
}
template <class T, auto F>
LRESULT Size(CWnd* w, WPARAM wp, LPARAM lp) {
    (static_cast<T*>(w)->*F)(static_cast<UINT>(wp), LOWORD(static_cast<DWORD_PTR>(lp)),
                             HIWORD(static_cast<DWORD_PTR>(lp)));
    return 0;
}
template <class T, auto F>
LRESULT MinMax(CWnd* w, WPARAM, LPARAM lp) {
    (static_cast<T*>(w)->*F)(reinterpret_cast<MINMAXINFO*>(lp));
    return 0;
}
CScrollBar* ScrollBarOf(LPARAM lp);
template <class T, auto F>
LRESULT Scroll(CWnd* w, WPARAM wp, LPARAM lp) {
    (static_cast<T*>(w)->*F)(LOWORD(wp), HIWORD(wp), ScrollBarOf(lp));
    return 0;
}
template <class T, auto F>
LRESULT MouseWheel(CWnd* w, WPARAM wp, LPARAM lp) {
    return (static_cast<T*>(w)->*F)(LOWORD(wp), GET_WHEEL_DELTA_WPARAM(wp),
                                    CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
}
template <class T, auto F>
LRESULT Mouse(CWnd* w, WPARAM wp, LPARAM lp) {
    (static_cast<T*>(w)->*F)(static_cast<UINT>(wp), CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
    return 0;
}
template <class T, auto F>
LRESULT ShowWindow(CWnd* w, WPARAM wp, LPARAM lp) {
    (static_cast<T*>(w)->*F)(static_cast<BOOL>(wp), static_cast<UINT>(lp));
    return 0;
}
template <class T, auto F>
LRESULT Key(CWnd* w, WPARAM wp, LPARAM lp) {
    (static_cast<T*>(w)->*F)(static_cast<UINT>(wp), LOWORD(static_cast<DWORD_PTR>(lp)),
                             HIWORD(static_cast<DWORD_PTR>(lp)));
    return 0;
}
CWnd* WindowOf(WPARAM wp);
template <class T, auto F>
LRESULT Focus(CWnd* w, WPARAM wp, LPARAM) {
    (static_cast<T*>(w)->*F)(WindowOf(wp));
    return 0;
}
template <class T, auto F>
LRESULT ContextMenu(CWnd* w, WPARAM wp, LPARAM lp) {
    (static_cast<T*>(w)->*F)(WindowOf(wp), CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
    return 0;
}
// WPARAM: the CtlColor record, LPARAM: the control's handle.
template <class T, auto F>
LRESULT CtlColorHook(CWnd* w, WPARAM wp, LPARAM lp) {
    auto* colors = reinterpret_cast<CtlColor*>(wp);
    (static_cast<T*>(w)->*F)(*colors, WindowOf(static_cast<WPARAM>(lp)), colors->kind);
    return 0;
}
template <class T, auto F>
LRESULT CommandRange(CWnd* w, WPARAM wp, LPARAM) {
    (static_cast<T*>(w)->*F)(static_cast<UINT>(LOWORD(wp)));
    return 0;
}
template <class T, auto F>
LRESULT Notify(CWnd* w, WPARAM, LPARAM lp) {
    LRESULT result = 0;
    (static_cast<T*>(w)->*F)(reinterpret_cast<NMHDR*>(lp), &result);
    return result;
}
template <class T, auto F>
LRESULT NotifyRange(CWnd* w, WPARAM, LPARAM lp) {
    LRESULT result = 0;
    auto* header = reinterpret_cast<NMHDR*>(lp);
    (static_cast<T*>(w)->*F)(static_cast<UINT>(header->idFrom), header, &result);
    return result;
}
template <class T, auto F>
LRESULT UpdateCommandUI(CWnd* w, WPARAM, LPARAM lp) {
    (static_cast<T*>(w)->*F)(reinterpret_cast<CCmdUI*>(lp));
    return 0;
}

}  // namespace mm
}  // namespace markui

// ---- The table macros -----------------------------------------------------------------------

#define DECLARE_MESSAGE_MAP()                               \
protected:                                                  \
    static const ::markui::MessageMap* GetThisMessageMap(); \
    const ::markui::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                         \
    const ::markui::MessageMap* theClass::GetMessageMap() const {      \
        return GetThisMessageMap();                                    \
    }                                                                  \
    const ::markui::MessageMap* theClass::GetThisMessageMap() {        \
        using ThisClass = theClass;                                    \
        using TheBaseClass = baseClass;                                \
        static constexpr const char* kMessageMapClassName = #theClass; \
        static const ::markui::MessageMapEntry kMessageEntries[] = {
#define END_MESSAGE_MAP()                                                                 \
    ::markui::MessageMapEntry {}                                                          \
    }                                                                                     \
    ;                                                                                     \
    static_assert(std::is_base_of_v<TheBaseClass, ThisClass>,                             \
                  "a message map's base class must be a base of its class");              \
    static const ::markui::MessageMap kMessageMap{&TheBaseClass::GetThisMessageMap,       \
                                                  kMessageEntries, kMessageMapClassName}; \
    return &kMessageMap;                                                                  \
    }

#define MARKUI_MSG_ENTRY(message, code, first, last, thunk)                                     \
    ::markui::MessageMapEntry{message, code, static_cast<UINT>(first), static_cast<UINT>(last), \
                              thunk},

// Window messages, with the framework's handler names.
#define ON_WM_TIMER() \
    MARKUI_MSG_ENTRY(WM_TIMER, 0, 0, 0, (&::markui::mm::Timer<ThisClass, &ThisClass::OnTimer>))
#define ON_WM_CLOSE() \
    MARKUI_MSG_ENTRY(WM_CLOSE, 0, 0, 0, (&::markui::mm::Void<ThisClass, &ThisClass::OnClose>))
#define ON_WM_DESTROY() \
    MARKUI_MSG_ENTRY(WM_DESTROY, 0, 0, 0, (&::markui::mm::Void<ThisClass, &ThisClass::OnDestroy>))
#define ON_WM_PAINT() \
    MARKUI_MSG_ENTRY(WM_PAINT, 0, 0, 0, (&::markui::mm::Void<ThisClass, &ThisClass::OnPaint>))
#define ON_WM_SIZE() \
    MARKUI_MSG_ENTRY(WM_SIZE, 0, 0, 0, (&::markui::mm::Size<ThisClass, &ThisClass::OnSize>))
#define ON_WM_GETMINMAXINFO()                   \
    MARKUI_MSG_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, \
                     (&::markui::mm::MinMax<ThisClass, &ThisClass::OnGetMinMaxInfo>))
#define ON_WM_VSCROLL() \
    MARKUI_MSG_ENTRY(WM_VSCROLL, 0, 0, 0, (&::markui::mm::Scroll<ThisClass, &ThisClass::OnVScroll>))
#define ON_WM_HSCROLL() \
    MARKUI_MSG_ENTRY(WM_HSCROLL, 0, 0, 0, (&::markui::mm::Scroll<ThisClass, &ThisClass::OnHScroll>))
#define ON_WM_MOUSEWHEEL()                   \
    MARKUI_MSG_ENTRY(WM_MOUSEWHEEL, 0, 0, 0, \
                     (&::markui::mm::MouseWheel<ThisClass, &ThisClass::OnMouseWheel>))
#define ON_WM_MOUSEMOVE()                   \
    MARKUI_MSG_ENTRY(WM_MOUSEMOVE, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnMouseMove>))
#define ON_WM_LBUTTONDOWN()                   \
    MARKUI_MSG_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnLButtonDown>))
#define ON_WM_LBUTTONUP()                   \
    MARKUI_MSG_ENTRY(WM_LBUTTONUP, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnLButtonUp>))
#define ON_WM_LBUTTONDBLCLK()                   \
    MARKUI_MSG_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnLButtonDblClk>))
#define ON_WM_RBUTTONDOWN()                   \
    MARKUI_MSG_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnRButtonDown>))
#define ON_WM_RBUTTONUP()                   \
    MARKUI_MSG_ENTRY(WM_RBUTTONUP, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnRButtonUp>))
#define ON_WM_MBUTTONDOWN()                   \
    MARKUI_MSG_ENTRY(WM_MBUTTONDOWN, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnMButtonDown>))
#define ON_WM_MBUTTONUP()                   \
    MARKUI_MSG_ENTRY(WM_MBUTTONUP, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnMButtonUp>))
#define ON_WM_MBUTTONDBLCLK()                   \
    MARKUI_MSG_ENTRY(WM_MBUTTONDBLCLK, 0, 0, 0, \
                     (&::markui::mm::Mouse<ThisClass, &ThisClass::OnMButtonDblClk>))
#define ON_WM_SHOWWINDOW()                   \
    MARKUI_MSG_ENTRY(WM_SHOWWINDOW, 0, 0, 0, \
                     (&::markui::mm::ShowWindow<ThisClass, &ThisClass::OnShowWindow>))
#define ON_WM_KEYDOWN() \
    MARKUI_MSG_ENTRY(WM_KEYDOWN, 0, 0, 0, (&::markui::mm::Key<ThisClass, &ThisClass::OnKeyDown>))
#define ON_WM_CHAR() \
    MARKUI_MSG_ENTRY(WM_CHAR, 0, 0, 0, (&::markui::mm::Key<ThisClass, &ThisClass::OnChar>))
#define ON_WM_SETFOCUS()                   \
    MARKUI_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, \
                     (&::markui::mm::Focus<ThisClass, &ThisClass::OnSetFocus>))
#define ON_WM_KILLFOCUS()                   \
    MARKUI_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, \
                     (&::markui::mm::Focus<ThisClass, &ThisClass::OnKillFocus>))
#define ON_WM_CONTEXTMENU()                   \
    MARKUI_MSG_ENTRY(WM_CONTEXTMENU, 0, 0, 0, \
                     (&::markui::mm::ContextMenu<ThisClass, &ThisClass::OnContextMenu>))
// The colour hook: void OnCtlColor(CtlColor& colors, CWnd* control, UINT kind), asked for every
// control of the window (kind CTLCOLOR_BTN, CTLCOLOR_EDIT, CTLCOLOR_STATIC, ...).
#define ON_WM_CTLCOLOR()                                  \
    MARKUI_MSG_ENTRY(::markui::kCtlColorMessage, 0, 0, 0, \
                     (&::markui::mm::CtlColorHook<ThisClass, &ThisClass::OnCtlColor>))

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    MARKUI_MSG_ENTRY(message, 0, 0, 0, (&::markui::mm::Message<ThisClass, memberFxn>))

// Commands and control notifications through WM_COMMAND: void memberFxn()
#define ON_COMMAND(id, memberFxn) \
    MARKUI_MSG_ENTRY(WM_COMMAND, 0, id, id, (&::markui::mm::Void<ThisClass, memberFxn>))
// void memberFxn(UINT id)
#define ON_COMMAND_RANGE(firstId, lastId, memberFxn) \
    MARKUI_MSG_ENTRY(WM_COMMAND, 0, firstId, lastId, \
                     (&::markui::mm::CommandRange<ThisClass, memberFxn>))
#define ON_CONTROL(code, id, memberFxn) \
    MARKUI_MSG_ENTRY(WM_COMMAND, code, id, id, (&::markui::mm::Void<ThisClass, memberFxn>))
#define ON_CONTROL_RANGE(code, firstId, lastId, memberFxn) \
    MARKUI_MSG_ENTRY(WM_COMMAND, code, firstId, lastId,    \
                     (&::markui::mm::CommandRange<ThisClass, memberFxn>))
// void memberFxn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                        \
    MARKUI_MSG_ENTRY(::markui::kUpdateCommandUIMessage, 0, id, id, \
                     (&::markui::mm::UpdateCommandUI<ThisClass, memberFxn>))

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)

// Notifications through WM_NOTIFY: void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, memberFxn) \
    MARKUI_MSG_ENTRY(WM_NOTIFY, code, id, id, (&::markui::mm::Notify<ThisClass, memberFxn>))
// void memberFxn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(code, firstId, lastId, memberFxn) \
    MARKUI_MSG_ENTRY(WM_NOTIFY, code, firstId, lastId,    \
                     (&::markui::mm::NotifyRange<ThisClass, memberFxn>))
