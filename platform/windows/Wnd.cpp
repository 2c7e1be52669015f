/*
 * Implements CWnd and the window tree beneath it without painting anything: a window is a
 * WindowNode in a process-wide registry keyed by HWND, and a CWnd reaches its node through Node().
 * CreateNode registers a node for message delivery and files it in the tree; DestroyNode undoes
 * this in a fixed order and parks the node until no handler of the thread is running. A message
 * enters at WindowNode::WindowProc, goes to the attached CWnd, through OnWndMsg to a message-map
 * entry, and falls to DefWindowProc if nothing takes it. Changes of caption, style, rectangle or
 * focus are reported through TreeChanged. Focus, held modifiers and running messages are kept per
 * thread, the cursor position per process.
 */
#include "platform/windows/Wnd.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Operator.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"
#include "platform/windows/ControlClass.h"
#include "platform/windows/Observer.h"
#include "platform/windows/Snapshot.h"

// CWnd has no base whose table it could chain to, so its (empty) table is written out here.
const markui::MessageMap* CWnd::GetThisMessageMap() {
    // The single default entry is the terminator: FindMessageEntry walks a table until it meets an
    // entry without a thunk.
    static const markui::MessageMapEntry kEntries[] = {markui::MessageMapEntry{}};
    // The null base ends the walk from derived maps towards their bases.
    static const markui::MessageMap kMap{nullptr, kEntries, "CWnd"};
    return &kMap;
}

const markui::MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

namespace markui {

namespace {

// The registry of every node of the process. Nodes are only read and changed on their own
// thread; the lock guards the maps themselves, which every UI thread and the input door use.
struct Tree {
    std::mutex mutex;
    // The nodes sit behind unique_ptr, so a WindowNode* from FindNode survives rehashing of the
    // map and the later move of the node into the graveyard.
    std::unordered_map<HWND, std::unique_ptr<WindowNode>> nodes;
    // Handles of parentless nodes in creation order. CreateNode and DestroyNode keep this in step
    // with `nodes` under the same lock.
    std::vector<HWND> topLevels;
};

Tree& TheTree() {
    // Never destroyed: windows of static objects may still go away during process exit.
    static Tree* tree = new Tree;
    return *tree;
}

// One running CWnd::WindowProc call. Default() searches these frames for the message its window is
// handling, and GetCurrentMessage() exposes the innermost one.
struct MessageFrame {
    CWnd* window;
    MSG msg;
};

// Can name a window that has gone, so read it through FocusHandle(), which checks that the node
// still exists.
thread_local HWND t_focus = nullptr;
thread_local std::vector<MessageFrame> t_frames;
// Nodes destroyed while one of the thread's handlers runs are freed when the outermost handler
// returns, so that no handler's frame outlives its node.
thread_local int t_dispatchDepth = 0;
thread_local std::vector<std::unique_ptr<WindowNode>> t_graveyard;

// KeyModifiers bits, set by SetHeldModifiers and tested by GetKeyState on the same thread.
thread_local unsigned t_heldModifiers = 0;
// Atomic because, unlike focus and modifiers, the cursor position is shared by the threads.
std::atomic<LONG> g_cursorX{0};
std::atomic<LONG> g_cursorY{0};

// Freeing a node also frees the CWnd it owns, whose destructor may destroy further windows and so
// add to the graveyard. The batch is therefore swapped into a local vector first, and the loop
// runs until no new nodes turn up.
void FlushGraveyard() {
    while (!t_graveyard.empty()) {
        std::vector<std::unique_ptr<WindowNode>> dead;
        dead.swap(t_graveyard);
        dead.clear();
    }
}

// Counts nested handler calls. If a handler at depth 1 sends a message handled at depth 2, and
// that one destroys its window, the node stays allocated until the count is back at 0, when both
// handlers have returned.
class DispatchScope {
public:
    DispatchScope() { ++t_dispatchDepth; }
    ~DispatchScope() {
        if (--t_dispatchDepth == 0) {
            FlushGraveyard();
        }
    }
};

// Lets the platform layer ask for a window's parent and for a CWnd's handle. CreateNode calls this
// before it registers a node, and call_once makes repeated calls from several UI threads harmless.
void InstallResolvers() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::SetParentResolver([](HWND handle) -> HWND {
            WindowNode* node = FindNode(handle);
            return node ? node->parent : nullptr;
        });
        platform::SetWndHandleResolver(
            [](CWnd* window) -> HWND { return window ? window->GetSafeHwnd() : nullptr; });
    });
}

// Adds up the parent-relative offsets from the node to its top-level window, the node's own
// included. A node at (10, 20) in a parent at (100, 50) yields (110, 70). Pass the parent instead
// to get the origin that the node's rect is relative to.
CPoint ScreenOrigin(const WindowNode* node) {
    CPoint origin;
    for (const WindowNode* n = node; n; n = FindNode(n->parent)) {
        origin.x += n->rect.left;
        origin.y += n->rect.top;
    }
    return origin;
}

// A window counts as its own descendant here. DestroyNode depends on that to drop the focus of the
// window being destroyed, while IsChild rules the case out beforehand.
bool IsDescendantOf(HWND handle, HWND ancestor) {
    for (WindowNode* n = FindNode(handle); n; n = FindNode(n->parent)) {
        if (n->handle == ancestor) {
            return true;
        }
    }
    return false;
}

// Takes down a subtree in this order: WM_DESTROY to the window, then its children, then
// WM_NCDESTROY, then removal from the tree. The parent is thus still complete when its WM_DESTROY
// handler runs, and its children are gone by WM_NCDESTROY.
void DestroyNode(HWND handle) {
    WindowNode* node = FindNode(handle);
    if (!node || node->destroying) {
        return;
    }
    // Keeps the graveyard from being emptied before this function ends, so the node outlives the
    // handlers called below.
    DispatchScope scope;
    // Set before the first message, so that a handler which destroys the same window again returns
    // at the check above instead of recursing.
    node->destroying = true;
    // The focus is dropped silently: the window losing it gets WM_DESTROY but no WM_KILLFOCUS.
    if (t_focus && IsDescendantOf(t_focus, handle)) {
        t_focus = nullptr;
    }
    ::SendMessage(handle, WM_DESTROY, 0, 0);
    // The handler may have destroyed children already; take a fresh copy.
    std::vector<HWND> children =
        FindNode(handle) ? FindNode(handle)->children : std::vector<HWND>{};
    // Each child removes itself from the parent's list while it is destroyed, so iterating over
    // that list directly would invalidate the iterator.
    for (HWND child : children) {
        DestroyNode(child);
    }
    ::SendMessage(handle, WM_NCDESTROY, 0, 0);
    // Has to follow WM_NCDESTROY, which is still delivered through this registration.
    platform::UnregisterTarget(handle);

    // Takes the node out of the map under the lock but lets it be freed later, outside it. A
    // node's destructor can run ~CWnd, which looks up nodes, and the mutex is not recursive.
    std::unique_ptr<WindowNode> owned;
    {
        Tree& tree = TheTree();
        std::lock_guard<std::mutex> lock(tree.mutex);
        auto it = tree.nodes.find(handle);
        if (it == tree.nodes.end()) {
            return;
        }
        owned = std::move(it->second);
        tree.nodes.erase(it);
        // Removes the handle from whichever list CreateNode put it in.
        if (!owned->parent) {
            std::erase(tree.topLevels, handle);
        } else if (auto parent = tree.nodes.find(owned->parent); parent != tree.nodes.end()) {
            std::erase(parent->second->children, handle);
        }
    }
    CWnd* object = owned->object;
    // False when a control object has taken over a window whose original object the node still
    // owns. In that case the two are different objects and both lose their handle below.
    const bool objectOwned = owned->ownedObject && owned->ownedObject.get() == object;
    if (owned->ownedObject) {
        owned->ownedObject->m_hWnd = nullptr;
    }
    if (object && object->m_hWnd == handle) {
        object->m_hWnd = nullptr;
    }
    // Read now because `owned` is moved from on the next step.
    const HWND parent = owned->parent;
    t_graveyard.push_back(std::move(owned));
    ForgetWindow(handle);
    // The parent lost a child; a top-level window's going changes no live window, only the
    // list of them.
    TreeChanged(parent);
    // Comes last, since PostNcDestroy may delete the object and nothing here touches it
    // afterwards. An object owned by the node is skipped: it is freed together with the node, and
    // deleting itself as well would free it twice.
    if (object && !objectOwned) {
        object->PostNcDestroy();
    }
}

// The top-level window holding `handle` (itself when it has no parent), null for an unknown
// handle. One lock for the whole walk: this runs on every change.
HWND TopLevelOf(HWND handle) {
    Tree& tree = TheTree();
    std::lock_guard<std::mutex> lock(tree.mutex);
    while (handle) {
        const auto found = tree.nodes.find(handle);
        // Also reached when an ancestor has already left the map, so a window cut off from its
        // root has no top-level window.
        if (found == tree.nodes.end()) {
            return nullptr;
        }
        if (!found->second->parent) {
            return handle;
        }
        handle = found->second->parent;
    }
    return nullptr;
}

}  // namespace

// A password edit gives one asterisk per character of its caption, so "abc" reads as "***": the
// length shows, the text does not. Other controls give their caption as UTF-8.
std::string ObservableText(const WindowNode& node) {
    if (node.kind == ControlKind::Edit && (node.style & ES_PASSWORD) != 0)
        return std::string(static_cast<size_t>(node.caption.GetLength()), '*');
    return WideToUtf8(node.caption.View());
}

// The lock covers the lookup, not the use of the returned pointer, which relies on the node being
// used on its own thread. Never call this while holding the tree's mutex: it would lock it a
// second time. CreateNode, DestroyNode and TopLevelOf work on the map directly for that reason.
WindowNode* FindNode(HWND handle) {
    if (!handle) {
        return nullptr;
    }
    Tree& tree = TheTree();
    std::lock_guard<std::mutex> lock(tree.mutex);
    auto it = tree.nodes.find(handle);
    return it == tree.nodes.end() ? nullptr : it->second.get();
}

// Returns a snapshot in creation order, which the sort restores because the map has none. A handle
// in it may have died by the time the caller uses it, so look each one up again.
std::vector<HWND> AllWindows() {
    Tree& tree = TheTree();
    std::vector<HWND> handles;
    {
        std::lock_guard<std::mutex> lock(tree.mutex);
        handles.reserve(tree.nodes.size());
        for (const auto& entry : tree.nodes) {
            handles.push_back(entry.first);
        }
    }
    // Handles are handed out in increasing order and never reused.
    std::sort(handles.begin(), handles.end(), [](HWND a, HWND b) { return HwndId(a) < HwndId(b); });
    return handles;
}

// Returns a copy made under the lock, so callers can iterate while windows are created or
// destroyed.
std::vector<HWND> TopLevelWindows() {
    Tree& tree = TheTree();
    std::lock_guard<std::mutex> lock(tree.mutex);
    return tree.topLevels;
}

// Reports a change together with the top-level window it belongs to. Without a live top-level
// window both arguments are null, which is what DestroyNode causes when it passes the null parent
// of a top-level window. Call it with the tree's mutex released, because TopLevelOf takes it.
void TreeChanged(HWND changed) {
    const HWND topLevel = TopLevelOf(changed);
    NotifyChanged(topLevel ? changed : nullptr, topLevel);
}

HWND FocusHandle() {
    return FindNode(t_focus) ? t_focus : nullptr;
}

// Sends the parent a WM_COMMAND with the control id in the low word and the code in the high word:
// id 1001 (0x3E9) with code 5 gives 0x000503E9. Ids are cut to 16 bits here. The result is 0 when
// there is no live parent.
LRESULT NotifyParentCommand(HWND control, UINT code) {
    WindowNode* node = FindNode(control);
    if (!node || !FindNode(node->parent)) {
        return 0;
    }
    return ::SendMessage(node->parent, WM_COMMAND,
                         MAKEWPARAM(static_cast<WORD>(node->id), static_cast<WORD>(code)),
                         reinterpret_cast<LPARAM>(control));
}

// Fills in the three common header fields itself, so callers set just the fields that follow them
// in a larger notification structure. The header must stay alive for the duration of the send, as
// the parent receives its address.
LRESULT NotifyParentNotify(HWND control, UINT code, NMHDR* header) {
    WindowNode* node = FindNode(control);
    if (!node || !FindNode(node->parent)) {
        return 0;
    }
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(node->id);
    header->code = code;
    return ::SendMessage(node->parent, WM_NOTIFY, static_cast<WPARAM>(node->id),
                         reinterpret_cast<LPARAM>(header));
}

// Asks the parent how to colour a control. `kind` is the offset from WM_CTLCOLORMSGBOX, and wParam
// carries a pointer to `colors`, not a device context, so the parent's handler writes its answer
// straight into it. With no live parent the defaults come back.
CtlColor AskCtlColor(HWND control, UINT kind) {
    CtlColor colors;
    colors.kind = kind;
    WindowNode* node = FindNode(control);
    if (node && FindNode(node->parent)) {
        ::SendMessage(node->parent, WM_CTLCOLORMSGBOX + kind, reinterpret_cast<WPARAM>(&colors),
                      reinterpret_cast<LPARAM>(control));
    }
    return colors;
}

void SetCursorScreenPos(CPoint screen) {
    g_cursorX = screen.x;
    g_cursorY = screen.y;
}

void SetHeldModifiers(KeyModifiers held) {
    t_heldModifiers = static_cast<unsigned>(held);
}

// Entry point for messages delivered to the node. The scope keeps this node allocated even if the
// handler destroys its own window. A node left without an object answers 0.
LRESULT WindowNode::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    DispatchScope scope;
    CWnd* target = object;
    return target ? target->WindowProc(message, wParam, lParam) : 0;
}

BOOL WindowNode::PreTranslateMessage(MSG* msg) {
    DispatchScope scope;
    CWnd* target = object;
    return target ? target->PreTranslateMessage(msg) : FALSE;
}

// Searches the most derived map first, then its bases, and returns the first match, so an entry in
// a derived class hides the same one in its base. Commands match on code and id range,
// notifications on the code and id in their header, other messages on the message number alone. An
// entry for ids 100 to 110 thus takes id 105 if the code agrees.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
    // The whole range of WM_CTLCOLOR messages is folded into the one map message kCtlColorMessage;
    // the handler learns which it was from the kind in its CtlColor.
    const bool ctlColor = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->thunk; ++e) {
            if (message == WM_COMMAND) {
                const UINT id = LOWORD(wParam);
                if (e->message == WM_COMMAND && e->code == HIWORD(wParam) && id >= e->idFirst &&
                    id <= e->idLast) {
                    return e;
                }
            } else if (message == WM_NOTIFY) {
                const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                // A WM_NOTIFY with a null header matches no entry.
                if (e->message == WM_NOTIFY && header && e->code == header->code &&
                    header->idFrom >= e->idFirst && header->idFrom <= e->idLast) {
                    return e;
                }
            } else if (message == kUpdateCommandUIMessage) {
                // Here wParam is the bare id, not an id and code packed together as for
                // WM_COMMAND; OnCmdMsg passes it that way.
                if (e->message == message && wParam >= e->idFirst && wParam <= e->idLast) {
                    return e;
                }
            } else if (ctlColor ? e->message == kCtlColorMessage : e->message == message) {
                return e;
            }
        }
    }
    return nullptr;
}

namespace mm {

// Null when lParam is 0 or names a window whose object is not a CScrollBar, as with scroll
// messages that come from a window's own bars.
CScrollBar* ScrollBarOf(LPARAM lp) {
    return dynamic_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lp)));
}

CWnd* WindowOf(WPARAM wp) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(wp));
}

}  // namespace mm

}  // namespace markui

using markui::FindNode;
using markui::WindowNode;

CWnd::CWnd() = default;

// Three cases. If the node owns this object, the node is in charge and nothing is done. If this
// object took over a window owned by another object, the window goes back to that one and lives
// on. Otherwise the window is destroyed with its object. Derived parts of the object are already
// gone at this point, so virtual calls made during that destruction reach CWnd's own versions.
CWnd::~CWnd() {
    WindowNode* node = Node();
    if (node && node->object == this) {
        if (node->ownedObject && node->ownedObject.get() != this) {
            // A control object that took over a template control hands it back.
            UnsubclassWindow();
        } else if (!node->ownedObject) {
            DestroyWindow();
        }
    }
}

// Returns the object currently attached, which after SubclassWindow is the one that took over, not
// the one the node owns.
CWnd* CWnd::FromHandle(HWND handle) {
    WindowNode* node = FindNode(handle);
    return node ? node->object : nullptr;
}

// Creates the node and links it into the tree. It fails if this object already has a window, or if
// a parent object is given that has none. m_hWnd is set once registration has succeeded, so a
// failed call leaves the object unattached.
BOOL CWnd::CreateNode(markui::ControlKind kind, LPCTSTR caption, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id) {
    if (Node()) {
        return FALSE;
    }
    WindowNode* parentNode = parent ? parent->Node() : nullptr;
    if (parent && !parentNode) {
        return FALSE;
    }
    markui::InstallResolvers();
    auto node = std::make_unique<WindowNode>();
    node->kind = kind;
    node->className = GetWindowClassName();
    node->id = static_cast<int>(id);
    node->caption = caption ? caption : L"";
    node->rect = rect;
    // A window with a parent gets WS_CHILD even if the caller left it out.
    node->style = style | (parentNode ? WS_CHILD : 0);
    node->parent = parentNode ? parentNode->handle : nullptr;
    node->thread = GetCurrentThreadId();
    node->object = this;
    node->state = CreateState();
    // The platform layer receives the raw node address. Moving the unique_ptr into the map later
    // does not move the node, so that address stays valid. If registration fails, the unique_ptr
    // frees the node before anything refers to it in the tree.
    HWND handle = platform::RegisterTarget(node.get());
    if (!handle) {
        return FALSE;
    }
    node->handle = handle;
    m_hWnd = handle;
    {
        markui::Tree& tree = markui::TheTree();
        std::lock_guard<std::mutex> lock(tree.mutex);
        tree.nodes.emplace(handle, std::move(node));
        // Children are appended, so creation order is also the order that GetWindow, GetDlgItem
        // and GetNextDlgTabItem go by.
        if (parentNode) {
            parentNode->children.push_back(handle);
        } else {
            tree.topLevels.push_back(handle);
        }
    }
    // Placed after the locked block because TreeChanged takes the same mutex.
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

// The class name just selects the kind: a non-empty one makes a Custom window, null or empty a
// plain Window. The name itself is not stored; the node's className comes from the message map.
BOOL CWnd::Create(LPCTSTR className, LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) {
    const bool custom = className && *className;
    return CreateNode(custom ? markui::ControlKind::Custom : markui::ControlKind::Window, caption,
                      style, rect, parent, id);
}

// Attaches this object to an existing window in place of its current one. It fails for an unknown
// handle or if this object already has a window.
BOOL CWnd::SubclassWindow(HWND handle) {
    WindowNode* node = FindNode(handle);
    if (!node || m_hWnd || node->object == this) {
        return FALSE;
    }
    // An object the node owns keeps its handle, because UnsubclassWindow will give the window back
    // to it. Any other previous object is cut loose.
    if (node->object && node->object != node->ownedObject.get()) {
        node->object->m_hWnd = nullptr;
    }
    node->object = this;
    node->className = GetWindowClassName();
    // Existing state is kept, so what the control already holds survives the change of object.
    if (!node->state) {
        node->state = CreateState();
    }
    m_hWnd = handle;
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

// Reverses SubclassWindow: the object owned by the node, if there is one, takes the window again
// along with its class name. Without one the node stays in the tree with no object, and messages
// to it return 0.
HWND CWnd::UnsubclassWindow() {
    WindowNode* node = Node();
    if (!node || node->object != this) {
        return nullptr;
    }
    HWND handle = m_hWnd;
    node->object = node->ownedObject.get();
    if (node->object) {
        node->className = node->object->GetWindowClassName();
    }
    m_hWnd = nullptr;
    return handle;
}

// Also returns TRUE when destruction is already under way, for instance when called from a
// WM_DESTROY handler, without starting it again.
BOOL CWnd::DestroyWindow() {
    WindowNode* node = Node();
    if (!node) {
        return FALSE;
    }
    if (!node->destroying) {
        markui::DestroyNode(m_hWnd);
    }
    return TRUE;
}

// Hook called for objects their node does not own, as DestroyNode's last step. An override may
// delete the object here; m_hWnd is already null.
void CWnd::PostNcDestroy() {}

CWnd* CWnd::GetParent() const {
    WindowNode* node = Node();
    return node ? FromHandle(node->parent) : nullptr;
}

// Returns this window's own object if it has no parent.
CWnd* CWnd::GetTopLevelParent() const {
    WindowNode* node = Node();
    if (!node) {
        return nullptr;
    }
    while (WindowNode* parent = FindNode(node->parent)) {
        node = parent;
    }
    return node->object;
}

// Looks at direct children in creation order and returns the first with this id. Tooltips are
// passed over, so one that shares a control's id cannot hide the control.
CWnd* CWnd::GetDlgItem(int id) const {
    WindowNode* node = Node();
    if (!node) {
        return nullptr;
    }
    for (HWND child : node->children) {
        WindowNode* c = FindNode(child);
        if (c && c->id == id && c->kind != markui::ControlKind::ToolTip) {
            return c->object;
        }
    }
    return nullptr;
}

void CWnd::GetDlgItem(int id, HWND* handle) const {
    CWnd* item = GetDlgItem(id);
    if (handle) {
        *handle = item ? item->m_hWnd : nullptr;
    }
}

int CWnd::GetDlgCtrlID() const {
    WindowNode* node = Node();
    return node ? node->id : 0;
}

int CWnd::SetDlgCtrlID(int id) {
    WindowNode* node = Node();
    if (!node) {
        return 0;
    }
    const int previous = node->id;
    node->id = id;
    markui::TreeChanged(m_hWnd);
    return previous;
}

// Siblings are ordered by creation, which stands in for the z-order: GW_CHILD is the oldest child
// and GW_HWNDNEXT the one created next. Top-level windows are siblings of each other.
CWnd* CWnd::GetWindow(UINT cmd) const {
    WindowNode* node = Node();
    if (!node) {
        return nullptr;
    }
    if (cmd == GW_CHILD) {
        return node->children.empty() ? nullptr : FromHandle(node->children.front());
    }
    const std::vector<HWND> siblings =
        node->parent ? FindNode(node->parent)->children : markui::TopLevelWindows();
    auto it = std::find(siblings.begin(), siblings.end(), m_hWnd);
    if (it == siblings.end() || siblings.empty()) {
        return nullptr;
    }
    switch (cmd) {
        case GW_HWNDFIRST:
            return FromHandle(siblings.front());
        case GW_HWNDLAST:
            return FromHandle(siblings.back());
        case GW_HWNDNEXT:
            return it + 1 == siblings.end() ? nullptr : FromHandle(*(it + 1));
        case GW_HWNDPREV:
            return it == siblings.begin() ? nullptr : FromHandle(*(it - 1));
        default:
            return nullptr;
    }
}

// Walks the direct children in a ring, starting beside `control`, and returns the first one that
// is a visible, enabled tab stop. The last step comes back to `control` itself, so it is returned
// if no other child qualifies.
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
    WindowNode* node = Node();
    if (!node || node->children.empty()) {
        return nullptr;
    }
    const std::vector<HWND>& children = node->children;
    const int count = static_cast<int>(children.size());
    auto at = std::find(children.begin(), children.end(), control ? control->m_hWnd : nullptr);
    // When `control` is null or not a child, the start is chosen so that the first step lands on
    // an end of the list. With 4 children, forward starts at 3 and tries 0; backward starts at 0
    // and tries 3.
    int start =
        at == children.end() ? (previous ? 0 : count - 1) : static_cast<int>(at - children.begin());
    for (int step = 1; step <= count; ++step) {
        // In C++ the remainder of a negative number is negative, so count is added and the
        // remainder taken again: with 4 children, 0 - 1 gives -1, then 3.
        const int index = ((start + (previous ? -step : step)) % count + count) % count;
        WindowNode* c = FindNode(children[index]);
        if (c && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) {
            return c->object;
        }
    }
    return nullptr;
}

// Finds descendants at any depth, but a window is not its own child.
BOOL CWnd::IsChild(const CWnd* window) const {
    if (!window || !window->m_hWnd || window->m_hWnd == m_hWnd || !Node()) {
        return FALSE;
    }
    return markui::IsDescendantOf(window->m_hWnd, m_hWnd) ? TRUE : FALSE;
}

BOOL CWnd::IsWindow() const {
    return Node() ? TRUE : FALSE;
}

// Goes through WM_SETTEXT rather than writing the caption, so a derived class can handle the
// change; DefWindowProc does the storing. Null is treated as empty text.
void CWnd::SetWindowText(LPCTSTR text) {
    if (Node()) {
        ::SendMessage(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L""));
    }
}

// Reads the stored caption without sending WM_GETTEXT, so a handler for that message does not
// influence the result.
void CWnd::GetWindowText(CString& text) const {
    WindowNode* node = Node();
    text = node ? node->caption : CString();
}

// Copies at most maxCount - 1 characters and adds the terminator: "hello" with maxCount 4 becomes
// "hel" and returns 3. The buffer is left untouched if maxCount is zero or negative.
int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const {
    if (!buffer || maxCount <= 0) {
        return 0;
    }
    CString text;
    GetWindowText(text);
    const int count = std::min(text.GetLength(), maxCount - 1);
    std::copy_n(text.GetString(), count, buffer);
    buffer[count] = L'\0';
    return count;
}

int CWnd::GetWindowTextLength() const {
    WindowNode* node = Node();
    return node ? node->caption.GetLength() : 0;
}

// Returns whether the window was disabled before, not whether the call worked; FALSE can also mean
// there is no window.
BOOL CWnd::EnableWindow(BOOL enable) {
    WindowNode* node = Node();
    if (!node) {
        return FALSE;
    }
    const BOOL wasDisabled = (node->style & WS_DISABLED) ? TRUE : FALSE;
    // No change, so neither observers nor the WM_ENABLE handler hear of it.
    if (static_cast<bool>(enable) == !wasDisabled) {
        return wasDisabled;
    }
    if (enable) {
        node->style &= ~WS_DISABLED;
    } else {
        node->style |= WS_DISABLED;
    }
    markui::TreeChanged(m_hWnd);
    ::SendMessage(m_hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    WindowNode* node = Node();
    return node && !(node->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns the previous visibility. Commands other than SW_HIDE simply show the window; there is no
// minimized or maximized state.
BOOL CWnd::ShowWindow(int command) {
    WindowNode* node = Node();
    if (!node) {
        return FALSE;
    }
    const BOOL wasVisible = (node->style & WS_VISIBLE) ? TRUE : FALSE;
    const bool show = command != SW_HIDE;
    if (show == static_cast<bool>(wasVisible)) {
        return wasVisible;
    }
    if (show) {
        node->style |= WS_VISIBLE;
    } else {
        node->style &= ~WS_VISIBLE;
    }
    markui::TreeChanged(m_hWnd);
    ::SendMessage(m_hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    return wasVisible;
}

// Takes the ancestors into account: a window with WS_VISIBLE inside a hidden parent is not
// visible. ShowWindow, by contrast, looks at the window's own style bit.
BOOL CWnd::IsWindowVisible() const {
    WindowNode* node = Node();
    if (!node) {
        return FALSE;
    }
    for (WindowNode* n = node; n; n = FindNode(n->parent)) {
        if (!(n->style & WS_VISIBLE)) {
            return FALSE;
        }
    }
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    (void)repaint;
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    if (rect) {
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                   repaint);
    }
}

// Moves, resizes and shows or hides a window; x and y are relative to the parent. The z-order is
// not modelled, so insertAfter has no effect. Messages sent on the way can destroy the window,
// hence the renewed lookups before further use.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    (void)insertAfter;
    WindowNode* node = Node();
    if (!node) {
        return FALSE;
    }
    CRect rect = node->rect;
    if (!(flags & SWP_NOMOVE)) {
        rect.OffsetRect(x - rect.left, y - rect.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        // A resizable window keeps to the tracking limits it gives for WM_GETMINMAXINFO, as
        // the system's default handling of a size change does.
        if (node->style & WS_THICKFRAME) {
            MINMAXINFO limits;
            // Starts without an upper limit, so a window that does not handle WM_GETMINMAXINFO can
            // grow freely.
            limits.ptMaxTrackSize = {std::numeric_limits<int>::max(),
                                     std::numeric_limits<int>::max()};
            ::SendMessage(m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
            // std::clamp needs its lower bound not to exceed the upper one. If a window asks for a
            // minimum of 300 and a maximum of 200, the inner max makes both 300.
            cx = std::clamp(cx, limits.ptMinTrackSize.x,
                            std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
            cy = std::clamp(cy, limits.ptMinTrackSize.y,
                            std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
            // The WM_GETMINMAXINFO handler ran arbitrary code, so the node is fetched again.
            node = Node();
            if (!node) {
                return FALSE;
            }
        }
        // Negative sizes become 0, which keeps right and bottom from falling below left and top.
        rect.right = rect.left + std::max(cx, 0);
        rect.bottom = rect.top + std::max(cy, 0);
    }
    // Has to be worked out before node->rect is overwritten below.
    const bool resized = rect.Width() != node->rect.Width() || rect.Height() != node->rect.Height();
    const CRect& old = node->rect;
    if (rect.left != old.left || rect.top != old.top || rect.right != old.right ||
        rect.bottom != old.bottom) {
        node->rect = rect;
        markui::TreeChanged(m_hWnd);
    }
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(SW_HIDE);
    }
    // WM_SIZE goes out after the new rectangle is stored and the visibility set, and for a real
    // change of size, not for a plain move. The lookup guards against a WM_SHOWWINDOW handler
    // having destroyed the window.
    if (resized && FindNode(m_hWnd)) {
        ::SendMessage(
            m_hWnd, WM_SIZE, 0,
            MAKELPARAM(static_cast<WORD>(rect.Width()), static_cast<WORD>(rect.Height())));
    }
    return TRUE;
}

// The stored rect is relative to the parent, so the parent's screen origin is added, not the
// window's own, which would count the position twice. A window without a node yields an empty
// rectangle.
void CWnd::GetWindowRect(LPRECT rect) const {
    WindowNode* node = Node();
    if (!rect) {
        return;
    }
    if (!node) {
        *rect = CRect();
        return;
    }
    CPoint origin = markui::ScreenOrigin(FindNode(node->parent));
    CRect screen = node->rect;
    screen.OffsetRect(origin);
    *rect = screen;
}

// There is no frame or title bar to subtract, so the client area is the full size of the window
// with its origin at (0, 0). The conversions between screen and client coordinates below rest on
// the same rule.
void CWnd::GetClientRect(LPRECT rect) const {
    WindowNode* node = Node();
    if (rect) {
        *rect = node ? CRect(0, 0, node->rect.Width(), node->rect.Height()) : CRect();
    }
}

void CWnd::ScreenToClient(LPPOINT point) const {
    WindowNode* node = Node();
    if (node && point) {
        CPoint origin = markui::ScreenOrigin(node);
        point->x -= origin.x;
        point->y -= origin.y;
    }
}

void CWnd::ScreenToClient(LPRECT rect) const {
    WindowNode* node = Node();
    if (node && rect) {
        CPoint origin = markui::ScreenOrigin(node);
        static_cast<CRect*>(rect)->OffsetRect(-origin.x, -origin.y);
    }
}

void CWnd::ClientToScreen(LPPOINT point) const {
    WindowNode* node = Node();
    if (node && point) {
        CPoint origin = markui::ScreenOrigin(node);
        point->x += origin.x;
        point->y += origin.y;
    }
}

void CWnd::ClientToScreen(LPRECT rect) const {
    WindowNode* node = Node();
    if (node && rect) {
        CPoint origin = markui::ScreenOrigin(node);
        static_cast<CRect*>(rect)->OffsetRect(origin.x, origin.y);
    }
}

// Centres on the given owner, else on the parent, else on an assumed screen of 1920 by 1080. There
// a window of 400 by 300 ends up at (760, 390).
void CWnd::CenterWindow(CWnd* alternateOwner) {
    WindowNode* node = Node();
    if (!node) {
        return;
    }
    CWnd* owner = alternateOwner ? alternateOwner : GetParent();
    CRect area(0, 0, 1920, 1080);
    if (owner && owner->Node()) {
        owner->GetWindowRect(&area);
    }
    CRect rect;
    GetWindowRect(&rect);
    CPoint topLeft(area.left + (area.Width() - rect.Width()) / 2,
                   area.top + (area.Height() - rect.Height()) / 2);
    // The centre was computed in screen coordinates, while SetWindowPos expects a child's position
    // relative to its parent.
    if (WindowNode* parent = FindNode(node->parent)) {
        CPoint origin = markui::ScreenOrigin(parent);
        topLeft.Offset(-origin.x, -origin.y);
    }
    SetWindowPos(nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

DWORD CWnd::GetStyle() const {
    WindowNode* node = Node();
    return node ? node->style : 0;
}

DWORD CWnd::GetExStyle() const {
    WindowNode* node = Node();
    return node ? node->exStyle : 0;
}

// Bits are removed before others are added, so a bit named in both ends up set. FALSE means the
// style did not change, or that there is no window.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    (void)flags;
    WindowNode* node = Node();
    if (!node) {
        return FALSE;
    }
    const DWORD style = (node->style & ~remove) | add;
    if (style == node->style) {
        return FALSE;
    }
    node->style = style;
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    (void)flags;
    WindowNode* node = Node();
    if (!node) {
        return FALSE;
    }
    const DWORD style = (node->exStyle & ~remove) | add;
    if (style == node->exStyle) {
        return FALSE;
    }
    node->exStyle = style;
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

// Returns the window that had the focus before. The new focus is stored before any message goes
// out, so a WM_KILLFOCUS handler calling GetFocus() already sees the new window.
CWnd* CWnd::SetFocus() {
    if (!Node()) {
        return nullptr;
    }
    HWND previous = markui::FocusHandle();
    CWnd* previousWindow = FromHandle(previous);
    if (previous == m_hWnd) {
        return previousWindow;
    }
    // Kept in a local because a focus handler may destroy this window and clear m_hWnd.
    HWND self = m_hWnd;
    markui::t_focus = self;
    if (previous) {
        ::SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(self), 0);
    }
    // The WM_KILLFOCUS handler may have destroyed this window or moved the focus on; WM_SETFOCUS
    // is then left out.
    if (FindNode(self) && markui::t_focus == self) {
        ::SendMessage(self, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    // Both windows' "focus" changed; they may belong to different top-level windows.
    if (previous) {
        markui::TreeChanged(previous);
    }
    markui::TreeChanged(self);
    return previousWindow;
}

CWnd* CWnd::GetFocus() {
    return FromHandle(markui::FocusHandle());
}

void CWnd::SetFont(void* font, BOOL redraw) {
    (void)redraw;
    if (WindowNode* node = Node()) {
        node->font = font;
    }
}

void* CWnd::GetFont() const {
    WindowNode* node = Node();
    return node ? node->font : nullptr;
}

void CWnd::SetRedraw(BOOL redraw) {
    if (WindowNode* node = Node()) {
        node->redraw = redraw != FALSE;
    }
}

// Nothing is painted headless: invalidation has no effect.
void CWnd::Invalidate(BOOL erase) {
    (void)erase;
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    (void)rect;
    (void)erase;
}
void CWnd::UpdateWindow() {}
BOOL CWnd::RedrawWindow(LPCRECT rect, void* region, UINT flags) {
    (void)rect;
    (void)region;
    (void)flags;
    return Node() ? TRUE : FALSE;
}

void CWnd::CheckDlgButton(int id, UINT check) {
    SendDlgItemMessage(id, 0x00F1 /* BM_SETCHECK */, check, 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* item = GetDlgItem(id);
    return item ? static_cast<UINT>(::SendMessage(item->m_hWnd, 0x00F0 /* BM_GETCHECK */, 0, 0))
                : 0;
}

// Checks one id and clears the others in the inclusive range. Ids without a control are passed
// over, because SendDlgItemMessage does nothing for them.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id) {
        CheckDlgButton(id, id == checkId ? 1 : 0);
    }
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) {
    for (int id = firstId; id <= lastId; ++id) {
        if (IsDlgButtonChecked(id)) {
            return id;
        }
    }
    return 0;
}

void CWnd::SetDlgItemText(int id, LPCTSTR text) {
    if (CWnd* item = GetDlgItem(id)) {
        item->SetWindowText(text);
    }
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    CWnd* item = GetDlgItem(id);
    text.Empty();
    if (item) {
        item->GetWindowText(text);
    }
    return text.GetLength();
}

// Converts strictly: after trimming, the whole text must be digits, with a leading minus allowed
// in signed mode. "12a", "-" and empty text all give 0 with *translated FALSE, so this flag is
// what tells a failure from a real 0.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    if (translated) {
        *translated = FALSE;
    }
    CWnd* item = GetDlgItem(id);
    if (!item) {
        return 0;
    }
    CString text;
    item->GetWindowText(text);
    text.Trim();
    const std::wstring& s = text.StdString();
    size_t i = 0;
    bool negative = false;
    if (isSigned && i < s.size() && s[i] == L'-') {
        negative = true;
        ++i;
    }
    if (i == s.size()) {
        return 0;
    }
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < L'0' || s[i] > L'9') {
            return 0;
        }
        value = value * 10 + (s[i] - L'0');
        // Checked per digit, so a text of any length stops long before `value` could overflow. The
        // signed limit is one above the largest int to let "-2147483648" through; the check after
        // the loop rejects the same number without the minus.
        if (value > (isSigned ? 2147483648LL : 4294967295LL)) {
            return 0;
        }
    }
    if (isSigned && !negative && value > 2147483647LL) {
        return 0;
    }
    if (translated) {
        *translated = TRUE;
    }
    return static_cast<UINT>(negative ? -value : value);
}

// The same bits print differently by mode: 4294967295 becomes "-1" when signed and "4294967295"
// when not.
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    CString text;
    if (isSigned) {
        text.Format(L"%d", static_cast<int>(value));
    } else {
        text.Format(L"%u", value);
    }
    SetDlgItemText(id, text);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* item = GetDlgItem(id);
    return item ? ::SendMessage(item->m_hWnd, message, wParam, lParam) : 0;
}

namespace {

// Just a window's two own bars are known; any other bar constant gives null, which the scroll
// functions below turn into FALSE or 0.
markui::ScrollBarState* BarOf(WindowNode* node, int bar) {
    if (!node) {
        return nullptr;
    }
    return bar == SB_HORZ ? &node->hscroll : bar == SB_VERT ? &node->vscroll : nullptr;
}

// The last position is the one where the final page just fits: range 0 to 99 with page 10 ends at
// 90, and with page 0 at 99. If the page exceeds the range, the limit is min, which also keeps the
// bounds valid for std::clamp.
int ClampScrollPos(const markui::ScrollBarState& s, int pos) {
    const int limit = std::max(s.min, s.max - std::max(s.page - 1, 0));
    return std::clamp(pos, s.min, limit);
}

}  // namespace

// Writes the fields selected by `mask` and leaves the others as they were; the caller's own fMask
// is overwritten, not read.
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
    markui::ScrollBarState* s = BarOf(Node(), bar);
    if (!s || !info) {
        return FALSE;
    }
    info->fMask = mask;
    if (mask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (mask & SIF_PAGE) {
        info->nPage = static_cast<UINT>(s->page);
    }
    if (mask & SIF_POS) {
        info->nPos = s->pos;
    }
    if (mask & SIF_TRACKPOS) {
        info->nTrackPos = s->trackPos;
    }
    return TRUE;
}

// Applies the fields chosen by fMask and returns the resulting position, so 0 can be a success as
// well as a failure. No scroll message is sent to the window.
BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw) {
    (void)redraw;
    markui::ScrollBarState* s = BarOf(Node(), bar);
    if (!s || !info) {
        return FALSE;
    }
    const markui::ScrollBarState before = *s;
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) {
        s->page = static_cast<int>(info->nPage);
    }
    if (info->fMask & SIF_POS) {
        s->pos = info->nPos;
    }
    // Runs even if no position was passed, because a smaller range or larger page can leave the
    // old one out of bounds: position 80 becomes 40 once the range is 0 to 49 with page 10.
    s->pos = ClampScrollPos(*s, s->pos);
    if (before.min != s->min || before.max != s->max || before.page != s->page ||
        before.pos != s->pos) {
        markui::TreeChanged(m_hWnd);
    }
    return s->pos;
}

int CWnd::GetScrollPos(int bar) const {
    markui::ScrollBarState* s = BarOf(Node(), bar);
    return s ? s->pos : 0;
}

// Returns the position before the call. The new one is clamped by SetScrollInfo, so read it back
// if the exact value matters.
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
    markui::ScrollBarState* s = BarOf(Node(), bar);
    if (!s) {
        return 0;
    }
    const int previous = s->pos;
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(bar, &info, redraw);
    return previous;
}

void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const {
    markui::ScrollBarState* s = BarOf(Node(), bar);
    if (minPos) {
        *minPos = s ? s->min : 0;
    }
    if (maxPos) {
        *maxPos = s ? s->max : 0;
    }
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    SetScrollInfo(bar, &info, redraw);
}

int CWnd::GetScrollLimit(int bar) const {
    markui::ScrollBarState* s = BarOf(Node(), bar);
    return s ? std::max(s->min, s->max - std::max(s->page - 1, 0)) : 0;
}

// Shifts the direct children; deeper windows follow because their rects are relative to their
// parents. One report on this window covers the whole move.
void CWnd::ScrollWindow(int dx, int dy, LPCRECT rect, LPCRECT clip) {
    (void)rect;
    (void)clip;
    WindowNode* node = Node();
    if (!node || (dx == 0 && dy == 0)) {
        return;
    }
    for (HWND child : node->children) {
        if (WindowNode* c = FindNode(child)) {
            c->rect.OffsetRect(dx, dy);
        }
    }
    markui::TreeChanged(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Node() ? ::SendMessage(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_hWnd ? ::PostMessage(m_hWnd, message, wParam, lParam) : FALSE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void* callback) {
    return Node() ? ::SetTimer(m_hWnd, id, elapse, callback) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return m_hWnd ? ::KillTimer(m_hWnd, id) : FALSE;
}

void CWnd::DoDataExchange(CDataExchange* dx) {
    (void)dx;
}

void CWnd::OnDataValidateError(int controlId) {
    if (CWnd* control = GetDlgItem(controlId)) {
        control->SetFocus();
    }
}

BOOL CWnd::PreTranslateMessage(MSG* msg) {
    (void)msg;
    return FALSE;
}

// Records the message as a frame for Default() and GetCurrentMessage(), then tries the handlers
// and falls back to the default processing if none takes it.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    MSG current;
    current.hwnd = m_hWnd;
    current.message = message;
    current.wParam = wParam;
    current.lParam = lParam;
    current.time = GetTickCount();
    GetCursorPos(&current.pt);
    markui::t_frames.push_back({this, current});
    // Pops in a destructor so the frame also goes when a handler throws; a stale frame would give
    // later Default() calls the wrong message.
    struct Pop {
        ~Pop() { markui::t_frames.pop_back(); }
    } pop;
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

// Returns whether the message was handled, apart from its result: an entry whose thunk yields 0
// still suppresses DefWindowProc. Commands and notifications take their own routes, where the
// sending child is asked before this window's map.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        return OnNotify(wParam, lParam, result);
    }
    const markui::MessageMapEntry* entry =
        markui::FindMessageEntry(GetMessageMap(), message, wParam, lParam);
    if (!entry) {
        return FALSE;
    }
    *result = entry->thunk(this, wParam, lParam);
    return TRUE;
}

// A command from a control carries its handle in lParam, and that control may handle it first
// through OnChildNotify. Without a handle, or if the control declines, the command goes to
// OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HWND control = reinterpret_cast<HWND>(lParam)) {
        CWnd* child = FromHandle(control);
        LRESULT ignored = 0;
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) {
            return TRUE;
        }
    }
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr);
}

// Same order as OnCommand, except that the handler's return value is passed back through `result`
// to the sender.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) {
        return FALSE;
    }
    CWnd* child = FromHandle(header->hwndFrom);
    if (child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) {
        return TRUE;
    }
    const markui::MessageMapEntry* entry =
        markui::FindMessageEntry(GetMessageMap(), WM_NOTIFY, wParam, lParam);
    if (!entry) {
        return FALSE;
    }
    *result = entry->thunk(this, wParam, lParam);
    return TRUE;
}

// Declines by default, so the parent's message map gets the notification. An override that returns
// TRUE keeps it from the parent.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    (void)message;
    (void)wParam;
    (void)lParam;
    (void)result;
    return FALSE;
}

// Finds a handler for a command or, with CN_UPDATE_COMMAND_UI, for a request to update a command's
// state, where `extra` reaches the handler as lParam. FALSE means this window's maps have no
// entry, which lets an override try other targets.
BOOL CWnd::OnCmdMsg(UINT id, int code, void* extra) {
    if (code == CN_UPDATE_COMMAND_UI) {
        const markui::MessageMapEntry* entry =
            markui::FindMessageEntry(GetMessageMap(), markui::kUpdateCommandUIMessage, id, 0);
        if (!entry) {
            return FALSE;
        }
        entry->thunk(this, id, reinterpret_cast<LPARAM>(extra));
        return TRUE;
    }
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code));
    const markui::MessageMapEntry* entry =
        markui::FindMessageEntry(GetMessageMap(), WM_COMMAND, wParam, 0);
    if (!entry) {
        return FALSE;
    }
    entry->thunk(this, wParam, 0);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WindowNode* node = Node();
    if (!node) {
        return 0;
    }
    switch (message) {
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_SETTEXT: {
            CString text(reinterpret_cast<LPCTSTR>(lParam));
            // Setting the same text again still succeeds but is not reported as a change.
            if (text != node->caption) {
                node->caption = text;
                markui::TreeChanged(m_hWnd);
            }
            return TRUE;
        }
        case WM_GETTEXTLENGTH:
            return node->caption.GetLength();
        case WM_GETTEXT:
            // wParam is the buffer size including the terminator, as GetWindowText expects.
            return GetWindowText(reinterpret_cast<LPTSTR>(lParam), static_cast<int>(wParam));
        case WM_SETREDRAW:
            node->redraw = wParam != 0;
            return 0;
        case WM_SETFONT:
            node->font = reinterpret_cast<void*>(wParam);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(node->font);
        case WM_MOUSEWHEEL:
        case WM_CONTEXTMENU:
            // Unhandled wheel turns and context-menu requests go up to the parent.
            return FindNode(node->parent) ? ::SendMessage(node->parent, message, wParam, lParam)
                                          : 0;
        default:
            return 0;
    }
}

// Gives the message this window is handling to DefWindowProc with its original arguments, so
// changes a handler made to its own parameters have no effect. The search runs from the newest
// frame because a handler may have sent messages to other windows whose frames lie on top. Outside
// a message it returns 0.
LRESULT CWnd::Default() {
    for (auto it = markui::t_frames.rbegin(); it != markui::t_frames.rend(); ++it) {
        if (it->window == this) {
            return DefWindowProc(it->msg.message, it->msg.wParam, it->msg.lParam);
        }
    }
    return 0;
}

// The pointer leads into the frame stack, which a nested message can reallocate and the end of the
// handler pops. Copy the MSG if it is needed beyond that.
const MSG* CWnd::GetCurrentMessage() {
    return markui::t_frames.empty() ? nullptr : &markui::t_frames.back().msg;
}

const char* CWnd::GetWindowClassName() const {
    const markui::MessageMap* map = GetMessageMap();
    return map && map->className ? map->className : "CWnd";
}

// This and the handlers below are what a derived handler reaches by calling its base: each asks
// Default() for the default processing of the running message. The parameters are unnamed because
// Default() takes the values from the recorded frame.
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
// Ends in DefWindowProc's WM_CLOSE case, which destroys the window. A derived handler that does
// not call this keeps the window open.
void CWnd::OnClose() {
    Default();
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
// The default passes the wheel turn up, so the value returned is the parent's answer, or 0 without
// a parent.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
// Leaves the colours as they came, so the asking control keeps its defaults.
void CWnd::OnCtlColor(CtlColor&, CWnd*, UINT) {}

// A plain window has no state of its own. SubclassWindow takes a null state as its cue to ask the
// new object for one.
std::unique_ptr<markui::ControlState> CWnd::CreateState() const {
    return nullptr;
}

namespace {

// A plain window, and one of a class the template names: no properties or styles of their own.
[[maybe_unused]] const bool kWindowsRegistered =
    markui::RegisterControlClass(markui::ControlKind::Window, {.name = "window"}) &&
    markui::RegisterControlClass(markui::ControlKind::Custom, {.name = "custom"});

// The colours the parent's hook gives a control of a kind that asks for them.
void ColorsProperty(const WindowNode& n, nlohmann::json& v) {
    const markui::ControlClass* cls = markui::FindControlClass(n.kind);
    // Returning without assigning leaves `v` as it was, which is how a property stays unset for
    // windows it does not apply to.
    if (!cls || !cls->ctlColor || !n.parent) {
        return;
    }
    // Reading this property sends a real message, so the parent's handler runs as part of it. It
    // must therefore happen on the node's own thread.
    const CtlColor colors = markui::AskCtlColor(n.handle, cls->ctlColor(n.style));
    if (colors.changed) {
        v = {{"text", markui::ColorValue(colors.text)},
             {"back", colors.transparent ? nlohmann::json("transparent")
                                         : markui::ColorValue(colors.back)}};
    }
}

// Set for windows styled with WS_VSCROLL or of a class that scrolls regardless; for others `v` is
// left alone.
void VScrollProperty(const WindowNode& n, nlohmann::json& v) {
    const markui::ControlClass* cls = markui::FindControlClass(n.kind);
    if ((n.style & WS_VSCROLL) || (cls && cls->alwaysScrolls)) {
        v = {{"min", n.vscroll.min},
             {"max", n.vscroll.max},
             {"page", n.vscroll.page},
             {"pos", n.vscroll.pos}};
    }
}

}  // namespace

const std::vector<markui::Property>& CWnd::Properties() {
    using markui::WindowNode;
    using nlohmann::json;
    // Pairs a property name with a function that reads it from a node. The table is built on first
    // use and shared afterwards. The caption goes through ObservableText, so password text is
    // masked here too.
    static const std::vector<markui::Property> kProperties = {
        {"handle", [](const WindowNode& n, json& v) { v = HwndId(n.handle); }},
        {"kind",
         [](const WindowNode& n, json& v) {
             // A plain window created from a template is reported as a dialog; the node's own kind
             // stays Window.
             v = n.kind == markui::ControlKind::Window && n.templateId ? "dialog"
                                                                       : markui::KindName(n.kind);
         }},
        {"id", [](const WindowNode& n, json& v) { v = n.id; }},
        {"className", [](const WindowNode& n, json& v) { v = n.className; }},
        {"templateId",
         [](const WindowNode& n, json& v) {
             if (n.templateId) {
                 v = n.templateId;
             }
         }},
        {"caption", [](const WindowNode& n, json& v) { v = ObservableText(n); }},
        {"rect",
         [](const WindowNode& n, json& v) {
             v = {{"x", n.rect.left},
                  {"y", n.rect.top},
                  {"width", n.rect.Width()},
                  {"height", n.rect.Height()}};
         }},
        {"visible", [](const WindowNode& n, json& v) { v = (n.style & WS_VISIBLE) != 0; }},
        {"enabled", [](const WindowNode& n, json& v) { v = (n.style & WS_DISABLED) == 0; }},
        {"focus", [](const WindowNode& n, json& v) { v = markui::FocusHandle() == n.handle; }},
        {"style", [](const WindowNode& n, json& v) { v = markui::StyleNames(n); }},
        {"vscroll", &VScrollProperty},
        {"colors", &ColorsProperty},
    };
    return kProperties;
}

// Answers for Shift, Ctrl and Alt from the modifiers set on this thread; other keys read as up. A
// held key has the top bit set, which makes the short negative, so both the usual tests, below
// zero and against 0x8000, work. The toggle bit is not modelled.
short GetKeyState(int virtualKey) {
    unsigned flag = 0;
    switch (virtualKey) {
        case VK_SHIFT:
            flag = static_cast<unsigned>(markui::KeyModifiers::Shift);
            break;
        case VK_CONTROL:
            flag = static_cast<unsigned>(markui::KeyModifiers::Ctrl);
            break;
        case VK_MENU:
            flag = static_cast<unsigned>(markui::KeyModifiers::Alt);
            break;
        default:
            return 0;
    }
    return (markui::t_heldModifiers & flag) ? static_cast<short>(0x8000) : 0;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) {
        return FALSE;
    }
    point->x = markui::g_cursorX.load();
    point->y = markui::g_cursorY.load();
    return TRUE;
}

// Packs the current cursor position with x in the low word and y in the high one: (100, 50) gives
// 0x00320064. Negative coordinates keep their low 16 bits, so the caller must read each half as a
// signed value.
DWORD GetMessagePos() {
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(markui::g_cursorX.load()),
                                       static_cast<WORD>(markui::g_cursorY.load())));
}
