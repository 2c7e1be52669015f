// The simulated host's password entry: checks the typed password against the salted hash in
// "ENTRY" (sim/frame/SimPassword.h). An entry still in the clear (a configuration from before
// hashing) is accepted once and replaced by the hash at that login. The typed text sits in a
// password edit, is cleared from it as soon as it has been checked, and is never logged.
#include "host/DlgPwdEntry.h"

#include <cwchar>
#include <iterator>
#include <string>

#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "host/Lang.h"
#include "platform/runtime/Operator.h"
#include "sim/frame/SimPassword.h"

namespace {

constexpr int kIdcPrompt = 1000;
constexpr int kIdcPassword = 1001;

constexpr tagCaptionKey kCaptions[] = {
    {kIdcPrompt, L"DLG_PWD_PROMPT"}, {IDOK, L"IDOK"}, {IDCANCEL, L"IDCANCEL"}};

// Puts the hash in place of a clear entry, in the record and in the configuration file.
void StoreUpgradedEntry(tagSysPar& sysPar, const std::wstring& hash) {
    std::wmemset(sysPar.szEntry, 0, std::size(sysPar.szEntry));
    std::wcsncpy(sysPar.szEntry, hash.c_str(), std::size(sysPar.szEntry) - 1);
    if (CIniFile* ini = CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0)) {
        ini->SetString(L"SYSPAR", L"ENTRY", hash.c_str());
        ini->Save();
    }
}

}  // namespace

struct CDlgPwdEntry::Impl {};

BEGIN_MESSAGE_MAP(CDlgPwdEntry, CDialogEx)
END_MESSAGE_MAP()

CDlgPwdEntry::CDlgPwdEntry(tagSysPar* pSysPar, CWnd* pParent)
    : CDialogEx(IDD, pParent), m_pSysPar(pSysPar) {}

CDlgPwdEntry::~CDlgPwdEntry() = default;

BOOL CDlgPwdEntry::OnInitDialog() {
    CDialogEx::OnInitDialog();
    SetWindowText(CLang::Instance()->GetString(L"DLG_PWD_TITLE"));
    SetCaptions(*this, kCaptions);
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
    std::wstring upgraded;
    const bool match =
        m_pSysPar && sim::CheckLoginPassword(m_pSysPar->szEntry, typed.StdString(), upgraded);
    SetDlgItemText(kIdcPassword, L"");
    typed = CString(L'\0', typed.GetLength());
    if (match) {
        if (!upgraded.empty()) {
            StoreUpgradedEntry(*m_pSysPar, upgraded);
        }
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox(CLang::Instance()->GetString(L"DLG_PWD_WRONG"), MB_OK | MB_ICONERROR);
    if (CWnd* edit = GetDlgItem(kIdcPassword))
        edit->SetFocus();
}
