// The simulated host's parameter library: lists the pen records of "config\ParamLib.cfg"
// (sim/dialogs/SimParamLib.h); the chosen one is handed back after OK.
#include "host/DlgParamsLibrary.h"

#include <vector>

#include "host/BaseMarkMgr.h"
#include "host/Lang.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/ListCtrl.h"
#include "sim/dialogs/SimParamLib.h"

namespace {

constexpr int kIdcList = 1001;

}  // namespace

struct CDlgParamsLibrary::Impl {
    CListCtrl list;
    std::vector<sim::tagParamLibEntry> entries;
};

BEGIN_MESSAGE_MAP(CDlgParamsLibrary, CDialogEx)
END_MESSAGE_MAP()

CDlgParamsLibrary::CDlgParamsLibrary(CWnd* pParent)
    : CDialogEx(IDD, pParent), m_pImpl(std::make_unique<Impl>()) {}

CDlgParamsLibrary::~CDlgParamsLibrary() = default;

bool CDlgParamsLibrary::GetCurSelPenParam(tagPenPar& pen) const {
    if (!m_bHasSel)
        return false;
    pen = m_selPen;
    return true;
}

// An empty library says so ("DLG_PARAMLIB_EMPTY") and cancels.
BOOL CDlgParamsLibrary::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_PARAMLIB_TITLE"));
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    m_pImpl->entries =
        sim::LoadParamLibrary(*CBaseMarkMgr::InstanceOfIni(L"config\\ParamLib.cfg", 0, 0));
    if (m_pImpl->entries.empty()) {
        AfxMessageBox(lang->GetString(L"DLG_PARAMLIB_EMPTY"), MB_OK | MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CListCtrl& list = m_pImpl->list;
    list.SubclassDlgItem(kIdcList, this);
    list.InsertColumn(0, lang->GetString(L"IDS_NAME"), LVCFMT_LEFT, 100);
    list.InsertColumn(1, lang->GetString(L"IDS_SPEED"), LVCFMT_LEFT, 60);
    list.InsertColumn(2, lang->GetString(L"IDS_LASER_POWER"), LVCFMT_LEFT, 50);
    list.InsertColumn(3, lang->GetString(L"IDC_STATIC_LASER_HZ"), LVCFMT_LEFT, 60);
    for (size_t i = 0; i < m_pImpl->entries.size(); ++i) {
        const sim::tagParamLibEntry& entry = m_pImpl->entries[i];
        const int row = list.InsertItem(static_cast<int>(i), entry.m_strName);
        CString text;
        text.Format(L"%0.2f", static_cast<double>(entry.m_pen.m_fSpeed));
        list.SetItemText(row, 1, text);
        text.Format(L"%d", entry.m_pen.m_nPower);
        list.SetItemText(row, 2, text);
        text.Format(L"%0.2f", static_cast<double>(entry.m_pen.m_fFrequency));
        list.SetItemText(row, 3, text);
        // The entry of the editor's pen is the one offered first.
        if (entry.m_strName == m_curPen.m_strName)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    return TRUE;
}

void CDlgParamsLibrary::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
}

BOOL CDlgParamsLibrary::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CDialogEx::OnCommand(wParam, lParam);
}

// OK without a chosen entry keeps the dialog open.
void CDlgParamsLibrary::OnOK() {
    const int row = m_pImpl->list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= static_cast<int>(m_pImpl->entries.size()))
        return;
    m_selPen = m_pImpl->entries[row].m_pen;
    m_bHasSel = true;
    EndDialog(IDOK);
}
