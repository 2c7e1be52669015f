// Multi-card marking from the control bar. The multi-card check box switches the bar's layout
// here; the multi-card mark and red-light runs with their task window are built on this class
// separately, and until then both do nothing.

#include <initializer_list>

#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "markbar/DlgMarkMcd.h"
#include "res/DlgMarkMcd.h"

namespace {

void ShowItems(CWnd& window, std::initializer_list<int> ids, bool bShow) {
    for (int id : ids)
        if (CWnd* pItem = window.GetDlgItem(id))
            pItem->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

}  // namespace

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

void CDlgMarkMcd::DoMulMark() {}

void CDlgMarkMcd::DoMulRedlightMark() {}
