/*
 * Keeps two parallel sequences aligned: row n of the list control shows item n of the plan vector,
 * and the row commands change both. An added or edited item first passes its parameter set on to
 * the other items of its device; FindMaskConflict then judges the whole plan, and a conflict takes
 * the new item or settings out again. A device cell may differ from its item after RefreshRow,
 * until ApplyDevices copies the cells back.
 */
#include "filesmark/FilesMarkPlanList.h"

#include "host/BaseMarkMgr.h"
#include "host/Lang.h"
#include "host/MarkerState.h"
#include "platform/runtime/Operator.h"

namespace {

struct Column {
    const wchar_t* heading;
    bool isKey;  // the heading is a language key
    int format;
    int width;
};
// InsertColumns uses the position in this array as the column index, so the order must match the
// kCol constants: the fifth entry, for example, is kColCount (4).
constexpr Column kColumns[] = {
    {L"IDS_RELEVANT_DEV", true, LVCFMT_CENTER, 120},
    {L"IDS_ALIAS_NAME", true, LVCFMT_CENTER, 70},
    {L"参数", false, LVCFMT_CENTER, 70},
    {L"IDC_RD_FILE", true, LVCFMT_LEFT, 100},
    {L"IDC_STATIC_TIMES", true, LVCFMT_CENTER, 50},
    {L"IDS_TRIGGER_CONDITION", true, LVCFMT_LEFT, 120},
    {L"IDS_STATE", true, LVCFMT_LEFT, 75},
};

// Grid lines, sub-item images, full-row select, underline-cold and double buffering.
constexpr DWORD kListExStyle = LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT |
                               LVS_EX_UNDERLINECOLD | LVS_EX_DOUBLEBUFFER;
// 0x1 + 0x2 + 0x20 + 0x1000 + 0x10000 gives 0x11023, so an accidental change to the set stops the
// build.
static_assert(kListExStyle == 0x11023);

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

CString IntText(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

// The text of a document state code in the plan list.
const wchar_t* StateKey(int nState) {
    switch (static_cast<MarkState>(nState)) {
        case MarkState::Waiting:
            return L"IDC_WAIT_FOR_MARK";
        case MarkState::Marking:
            return L"IDS_MARKING";
        case MarkState::Finished:
            return L"IDS_MARK_FINISH";
        case MarkState::Cancelled:
        case MarkState::Error:
            return L"IDC_PAUSE";
        default:
            // Also reached by integers that match no enumerator, since the cast accepts them.
            return L"IDC_ERROR";
    }
}

}  // namespace

CFilesMarkPlanList::CFilesMarkPlanList(CGridListCtrlEx& list, std::vector<tagFileItem>& items)
    : m_list(list), m_items(items) {}

void CFilesMarkPlanList::InsertColumns() {
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        const Column& column = kColumns[i];
        m_list.InsertColumn(i, column.isKey ? Text(column.heading) : CString(column.heading),
                            column.format, column.width);
    }
}

void CFilesMarkPlanList::SetStyles() {
    // The present styles are combined with the new ones, so those set elsewhere stay on.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | kListExStyle);
}

void CFilesMarkPlanList::AddAllRows() {
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Rows go below whatever the list holds, so row and item indexes agree only if the list
        // was empty before.
        InsertRow(m_list.GetItemCount(), static_cast<int>(i));
    }
}

int CFilesMarkPlanList::FirstSelectedRow() const {
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

std::vector<CString> CFilesMarkPlanList::DeviceCells() const {
    std::vector<CString> devices;
    for (int nRow = 0; nRow < m_list.GetItemCount(); ++nRow) {
        devices.push_back(m_list.GetItemText(nRow, kColDevice));
    }
    return devices;
}

bool CFilesMarkPlanList::EveryRowHasDevice() const {
    for (int nRow = 0; nRow < m_list.GetItemCount(); ++nRow) {
        if (m_list.GetItemText(nRow, kColDevice).IsEmpty()) {
            return false;
        }
    }
    return true;
}

void CFilesMarkPlanList::ApplyDevices() {
    // Bounded by both counts, so a surplus row or item is left alone.
    for (int nRow = 0; nRow < m_list.GetItemCount() && nRow < static_cast<int>(m_items.size());
         ++nRow) {
        m_items[nRow].m_strDevID = m_list.GetItemText(nRow, kColDevice);
    }
}

// Leaves the state column alone; ShowMarkStates fills it, so a newly inserted row has no state
// text until then.
void CFilesMarkPlanList::SetRowCells(int nRow, const tagFileItem& item) {
    m_list.SetItemText(nRow, kColDevice, item.m_strDevID);
    m_list.SetItemText(nRow, kColAlias, item.m_strAlias);
    m_list.SetItemText(nRow, kColParName, item.m_strParName);
    m_list.SetItemText(nRow, kColFile, item.m_strFileName);
    m_list.SetItemText(nRow, kColCount, IntText(item.m_nMarkedCount));
    m_list.SetItemText(nRow, kColPorts, item.FormatPorts());
}

void CFilesMarkPlanList::InsertRow(int nRow, int nItem) {
    // The cells are written at the index the control returns, not at the one asked for.
    const int nInserted = m_list.InsertItem(nRow, m_items[nItem].m_strDevID);
    SetRowCells(nInserted, m_items[nItem]);
}

// Rows are matched by their cell and items by their own id, in two separate passes, because the
// two can differ after RefreshRow.
void CFilesMarkPlanList::CopyParNameToDevice(const CString& strDevID, const CString& strParName) {
    for (int nRow = 0; nRow < m_list.GetItemCount(); ++nRow) {
        if (m_list.GetItemText(nRow, kColDevice) == strDevID) {
            m_list.SetItemText(nRow, kColParName, strParName);
        }
    }
    for (tagFileItem& item : m_items) {
        if (item.m_strDevID == strDevID) {
            item.m_strParName = strParName;
        }
    }
}

bool CFilesMarkPlanList::AddItem(tagFileItem item) {
    // Must come before the move below, which may leave the item's strings empty.
    CopyParNameToDevice(item.m_strDevID, item.m_strParName);
    m_items.push_back(std::move(item));
    // The check needs the new item in the vector, but its row is not inserted yet, so undoing
    // takes no more than pop_back.
    if (FindMaskConflict(m_items) >= 0) {
        AfxMessageBox(Text(L"IDS_SAME_DEVICE_MASK_CONSISTENT"), MB_OK);
        m_items.pop_back();
        return false;
    }
    InsertRow(m_list.GetItemCount(), static_cast<int>(m_items.size()) - 1);
    return true;
}

bool CFilesMarkPlanList::ModifyItem(int nRow, const tagFileItem& edited) {
    // Taken before TakeSettings overwrites the item; it is the source for the undo below.
    const tagFileItem previous = m_items[nRow].CopySettings();
    m_items[nRow].TakeSettings(edited);
    // The old row goes and a fresh one comes in at the same index, which brings rows and items
    // back into step before the conflict check.
    m_list.DeleteItem(nRow);
    CopyParNameToDevice(edited.m_strDevID, edited.m_strParName);
    InsertRow(nRow, nRow);
    if (FindMaskConflict(m_items) >= 0) {
        AfxMessageBox(Text(L"IDS_SAME_DEVICE_MASK_CONSISTENT"), MB_OK);
        m_items[nRow].TakeSettings(previous);
        SetRowCells(nRow, m_items[nRow]);
        return false;
    }
    return true;
}

void CFilesMarkPlanList::DeleteItem(int nRow) {
    // nRow must be valid, as erase has no check. Later items and later rows both move up by one,
    // so they stay paired.
    m_items.erase(m_items.begin() + nRow);
    m_list.DeleteItem(nRow);
}

void CFilesMarkPlanList::MoveItem(int nRow, int nTo) {
    // InsertRow rewrites the device cell from the item, so a device shown only in the cell would
    // be lost without this step.
    ApplyDevices();
    std::swap(m_items[nRow], m_items[nTo]);
    // Moving row 2 of A, B, C to 1: the swap makes the items A, C, B; deleting row 2 leaves A, B,
    // and inserting at 1 gives A, C, B.
    m_list.DeleteItem(nRow);
    InsertRow(nTo, nTo);
    // Index -1 addresses all rows, and the mask limits the change to the selection bit.
    m_list.SetItemState(-1, 0, LVIS_SELECTED);
}

void CFilesMarkPlanList::ResetCounts() {
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i].m_nMarkedCount = 0;
        m_list.SetItemText(static_cast<int>(i), kColCount, L"0");
    }
}

bool CFilesMarkPlanList::RefreshRow(int nRow, const std::vector<tagDevPar>& devices) {
    if (nRow < 0 || nRow >= static_cast<int>(m_items.size()) || nRow >= m_list.GetItemCount()) {
        return false;
    }
    const tagFileItem& item = m_items[nRow];
    // With B as the only device and an item of device A, the cell reads B and the alias is blank,
    // while the item itself keeps A.
    const CString device = devices.size() == 1 ? devices.front().m_strDevID : item.m_strDevID;
    SetRowCells(nRow, item);
    // Must follow SetRowCells, which has just written the item's own device and alias into these
    // two cells.
    m_list.SetItemText(nRow, kColDevice, device);
    m_list.SetItemText(nRow, kColAlias, device == item.m_strDevID ? item.m_strAlias : CString());
    return true;
}

void CFilesMarkPlanList::ShowMarkStates(CBaseMarkMgr& markMgr) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int nRow = static_cast<int>(i);
        std::vector<tagDocMarkState> states;
        // The service is asked by the item's device, not the cell's. Without states the count cell
        // keeps its text.
        if (!markMgr.GetDocMarkState(m_items[i].m_strDevID, states)) {
            m_list.SetItemText(nRow, kColState, L"就绪");
            continue;
        }
        for (const tagDocMarkState& state : states) {
            // The first state with the item's path wins; if none matches, the row keeps its former
            // state and count. The count goes to the cell only, not to m_nMarkedCount.
            if (state.m_strPath == m_items[i].m_strFileName) {
                m_list.SetItemText(nRow, kColState, Text(StateKey(state.m_nState)));
                m_list.SetItemText(nRow, kColCount, IntText(state.m_nMarkCount));
                break;
            }
        }
    }
}
