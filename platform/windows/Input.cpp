#include "platform/windows/Input.h"

#include <algorithm>
#include <cctype>

#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"
#include "platform/windows/App.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/Menu.h"
#include "platform/windows/Snapshot.h"
#include "platform/windows/SpinButtonCtrl.h"

namespace markui {

namespace {

// The refusal reason when input to `target` would not reach it, or "".
std::string GateRefusal(HWND target) {
    WindowNode* node = FindNode(target);
    if (!node) {
        return "the window does not exist";
    }
    for (WindowNode* n = node; n; n = FindNode(n->parent)) {
        const std::string what =
            n == node ? "it" : "its parent \"" + WideToUtf8(n->caption.View()) + "\"";
        if (!(n->style & WS_VISIBLE)) {
            return what + " is hidden";
        }
        if (n->style & WS_DISABLED) {
            return what + " is disabled";
        }
    }
    if (TrackedMenuWindow()) {
        return "a popup menu is open";
    }
    // A loop without a window is the operator's wait for a message box or file dialog answer.
    if (platform::GetModalDepth() > 0 && !platform::GetInnermostModalWindow()) {
        return "a message box is open";
    }
    HWND modal = InnermostModalDialog();
    if (modal) {
        bool inside = false;
        for (WindowNode* n = node; n; n = FindNode(n->parent)) {
            inside = inside || n->handle == modal;
        }
        if (!inside) {
            WindowNode* dialog = FindNode(modal);
            return "the modal dialog \"" + (dialog ? WideToUtf8(dialog->caption.View()) : "") +
                   "\" is in front";
        }
    }
    return "";
}

// A control of the window by id: a direct child first, then any descendant.
HWND FindControl(HWND window, int id) {
    WindowNode* node = FindNode(window);
    if (!node) {
        return nullptr;
    }
    if (id == 0) {
        return window;
    }
    for (HWND child : node->children) {
        WindowNode* c = FindNode(child);
        if (c && c->id == id && c->kind != ControlKind::ToolTip) {
            return child;
        }
    }
    for (HWND child : node->children) {
        if (HWND found = FindControl(child, id); found && found != child) {
            return found;
        }
    }
    return nullptr;
}

CPoint ScreenPointOf(HWND handle, CPoint client) {
    if (CWnd* window = CWnd::FromHandle(handle)) {
        window->ClientToScreen(&client);
    }
    return client;
}

CPoint CenterOf(HWND handle) {
    CRect client;
    if (CWnd* window = CWnd::FromHandle(handle)) {
        window->GetClientRect(&client);
    }
    return client.CenterPoint();
}

// Hands a message to its window as a message loop would: PreTranslateMessage first. Thread
// messages and tasks have no window and go straight to DispatchMessage.
void Deliver(MSG& msg) {
    if (!msg.hwnd) {
        DispatchMessage(&msg);
        return;
    }
    if (!platform::WalkPreTranslateTree(platform::GetInnermostModalWindow(), &msg) &&
        ::IsWindow(msg.hwnd)) {
        DispatchMessage(&msg);
    }
}

void DeliverMouse(HWND target, UINT message, CPoint client, UINT keyFlags) {
    const CPoint screen = ScreenPointOf(target, client);
    SetCursorScreenPos(screen);
    MSG msg;
    msg.hwnd = target;
    msg.message = message;
    msg.wParam = keyFlags;
    msg.lParam = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
    msg.time = GetTickCount();
    msg.pt = screen;
    Deliver(msg);
}

void DeliverClick(HWND target, CPoint client) {
    DeliverMouse(target, WM_LBUTTONDOWN, client, MK_LBUTTON);
    if (FindNode(target)) {
        DeliverMouse(target, WM_LBUTTONUP, client, 0);
    }
}

std::string Describe(const WindowRef& ref, int controlId) {
    std::string text = ref.ToString();
    if (controlId != 0) {
        text = "control " + std::to_string(controlId) + " of " + text;
    }
    return text;
}

// What an input does once it reached its thread: resolves its target and returns the
// refusal reason, or "" when it was delivered.
using InputAction = std::function<std::string()>;

DWORD OwnerThreadOf(const WindowRef& ref) {
    if (ref.handle && ::IsWindow(ref.handle)) {
        return GetWindowThreadProcessId(ref.handle);
    }
    if (HWND main = MainWindowHandle(); main && ::IsWindow(main)) {
        return GetWindowThreadProcessId(main);
    }
    return GetCurrentThreadId();
}

InputResult Queue(DWORD thread, InputAction action) {
    auto receipt = std::make_shared<InputReceipt>();
    if (thread == GetCurrentThreadId()) {
        // Makes sure the calling thread has a queue to post to.
        MSG ignored;
        PeekMessage(&ignored, nullptr, 0, 0, PM_NOREMOVE);
    }
    const BOOL posted = platform::PostThreadTask(thread, [receipt, action = std::move(action)] {
        const std::string refusal = action();
        receipt->Finish(refusal.empty() ? InputStatus::Delivered : InputStatus::Refused, refusal);
    });
    if (!posted) {
        receipt->Finish(InputStatus::Refused, "the window's thread has no message queue");
    }
    return receipt;
}

// Queues an input for a control: resolves the window and the control, checks the gates and
// runs `deliver` on the control.
InputResult QueueForControl(const WindowRef& window, int controlId,
                            std::function<std::string(HWND control)> deliver) {
    return Queue(OwnerThreadOf(window), [window, controlId, deliver = std::move(deliver)] {
        HWND handle = ResolveWindow(window);
        if (!handle) {
            return "no window " + window.ToString();
        }
        HWND control = FindControl(handle, controlId);
        if (!control) {
            return "no " + Describe(window, controlId);
        }
        if (std::string refusal = GateRefusal(control); !refusal.empty()) {
            return Describe(window, controlId) + ": " + refusal;
        }
        return deliver(control);
    });
}

ListState* ListStateOf(HWND control) {
    WindowNode* node = FindNode(control);
    return node ? node->StateAs<ListState>() : nullptr;
}

// An open cell editor of a grid list takes a text (or a combo entry) and ends.
std::string FinishListEdit(HWND control, const CString& text) {
    ListState* state = ListStateOf(control);
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(control));
    if (!state || !list || !state->editing.active) {
        return "no cell editor is open";
    }
    if (state->editing.kind == CellEditorKind::Combo) {
        const auto& items = state->editing.items;
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const CString& item) { return item.CompareNoCase(text) == 0; });
        if (it == items.end()) {
            return "the cell editor has no entry \"" + WideToUtf8(text.View()) + "\"";
        }
        const CString chosen = *it;
        list->FinishCellEdit(&chosen);
        return "";
    }
    list->FinishCellEdit(&text);
    return "";
}

std::string ChooseInCombo(HWND control, int index) {
    auto* combo = dynamic_cast<CComboBox*>(CWnd::FromHandle(control));
    if (!combo) {
        return "it is no combo box";
    }
    if (index < 0 || index >= combo->GetCount()) {
        return "it has no entry " + std::to_string(index);
    }
    combo->SetFocus();
    if (!FindNode(control)) {
        return "";
    }
    combo->SetCurSel(index);
    NotifyParentCommand(control, CBN_SELCHANGE);
    NotifyParentCommand(control, CBN_SELENDOK);
    return "";
}

const MenuItem* FindMenuText(const CMenu& menu, const CString& text) {
    for (const MenuItem& item : menu.Items()) {
        if (item.popup) {
            if (const MenuItem* inner = FindMenuText(*item.popup, text)) {
                return inner;
            }
        } else if (item.text.CompareNoCase(text) == 0) {
            return &item;
        }
    }
    return nullptr;
}

std::string PickTracked(UINT commandId) {
    if (!TrackedMenuWindow()) {
        return "no popup menu is open";
    }
    if (!PickTrackedMenuItem(commandId)) {
        return "the menu has no enabled item " + std::to_string(commandId);
    }
    return "";
}

// The menu thread is the UI thread: the main window's, else the caller's.
DWORD MenuThread() {
    return OwnerThreadOf(WindowRef{});
}

class WaitTarget : public CMessageTarget {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

}  // namespace

WindowRef WindowRef::Of(HWND handle) {
    WindowRef ref;
    ref.handle = handle;
    return ref;
}

WindowRef WindowRef::Class(std::string className) {
    WindowRef ref;
    ref.className = std::move(className);
    return ref;
}

WindowRef WindowRef::Template(unsigned templateId) {
    WindowRef ref;
    ref.templateId = templateId;
    return ref;
}

WindowRef WindowRef::Parse(const std::string& text) {
    if (text.size() > 1 && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(),
                    [](unsigned char c) { return std::isdigit(c); })) {
        return Of(HwndFromId(static_cast<std::uint32_t>(std::stoul(text.substr(1)))));
    }
    if (!text.empty() && text.size() < 10 &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return Template(static_cast<unsigned>(std::stoul(text)));
    }
    return Class(text);
}

std::string WindowRef::ToString() const {
    if (handle) {
        return "#" + std::to_string(HwndId(handle));
    }
    if (templateId) {
        return "template " + std::to_string(templateId);
    }
    return className.empty() ? "(no window)" : className;
}

HWND ResolveWindow(const WindowRef& ref) {
    if (ref.handle) {
        return FindNode(ref.handle) ? ref.handle : nullptr;
    }
    if (ref.className.empty() && ref.templateId == 0) {
        return nullptr;
    }
    HWND visible = nullptr;
    HWND any = nullptr;
    const DWORD thread = GetCurrentThreadId();
    for (HWND handle : AllWindows()) {
        WindowNode* node = FindNode(handle);
        if (!node || node->thread != thread || node->destroying) {
            continue;
        }
        const bool matches =
            ref.templateId ? node->templateId == ref.templateId : node->className == ref.className;
        if (!matches) {
            continue;
        }
        any = handle;
        if (CWnd::FromHandle(handle) && CWnd::FromHandle(handle)->IsWindowVisible()) {
            visible = handle;
        }
    }
    return visible ? visible : any;
}

std::string InputReceipt::Reason() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reason;
}

void InputReceipt::Finish(InputStatus status, std::string reason) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reason = std::move(reason);
    }
    m_status.store(status);
}

namespace input {

InputResult Click(const WindowRef& window, int controlId) {
    return QueueForControl(window, controlId, [](HWND control) {
        DeliverClick(control, CenterOf(control));
        return std::string();
    });
}

InputResult SetCheck(const WindowRef& window, int controlId, int state) {
    return QueueForControl(window, controlId, [state](HWND control) -> std::string {
        WindowNode* node = FindNode(control);
        if (node->kind != ControlKind::CheckBox && node->kind != ControlKind::RadioButton) {
            return "it is no check box";
        }
        for (int clicks = 0; clicks <= 3; ++clicks) {
            if (!FindNode(control)) {
                return "";
            }
            if (::SendMessage(control, BM_GETCHECK, 0, 0) == state) {
                return "";
            }
            DeliverClick(control, CenterOf(control));
        }
        return "the box cannot show state " + std::to_string(state);
    });
}

InputResult Key(const WindowRef& window, UINT virtualKey, KeyModifiers modifiers, int controlId) {
    return Queue(OwnerThreadOf(window), [=]() -> std::string {
        HWND handle = ResolveWindow(window);
        if (!handle) {
            return "no window " + window.ToString();
        }
        HWND target = FindControl(handle, controlId);
        if (controlId == 0) {
            HWND focus = FocusHandle();
            CWnd* owner = CWnd::FromHandle(handle);
            if (focus && owner && owner->IsChild(CWnd::FromHandle(focus))) {
                target = focus;
            }
        }
        if (!target) {
            return "no " + Describe(window, controlId);
        }
        if (std::string refusal = GateRefusal(target); !refusal.empty()) {
            return Describe(window, controlId) + ": " + refusal;
        }
        SetHeldModifiers(modifiers);
        MSG down;
        down.hwnd = target;
        down.message = WM_KEYDOWN;
        down.wParam = virtualKey;
        down.lParam = 1;
        down.time = GetTickCount();
        Deliver(down);
        if (FindNode(target)) {
            MSG up = down;
            up.message = WM_KEYUP;
            up.lParam = static_cast<LPARAM>(0xC0000001u);
            Deliver(up);
        }
        SetHeldModifiers(KeyModifiers::None);
        return "";
    });
}

InputResult EnterText(const WindowRef& window, int controlId, const CString& text, bool leave) {
    return QueueForControl(window, controlId, [text, leave](HWND control) -> std::string {
        WindowNode* node = FindNode(control);
        if (node->kind == ControlKind::ListView) {
            return FinishListEdit(control, text);
        }
        if (node->kind != ControlKind::Edit) {
            return "it is no edit";
        }
        if (node->style & ES_READONLY) {
            return "it is read-only";
        }
        CWnd* edit = CWnd::FromHandle(control);
        edit->SetFocus();
        if (!FindNode(control)) {
            return "";
        }
        CString typed = text;
        if (node->style & ES_NUMBER) {
            // A digits-only edit refuses every other key.
            CString digits;
            for (int i = 0; i < typed.GetLength(); ++i) {
                if (typed[i] >= L'0' && typed[i] <= L'9') {
                    digits.AppendChar(typed[i]);
                }
            }
            typed = digits;
        }
        edit->SetWindowText(typed);
        if (auto* asEdit = dynamic_cast<CEdit*>(edit)) {
            asEdit->SetModify(TRUE);
        }
        if (leave && FindNode(control)) {
            CWnd* parent = edit->GetParent();
            CWnd* next = parent ? parent->GetNextDlgTabItem(edit) : nullptr;
            if (next && next != edit) {
                next->SetFocus();
            } else if (parent) {
                parent->SetFocus();
            }
        }
        return "";
    });
}

InputResult ChooseIndex(const WindowRef& window, int controlId, int index) {
    return QueueForControl(window, controlId, [index](HWND control) -> std::string {
        ListState* list = ListStateOf(control);
        if (list && list->editing.active) {
            if (index < 0 || index >= static_cast<int>(list->editing.items.size())) {
                return "the cell editor has no entry " + std::to_string(index);
            }
            return FinishListEdit(control, list->editing.items[index]);
        }
        return ChooseInCombo(control, index);
    });
}

InputResult ChooseText(const WindowRef& window, int controlId, const CString& text) {
    return QueueForControl(window, controlId, [text](HWND control) -> std::string {
        if (ListState* list = ListStateOf(control); list && list->editing.active) {
            return FinishListEdit(control, text);
        }
        auto* combo = dynamic_cast<CComboBox*>(CWnd::FromHandle(control));
        if (!combo) {
            return "it is no combo box";
        }
        const int index = combo->FindStringExact(-1, text);
        if (index == CB_ERR) {
            return "it has no entry \"" + WideToUtf8(text.View()) + "\"";
        }
        return ChooseInCombo(control, index);
    });
}

InputResult ListClick(const WindowRef& window, int controlId, int row, int column,
                      MouseButton button, bool doubleClick) {
    return QueueForControl(window, controlId, [=](HWND control) -> std::string {
        auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(control));
        if (!list) {
            return "it is no list";
        }
        CPoint point;
        if (row >= 0) {
            if (row >= list->GetItemCount()) {
                return "it has no row " + std::to_string(row);
            }
            list->EnsureVisible(row, FALSE);
            CRect cell;
            if (!list->GetSubItemRect(row, std::max(column, 0), LVIR_LABEL, cell)) {
                return "it has no column " + std::to_string(column);
            }
            point = cell.CenterPoint();
        } else {
            // The empty space below the last row (or below the header of an empty list).
            const int rows = list->GetItemCount() - list->GetTopIndex();
            point = CPoint(4, kListHeaderHeight + rows * kListRowHeight + kListRowHeight / 2);
        }
        if (button == MouseButton::Right) {
            DeliverMouse(control, WM_RBUTTONDOWN, point, MK_RBUTTON);
            if (FindNode(control)) {
                DeliverMouse(control, WM_RBUTTONUP, point, 0);
            }
            return "";
        }
        DeliverClick(control, point);
        if (doubleClick && FindNode(control)) {
            DeliverMouse(control, WM_LBUTTONDBLCLK, point, MK_LBUTTON);
            if (FindNode(control)) {
                DeliverMouse(control, WM_LBUTTONUP, point, 0);
            }
        }
        return "";
    });
}

InputResult PickMenu(UINT commandId) {
    return Queue(MenuThread(), [commandId] { return PickTracked(commandId); });
}

InputResult PickMenuText(const CString& text) {
    return Queue(MenuThread(), [text]() -> std::string {
        WindowNode* node = FindNode(TrackedMenuWindow());
        MenuState* state = node ? node->StateAs<MenuState>() : nullptr;
        if (!state || !state->menu) {
            return "no popup menu is open";
        }
        const MenuItem* item = FindMenuText(*state->menu, text);
        if (!item) {
            return "the menu has no item \"" + WideToUtf8(text.View()) + "\"";
        }
        return PickTracked(item->id);
    });
}

InputResult Scroll(const WindowRef& window, int controlId, UINT code, int pos, bool vertical) {
    return QueueForControl(window, controlId, [=](HWND control) {
        ::SendMessage(control, vertical ? WM_VSCROLL : WM_HSCROLL,
                      MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), 0);
        return std::string();
    });
}

InputResult Wheel(const WindowRef& window, int controlId, short delta) {
    return QueueForControl(window, controlId, [delta](HWND control) {
        const CPoint screen = ScreenPointOf(control, CenterOf(control));
        SetCursorScreenPos(screen);
        MSG msg;
        msg.hwnd = control;
        msg.message = WM_MOUSEWHEEL;
        msg.wParam = MAKEWPARAM(0, static_cast<WORD>(delta));
        msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
        msg.time = GetTickCount();
        msg.pt = screen;
        Deliver(msg);
        return std::string();
    });
}

InputResult SpinStep(const WindowRef& window, int controlId, int delta) {
    return QueueForControl(window, controlId, [delta](HWND control) -> std::string {
        auto* spin = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromHandle(control));
        if (!spin) {
            return "it is no spin control";
        }
        spin->Step(delta);
        return "";
    });
}

InputResult Mouse(const WindowRef& window, int controlId, UINT message, CPoint point,
                  UINT keyFlags) {
    return QueueForControl(window, controlId, [=](HWND control) {
        DeliverMouse(control, message, point, keyFlags);
        return std::string();
    });
}

InputResult Close(const WindowRef& window) {
    return QueueForControl(window, 0, [](HWND control) {
        ::SendMessage(control, WM_CLOSE, 0, 0);
        return std::string();
    });
}

InputResult Send(const WindowRef& window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Queue(OwnerThreadOf(window), [=]() -> std::string {
        HWND handle = ResolveWindow(window);
        if (!handle) {
            return "no window " + window.ToString();
        }
        ::SendMessage(handle, message, wParam, lParam);
        return "";
    });
}

}  // namespace input

int PumpMessages() {
    // A bound, so that a handler that posts to itself for ever cannot hang the caller.
    constexpr int kMaxMessages = 1000000;
    int handled = 0;
    MSG msg;
    while (handled < kMaxMessages && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        Deliver(msg);
        ++handled;
    }
    return handled;
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    if (condition()) {
        return true;
    }
    // A small timer wakes the loop to look at the condition and the time.
    WaitTarget target;
    HWND handle = platform::RegisterTarget(&target);
    if (!handle) {
        return condition();
    }
    ::SetTimer(handle, 1, 10);
    const ULONGLONG start = GetTickCount64();
    platform::RunModalLoop(handle,
                           [&] { return condition() || GetTickCount64() - start >= timeoutMs; });
    ::KillTimer(handle, 1);
    platform::UnregisterTarget(handle);
    return condition();
}

ScopedStallReport::ScopedStallReport(std::function<void(const std::string&)> sink)
    : m_handler([sink = std::move(sink)](HWND window) {
          const std::string what =
              FindNode(window) ? DescribeWindow(window) : std::string("a wait without a window");
          sink("modal loop would wait for ever: " + what);
      }) {}

}  // namespace markui
