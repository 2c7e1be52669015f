#include "platform/windows/ProgressCtrl.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/windows/ControlClass.h"

BEGIN_MESSAGE_MAP(CProgressCtrl, CWnd)
END_MESSAGE_MAP()

using markui::ProgressState;

namespace {

// The progress bar kind, for the dialog builder.
DWORD ProgressStyle(markui::CtlStyle s) {
    return HasStyle(s, markui::CtlStyle::Vertical) ? PBS_VERTICAL : 0;
}
[[maybe_unused]] const bool kProgressRegistered = markui::RegisterControlClass(
    markui::ControlKind::Progress, {.name = "progress",
                                    .properties = &CProgressCtrl::Properties,
                                    .create = &markui::MakeControl<CProgressCtrl>,
                                    .style = &ProgressStyle});

ProgressState* StateOf(const CWnd* bar) {
    markui::WindowNode* node = bar->Node();
    return node ? node->StateAs<ProgressState>() : nullptr;
}

}  // namespace

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateNode(markui::ControlKind::Progress, L"", style, rect, parent, id);
}

std::unique_ptr<markui::ControlState> CProgressCtrl::CreateState() const {
    return std::make_unique<ProgressState>();
}

void CProgressCtrl::SetRange(short lower, short upper) {
    SetRange32(lower, upper);
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (ProgressState* state = StateOf(this)) {
        state->lower = lower;
        state->upper = upper;
        state->pos = std::clamp(state->pos, std::min(lower, upper), std::max(lower, upper));
        markui::TreeChanged(m_hWnd);
    }
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    ProgressState* state = StateOf(this);
    lower = state ? state->lower : 0;
    upper = state ? state->upper : 0;
}

int CProgressCtrl::SetPos(int pos) {
    ProgressState* state = StateOf(this);
    if (!state) {
        return 0;
    }
    const int previous = state->pos;
    state->pos =
        std::clamp(pos, std::min(state->lower, state->upper), std::max(state->lower, state->upper));
    if (state->pos != previous) {
        markui::TreeChanged(m_hWnd);
    }
    return previous;
}

int CProgressCtrl::GetPos() const {
    ProgressState* state = StateOf(this);
    return state ? state->pos : 0;
}

int CProgressCtrl::OffsetPos(int delta) {
    return SetPos(GetPos() + delta);
}

int CProgressCtrl::SetStep(int step) {
    ProgressState* state = StateOf(this);
    if (!state) {
        return 0;
    }
    const int previous = state->step;
    state->step = step;
    return previous;
}

int CProgressCtrl::StepIt() {
    ProgressState* state = StateOf(this);
    if (!state) {
        return 0;
    }
    // Stepping past the end starts again at the beginning, as the platform's bar does.
    const int previous = state->pos;
    int next = state->pos + state->step;
    if (next > state->upper) {
        next = state->lower + (next - state->upper);
    }
    SetPos(next);
    return previous;
}

const std::vector<markui::Property>& CProgressCtrl::Properties() {
    static const std::vector<markui::Property> kProperties = {
        {"lower",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ProgressState>()) {
                 v = s->lower;
             }
         }},
        {"upper",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ProgressState>()) {
                 v = s->upper;
             }
         }},
        {"position",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ProgressState>()) {
                 v = s->pos;
             }
         }},
    };
    return kProperties;
}
