#pragma once
// The host's numeric spin control: steps its buddy edit's value by a real delta within a real
// range. The buddy shows as many decimals as the delta has.

#include "platform/windows/SpinButtonCtrl.h"

class CNumSpinCtrl : public CSpinButtonCtrl {
public:
    // Range and step; a lower above the upper bound is swapped, a step of 0 or less is 1.
    void SetRangeAndDelta(double dLower, double dUpper, double dDelta);
    void GetRangeAndDelta(double& dLower, double& dUpper, double& dDelta) const;
    // The buddy's value (0 when there is no buddy or its text is no number).
    double GetPos() const;
    // Writes the value, kept inside the range, into the buddy.
    void SetPos(double dValue);
    // The text a value is shown with.
    CString FormatValue(double dValue) const;

protected:
    DECLARE_MESSAGE_MAP()
    // Takes over the arrow clicks: the real step replaces the integer one.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    double m_dLower = 0.0;
    double m_dUpper = 100.0;
    double m_dDelta = 1.0;
};
