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
    CheckDlgButton(IDC_CHK_MARKACTDOC, BST_CHECKED);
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

bool CDlgMarkMcd::QuietRedLight() {
    // Unchecking the box below clears the member at the next data exchange: whether the
    // automatic red light was on is taken first, so that the frame's side of it ends as well.
    const bool bAutoRedLightOn = m_autoRed.IsOn() || m_nAutoRedLight != 0;
    if (m_autoRed.IsOn()) {
        CheckDlgButton(IDC_CHECK_AUTO_REDLIGHT, BST_UNCHECKED);
        // The thread may be sending to the bar while it ends: the wait handles what it sends.
        m_autoRed.Stop(false);
    }
    UpdateData(TRUE);
    if (!PenParametersUsable())
        return false;
    if (bAutoRedLightOn)
        m_pMainFrame->EndFrameAutoRedLight();
    EndContinuousRedMode();
    return true;
}

// ---- The scheme ----

LRESULT CDlgMarkMcd::loadMutiScheme(WPARAM, LPARAM) {
    if (m_nMulMark != 0 && m_pMainFrame && CMultiCardRun::LoadScheme(*m_pMainFrame))
        ResetDeviceList();
    return 0;
}
