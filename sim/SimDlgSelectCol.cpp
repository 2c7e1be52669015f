/*
 * Lets the operator pick which column types are shown and in what order, working on a private copy
 * of the caller's list. That copy, m_shown, is the state that counts: Add and Remove change it,
 * and FillLists derives the available types and both tables from it. OnOK writes it back, so the
 * caller's vector must outlive the dialog.
 */
#include "sim/SimDlgSelectCol.h"

#include <algorithm>

#include "host/Lang.h"
#include "sim/SimDlgTemplates.h"

namespace sim {
namespace {

constexpr int kIdcAvailableLabel = 1000;
constexpr int kIdcAvailable = 1001;
constexpr int kIdcAdd = 1002;
constexpr int kIdcRemove = 1003;
constexpr int kIdcShownLabel = 1004;
constexpr int kIdcShown = 1005;

}  // namespace

BEGIN_MESSAGE_MAP(CSimDlgSelectCol, CDialogEx)
ON_BN_CLICKED(kIdcAdd, &CSimDlgSelectCol::OnBnClickedAdd)
ON_BN_CLICKED(kIdcRemove, &CSimDlgSelectCol::OnBnClickedRemove)
END_MESSAGE_MAP()

CSimDlgSelectCol::CSimDlgSelectCol(std::vector<int>* pTypes, int nTypeCount,
                                   std::function<CString(int)> caption, CWnd* pParent)
    : CDialogEx(kIddSelectCol, pParent),
      m_pTypes(pTypes),
      m_nTypeCount(nTypeCount),
      m_caption(std::move(caption)) {
    // A null list leaves the copy empty; OnInitDialog then cancels the dialog.
    if (m_pTypes)
        m_shown = *m_pTypes;
}

BOOL CSimDlgSelectCol::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_SELCOL_TITLE"));
    SetDlgItemText(kIdcAvailableLabel, lang->GetString(L"DLG_SELCOL_AVAILABLE"));
    SetDlgItemText(kIdcShownLabel, lang->GetString(L"DLG_SELCOL_SHOWN"));
    SetDlgItemText(kIdcAdd, lang->GetString(L"DLG_SELCOL_ADD"));
    SetDlgItemText(kIdcRemove, lang->GetString(L"DLG_SELCOL_REMOVE"));
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    m_availableList.SubclassDlgItem(kIdcAvailable, this);
    m_shownList.SubclassDlgItem(kIdcShown, this);
    m_availableList.InsertColumn(0, lang->GetString(L"DLG_SELCOL_AVAILABLE"), LVCFMT_LEFT, 170);
    m_shownList.InsertColumn(0, lang->GetString(L"DLG_SELCOL_SHOWN"), LVCFMT_LEFT, 170);
    if (!m_pTypes)
        EndDialog(IDCANCEL);
    FillLists();
    return TRUE;
}

// Must run after every change to m_shown, since the handlers use row numbers as indexes into the
// two vectors. With five types, m_shown {3, 1} and no caption for type 2, the available types
// become {0, 4}.
void CSimDlgSelectCol::FillLists() {
    m_available.clear();
    for (int type = 0; type < m_nTypeCount; ++type) {
        // The callback must hold a callable, as calling an empty std::function throws. A type
        // skipped here can still stand in m_shown, where it keeps its row so that rows and indexes
        // agree.
        if (m_caption(type).IsEmpty())
            continue;
        if (std::find(m_shown.begin(), m_shown.end(), type) == m_shown.end()) {
            m_available.push_back(type);
        }
    }
    m_availableList.DeleteAllItems();
    m_shownList.DeleteAllItems();
    for (size_t i = 0; i < m_available.size(); ++i) {
        m_availableList.InsertItem(static_cast<int>(i), m_caption(m_available[i]));
    }
    for (size_t i = 0; i < m_shown.size(); ++i) {
        m_shownList.InsertItem(static_cast<int>(i), m_caption(m_shown[i]));
    }
}

void CSimDlgSelectCol::OnBnClickedAdd() {
    const int row = m_availableList.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= static_cast<int>(m_available.size()))
        return;
    // A new column goes to the end of the shown order: adding 0 to {3, 1} gives {3, 1, 0}.
    m_shown.push_back(m_available[row]);
    FillLists();
}

void CSimDlgSelectCol::OnBnClickedRemove() {
    const int row = m_shownList.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= static_cast<int>(m_shown.size()))
        return;
    // The type returns to its numeric place among the available ones when the lists are rebuilt,
    // not to the end.
    m_shown.erase(m_shown.begin() + row);
    FillLists();
}

void CSimDlgSelectCol::OnOK() {
    // At least one column has to remain, so the caller's list is never replaced by an empty one.
    if (m_shown.empty())
        return;
    *m_pTypes = m_shown;
    EndDialog(IDOK);
}

}  // namespace sim
