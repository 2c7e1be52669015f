#pragma once
// The host's report list: a list view with per-cell colours and an optional sort on header
// clicks.

#include "platform/windows/ListCtrl.h"

class CReportCtrl : public CListCtrl {
public:
    // Whether a header click sorts the rows (the host's lists leave it off).
    void SetSortable(BOOL bSortable) { m_bSortable = bSortable; }
    BOOL IsSortable() const { return m_bSortable; }
    // Colours of one cell (red in the low byte); bRedraw is accepted and ignored, the list
    // shows the new colour at once. FALSE for a row or column that does not exist.
    BOOL SetItemBkColor(int nItem, int nSubItem, COLORREF color, BOOL bRedraw = TRUE);
    BOOL SetItemTextColor(int nItem, int nSubItem, COLORREF color, BOOL bRedraw = TRUE);

protected:
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bSortable = FALSE;
};
