#pragma once
// CDlgMarkMgrChild: the pen editor below the pen list. It shows the editor's pen in edit fields
// with spin buttons, eight pen buttons and the use-default-parameters check box. Most of its
// logic runs in the owning panel (CDlgMarkMgr), which reaches these controls through its own
// GetDlgItem and UpdateData; the editor forwards its commands there.

#include <array>

#include "host/KelColorButton.h"
#include "host/NumSpinCtrl.h"
#include "platform/text/CString.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"

class CBaseFrame;
class CDlgMarkMgr;

class CDlgMarkMgrChild : public CDialogEx {
    friend class CDlgMarkMgrChildTestApi;

public:
    static constexpr int kPenButtons = 8;

    explicit CDlgMarkMgrChild(CWnd* pParent = nullptr);
    ~CDlgMarkMgrChild() override;

    // The owning panel, set right after construction.
    void SetPanel(CDlgMarkMgr* pPanel) { m_pPanel = pPanel; }

    // Recolours the eight pen buttons from pens 0 to 7 of the active document.
    void UpdatePenButtonColor();
    // Recolours pen button nIndex (0 to 7); other indexes are ignored.
    void UpdatePenButtonColorOfIndex(int nIndex);
    // Makes pen nIndex the editor's and the panel's pen (0 to 7 only), reloads the editor and
    // applies the panel's current pen to the selected shapes.
    void OnBnClickedBtnPen(int nIndex);
    // Does nothing: the red light is the control bar's.
    void OnBnClickedButtonRedlight() {}

    // The editor's pen: an index into the active document's pen list (control 12009), and
    // its name (control 12008); both reach the controls with UpdateData(FALSE).
    int GetPenNo() const { return m_nPenNo; }
    void SetPenNo(int nPen) { m_nPenNo = nPen; }
    void SetPenName(const CString& strName) { m_strPenName = strName; }
    // The use-default state as last exchanged with check box 30000.
    int GetUseDefault() const { return m_nUseDefault; }
    // Takes the state of check box 30000 as the use-default state and returns it.
    int ReadUseDefault();
    // The spin control of that id (IDC_SPIN_MACHINE_COUNT to IDC_SPIN_CORNER_DELAY).
    CNumSpinCtrl& Spin(int nID);
    // Enables each spin control exactly when its buddy edit is enabled.
    void SyncSpinsWithBuddies();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;

    // Pen buttons 0 to 7: records the button as the picked one.
    void OnBnClickedPenButton(UINT nID);
    void OnBnClickedBtnApplypenno();
    void OnBnClickedBtnEditpenpar();
    void OnBnClickedUseDefaultParam();
    void OnBnClickedButtonFacula();
    void OnBnClickedButtonAdvParam();
    void OnBnClickedButtonSelectParam();
    void OnBnClickedButtonSetDefaultParam();
    void OnEnKillfocusEditAutosavePen();
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

    DECLARE_MESSAGE_MAP()

private:
    CDlgMarkMgr* m_pPanel = nullptr;
    CBaseFrame* m_pFrame = nullptr;
    CEdit m_editPower;
    int m_nPenNo = 0;
    CString m_strPenName = L"Default";
    [[maybe_unused]] int m_nReserved = 1;
    int m_nUseDefault = 0;  // state of the use-default-parameters check box
    std::array<CNumSpinCtrl, 9> m_spins;
    std::array<CKelColorButton, kPenButtons> m_penButtons;

    // The pen button clicked last (0 to 7), -1 before any; shared by every editor, never reset.
    static int s_nPickedPenButton;
};
