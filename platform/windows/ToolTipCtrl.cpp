#include "platform/windows/ToolTipCtrl.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/text/CodePage.h"
#include "platform/windows/ControlClass.h"
#include "platform/windows/Snapshot.h"

BEGIN_MESSAGE_MAP(CToolTipCtrl, CWnd)
END_MESSAGE_MAP()

using markui::ToolTipState;
using markui::ToolTipTool;

namespace {

// Made in code only, never from a template.
[[maybe_unused]] const bool kToolTipRegistered = markui::RegisterControlClass(
    markui::ControlKind::ToolTip, {.name = "toolTip", .properties = &CToolTipCtrl::Properties});

ToolTipState* StateOf(const CWnd* tip) {
    markui::WindowNode* node = tip->Node();
    return node ? node->StateAs<ToolTipState>() : nullptr;
}

}  // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    return CreateNode(markui::ControlKind::ToolTip, L"", style & ~WS_VISIBLE, CRect(), parent, 0);
}

std::unique_ptr<markui::ControlState> CToolTipCtrl::CreateState() const {
    return std::make_unique<ToolTipState>();
}

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCTSTR text, LPCRECT rect, UINT toolId) {
    ToolTipState* state = StateOf(this);
    if (!state || !window) {
        return FALSE;
    }
    ToolTipTool tool;
    tool.window = window->GetSafeHwnd();
    tool.id = toolId;
    tool.rect = rect ? CRect(*rect) : CRect();
    tool.text = text ? text : L"";
    state->tools.push_back(tool);
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* window, UINT toolId) {
    if (ToolTipState* state = StateOf(this)) {
        HWND handle = window ? window->GetSafeHwnd() : nullptr;
        std::erase_if(state->tools, [&](const ToolTipTool& tool) {
            return tool.window == handle && tool.id == toolId;
        });
        markui::TreeChanged(m_hWnd);
    }
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* window, UINT toolId) {
    if (ToolTipState* state = StateOf(this)) {
        HWND handle = window ? window->GetSafeHwnd() : nullptr;
        for (ToolTipTool& tool : state->tools) {
            if (tool.window == handle && tool.id == toolId) {
                tool.text = text ? text : L"";
            }
        }
        markui::TreeChanged(m_hWnd);
    }
}

BOOL CToolTipCtrl::SetTitle(UINT icon, LPCTSTR title) {
    ToolTipState* state = StateOf(this);
    if (!state) {
        return FALSE;
    }
    state->titleIcon = icon;
    state->title = title ? title : L"";
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

void CToolTipCtrl::SetTipTextColor(COLORREF colour) {
    if (ToolTipState* state = StateOf(this)) {
        state->textColor = colour;
        markui::TreeChanged(m_hWnd);
    }
}

void CToolTipCtrl::SetDelayTime(DWORD kind, int milliseconds) {
    ToolTipState* state = StateOf(this);
    if (!state || kind > TTDT_INITIAL) {
        return;
    }
    if (kind == TTDT_AUTOMATIC) {
        // One value sets all three, in the platform's proportions.
        state->delays[TTDT_INITIAL] = milliseconds;
        state->delays[TTDT_RESHOW] = milliseconds / 5;
        state->delays[TTDT_AUTOPOP] = milliseconds * 10;
    } else {
        state->delays[kind] = milliseconds;
    }
    markui::TreeChanged(m_hWnd);
}

int CToolTipCtrl::GetDelayTime(DWORD kind) const {
    ToolTipState* state = StateOf(this);
    return state && kind <= TTDT_INITIAL ? state->delays[kind] : 0;
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
    ToolTipState* state = StateOf(this);
    if (!state) {
        return -1;
    }
    const int previous = state->maxWidth;
    state->maxWidth = width;
    return previous;
}

void CToolTipCtrl::Activate(BOOL activate) {
    if (ToolTipState* state = StateOf(this)) {
        state->active = activate != FALSE;
        markui::TreeChanged(m_hWnd);
    }
}

int CToolTipCtrl::GetToolCount() const {
    ToolTipState* state = StateOf(this);
    return state ? static_cast<int>(state->tools.size()) : 0;
}

const std::vector<markui::Property>& CToolTipCtrl::Properties() {
    static const std::vector<markui::Property> kProperties = {
        {"tools",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             v = nlohmann::json::array();
             if (auto* s = n.StateAs<ToolTipState>()) {
                 for (const ToolTipTool& tool : s->tools) {
                     v.push_back({{"window", HwndId(tool.window)},
                                  {"id", tool.id},
                                  {"text", WideToUtf8(tool.text.View())}});
                 }
             }
         }},
        {"title",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ToolTipState>()) {
                 v = WideToUtf8(s->title.View());
             }
         }},
        {"textColor",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ToolTipState>()) {
                 v = markui::ColorValue(s->textColor);
             }
         }},
        {"delays",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ToolTipState>()) {
                 v = {{"initial", s->delays[TTDT_INITIAL]},
                      {"autoPop", s->delays[TTDT_AUTOPOP]},
                      {"reshow", s->delays[TTDT_RESHOW]}};
             }
         }},
        {"active",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ToolTipState>()) {
                 v = s->active;
             }
         }},
    };
    return kProperties;
}
