/*
 * Shows the card parameter sets of a parameter manager as a table and lets the operator edit one
 * at a time. The manager's list is the shared state: FillList reads it into the rows, and the edit
 * handler passes the selected set to CSimDlgCfg, writes the result back, saves it and refills the
 * table. Row numbers serve as indexes into that list, so the rows must stay in list order.
 */
#include "sim/SimDlgParaMgr.h"

#include "core/IniFile.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "sim/SimConfig.h"
#include "sim/SimDlgCfg.h"
#include "sim/SimDlgTemplates.h"

namespace sim {
namespace {

constexpr int kIdcList = 1001;
constexpr int kIdcEdit = 1002;

// Gives null when there is no main frame. The dialog then still opens, with an empty table and an
// Edit button that does nothing.
CParaMgr* MainParaMgr() {
    CBaseFrame* frame = CBaseFrame::GetMainFrame();
    return frame ? frame->GetParaMgr() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSimDlgParaMgr, CDialogEx)
ON_BN_CLICKED(kIdcEdit, &CSimDlgParaMgr::OnBnClickedEdit)
ON_NOTIFY(NM_DBLCLK, kIdcList, &CSimDlgParaMgr::OnNMDblclkList)
END_MESSAGE_MAP()

CSimDlgParaMgr::CSimDlgParaMgr(CWnd* pParent, CParaMgr* pParaMgr)
    : CDialogEx(kIddParaMgr, pParent), m_pParaMgr(pParaMgr ? pParaMgr : MainParaMgr()) {}

BOOL CSimDlgParaMgr::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_PARAMGR_TITLE"));
    SetDlgItemText(kIdcEdit, lang->GetString(L"DLG_PARAMGR_EDIT"));
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    m_list.SubclassDlgItem(kIdcList, this);
    m_list.InsertColumn(0, lang->GetString(L"IDS_NAME"), LVCFMT_LEFT, 90);
    m_list.InsertColumn(1, lang->GetString(L"DLG_CFG_LASERTYPE"), LVCFMT_LEFT, 60);
    m_list.InsertColumn(2, lang->GetString(L"DLG_CFG_FIELDSIZE"), LVCFMT_LEFT, 70);
    m_list.InsertColumn(3, lang->GetString(L"DLG_PARAMGR_PARTS"), LVCFMT_LEFT, 60);
    m_list.InsertColumn(4, lang->GetString(L"DLG_PARAMGR_TIME"), LVCFMT_LEFT, 80);
    FillList();
    return TRUE;
}

// Rebuilds the whole table, which also drops the selection; a caller that wants it kept has to set
// it again.
void CSimDlgParaMgr::FillList() {
    m_list.DeleteAllItems();
    if (!m_pParaMgr)
        return;
    const auto& sets = m_pParaMgr->GetCardParList();
    for (size_t i = 0; i < sets.size(); ++i) {
        const tagCardPar& set = sets[i];
        // Inserting at position i keeps the row equal to the set's index, which OnBnClickedEdit
        // relies on.
        const int row = m_list.InsertItem(static_cast<int>(i), set.m_strName);
        CString text;
        text.Format(L"%d", set.m_wLaserType);
        m_list.SetItemText(row, 1, text);
        text.Format(L"%0.2f", set.m_dFieldSize);
        m_list.SetItemText(row, 2, text);
        text.Format(L"%d", set.m_nTotalParts);
        m_list.SetItemText(row, 3, text);
        text.Format(L"%d", set.m_nTotalMarkTime);
        m_list.SetItemText(row, 4, text);
    }
}

void CSimDlgParaMgr::OnBnClickedEdit() {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // Covers a missing manager, no selection (GetNextItem gives -1) and a row beyond the end of
    // the list.
    if (!m_pParaMgr || row < 0 || row >= static_cast<int>(m_pParaMgr->GetCardParList().size())) {
        return;
    }
    CSimDlgCfg dlg(m_pParaMgr->GetCardParList()[row], this);
    if (dlg.DoModal() != IDOK)
        return;
    // The set is stored and saved as soon as the inner dialog returns IDOK. Cancel in this dialog
    // does not take it back, since no earlier copy is kept.
    m_pParaMgr->GetCardParList()[row] = dlg.GetCardPar();
    SaveCardPar(*CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0), dlg.GetCardPar());
    FillList();
    m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

void CSimDlgParaMgr::OnNMDblclkList(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // A double-click takes the same path as the button, so the row check there also handles a
    // double-click with nothing selected.
    OnBnClickedEdit();
}

}  // namespace sim
