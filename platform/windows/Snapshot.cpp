#include "platform/windows/Snapshot.h"

#include <cstdio>

#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"
#include "platform/windows/ControlClass.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Menu.h"

namespace markui {

namespace {

nlohmann::json SnapshotNode(const WindowNode& node) {
    nlohmann::json snapshot = nlohmann::json::object();
    for (const Property& property : PropertiesOf(node.kind)) {
        nlohmann::json value;
        property.get(node, value);
        if (!value.is_null()) {
            snapshot[property.name] = std::move(value);
        }
    }
    nlohmann::json children = nlohmann::json::array();
    for (HWND child : node.children) {
        if (WindowNode* c = FindNode(child)) {
            children.push_back(SnapshotNode(*c));
        }
    }
    snapshot["children"] = std::move(children);
    return snapshot;
}

}  // namespace

const std::vector<Property>& PropertiesOf(ControlKind kind) {
    static const auto* kTables = [] {
        auto* tables = new std::vector<std::vector<Property>>();
        for (int k = 0; k <= static_cast<int>(ControlKind::Custom); ++k) {
            std::vector<Property> all = CWnd::Properties();
            const ControlClass* cls = FindControlClass(static_cast<ControlKind>(k));
            if (cls && cls->properties) {
                const std::vector<Property>& own = cls->properties();
                all.insert(all.end(), own.begin(), own.end());
            }
            tables->push_back(std::move(all));
        }
        return tables;
    }();
    return (*kTables)[static_cast<size_t>(kind)];
}

const char* KindName(ControlKind kind) {
    const ControlClass* cls = FindControlClass(kind);
    return cls && cls->name ? cls->name : "window";
}

nlohmann::json StyleNames(const WindowNode& node) {
    static constexpr StyleName kCommon[] = {{WS_GROUP, WS_GROUP, "group"},
                                            {WS_TABSTOP, WS_TABSTOP, "tabStop"},
                                            {WS_VSCROLL, WS_VSCROLL, "vscroll"},
                                            {WS_CAPTION, WS_CAPTION, "caption"},
                                            {WS_THICKFRAME, WS_THICKFRAME, "resizable"}};
    const ControlClass* cls = FindControlClass(node.kind);
    nlohmann::json names = nlohmann::json::array();
    for (std::span<const StyleName> table :
         {std::span<const StyleName>(kCommon),
          cls ? cls->styleNames : std::span<const StyleName>()}) {
        for (const StyleName& entry : table) {
            if ((node.style & entry.mask) == entry.value) {
                names.push_back(entry.name);
            }
        }
    }
    return names;
}

nlohmann::json ColorValue(COLORREF colour) {
    if (colour == CLR_NONE || colour == CLR_DEFAULT) {
        return nullptr;
    }
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour),
                  GetBValue(colour));
    return text;
}

nlohmann::json SnapshotWindow(HWND handle) {
    WindowNode* node = FindNode(handle);
    return node ? SnapshotNode(*node) : nlohmann::json();
}

std::vector<HWND> ThreadTopLevelWindows() {
    std::vector<HWND> windows = TopLevelWindows();
    const DWORD thread = GetCurrentThreadId();
    std::erase_if(windows, [thread](HWND handle) {
        const WindowNode* node = FindNode(handle);
        return !node || node->thread != thread;
    });
    return windows;
}

nlohmann::json SnapshotAll() {
    nlohmann::json windows = nlohmann::json::array();
    for (HWND handle : ThreadTopLevelWindows()) {
        windows.push_back(SnapshotWindow(handle));
    }
    return {{"windows", std::move(windows)},
            {"focus", HwndId(FocusHandle())},
            {"modal", HwndId(InnermostModalDialog())},
            {"menu", HwndId(TrackedMenuWindow())}};
}

std::string DescribeWindow(HWND handle) {
    WindowNode* node = FindNode(handle);
    if (!node) {
        return "no window";
    }
    std::string text = "\"" + WideToUtf8(node->caption.View()) + "\" (" + node->className;
    if (node->templateId) {
        text += ", template " + std::to_string(node->templateId);
    }
    text += ")\n" + SnapshotWindow(handle).dump(2);
    return text;
}

}  // namespace markui
