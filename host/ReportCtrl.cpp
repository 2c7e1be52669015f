#include "host/ReportCtrl.h"

BOOL CReportCtrl::SetItemBkColor(int nItem, int nSubItem, COLORREF color, BOOL) {
    return SetCellBkColor(nItem, nSubItem, color);
}

BOOL CReportCtrl::SetItemTextColor(int nItem, int nSubItem, COLORREF color, BOOL) {
    return SetCellTextColor(nItem, nSubItem, color);
}
