// The spot demonstration of the simulated host: shows the distance between laser spots for a
// marking speed and a pulse frequency, and lets the operator change both; the caller takes the
// speed and frequency back after IDOK.
#pragma once

#include "platform/Dialog.h"

namespace sim {

class CSimDlgDisplayPt : public CDialogEx {
public:
    explicit CSimDlgDisplayPt(CWnd* pParent);

    // The values the dialog opens with (speed in units per second, frequency in Hz).
    void SetValue(double dSpeed, unsigned nFrequencyHz);
    double GetSpeed() const { return m_dSpeed; }
    unsigned GetFrequency() const { return m_nFrequency; }
    // Distance between two spots: speed / frequency; 0 for a frequency of 0.
    static double SpotSpacing(double dSpeed, unsigned nFrequencyHz);

    BOOL OnInitDialog() override;
    void OnEnChangeValues();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    void ShowSpacing(double dSpeed, unsigned nFrequencyHz);

    double m_dSpeed = 1000;
    unsigned m_nFrequency = 30000;
};

}  // namespace sim
