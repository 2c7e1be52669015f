// The control bar's side of multi-card marking: the layout switch of the multi-card check box,
// the Mark and Red light commands with the box on (the runs are CMultiCardRun's), what such a
// run asks of the bar, and the loading of a multi-card association scheme on request of the
// host.

#include <initializer_list>

#include "host/BaseFrame.h"
#include "markbar/DlgMarkMcd.h"
#include "res/DlgMarkMcd.h"

namespace {

void ShowItems(CWnd& window, std::initializer_list<int> ids, bool bShow) {
    for (int id : ids)
        if (CWnd* pItem = window.GetDlgItem(id))
            pItem->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

}  // namespace

// ---- The layout ----

void CDlgMarkMcd::OnBnClickedChkMulti() {
    UpdateData(TRUE);
    ShowMultiCardLayout();
    // One device marks the active document: switching to one card sets "MarkAct" with the box.
    // Switching to several shows the setting as it is.
    if (m_nMulMark == 0 && m_pMainFrame)
        m_pMainFrame->GetSysPar().nMarkAct = 1;
    if (m_pMainFrame)
        m_nMarkActDoc = m_pMainFrame->GetSysPar().nMarkAct != 0 ? 1 : 0;
    CheckDlgButton(IDC_CHK_MARKACTDOC, m_nMarkActDoc != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgMarkMcd::ShowMultiCardLayout() {
    ShowItems(*this, {IDC_BUTTON_OFFLINE}, false);
    const bool bMulti = m_nMulMark != 0;
    ShowItems(*this, {IDC_CHECK_REDLIGHTOUTLINE, IDC_CHECK_AUTO_REDLIGHT, IDC_CHECK_CONTINUOUSRED},
              !bMulti);
    ShowItems(*this,
              {IDC_BUTTON_CLEARCOUNT, IDC_BTN_MULTI_PARAM, IDC_BTN_DEVDOC, IDC_CHK_MARKACTDOC},
              bMulti);
    if (bMulti) {
        SetDlgItemText(IDC_BUTTON_MARK, Text(L"IDS_MULTI_MARK"));
        SetDlgItemText(IDC_BUTTON_REDLIGHT, Text(L"IDS_MULTI_REDLIGHT"));
        return;
    }
    SetDlgItemText(IDC_BUTTON_REDLIGHT, Text(L"IDC_BUTTON_REDLIGHT"));
    SetDlgItemText(IDC_BUTTON_MARK, Text(L"IDC_BUTTON_MARK"));
    ShowItems(*this, {IDC_BUTTON_OFFLINE}, OfflineCommandAllowed());
}

// ---- The runs ----

void CDlgMarkMcd::DoMulMark() {
    if (!m_pMainFrame || !UpdateData(TRUE))
        return;
    // The active parameter set decided whether finished documents were saved: the bar's copy
    // follows it.
    if (m_multiRun.Mark(*m_pMainFrame, MultiCardSettings(), m_rcView))
        RefreshCardPar();
}

void CDlgMarkMcd::DoMulRedlightMark() {
    if (!m_pMainFrame || !UpdateData(TRUE))
        return;
    m_multiRun.RedLight(*m_pMainFrame, MultiCardSettings());
}

tagMultiCardSettings CDlgMarkMcd::MultiCardSettings() const {
    tagMultiCardSettings settings;
    settings.nTotalCount = m_nTotalCount;
    settings.nContinuous = m_nContinuousMark;
    settings.nSelectedOnly = m_nSelectMark;
    return settings;
}

void CDlgMarkMcd::EndAutoRedLightForRun() {
    // Unticking the box clears the member: whether the automatic red light was on is taken
    // first, so that the frame's side of it ends as well.
    const bool bAutoRedLightOn = m_autoRed.IsOn() || m_nAutoRedLight != 0;
    EndAutoRedLight(false);
    if (bAutoRedLightOn && m_pMainFrame)
        m_pMainFrame->EndFrameAutoRedLight();
}

bool CDlgMarkMcd::QuietRedLight() {
    if (!UpdateData(TRUE) || !PenParametersUsable())
        return false;
    EndContinuousRedMode();
    return true;
}

// ---- The scheme ----

LRESULT CDlgMarkMcd::loadMutiScheme(WPARAM, LPARAM) {
    if (m_nMulMark != 0 && m_pMainFrame && CMultiCardRun::LoadScheme(*m_pMainFrame))
        ResetDeviceList();
    return 0;
}
