#include "pens/DlgParaName.h"

#include "host/Lang.h"
#include "platform/windows/DataExchange.h"
#include "res/DlgParaName.h"

BEGIN_MESSAGE_MAP(CDlgParaName, CDialogEx)
END_MESSAGE_MAP()

CDlgParaName::CDlgParaName(CWnd* pParent) : CDialogEx(IDD_DLG_PARA_NAME, pParent) {}

CDlgParaName::~CDlgParaName() = default;

void CDlgParaName::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_PARA_NAME, m_editName);
    DDX_Text(pDX, IDC_EDIT_PARA_NAME, m_strName);
}

BOOL CDlgParaName::OnInitDialog() {
    CDialogEx::OnInitDialog();
    m_font.CreatePointFont(kNamePointSize, L"Arial");
    // The handle is the address of m_font itself, so the font must be a member that lasts as long
    // as the field.
    m_editName.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"PARAMNAME"));
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    return FALSE;
}
