/*
 * Forwards cell colours to the base list's setters and returns their result; the redraw flag is
 * left unnamed because nothing uses it.
 */
#include "host/ReportCtrl.h"

#include "platform/windows/MessageMap.h"

BEGIN_MESSAGE_MAP(CReportCtrl, CListCtrl)
END_MESSAGE_MAP()

BOOL CReportCtrl::SetItemBkColor(int nItem, int nSubItem, COLORREF color, BOOL) {
    return SetCellBkColor(nItem, nSubItem, color);
}

BOOL CReportCtrl::SetItemTextColor(int nItem, int nSubItem, COLORREF color, BOOL) {
    return SetCellTextColor(nItem, nSubItem, color);
}
