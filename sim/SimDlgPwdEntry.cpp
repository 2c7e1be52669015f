/*
 * Asks for a password and compares it with the stored entry taken over at construction.
 * OnInitDialog ends the dialog with IDOK when no entry is stored; otherwise OnOK reads the edit,
 * has VerifyPassword decide and either closes with IDOK or reports the mismatch and waits for
 * another try.
 */
#include "sim/SimDlgPwdEntry.h"

#include "host/Lang.h"
#include "platform/Operator.h"
#include "sim/SimDlgTemplates.h"
#include "sim/SimPassword.h"

namespace sim {
namespace {

constexpr int kIdcPrompt = 1000;
constexpr int kIdcPassword = 1001;

}  // namespace

BEGIN_MESSAGE_MAP(CSimDlgPwdEntry, CDialogEx)
END_MESSAGE_MAP()

CSimDlgPwdEntry::CSimDlgPwdEntry(const tagSysPar& sysPar, CWnd* pParent)
    : CDialogEx(kIddPwdEntry, pParent), m_strEntry(sysPar.szEntry) {}

BOOL CSimDlgPwdEntry::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_PWD_TITLE"));
    SetDlgItemText(kIdcPrompt, lang->GetString(L"DLG_PWD_PROMPT"));
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    if (m_strEntry.empty())
        EndDialog(IDOK);
    return TRUE;
}

void CSimDlgPwdEntry::OnOK() {
    CString typed;
    GetDlgItemText(kIdcPassword, typed);
    // The result is kept in a local because the edit is emptied before it is acted on, on a match
    // and on a mismatch alike.
    const bool match = VerifyPassword(m_strEntry, typed.StdString());
    // The typed text leaves the window as soon as it has been checked.
    SetDlgItemText(kIdcPassword, L"");
    typed = CString(L'\0', typed.GetLength());
    if (match) {
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox(CLang::Instance()->GetString(L"DLG_PWD_WRONG"), MB_OK | MB_ICONERROR);
    // Focus returns to the emptied edit so that the operator can type again at once.
    if (CWnd* edit = GetDlgItem(kIdcPassword))
        edit->SetFocus();
}

}  // namespace sim
