#include "console/ConsoleWindows.h"

#include "console/StateDiff.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Sync.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using nlohmann::json;

#include "platform/windows/Dialog.h"
#include "platform/windows/Input.h"
#include "platform/windows/Menu.h"
#include "platform/windows/Observer.h"
#include "platform/windows/Snapshot.h"

namespace {

// Children lists become objects keyed by handle, and a list control's rows objects keyed by
// position, at every depth, in place.
void KeyChildren(json& node) {
    if (auto rows = node.find("rows"); rows != node.end() && rows->is_array()) {
        *rows = KeyedByPosition(std::move(*rows));
    }
    auto children = node.find("children");
    if (children == node.end() || !children->is_array()) {
        return;
    }
    for (json& child : *children) {
        KeyChildren(child);
    }
    *children = KeyedByMember(std::move(*children), "handle");
}

// The console's snapshot of a window or control, the `order`th among its siblings.
json ConsoleWindow(HWND handle, int order) {
    json window = markui::SnapshotWindow(handle);
    DropNulls(window);
    KeyChildren(window);
    window["order"] = order;
    return window;
}

std::string WindowKey(HWND handle) {
    return std::to_string(HwndId(handle));
}

// An unsigned number is taken as a handle id and a string as a name to parse; anything else, a
// missing window included, parses as the empty name.
markui::WindowRef RefOf(const json& window) {
    if (window.is_number_unsigned()) {
        return markui::WindowRef::Of(HwndFromId(window.get<uint32_t>()));
    }
    return markui::WindowRef::Parse(window.is_string() ? window.get<std::string>() : "");
}

// "F2", "Esc", "Enter", "Up", "A", "5" -> the virtual key, 0 for an unknown name.
UINT VirtualKey(const std::string& name) {
    static const std::pair<const char*, UINT> kNames[] = {
        {"Esc", VK_ESCAPE},    {"Escape", VK_ESCAPE}, {"Enter", VK_RETURN},  {"Return", VK_RETURN},
        {"Tab", VK_TAB},       {"Space", VK_SPACE},   {"Back", VK_BACK},     {"Backspace", VK_BACK},
        {"Delete", VK_DELETE}, {"Del", VK_DELETE},    {"Insert", VK_INSERT}, {"Home", VK_HOME},
        {"End", VK_END},       {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Up", VK_UP},
        {"Down", VK_DOWN},     {"Left", VK_LEFT},     {"Right", VK_RIGHT},
    };
    for (const auto& [known, key] : kNames) {
        if (name == known) {
            return key;
        }
    }
    // "F2" gives n = 2 and so VK_F1 + 1. "F13" is out of range and, being three characters long,
    // ends as 0. A lone "F" skips this branch and is the letter key.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) {
            return VK_F1 + static_cast<UINT>(n - 1);
        }
    }
    // Virtual key codes of letters and digits equal their upper-case ASCII codes, so "a" gives 65,
    // the code of 'A'.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return 0;
}

// The page draws a close box only on a top-level window with a title bar. Closing any other
// (a docked panel, a document view, a button inside the main window) would leave nothing to
// drive until a restart. An unknown window is left to the door, which says so.
bool HasCloseBox(HWND handle) {
    const markui::WindowNode* node = markui::FindNode(handle);
    return node == nullptr || (node->parent == nullptr && (node->style & WS_CAPTION) == WS_CAPTION);
}

// Starts the input the action describes; null with `why` set when the action is malformed or
// would close `keepOpen`.
markui::InputResult StartInput(const json& action, HWND keepOpen, std::string& why) {
    using namespace markui;
    const std::string what = action.value("action", "");
    const WindowRef window = RefOf(action.value("window", json()));
    const int control = action.value("control", 0);
    if (what == "click") {
        return input::Click(window, control);
    }
    if (what == "check") {
        return action.contains("state")
                   ? input::SetCheck(window, control, action["state"].get<int>())
                   : input::Click(window, control);
    }
    if (what == "text") {
        return input::EnterText(window, control, CString(Utf8ToWide(action.value("text", ""))));
    }
    if (what == "combo") {
        if (action.contains("entry")) {
            return input::ChooseText(window, control,
                                     CString(Utf8ToWide(action["entry"].get<std::string>())));
        }
        return input::ChooseIndex(window, control, action.value("index", -1));
    }
    if (what == "list") {
        const std::string button = action.value("button", "left");
        return input::ListClick(window, control, action.value("row", -1), action.value("column", 0),
                                button == "right" ? MouseButton::Right : MouseButton::Left,
                                button == "double");
    }
    if (what == "key") {
        const UINT key = VirtualKey(action.value("key", ""));
        if (key == 0) {
            why = "unknown key \"" + action.value("key", "") + "\"";
            return nullptr;
        }
        KeyModifiers modifiers = KeyModifiers::None;
        if (action.value("ctrl", false))
            modifiers = modifiers | KeyModifiers::Ctrl;
        if (action.value("shift", false))
            modifiers = modifiers | KeyModifiers::Shift;
        if (action.value("alt", false))
            modifiers = modifiers | KeyModifiers::Alt;
        return input::Key(window, key, modifiers, control);
    }
    if (what == "menu") {
        return input::PickMenu(action.value("item", 0u));
    }
    if (what == "close") {
        const HWND target = ResolveWindow(window);
        if (keepOpen != nullptr && target == keepOpen) {
            why = "the station's main window is not closed from the console (stop the station)";
            return nullptr;
        }
        if (!HasCloseBox(target)) {
            why =
                "the window has no close box (a window inside another, or one without a title "
                "bar, closes with its own controls)";
            return nullptr;
        }
        return input::Close(window);
    }
    if (what == "spin") {
        return input::SpinStep(window, control, action.value("delta", 1));
    }
    why = "unknown input \"" + what + "\"";
    return nullptr;
}

}  // namespace

json ConsoleSnapshotWindows() {
    json windows = json::object();
    int order = 0;
    for (HWND handle : markui::ThreadTopLevelWindows()) {
        windows[WindowKey(handle)] = ConsoleWindow(handle, order++);
    }
    json state = ConsoleModalAndMenu();
    state["windows"] = std::move(windows);
    return state;
}

json ConsoleModalAndMenu() {
    return {{"modal", HwndId(markui::InnermostModalDialog())},
            {"menu", HwndId(markui::TrackedMenuWindow())}};
}

json CConsoleWindowFeed::Snapshot(HWND handle, int order, Versions& seen) {
    // The versions before the snapshot: a change after it is seen next time.
    std::vector<HWND> windows = {handle};
    for (size_t i = 0; i < windows.size(); ++i) {
        seen[windows[i]] = markui::OwnChangeVersion(windows[i]);
        if (const markui::WindowNode* node = markui::FindNode(windows[i])) {
            windows.insert(windows.end(), node->children.begin(), node->children.end());
        }
    }
    ++m_snapshots;
    return ConsoleWindow(handle, order);
}

void CConsoleWindowFeed::Walk(HWND handle, std::vector<std::string>& path, int order,
                              const Versions& before, Versions& after,
                              std::vector<SStateEntry>& changes) {
    const uint64_t own = markui::OwnChangeVersion(handle);
    if (const auto last = before.find(handle); last == before.end() || last->second != own) {
        changes.push_back({path, Snapshot(handle, order, after)});
        return;
    }
    after[handle] = own;
    const markui::WindowNode* node = markui::FindNode(handle);
    if (node == nullptr) {
        return;
    }
    // Counted as the snapshot counts them: the children that exist.
    int childOrder = 0;
    path.push_back("children");
    for (HWND child : node->children) {
        if (markui::FindNode(child) != nullptr) {
            path.push_back(WindowKey(child));
            Walk(child, path, childOrder++, before, after, changes);
            path.pop_back();
        }
    }
    path.pop_back();
}

std::vector<SStateEntry> CConsoleWindowFeed::Changes() {
    std::vector<SStateEntry> changes;
    json all = json::object();  // every window, on the first look
    std::unordered_map<HWND, STopLevel> seen;
    int order = 0;
    for (HWND handle : markui::ThreadTopLevelWindows()) {
        const std::string key = WindowKey(handle);
        STopLevel now{markui::WindowChangeVersion(handle), order, {}};
        const auto last = m_seen.find(handle);
        if (!m_looked) {
            all[key] = Snapshot(handle, order, now.own);
        } else if (last == m_seen.end() || last->second.order != order) {
            // New, or moved up the list (one before it went): its "order" changed.
            changes.push_back({{"windows", key}, Snapshot(handle, order, now.own)});
        } else if (last->second.tree != now.tree) {
            std::vector<std::string> path = {"windows", key};
            Walk(handle, path, order, last->second.own, now.own, changes);
        } else {
            now.own = std::move(last->second.own);
        }
        seen.emplace(handle, std::move(now));
        ++order;
    }
    for (const auto& entry : m_seen) {
        if (!seen.contains(entry.first)) {
            changes.push_back({{"windows", WindowKey(entry.first)}, nullptr});
        }
    }
    if (!m_looked) {
        changes.push_back({{"windows"}, std::move(all)});
        m_looked = true;
    }
    m_seen = std::move(seen);
    return changes;
}

json ConsoleRawSnapshot() {
    return markui::SnapshotAll();
}

uint64_t ConsoleWindowsVersion() {
    return markui::ChangeVersion();
}

std::string ConsoleInjectInput(const json& action, DWORD uiThread, DWORD timeoutMs, HWND keepOpen) {
    // The input starts on the UI thread, so that the door resolves names and menus there and
    // queues the input on that thread; a task posted behind the input runs once the window
    // has taken it (it may still run: a click that opened a modal dialog).
    //
    // The state both sides share is plain locked state, not a kernel object of the layer: the
    // queue may destroy a finished task, and with it the last reference, while it holds the
    // layer's own lock.
    struct SInjection {
        std::mutex lock;
        std::condition_variable done;
        bool taken = false;
        markui::InputResult receipt;
        std::string why;

        void Finish() {
            {
                std::lock_guard<std::mutex> hold(lock);
                taken = true;
            }
            done.notify_all();
        }
    };
    auto injection = std::make_shared<SInjection>();
    const BOOL posted = platform::PostThreadTask(uiThread, [injection, action, uiThread, keepOpen] {
        markui::InputResult receipt;
        std::string why;
        try {
            receipt = StartInput(action, keepOpen, why);
        } catch (const json::exception& e) {
            why = std::string("bad input: ") + e.what();
        }
        {
            std::lock_guard<std::mutex> hold(injection->lock);
            injection->receipt = receipt;
            injection->why = why;
        }
        if (!receipt || !platform::PostThreadTask(uiThread, [injection] { injection->Finish(); })) {
            injection->Finish();
        }
    });
    if (!posted) {
        return "the window thread is gone";
    }
    std::unique_lock<std::mutex> hold(injection->lock);
    if (!injection->done.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                  [&] { return injection->taken; })) {
        return "the window thread did not take the input in time (busy?)";
    }
    if (!injection->receipt) {
        return injection->why;
    }
    return injection->receipt->Refused() ? injection->receipt->Reason() : "";
}
