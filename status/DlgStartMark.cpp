#include "status/DlgStartMark.h"

#include "host/Lang.h"
#include "platform/windows/Input.h"
#include "res/DlgStartMark.h"

BEGIN_MESSAGE_MAP(CDlgStartMark, CDialogEx)
ON_BN_CLICKED(IDOK, &CDlgStartMark::OnBnClickedOk)
ON_BN_CLICKED(IDCANCEL, &CDlgStartMark::OnBnClickedCancel)
END_MESSAGE_MAP()

namespace {

constexpr tagCaptionKey kCaptions[] = {
    {IDC_STATIC_ISSTART, L"IDC_STATIC_ISSTART"}, {IDOK, L"TIP_IDOK"}, {IDCANCEL, L"IDCANCEL"}};

}  // namespace

CDlgStartMark::CDlgStartMark(CWnd* pParent) : CDialogEx(IDD_DLG_START_MARK, pParent) {}

BOOL CDlgStartMark::OnInitDialog() {
    CDialogEx::OnInitDialog();
    InitUI();
    return FALSE;
}

void CDlgStartMark::InitUI() {
    SetWindowText(CLang::Instance()->GetString(L"DLG_DLLTIP_TITLE"));
    SetCaptions(*this, kCaptions);
}

void CDlgStartMark::OnBnClickedOk() {
    CDialogEx::OnOK();
}

void CDlgStartMark::OnBnClickedCancel() {
    CDialogEx::OnCancel();
}

BOOL CDlgStartMark::PreTranslateMessage(MSG* pMsg) {
    // GetKeyState is negative while the key is held, so O or C without Ctrl goes on to the base
    // class.
    if (pMsg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
        if (pMsg->wParam == 'O') {
            OnOK();
            return TRUE;
        }
        if (pMsg->wParam == 'C') {
            OnCancel();
            return TRUE;
        }
    }
    return CDialogEx::PreTranslateMessage(pMsg);
}
