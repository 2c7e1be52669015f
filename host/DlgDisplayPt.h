#pragma once
// The host's spot demonstration: shows the laser spot at a speed and frequency and lets the
// operator tune them. Runs modally; on IDOK the speed and frequency are the chosen ones.
// Its template is in the host's parameter-dialog module: run it with DoModalInParamDlgModule.

#include <memory>

#include "host/ParamDlgModule.h"
#include "platform/windows/Dialog.h"

class CDlgDisplayPt : public CDialogEx {
public:
    static constexpr UINT IDD = 31004;

    explicit CDlgDisplayPt(CWnd* pParent = nullptr);
    ~CDlgDisplayPt() override;

    // The values the demonstration starts from: speed, frequency in Hz.
    void SetValue(double dSpeed, UINT nFrequencyHz) {
        m_dSpeed = dSpeed;
        m_nFrequency = nFrequencyHz;
    }
    double GetSpeed() const { return m_dSpeed; }
    UINT GetFrequency() const { return m_nFrequency; }  // Hz

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    double m_dSpeed = 0.0;
    UINT m_nFrequency = 0;
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
