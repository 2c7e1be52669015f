#include "pens/DlgMarkMgrChild.h"

#include <algorithm>
#include <iterator>

#include "core/IniFile.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/DlgDisplayPt.h"
#include "host/DlgParamsLibrary.h"
#include "host/DlgPenPar.h"
#include "host/DlgSelectCol.h"
#include "host/Lang.h"
#include "host/PopupMenu.h"
#include "pens/DlgMarkMgr.h"
#include "pens/DlgParaName.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Input.h"
#include "res/DlgMarkMgrChild.h"

BEGIN_MESSAGE_MAP(CDlgMarkMgrChild, CDialogEx)
ON_BN_CLICKED(IDC_BTN_APPLY_PEN_NO, &CDlgMarkMgrChild::OnBnClickedBtnApplypenno)
ON_CONTROL_RANGE(BN_CLICKED, IDC_BTN_PEN_FIRST, IDC_BTN_PEN_LAST,
                 &CDlgMarkMgrChild::OnBnClickedPenButton)
ON_BN_CLICKED(IDC_CHK_DEFAULT_PARAM, &CDlgMarkMgrChild::OnBnClickedUseDefaultParam)
ON_EN_KILLFOCUS(IDC_EDIT_MACHINE_COUNT, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_SPEED, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_POWER, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_FREQ, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_PULSE, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_CBN_KILLFOCUS(IDC_CMB_PULSE, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_OPEN_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_SHUT_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_END_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_CORNER_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_STEP_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_BN_CLICKED(IDC_BTN_PEN_NAME, &CDlgMarkMgrChild::OnBnClickedBtnEditpenpar)
ON_BN_CLICKED(IDC_BUTTON_FACULA, &CDlgMarkMgrChild::OnBnClickedButtonFacula)
ON_BN_CLICKED(IDC_BUTTON_ADV_PARAM, &CDlgMarkMgrChild::OnBnClickedButtonAdvParam)
ON_BN_CLICKED(IDC_BUTTON_SELECT_PARAM, &CDlgMarkMgrChild::OnBnClickedButtonSelectParam)
ON_BN_CLICKED(IDC_BUTTON_SET_DEFAULT, &CDlgMarkMgrChild::OnBnClickedButtonSetDefaultParam)
ON_WM_TIMER()
ON_WM_MOUSEWHEEL()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr UINT kPenButtonIds[CDlgMarkMgrChild::kPenButtons] = {
    IDC_BTN_PEN_0, IDC_BTN_PEN_1, IDC_BTN_PEN_2, IDC_BTN_PEN_3,
    IDC_BTN_PEN_4, IDC_BTN_PEN_5, IDC_BTN_PEN_6, IDC_BTN_PEN_7,
};
constexpr UINT_PTR kEditorTimer = 1025;

}  // namespace

int CDlgMarkMgrChild::s_nPickedPenButton = -1;

CDlgMarkMgrChild::CDlgMarkMgrChild(CWnd* pParent) : CDialogEx(IDD_DLG_MARK_MGR_CHILD, pParent) {}

CDlgMarkMgrChild::~CDlgMarkMgrChild() = default;

void CDlgMarkMgrChild::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_POWER, m_editPower);
    DDX_Text(pDX, IDC_EDIT_PEN_NO, m_nPenNo);
    DDV_MinMaxInt(pDX, m_nPenNo, 0, 256);
    DDX_Text(pDX, IDC_EDIT_PEN_NAME, m_strPenName);
    DDX_Check(pDX, IDC_CHK_DEFAULT_PARAM, m_nUseDefault);
    for (size_t i = 0; i < m_spins.size(); ++i) {
        DDX_Control(pDX, IDC_SPIN_MACHINE_COUNT + static_cast<int>(i), m_spins[i]);
    }
    for (size_t i = 0; i < m_penButtons.size(); ++i) {
        DDX_Control(pDX, kPenButtonIds[i], m_penButtons[i]);
    }
}

BOOL CDlgMarkMgrChild::PreTranslateMessage(MSG* pMsg) {
    // Enter and Esc would close the editor.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        return TRUE;
    }
    return CDialogEx::PreTranslateMessage(pMsg);
}

BOOL CDlgMarkMgrChild::OnInitDialog() {
    CDialogEx::OnInitDialog();
    m_pFrame = CBaseFrame::GetMainFrame();
    struct Buddy {
        int spin;
        int edit;
    };
    static constexpr Buddy kBuddies[] = {
        {IDC_SPIN_MACHINE_COUNT, IDC_EDIT_MACHINE_COUNT},
        {IDC_SPIN_SPEED, IDC_EDIT_SPEED},
        {IDC_SPIN_POWER, IDC_EDIT_POWER},
        {IDC_SPIN_FREQ, IDC_EDIT_FREQ},
        {IDC_SPIN_PULSE, IDC_EDIT_PULSE},
        {IDC_SPIN_OPEN_DELAY, IDC_EDIT_OPEN_DELAY},
        {IDC_SPIN_SHUT_DELAY, IDC_EDIT_SHUT_DELAY},
        {IDC_SPIN_END_DELAY, IDC_EDIT_END_DELAY},
        {IDC_SPIN_CORNER_DELAY, IDC_EDIT_CORNER_DELAY},
    };
    for (const Buddy& buddy : kBuddies) {
        m_spins[static_cast<size_t>(buddy.spin - IDC_SPIN_MACHINE_COUNT)].SetBuddy(
            GetDlgItem(buddy.edit));
    }
    m_nUseDefault = CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0)
                        ->GetInt(L"MARKMGR", L"UseDefaultParam", 1);
    UpdateData(FALSE);
    if (m_pPanel) {
        m_pPanel->UseDefaultParam();
    }
    UpdatePenButtonColor();
    return TRUE;
}

void CDlgMarkMgrChild::OnDestroy() {
    CDialogEx::OnDestroy();
}

int CDlgMarkMgrChild::ReadUseDefault() {
    m_nUseDefault = IsDlgButtonChecked(IDC_CHK_DEFAULT_PARAM);
    return m_nUseDefault;
}

CNumSpinCtrl& CDlgMarkMgrChild::Spin(int nID) {
    return m_spins[static_cast<size_t>(nID - IDC_SPIN_MACHINE_COUNT)];
}

void CDlgMarkMgrChild::SyncSpinsWithBuddies() {
    for (CNumSpinCtrl& spin : m_spins) {
        if (spin.GetSafeHwnd() == nullptr) {
            continue;
        }
        const CWnd* buddy = spin.GetBuddy();
        spin.EnableWindow(buddy != nullptr && buddy->IsWindowEnabled() ? TRUE : FALSE);
    }
}

// ---- Pen buttons -------------------------------------------------------------------------------

void CDlgMarkMgrChild::UpdatePenButtonColor() {
    for (int i = 0; i < kPenButtons; ++i) {
        m_penButtons[static_cast<size_t>(i)].ModifyStyle(0, BS_OWNERDRAW);
        UpdatePenButtonColorOfIndex(i);
    }
}

void CDlgMarkMgrChild::UpdatePenButtonColorOfIndex(int nIndex) {
    if (nIndex < 0 || nIndex >= kPenButtons || m_pFrame == nullptr) {
        return;
    }
    CBaseDoc* doc = m_pFrame->GetActiveBaseDoc();
    if (doc == nullptr || nIndex >= static_cast<int>(doc->GetPenList().size())) {
        return;
    }
    m_penButtons[static_cast<size_t>(nIndex)].SetColor(
        doc->GetPenList()[static_cast<size_t>(nIndex)].m_dwColor);
}

void CDlgMarkMgrChild::OnBnClickedPenButton(UINT nID) {
    // The buttons' ids are not in pen order and leave gaps: only a pen button's id picks.
    const auto* button = std::find(std::begin(kPenButtonIds), std::end(kPenButtonIds), nID);
    if (button != std::end(kPenButtonIds)) {
        s_nPickedPenButton = static_cast<int>(button - std::begin(kPenButtonIds));
    }
}

void CDlgMarkMgrChild::OnBnClickedBtnApplypenno() {
    if (s_nPickedPenButton >= 0) {
        OnBnClickedBtnPen(s_nPickedPenButton);
    }
}

void CDlgMarkMgrChild::OnBnClickedBtnPen(int nIndex) {
    if (m_pPanel == nullptr || m_pFrame == nullptr) {
        return;
    }
    if (nIndex >= 0 && nIndex < kPenButtons) {
        m_pPanel->ClearDropHighlight(m_nPenNo);
        m_pPanel->SetCurrentPen(nIndex);
        m_nPenNo = nIndex;
        CBaseDoc* doc = m_pFrame->GetActiveBaseDoc();
        if (doc != nullptr && nIndex < static_cast<int>(doc->GetPenList().size())) {
            m_strPenName = doc->GetPenList()[static_cast<size_t>(nIndex)].m_strName;
        }
        if (!m_pFrame->IsHaveUserPower(5)) {
            return;
        }
        if (ReadUseDefault()) {
            m_pPanel->UseDefaultParamByDocument();
        } else {
            m_pPanel->SetPenParData();
        }
    }
    m_pPanel->SetShapePen(m_pPanel->GetCurrentPen());
    m_pPanel->UpdateData(FALSE);
    m_pPanel->SetFramePenChanged();
}

// ---- Commands ----------------------------------------------------------------------------------

void CDlgMarkMgrChild::OnBnClickedUseDefaultParam() {
    if (m_pPanel) {
        m_pPanel->UseDefaultParamByDocument();
    }
}

void CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen() {
    if (m_pPanel) {
        m_pPanel->OnBnClickedBtnEditpenpar();
    }
}

void CDlgMarkMgrChild::OnBnClickedBtnEditpenpar() {
    CDlgParaName dialog(this);
    dialog.SetName(m_strPenName);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    SetDlgItemText(IDC_EDIT_PEN_NAME, dialog.GetName());
    m_strPenName = dialog.GetName();
    if (m_pPanel) {
        m_pPanel->OnBnClickedBtnEditpenpar();
    }
    if (CBaseDoc* doc = m_pFrame ? m_pFrame->GetActiveBaseDoc() : nullptr) {
        doc->SetModifiedFlag(true);
        doc->SetPenChanged(true);
    }
}

void CDlgMarkMgrChild::OnBnClickedButtonFacula() {
    if (m_pFrame == nullptr || m_pPanel == nullptr) {
        return;
    }
    CBaseDoc* doc = m_pFrame->GetActiveBaseDoc();
    if (doc == nullptr || m_nPenNo < 0 || m_nPenNo >= static_cast<int>(doc->GetPenList().size())) {
        return;
    }
    const tagPenPar& pen = doc->GetPenList()[static_cast<size_t>(m_nPenNo)];
    CDlgDisplayPt dialog(nullptr);
    dialog.SetValue(pen.m_fSpeed, static_cast<UINT>(pen.m_fFrequency * 1000.0f));
    if (DoModalInParamDlgModule(dialog) != IDOK) {
        return;
    }
    const double speed = dialog.GetSpeed();
    const UINT frequencyHz = dialog.GetFrequency();
    // The dialog may have changed the document's pens; look the pen up again.
    if (m_nPenNo < static_cast<int>(doc->GetPenList().size())) {
        tagPenPar& edited = doc->GetPenList()[static_cast<size_t>(m_nPenNo)];
        edited.m_fSpeed = static_cast<float>(speed);
        edited.m_fFrequency = static_cast<float>(frequencyHz) / 1000.0f;
    }
    m_pPanel->SetPenParData();
}

void CDlgMarkMgrChild::OnBnClickedButtonAdvParam() {
    if (m_pPanel) {
        m_pPanel->EditPenPar(m_pPanel->GetCurrentPen());
    }
}

void CDlgMarkMgrChild::OnBnClickedButtonSelectParam() {
    if (m_pPanel) {
        m_pPanel->OnBnClickedButtonSelectParam();
    }
}

void CDlgMarkMgrChild::OnBnClickedButtonSetDefaultParam() {
    const CString question =
        CLang::Instance()->GetString(L"IDC_PARAMSLIBRARY_MESSAGE_APPLY_DEFAULT");
    if (MessageBox(GetSafeHwnd(), question, AfxGetAppName(), MB_YESNO) == IDYES && m_pPanel) {
        m_pPanel->StoreCurrentPenAsDefault();
    }
}

void CDlgMarkMgrChild::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kEditorTimer) {
        KillTimer(kEditorTimer);
    }
}

BOOL CDlgMarkMgrChild::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    return m_pPanel ? m_pPanel->OnMouseWheel(nFlags, zDelta, pt) : TRUE;
}
