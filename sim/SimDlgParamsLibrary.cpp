/*
 * Loads the stored pen records, shows them in a table and remembers which one the operator
 * accepted. The calls have an order: SetCurParam before DoModal, because the preselection happens
 * while the table is filled, and GetCurSelPenParam after IDOK. A double-click and the OK button
 * both end in OnOK, which records the row as an index into the loaded entries.
 */
#include "sim/SimDlgParamsLibrary.h"

#include "host/BaseMarkMgr.h"
#include "host/Lang.h"
#include "platform/Operator.h"
#include "sim/SimDlgTemplates.h"

namespace sim {
namespace {

constexpr int kIdcList = 1001;

}  // namespace

BEGIN_MESSAGE_MAP(CSimDlgParamsLibrary, CDialogEx)
ON_NOTIFY(NM_DBLCLK, kIdcList, &CSimDlgParamsLibrary::OnNMDblclkList)
END_MESSAGE_MAP()

CSimDlgParamsLibrary::CSimDlgParamsLibrary(CWnd* pParent) : CDialogEx(kIddParamsLibrary, pParent) {}

void CSimDlgParamsLibrary::SetCurParam(const tagPenPar& pen) {
    m_current = pen;
}

// Before a row has been accepted m_nChosen is -1, so the range test fails and the caller's record
// is left alone.
bool CSimDlgParamsLibrary::GetCurSelPenParam(tagPenPar& pen) const {
    if (m_nChosen < 0 || m_nChosen >= static_cast<int>(m_entries.size()))
        return false;
    pen = m_entries[m_nChosen].m_pen;
    return true;
}

BOOL CSimDlgParamsLibrary::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_PARAMLIB_TITLE"));
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    m_entries = LoadParamLibrary(*CBaseMarkMgr::InstanceOfIni(L"config\\ParamLib.cfg", 0, 0));
    // An empty library ends the dialog before the table is set up, so the code below can count on
    // at least one entry.
    if (m_entries.empty()) {
        AfxMessageBox(lang->GetString(L"DLG_PARAMLIB_EMPTY"), MB_OK | MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_list.SubclassDlgItem(kIdcList, this);
    m_list.InsertColumn(0, lang->GetString(L"IDS_NAME"), LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, lang->GetString(L"IDS_SPEED"), LVCFMT_LEFT, 60);
    m_list.InsertColumn(2, lang->GetString(L"IDS_LASER_POWER"), LVCFMT_LEFT, 50);
    m_list.InsertColumn(3, lang->GetString(L"IDC_STATIC_LASER_HZ"), LVCFMT_LEFT, 60);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const tagPenPar& pen = m_entries[i].m_pen;
        // Rows are inserted in entry order, so a row number is also the index into m_entries that
        // GetCurSelPenParam uses.
        const int row = m_list.InsertItem(static_cast<int>(i), m_entries[i].m_strName);
        CString text;
        text.Format(L"%0.2f", static_cast<double>(pen.m_fSpeed));
        m_list.SetItemText(row, 1, text);
        text.Format(L"%d", pen.m_nPower);
        m_list.SetItemText(row, 2, text);
        text.Format(L"%0.2f", static_cast<double>(pen.m_fFrequency));
        m_list.SetItemText(row, 3, text);
        // Matching is by name alone; a current pen with the same numbers but another name selects
        // nothing.
        if (m_entries[i].m_strName == m_current.m_strName) {
            m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    return TRUE;
}

void CSimDlgParamsLibrary::OnOK() {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    // The choice is stored before the dialog ends, so it is ready when DoModal returns.
    m_nChosen = row;
    EndDialog(IDOK);
}

void CSimDlgParamsLibrary::OnNMDblclkList(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    OnOK();
}

}  // namespace sim
