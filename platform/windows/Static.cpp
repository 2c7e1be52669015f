#include "platform/windows/Static.h"

#include <nlohmann/json.hpp>

#include "platform/windows/ControlClass.h"

BEGIN_MESSAGE_MAP(CStatic, CWnd)
END_MESSAGE_MAP()

namespace {

// The label kind, for the dialog builder.
DWORD LabelStyle(markui::CtlStyle s) {
    using markui::CtlStyle;
    DWORD style = HasStyle(s, CtlStyle::Icon)         ? SS_ICON
                  : HasStyle(s, CtlStyle::Frame)      ? SS_BLACKFRAME
                  : HasStyle(s, CtlStyle::RightAlign) ? SS_RIGHT
                  : HasStyle(s, CtlStyle::Center)     ? SS_CENTER
                                                      : SS_LEFT;
    return style | (HasStyle(s, CtlStyle::Sunken) ? SS_SUNKEN : 0);
}
// The styles a snapshot names.
constexpr markui::StyleName kLabelStyleNames[] = {
    {SS_SUNKEN, SS_SUNKEN, "sunken"},      {SS_TYPEMASK, SS_RIGHT, "right"},
    {SS_TYPEMASK, SS_CENTER, "center"},    {SS_TYPEMASK, SS_ICON, "icon"},
    {SS_TYPEMASK, SS_BLACKFRAME, "frame"}, {SS_NOTIFY, SS_NOTIFY, "notify"}};
UINT LabelColors(DWORD) {
    return CTLCOLOR_STATIC;
}
[[maybe_unused]] const bool kLabelRegistered = markui::RegisterControlClass(
    markui::ControlKind::Label, {.name = "label",
                                 .properties = &CStatic::Properties,
                                 .styleNames = kLabelStyleNames,
                                 .ctlColor = &LabelColors,
                                 .create = &markui::MakeControl<CStatic>,
                                 .style = &LabelStyle});

}  // namespace

using markui::StaticState;

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateNode(markui::ControlKind::Label, text, style, rect, parent, id);
}

std::unique_ptr<markui::ControlState> CStatic::CreateState() const {
    return std::make_unique<StaticState>();
}

HICON CStatic::SetIcon(HICON icon) {
    StaticState* state = Node() ? Node()->StateAs<StaticState>() : nullptr;
    if (!state) {
        return nullptr;
    }
    HICON previous = state->icon;
    state->icon = icon;
    markui::TreeChanged(m_hWnd);
    return previous;
}

HICON CStatic::GetIcon() const {
    StaticState* state = Node() ? Node()->StateAs<StaticState>() : nullptr;
    return state ? state->icon : nullptr;
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    StaticState* state = Node() ? Node()->StateAs<StaticState>() : nullptr;
    if (!state) {
        return nullptr;
    }
    HBITMAP previous = state->bitmap;
    state->bitmap = bitmap;
    markui::TreeChanged(m_hWnd);
    return previous;
}

HBITMAP CStatic::GetBitmap() const {
    StaticState* state = Node() ? Node()->StateAs<StaticState>() : nullptr;
    return state ? state->bitmap : nullptr;
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    markui::WindowNode* node = Node();
    if (node && (node->style & SS_NOTIFY) && !(node->style & WS_DISABLED)) {
        if (message == WM_LBUTTONUP) {
            markui::NotifyParentCommand(m_hWnd, STN_CLICKED);
            return 0;
        }
        if (message == WM_LBUTTONDBLCLK) {
            markui::NotifyParentCommand(m_hWnd, STN_DBLCLK);
            return 0;
        }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

const std::vector<markui::Property>& CStatic::Properties() {
    static const std::vector<markui::Property> kProperties = {
        {"icon",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<StaticState>();
             if (s && s->icon) {
                 v = IconId(s->icon);
             }
         }},
        {"bitmap",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<StaticState>();
             if (s && s->bitmap) {
                 v = BitmapId(s->bitmap);
             }
         }},
    };
    return kProperties;
}
