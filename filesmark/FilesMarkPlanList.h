#pragma once
// CFilesMarkPlanList: the multi-file dialog's plan list kept in step with the plan's items, a
// row per item in plan order: its columns, its cells, and the row commands (add, change,
// delete, move, reset counts). The dialog owns the list control and the items; this works on
// both and shows no message of its own beyond what each says.

#include <vector>

#include "filesmark/PlanModel.h"
#include "host/DevPar.h"
#include "platform/text/CString.h"
#include "platform/windows/ListCtrl.h"

class CBaseMarkMgr;

class CFilesMarkPlanList {
public:
    // Columns of the list.
    static constexpr int kColDevice = 0;
    static constexpr int kColAlias = 1;
    static constexpr int kColParName = 2;
    static constexpr int kColFile = 3;
    static constexpr int kColCount = 4;
    static constexpr int kColPorts = 5;
    static constexpr int kColState = 6;

    // list and items must outlive the object.
    CFilesMarkPlanList(CGridListCtrlEx& list, std::vector<tagFileItem>& items);

    // Inserts the columns (headings in the current language) and sets the list's styles.
    void InsertColumns();
    // Adds the list's styles (grid lines, full-row select and the others the plan wants).
    void SetStyles();
    // Appends a row for every item.
    void AddAllRows();
    // Empties the list (not the items).
    void Clear() { m_list.DeleteAllItems(); }
    // The first selected row, or -1.
    int FirstSelectedRow() const;
    // Each row's device cell, in row order, as the plan file keeps them.
    std::vector<CString> DeviceCells() const;
    // True when every row names a device.
    bool EveryRowHasDevice() const;
    // Takes each row's device cell into its item.
    void ApplyDevices();

    // Add: the item's parameter set becomes that of every item of its device, rows too; then
    // the item and its row are appended, unless it uses other inputs than the items of its
    // device already do: then the operator is told, the item is dropped and false returned
    // (the parameter set it gave the other items stays theirs).
    bool AddItem(tagFileItem item);
    // Modify: puts the edited settings into the item at nRow (a valid index) and its row; its
    // parameter set becomes that of every item of its device. When the item then uses other
    // inputs than the items of its device, the operator is told, the item and its row get
    // their former settings back and false is returned.
    bool ModifyItem(int nRow, const tagFileItem& edited);
    // Deletes the item at nRow and its row (a valid index).
    void DeleteItem(int nRow);
    // Swaps the item at nRow with the one at nTo (both valid indexes, rows of the list) and
    // clears the selection.
    void MoveItem(int nRow, int nTo);
    // Every item's and row's marked count back to 0.
    void ResetCounts();
    // Rewrites nRow's cells from its item; with only one device (devices) that device's id
    // stands in the device cell, and the alias only when it is the item's own. False, nothing
    // changed, when nRow is no item's row.
    bool RefreshRow(int nRow, const std::vector<tagDevPar>& devices);
    // Every row's state and count cells from the service's document states: a row whose
    // device reports none reads "ready".
    void ShowMarkStates(CBaseMarkMgr& markMgr);

private:
    void SetRowCells(int nRow, const tagFileItem& item);
    void InsertRow(int nRow, int nItem);
    void CopyParNameToDevice(const CString& strDevID, const CString& strParName);

    CGridListCtrlEx& m_list;
    std::vector<tagFileItem>& m_items;
};
