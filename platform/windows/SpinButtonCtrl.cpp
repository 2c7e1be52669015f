#include "platform/windows/SpinButtonCtrl.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/windows/ControlClass.h"

BEGIN_MESSAGE_MAP(CSpinButtonCtrl, CWnd)
END_MESSAGE_MAP()

using markui::SpinState;

namespace {

// The spin kind, for the dialog builder: an auto-buddy spin takes the control before it.
DWORD SpinStyle(markui::CtlStyle s) {
    using markui::CtlStyle;
    DWORD style = UDS_ARROWKEYS | UDS_ALIGNRIGHT;
    style |= HasStyle(s, CtlStyle::AutoBuddy) ? UDS_AUTOBUDDY | UDS_SETBUDDYINT : 0;
    return style | (HasStyle(s, CtlStyle::Horizontal) ? UDS_HORZ : 0);
}
void TakeAutoBuddy(CWnd& control, const markui::ControlTemplate&, HWND previous) {
    if ((control.GetStyle() & UDS_AUTOBUDDY) && previous) {
        static_cast<CSpinButtonCtrl&>(control).SetBuddy(CWnd::FromHandle(previous));
    }
}
[[maybe_unused]] const bool kSpinRegistered = markui::RegisterControlClass(
    markui::ControlKind::Spin, {.name = "spin",
                                .properties = &CSpinButtonCtrl::Properties,
                                .create = &markui::MakeControl<CSpinButtonCtrl>,
                                .style = &SpinStyle,
                                .setUp = &TakeAutoBuddy});

SpinState* StateOf(const CWnd* spin) {
    markui::WindowNode* node = spin->Node();
    return node ? node->StateAs<SpinState>() : nullptr;
}

int ClampToRange(const SpinState& state, int pos) {
    return std::clamp(pos, std::min(state.lower, state.upper), std::max(state.lower, state.upper));
}

}  // namespace

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateNode(markui::ControlKind::Spin, L"", style, rect, parent, id);
}

std::unique_ptr<markui::ControlState> CSpinButtonCtrl::CreateState() const {
    return std::make_unique<SpinState>();
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    SpinState* state = StateOf(this);
    if (!state) {
        return nullptr;
    }
    CWnd* previous = FromHandle(state->buddy);
    state->buddy = buddy ? buddy->GetSafeHwnd() : nullptr;
    markui::TreeChanged(m_hWnd);
    return previous;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    SpinState* state = StateOf(this);
    return state ? FromHandle(state->buddy) : nullptr;
}

void CSpinButtonCtrl::SetRange(short lower, short upper) {
    SetRange32(lower, upper);
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    if (SpinState* state = StateOf(this)) {
        state->lower = lower;
        state->upper = upper;
        state->pos = ClampToRange(*state, state->pos);
        markui::TreeChanged(m_hWnd);
    }
}

DWORD CSpinButtonCtrl::GetRange() const {
    SpinState* state = StateOf(this);
    return state ? static_cast<DWORD>(
                       MAKELONG(static_cast<WORD>(state->upper), static_cast<WORD>(state->lower)))
                 : 0;
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    SpinState* state = StateOf(this);
    lower = state ? state->lower : 0;
    upper = state ? state->upper : 0;
}

int CSpinButtonCtrl::SetPos(int pos) {
    SpinState* state = StateOf(this);
    if (!state) {
        return 0;
    }
    const int previous = state->pos;
    state->pos = ClampToRange(*state, pos);
    if (state->pos != previous) {
        markui::TreeChanged(m_hWnd);
    }
    return previous;
}

int CSpinButtonCtrl::GetPos() const {
    SpinState* state = StateOf(this);
    return state ? state->pos : 0;
}

int CSpinButtonCtrl::SetBase(int base) {
    SpinState* state = StateOf(this);
    if (!state || (base != 10 && base != 16)) {
        return 0;
    }
    const int previous = state->base;
    state->base = base;
    return previous;
}

BOOL CSpinButtonCtrl::SetAccel(int count, UDACCEL* accel) {
    SpinState* state = StateOf(this);
    if (!state || count < 0 || (count > 0 && !accel)) {
        return FALSE;
    }
    state->accel.assign(accel, accel + count);
    return TRUE;
}

void CSpinButtonCtrl::Step(int delta) {
    markui::WindowNode* node = Node();
    SpinState* state = StateOf(this);
    if (!state || delta == 0) {
        return;
    }
    HWND self = m_hWnd;
    const int step = state->accel.empty() ? 1 : static_cast<int>(state->accel.front().nInc);
    NMUPDOWN change{};
    change.iPos = state->pos;
    change.iDelta = delta > 0 ? step : -step;
    // A parent that answers non-zero keeps the position.
    if (markui::NotifyParentNotify(self, UDN_DELTAPOS, &change.hdr) != 0 ||
        !markui::FindNode(self)) {
        return;
    }
    int next = state->pos + change.iDelta;
    if (node->style & UDS_WRAP) {
        if (next > std::max(state->lower, state->upper)) {
            next = std::min(state->lower, state->upper);
        } else if (next < std::min(state->lower, state->upper)) {
            next = std::max(state->lower, state->upper);
        }
    }
    SetPos(next);
    if ((node->style & UDS_SETBUDDYINT) && markui::FindNode(state->buddy)) {
        CString text;
        text.Format(state->base == 16 ? L"0x%04X" : L"%d", state->pos);
        ::SendMessage(state->buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
    if (markui::FindNode(self) && markui::FindNode(node->parent)) {
        const UINT message = (node->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        ::SendMessage(
            node->parent, message,
            MAKEWPARAM(static_cast<WORD>(SB_THUMBPOSITION), static_cast<WORD>(state->pos)),
            reinterpret_cast<LPARAM>(self));
    }
}

LRESULT CSpinButtonCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CWnd::DefWindowProc(message, wParam, lParam);
}

const std::vector<markui::Property>& CSpinButtonCtrl::Properties() {
    static const std::vector<markui::Property> kProperties = {
        {"lower",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<SpinState>()) {
                 v = s->lower;
             }
         }},
        {"upper",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<SpinState>()) {
                 v = s->upper;
             }
         }},
        {"position",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<SpinState>()) {
                 v = s->pos;
             }
         }},
        {"buddy",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<SpinState>();
             if (s && s->buddy) {
                 v = HwndId(s->buddy);
             }
         }},
    };
    return kProperties;
}
