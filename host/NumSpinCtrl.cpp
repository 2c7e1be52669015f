/*
 * Replaces the spin control's integer stepping with real steps. The position lives only in the
 * buddy's text: an arrow click parses it with GetPos, adds or subtracts the delta, and SetPos
 * clamps and formats the result back.
 */
#include "host/NumSpinCtrl.h"

#include <algorithm>
#include <cmath>

#include "platform/text/WinFormat.h"
#include "platform/windows/MessageMap.h"

BEGIN_MESSAGE_MAP(CNumSpinCtrl, CSpinButtonCtrl)
END_MESSAGE_MAP()

namespace {

// Decimals needed to show multiples of the delta (at most 6).
int DecimalsOf(double dDelta) {
    // A delta of 0.25 scales to 0.25, 2.5, then 25, the first whole number, so the result is 2.
    for (int nDecimals = 0; nDecimals < 6; ++nDecimals) {
        const double dScaled = dDelta * std::pow(10.0, nDecimals);
        // The tolerance absorbs binary rounding, since a scaled decimal fraction may miss the
        // whole number slightly.
        if (std::fabs(dScaled - std::round(dScaled)) < 1e-6) {
            return nDecimals;
        }
    }
    return 6;
}

}  // namespace

void CNumSpinCtrl::SetRangeAndDelta(double dLower, double dUpper, double dDelta) {
    // The bounds are ordered here because std::clamp in SetPos requires lower <= upper.
    m_dLower = std::min(dLower, dUpper);
    m_dUpper = std::max(dLower, dUpper);
    m_dDelta = dDelta > 0.0 ? dDelta : 1.0;
}

void CNumSpinCtrl::GetRangeAndDelta(double& dLower, double& dUpper, double& dDelta) const {
    dLower = m_dLower;
    dUpper = m_dUpper;
    dDelta = m_dDelta;
}

double CNumSpinCtrl::GetPos() const {
    CWnd* pBuddy = GetBuddy();
    if (pBuddy == nullptr) {
        return 0.0;
    }
    CString strText;
    pBuddy->GetWindowText(strText);
    return _wtof(strText);
}

CString CNumSpinCtrl::FormatValue(double dValue) const {
    CString strText;
    strText.Format(L"%.*f", DecimalsOf(m_dDelta), dValue);
    return strText;
}

void CNumSpinCtrl::SetPos(double dValue) {
    if (CWnd* pBuddy = GetBuddy()) {
        pBuddy->SetWindowText(FormatValue(std::clamp(dValue, m_dLower, m_dUpper)));
    }
}

BOOL CNumSpinCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
    if (message != WM_NOTIFY || pHeader == nullptr || pHeader->code != UDN_DELTAPOS ||
        pHeader->hwndFrom != GetSafeHwnd()) {
        return CSpinButtonCtrl::OnChildNotify(message, wParam, lParam, pResult);
    }
    const auto* pChange = reinterpret_cast<NMUPDOWN*>(lParam);
    // Only the sign of iDelta counts, not its size. With range 0..100 and delta 1, a typed 250
    // becomes 100 on either arrow.
    SetPos(GetPos() + (pChange->iDelta > 0 ? m_dDelta : -m_dDelta));
    if (pResult != nullptr) {
        *pResult = 1;  // the integer step is cancelled
    }
    return TRUE;
}
