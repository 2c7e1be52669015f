#include "platform/windows/Snapshot.h"

#include <cstdio>

#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/Menu.h"
#include "platform/windows/ProgressCtrl.h"
#include "platform/windows/SpinButtonCtrl.h"
#include "platform/windows/Static.h"
#include "platform/windows/ToolTipCtrl.h"

namespace markui {

namespace {

const std::vector<Property>& OwnPropertiesOf(ControlKind kind) {
    static const std::vector<Property> kNone;
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox:
            return CButton::Properties();
        case ControlKind::Edit:
            return CEdit::Properties();
        case ControlKind::Label:
            return CStatic::Properties();
        case ControlKind::ComboBox:
            return CComboBox::Properties();
        case ControlKind::ListView:
            return CListCtrl::Properties();
        case ControlKind::Progress:
            return CProgressCtrl::Properties();
        case ControlKind::Spin:
            return CSpinButtonCtrl::Properties();
        case ControlKind::ToolTip:
            return CToolTipCtrl::Properties();
        case ControlKind::Menu:
            return MenuProperties();
        default:
            return kNone;
    }
}

struct StyleName {
    DWORD mask;
    DWORD value;
    const char* name;
};

const std::vector<StyleName>& KindStyleNames(ControlKind kind) {
    static const std::vector<StyleName> kButton = {{BS_TYPEMASK, BS_DEFPUSHBUTTON, "defaultButton"},
                                                   {BS_TYPEMASK, BS_OWNERDRAW, "ownerDraw"},
                                                   {BS_ICON, BS_ICON, "icon"}};
    static const std::vector<StyleName> kCheck = {{BS_TYPEMASK, BS_3STATE, "threeState"},
                                                  {BS_TYPEMASK, BS_AUTO3STATE, "threeState"}};
    static const std::vector<StyleName> kEdit = {{ES_READONLY, ES_READONLY, "readOnly"},
                                                 {ES_NUMBER, ES_NUMBER, "digitsOnly"},
                                                 {ES_MULTILINE, ES_MULTILINE, "multiline"},
                                                 {ES_PASSWORD, ES_PASSWORD, "password"},
                                                 {0x3, ES_RIGHT, "right"},
                                                 {0x3, ES_CENTER, "center"}};
    static const std::vector<StyleName> kLabel = {
        {SS_SUNKEN, SS_SUNKEN, "sunken"},      {SS_TYPEMASK, SS_RIGHT, "right"},
        {SS_TYPEMASK, SS_CENTER, "center"},    {SS_TYPEMASK, SS_ICON, "icon"},
        {SS_TYPEMASK, SS_BLACKFRAME, "frame"}, {SS_NOTIFY, SS_NOTIFY, "notify"}};
    static const std::vector<StyleName> kCombo = {{CBS_SORT, CBS_SORT, "sorted"},
                                                  {0x3, CBS_DROPDOWNLIST, "dropDownList"},
                                                  {0x3, CBS_DROPDOWN, "dropDown"}};
    static const std::vector<StyleName> kList = {
        {LVS_TYPEMASK, LVS_REPORT, "report"},
        {LVS_SINGLESEL, LVS_SINGLESEL, "singleSelection"},
        {LVS_SHOWSELALWAYS, LVS_SHOWSELALWAYS, "showSelectionAlways"}};
    static const std::vector<StyleName> kNone;
    switch (kind) {
        case ControlKind::PushButton:
            return kButton;
        case ControlKind::CheckBox:
            return kCheck;
        case ControlKind::Edit:
            return kEdit;
        case ControlKind::Label:
            return kLabel;
        case ControlKind::ComboBox:
            return kCombo;
        case ControlKind::ListView:
            return kList;
        default:
            return kNone;
    }
}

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
            const std::vector<Property>& own = OwnPropertiesOf(static_cast<ControlKind>(k));
            all.insert(all.end(), own.begin(), own.end());
            tables->push_back(std::move(all));
        }
        return tables;
    }();
    return (*kTables)[static_cast<size_t>(kind)];
}

const char* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Window:
            return "window";
        case ControlKind::PushButton:
            return "button";
        case ControlKind::CheckBox:
            return "checkBox";
        case ControlKind::RadioButton:
            return "radio";
        case ControlKind::GroupBox:
            return "groupBox";
        case ControlKind::Edit:
            return "edit";
        case ControlKind::Label:
            return "label";
        case ControlKind::ComboBox:
            return "comboBox";
        case ControlKind::ListView:
            return "list";
        case ControlKind::Progress:
            return "progress";
        case ControlKind::Spin:
            return "spin";
        case ControlKind::ToolTip:
            return "toolTip";
        case ControlKind::Menu:
            return "menu";
        case ControlKind::Custom:
            return "custom";
    }
    return "window";
}

nlohmann::json StyleNames(const WindowNode& node) {
    nlohmann::json names = nlohmann::json::array();
    static const std::vector<StyleName> kCommon = {{WS_GROUP, WS_GROUP, "group"},
                                                   {WS_TABSTOP, WS_TABSTOP, "tabStop"},
                                                   {WS_VSCROLL, WS_VSCROLL, "vscroll"},
                                                   {WS_CAPTION, WS_CAPTION, "caption"},
                                                   {WS_THICKFRAME, WS_THICKFRAME, "resizable"}};
    for (const std::vector<StyleName>* table : {&kCommon, &KindStyleNames(node.kind)}) {
        for (const StyleName& entry : *table) {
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
