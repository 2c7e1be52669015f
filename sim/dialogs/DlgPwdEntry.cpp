// The simulated host's password entry: checks the typed password against the salted hash in
// "ENTRY" (sim/frame/SimPassword.h). The typed text sits in a password edit, is cleared from it as
// soon as it has been checked, and is never logged.
#include "host/DlgPwdEntry.h"

#include <string>

#include "host/Lang.h"
#include "platform/runtime/Operator.h"
#include "sim/frame/SimPassword.h"

namespace {

constexpr int kIdcPrompt = 1000;
constexpr int kIdcPassword = 1001;

}  // namespace

struct CDlgPwdEntry::Impl {};

BEGIN_MESSAGE_MAP(CDlgPwdEntry, CDialogEx)
END_MESSAGE_MAP()

CDlgPwdEntry::CDlgPwdEntry(tagSysPar* pSysPar, CWnd* pParent)
    : CDialogEx(IDD, pParent), m_pSysPar(pSysPar) {}

CDlgPwdEntry::~CDlgPwdEntry() = default;

BOOL CDlgPwdEntry::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_PWD_TITLE"));
    SetDlgItemText(kIdcPrompt, lang->GetString(L"DLG_PWD_PROMPT"));
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    // Without a configured password there is nothing to ask.
    if (!m_pSysPar || m_pSysPar->szEntry[0] == L'\0')
        EndDialog(IDOK);
    return TRUE;
}

void CDlgPwdEntry::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
}

BOOL CDlgPwdEntry::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CDialogEx::OnCommand(wParam, lParam);
}

void CDlgPwdEntry::OnOK() {
    CString typed;
    GetDlgItemText(kIdcPassword, typed);
    const bool match = m_pSysPar && sim::VerifyPassword(m_pSysPar->szEntry, typed.StdString());
    SetDlgItemText(kIdcPassword, L"");
    typed = CString(L'\0', typed.GetLength());
    if (match) {
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox(CLang::Instance()->GetString(L"DLG_PWD_WRONG"), MB_OK | MB_ICONERROR);
    if (CWnd* edit = GetDlgItem(kIdcPassword))
        edit->SetFocus();
}
