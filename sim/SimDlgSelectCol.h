// The column choice of the simulated host: two lists, the columns available and the columns
// shown (in order); Add and Remove move the selected column across. The caller's list of
// column types changes only when OK succeeds.
#pragma once

#include <functional>
#include <vector>

#include "platform/Dialog.h"
#include "platform/ListCtrl.h"

namespace sim {

class CSimDlgSelectCol : public CDialogEx {
public:
    // pTypes: the shown columns' types, edited in place; types run from 0 to nTypeCount - 1;
    // caption gives a type's caption (a type with an empty caption is not offered).
    CSimDlgSelectCol(std::vector<int>* pTypes, int nTypeCount, std::function<CString(int)> caption,
                     CWnd* pParent);

    BOOL OnInitDialog() override;
    // OK with no column shown keeps the dialog open.
    void OnOK() override;
    void OnBnClickedAdd();
    void OnBnClickedRemove();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void FillLists();

    std::vector<int>* const m_pTypes;
    const int m_nTypeCount;
    std::function<CString(int)> m_caption;
    std::vector<int> m_shown;
    std::vector<int> m_available;
    CListCtrl m_availableList;
    CListCtrl m_shownList;
};

}  // namespace sim
