#pragma once
// CDlgFilesMarkIO: the modal file item dialog of multi-file marking. The operator picks one
// plan item's document file, device and parameter set and the level each of the inputs 0..7
// must show, and edits the process-wide trigger settings (pulse mode and interval).
//
// The caller gives the item (a new one for Add, a copy of the selected item for Modify) and
// the plan's start port before DoModal. IDOK means the item was accepted: GetItem then holds
// it, with exactly eight conditions, and the trigger settings took the dialog's values.
// Cancel changes neither.

#include <array>

#include "filesmark/PlanModel.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"

class CDlgFilesMarkIO : public CDialogEx {
public:
    static constexpr UINT IDD = 115;
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 3600000;
    // The interval level mode leaves behind, shown when pulse mode is switched off.
    static constexpr int kLevelModeInterval = 50;

    explicit CDlgFilesMarkIO(CWnd* pParent = nullptr);
    ~CDlgFilesMarkIO() override;

    void SetItem(tagFileItem item) { m_item = std::move(item); }
    const tagFileItem& GetItem() const { return m_item; }
    tagFileItem& GetItem() { return m_item; }
    // The plan's start port (-1 none, 0..7): its condition is always "low" and not editable,
    // since the start signal is active low.
    void SetStartPort(int nStartPort) { m_nStartPort = nStartPort; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnBnClickedButtonBrowse();
    void OnBnClickedCheckStartPulse();
    void OnBnClickedLegend(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    // Condition box states: unchecked low, checked high, indeterminate ignored.
    static constexpr int kStateLow = 0;
    static constexpr int kStateHigh = 1;
    static constexpr int kStateIgnored = 2;

    void ShowCaptions();
    void FillParameterSets();
    void FillDevices();
    void ShowInterval();
    void EnableIntervalEdit();

    tagFileItem m_item;
    int m_nStartPort = -1;
    CString m_strFileName;
    std::array<int, tagFileItem::kDialogInputs> m_states{};
    int m_nMarkedCount = 0;
    int m_nPulsePattern = 1;
    int m_nTimeInterval = 50;
    CComboBox m_cmbDevice;
    CComboBox m_cmbParam;
};
