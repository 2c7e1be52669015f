/*
 * Implements a report-style list control, and a grid variant with cell editors, without a native
 * control: columns, rows, selection, scroll position and open editor live in a ListState held by
 * the window's node. Public methods fetch that state through State(), change it and call
 * TreeChanged when something visible moved. Operator input arrives in DefWindowProc, which routes
 * mouse presses to HandleClick; from there selection goes through ChangeState and cell editing
 * through BeginCellEdit and FinishCellEdit. Notifications run the parent's handler in the middle
 * of these methods, and that handler may alter rows or destroy the window, so code that continues
 * afterwards looks the node and state up again. Properties() turns the same state into JSON for
 * snapshots.
 */
#include "platform/windows/ListCtrl.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/text/CodePage.h"
#include "platform/windows/ControlClass.h"
#include "platform/windows/Snapshot.h"

BEGIN_MESSAGE_MAP(CListCtrl, CWnd)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CGridListCtrlEx, CListCtrl)
END_MESSAGE_MAP()

namespace {

// The list kind, for the dialog builder: template lists are report lists.
DWORD ListStyle(markui::CtlStyle s) {
    using markui::CtlStyle;
    DWORD style = LVS_REPORT;
    style |= HasStyle(s, CtlStyle::SingleSelection) ? LVS_SINGLESEL : 0;
    return style | (HasStyle(s, CtlStyle::ShowSelectionAlways) ? LVS_SHOWSELALWAYS : 0);
}
// The styles a snapshot names.
constexpr markui::StyleName kListStyleNames[] = {
    {LVS_TYPEMASK, LVS_REPORT, "report"},
    {LVS_SINGLESEL, LVS_SINGLESEL, "singleSelection"},
    {LVS_SHOWSELALWAYS, LVS_SHOWSELALWAYS, "showSelectionAlways"}};
// Registration is a side effect of initialising this constant, and nothing here reads its value.
// The entry ties the list kind to its factory, its style translation and its snapshot properties.
[[maybe_unused]] const bool kListRegistered = markui::RegisterControlClass(
    markui::ControlKind::ListView, {.name = "list",
                                    .properties = &CListCtrl::Properties,
                                    .styleNames = kListStyleNames,
                                    .alwaysScrolls = true,
                                    .create = &markui::MakeControl<CListCtrl>,
                                    .style = &ListStyle,
                                    .tabStop = true});

}  // namespace

using markui::ListCell;
using markui::ListColumn;
using markui::ListRow;
using markui::ListState;

namespace {

// Used by InsertColumn when the caller passes a negative width.
constexpr int kDefaultColumnWidth = 60;
// Average character width and cell padding of the list font, for fitting columns.
constexpr int kCharWidth = 7;
constexpr int kCellPadding = 12;

// An estimate from the character count, not a measurement: a text of 5 characters gives 5 * 7 + 12
// = 47 pixels, and an empty one still gives the padding of 12.
int TextWidth(const CString& text) {
    return text.GetLength() * kCharWidth + kCellPadding;
}

bool ValidRow(const ListState& s, int item) {
    return item >= 0 && item < static_cast<int>(s.rows.size());
}

// At least 1, so a list that has no columns yet can already hold a text in cell 0 of each row.
// InsertColumn relies on this when the first column arrives.
int CellCount(const ListState& s) {
    return std::max<int>(1, static_cast<int>(s.columns.size()));
}

// Gives write access to a cell, or null when the row or column is out of range. Rows may hold
// fewer cells than there are columns, so a short row is lengthened here on demand. The pointer
// goes stale as soon as rows or cells are inserted or erased, so don't keep it across a
// notification.
ListCell* CellAt(ListState& s, int item, int subItem) {
    if (!ValidRow(s, item) || subItem < 0 || subItem >= CellCount(s)) {
        return nullptr;
    }
    std::vector<ListCell>& cells = s.rows[item].cells;
    if (static_cast<int>(cells.size()) <= subItem) {
        cells.resize(subItem + 1);
    }
    return &cells[subItem];
}

const char* FormatName(int format) {
    // The low two bits hold the alignment; masking drops flags such as LVCFMT_IMAGE that may be
    // combined with it, which would otherwise make a right-aligned column fall through to "left".
    switch (format & 0x3) {
        case LVCFMT_RIGHT:
            return "right";
        case LVCFMT_CENTER:
            return "center";
        default:
            return "left";
    }
}

const char* EditorName(markui::CellEditorKind kind) {
    switch (kind) {
        case markui::CellEditorKind::Text:
            return "text";
        case markui::CellEditorKind::Combo:
            return "combo";
        default:
            return "none";
    }
}

// A POSITION here is the row index plus one, because null has to mean "no more rows": row 0
// becomes 1. It names a place and not a row, so inserting or deleting rows above it makes it point
// at a different row.
POSITION PositionOf(int index) {
    return reinterpret_cast<POSITION>(static_cast<UINT_PTR>(index + 1));
}

int IndexOf(POSITION position) {
    return static_cast<int>(reinterpret_cast<UINT_PTR>(position)) - 1;
}

}  // namespace

// The header keeps no columns of its own; it asks the list it is attached to, and counts 0 while
// it has none.
int CHeaderCtrl::GetItemCount() const {
    return m_list ? m_list->GetColumnCount() : 0;
}

// The data value is dropped: entries are known by their text alone, and BeginCellEdit copies those
// texts into the open editor.
void CGridColumnTraitCombo::AddItem(DWORD_PTR data, LPCTSTR text) {
    (void)data;
    m_items.emplace_back(text ? text : L"");
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    (void)flags;
    (void)initial;
    (void)grow;
    m_created = true;
    m_cx = cx;
    m_cy = cy;
    m_count = 0;
    return TRUE;
}

// The number of images follows from the strip's width: a bitmap 64 pixels wide with cx 16 holds 4,
// and a remainder narrower than cx is not counted. An unknown bitmap id or a cx of 0 or less fails
// before any member changes, which also keeps the division below from dividing by zero.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
    (void)grow;
    (void)mask;
    const markui::BitmapResource* bitmap = markui::FindBitmapResource(bitmapId);
    if (!bitmap || cx <= 0) {
        return FALSE;
    }
    m_created = true;
    m_cx = cx;
    m_cy = bitmap->height;
    m_count = bitmap->width / cx;
    return TRUE;
}

// Counts the icon without keeping it. The result is the index of the new image, which is the count
// before the call: 0 for the first icon of an empty list, and -1 when the list was not created or
// the icon is null.
int CImageList::Add(HICON icon) {
    if (!m_created || !icon) {
        return -1;
    }
    return m_count++;
}

BOOL CImageList::DeleteImageList() {
    if (!m_created) {
        return FALSE;
    }
    m_created = false;
    m_count = 0;
    return TRUE;
}

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() = default;

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateNode(markui::ControlKind::ListView, L"", style, rect, parent, id);
}

std::unique_ptr<markui::ControlState> CListCtrl::CreateState() const {
    return std::make_unique<ListState>();
}

// Null while the control has no window node, so callers test it before use. The pointer belongs to
// the node: after anything that may run the parent's code, check FindNode and fetch it again. It
// is not const even though the method is, so const getters can reach mutable state.
ListState* CListCtrl::State() const {
    markui::WindowNode* node = Node();
    return node ? node->StateAs<ListState>() : nullptr;
}

// Callers pass the NMHDR at the head of a larger structure such as NMLISTVIEW, which must stay
// alive until the call returns. The result is the parent's answer; BeginCellEdit uses it as a
// veto.
LRESULT CListCtrl::NotifyParent(UINT code, NMHDR* header) {
    return markui::NotifyParentNotify(m_hWnd, code, header);
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    // A wParam of 0 means "no mask" to the handler in DefWindowProc, so exStyle replaces the whole
    // extended style instead of being merged into it.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle));
}

DWORD CListCtrl::GetExtendedStyle() const {
    // The list's extended bits are kept in the node's exStyle, where DefWindowProc writes them, so
    // the general window getter returns them.
    return GetExStyle();
}

// Returns the index the column really got: a position past the end is clamped, so asking for 9 in
// a list of 2 columns gives 2. subItem is ignored, as cells are matched to columns by position.
int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
    (void)subItem;
    ListState* s = State();
    if (!s || column < 0) {
        return -1;
    }
    column = std::min<int>(column, static_cast<int>(s->columns.size()));
    ListColumn entry;
    entry.heading = heading ? heading : L"";
    entry.format = format;
    entry.width = width < 0 ? kDefaultColumnWidth : width;
    // Noted before the insert because rows may exist before any column does. Their cell 0, made by
    // InsertItem, then becomes the first column's cell; shifting it would move its text out to
    // column 1.
    const bool first = s->columns.empty();
    s->columns.insert(s->columns.begin() + column, std::move(entry));
    if (!first) {
        // Every row has a cell in the new column.
        for (ListRow& row : s->rows) {
            // Keeps later cells under their own headings: inserting at 1 moves the old cell 1 to
            // 2. A row with fewer cells than `column` has nothing to shift and stays short;
            // GetItemText reads the gap as empty and CellAt fills it when it is needed.
            if (static_cast<int>(row.cells.size()) >= column) {
                row.cells.insert(row.cells.begin() + column, ListCell{});
            }
        }
    }
    markui::TreeChanged(m_hWnd);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
    ListState* s = State();
    if (!s || column < 0 || column >= static_cast<int>(s->columns.size())) {
        return FALSE;
    }
    s->columns.erase(s->columns.begin() + column);
    for (ListRow& row : s->rows) {
        // Short rows may have no cell in this column. In the others the cell must go with the
        // column, or every text to its right would appear under the wrong heading.
        if (column < static_cast<int>(row.cells.size())) {
            row.cells.erase(row.cells.begin() + column);
        }
    }
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
    ListState* s = State();
    if (!s || column < 0 || column >= static_cast<int>(s->columns.size())) {
        return 0;
    }
    return s->columns[column].width;
}

// Takes a width in pixels or one of the two LVSCW_AUTOSIZE codes. Both codes are negative, so they
// are resolved to a real width before the comparison and the clamp to 0 further down.
BOOL CListCtrl::SetColumnWidth(int column, int width) {
    ListState* s = State();
    if (!s || column < 0 || column >= static_cast<int>(s->columns.size())) {
        return FALSE;
    }
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // LVSCW_AUTOSIZE_USEHEADER starts from the heading, plain LVSCW_AUTOSIZE from 0. With
        // heading "Name" (4 * 7 + 12 = 40) and a longest cell of 10 characters (82), both give 82;
        // without rows the first gives 40 and the second 0.
        int fitted = width == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(s->columns[column].heading) : 0;
        for (const ListRow& row : s->rows) {
            if (column < static_cast<int>(row.cells.size())) {
                fitted = std::max(fitted, TextWidth(row.cells[column].text));
            }
        }
        width = fitted;
    }
    if (s->columns[column].width != width) {
        s->columns[column].width = std::max(width, 0);
        markui::TreeChanged(m_hWnd);
    }
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    ListState* s = State();
    return s ? static_cast<int>(s->columns.size()) : 0;
}

int CListCtrl::InsertItem(int item, LPCTSTR text) {
    return InsertItem(item, text, -1);
}

int CListCtrl::InsertItem(int item, LPCTSTR text, int image) {
    LVITEM entry;
    // The mask decides which fields the LVITEM overload reads. State and data are left out of it,
    // so they need no values here, and a negative image leaves the cell's default image alone.
    entry.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
    entry.iItem = item;
    entry.pszText = const_cast<LPTSTR>(text ? text : L"");
    entry.iImage = image;
    return InsertItem(&entry);
}

// The overload the other two end in. A position past the end appends, and the returned index is
// the one the row really got. The row's initial state is stored directly, without an
// LVN_ITEMCHANGED to the parent.
int CListCtrl::InsertItem(const LVITEM* item) {
    ListState* s = State();
    if (!s || !item || item->iItem < 0) {
        return -1;
    }
    const int index = std::min<int>(item->iItem, static_cast<int>(s->rows.size()));
    ListRow row;
    row.cells.resize(CellCount(*s));
    if ((item->mask & LVIF_TEXT) && item->pszText) {
        row.cells[0].text = item->pszText;
    }
    if (item->mask & LVIF_IMAGE) {
        row.cells[0].image = item->iImage;
    }
    if (item->mask & LVIF_PARAM) {
        row.data = item->lParam;
    }
    if (item->mask & LVIF_STATE) {
        row.state = item->state & item->stateMask;
    }
    s->rows.insert(s->rows.begin() + index, std::move(row));
    // The selection mark and the open editor refer to rows by index, so both must move with their
    // row: with the mark on row 3, an insert at 2 makes it 4. A mark of -1 is below any index and
    // stays.
    if (s->selectionMark >= index) {
        ++s->selectionMark;
    }
    if (s->editing.active && s->editing.row >= index) {
        ++s->editing.row;
    }
    SyncScrollInfo();
    markui::TreeChanged(m_hWnd);
    return index;
}

// Erases the row and repairs the indexes that pointed at or below it. An editor open on the
// deleted row disappears without LVN_ENDLABELEDIT, since there is no cell left to report on.
BOOL CListCtrl::DeleteItem(int item) {
    ListState* s = State();
    if (!s || !ValidRow(*s, item)) {
        return FALSE;
    }
    s->rows.erase(s->rows.begin() + item);
    if (s->selectionMark == item) {
        s->selectionMark = -1;
    } else if (s->selectionMark > item) {
        --s->selectionMark;
    }
    if (s->editing.active) {
        if (s->editing.row == item) {
            s->editing = markui::ListEditing{};
        } else if (s->editing.row > item) {
            --s->editing.row;
        }
    }
    // Keeps topIndex on an existing row: deleting the last of 5 rows while it is at the top moves
    // topIndex from 4 to 3. For an emptied list the inner max keeps clamp's upper bound at 0
    // instead of -1.
    s->topIndex =
        std::clamp(s->topIndex, 0, std::max<int>(0, static_cast<int>(s->rows.size()) - 1));
    SyncScrollInfo();
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    ListState* s = State();
    if (!s) {
        return FALSE;
    }
    // Everything that refers to a row by number is reset along with the rows. An open editor is
    // dropped without telling the parent, as in DeleteItem.
    s->rows.clear();
    s->selectionMark = -1;
    s->topIndex = 0;
    s->editing = markui::ListEditing{};
    SyncScrollInfo();
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    ListState* s = State();
    return s ? static_cast<int>(s->rows.size()) : 0;
}

// A null text clears the cell. The call fails only for a cell out of range; a text equal to the
// present one still returns TRUE but reports no tree change.
BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    ListState* s = State();
    ListCell* cell = s ? CellAt(*s, item, subItem) : nullptr;
    if (!cell) {
        return FALSE;
    }
    // Unchanged text is common (a status list rewrites every cell on each refresh): it is
    // compared before anything is copied.
    const wchar_t* value = text ? text : L"";
    if (cell->text.Compare(value) != 0) {
        cell->text = value;
        markui::TreeChanged(m_hWnd);
    }
    return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    ListState* s = State();
    // Tests against the row's own cell count and not the column count, because a row may be
    // shorter. The missing cells read as empty, and the row is not lengthened.
    if (!s || !ValidRow(*s, item) || subItem < 0 ||
        subItem >= static_cast<int>(s->rows[item].cells.size())) {
        return CString();
    }
    return s->rows[item].cells[subItem].text;
}

int CListCtrl::GetItemText(int item, int subItem, LPTSTR buffer, int length) const {
    if (!buffer || length <= 0) {
        return 0;
    }
    const CString text = GetItemText(item, subItem);
    // One place is kept for the terminator: "Ready" into a buffer of 4 gives "Rea" and returns 3.
    // A length of 1 gives just the terminator and 0.
    const int count = std::min(text.GetLength(), length - 1);
    std::copy_n(text.GetString(), count, buffer);
    buffer[count] = L'\0';
    return count;
}

BOOL CListCtrl::SetItem(int item, int subItem, UINT mask, LPCTSTR text, int image, UINT state,
                        UINT stateMask, LPARAM lParam) {
    LVITEM entry;
    entry.mask = mask;
    entry.iItem = item;
    entry.iSubItem = subItem;
    // A null text stays null, and the overload below then leaves the cell's text alone even with
    // LVIF_TEXT set. SetItemText differs here, as it treats null as empty.
    entry.pszText = const_cast<LPTSTR>(text);
    entry.iImage = image;
    entry.state = state;
    entry.stateMask = stateMask;
    entry.lParam = lParam;
    return SetItem(&entry);
}

BOOL CListCtrl::SetItem(const LVITEM* item) {
    ListState* s = State();
    ListCell* cell = s && item ? CellAt(*s, item->iItem, item->iSubItem) : nullptr;
    if (!cell) {
        return FALSE;
    }
    if ((item->mask & LVIF_TEXT) && item->pszText) {
        cell->text = item->pszText;
    }
    if (item->mask & LVIF_IMAGE) {
        cell->image = item->iImage;
    }
    if (item->mask & LVIF_PARAM) {
        // Data and state belong to the row, so they apply to the whole row whichever iSubItem was
        // given, while text and image go to that one cell.
        s->rows[item->iItem].data = item->lParam;
    }
    markui::TreeChanged(m_hWnd);
    if (item->mask & LVIF_STATE) {
        // Comes last because ChangeState notifies the parent, whose handler may change the rows
        // and leave `cell` dangling. By then the text, image and data are already in place for
        // that handler to read.
        ChangeState(item->iItem, item->state, item->stateMask);
    }
    return TRUE;
}

// Fills in the fields the mask asks for. Text goes into the caller's own buffer, which needs
// pszText and cchTextMax set beforehand. For a subitem the row has no cell for, the text comes
// back empty and the image as -1, and the call still succeeds.
BOOL CListCtrl::GetItem(LVITEM* item) const {
    ListState* s = State();
    if (!s || !item || !ValidRow(*s, item->iItem)) {
        return FALSE;
    }
    const ListRow& row = s->rows[item->iItem];
    const ListCell* cell =
        item->iSubItem >= 0 && item->iSubItem < static_cast<int>(row.cells.size())
            ? &row.cells[item->iSubItem]
            : nullptr;
    if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        GetItemText(item->iItem, item->iSubItem, item->pszText, item->cchTextMax);
    }
    if (item->mask & LVIF_IMAGE) {
        item->iImage = cell ? cell->image : -1;
    }
    if (item->mask & LVIF_PARAM) {
        item->lParam = row.data;
    }
    if (item->mask & LVIF_STATE) {
        item->state = row.state & item->stateMask;
    }
    return TRUE;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    ListState* s = State();
    if (!s || !ValidRow(*s, item)) {
        return FALSE;
    }
    // No TreeChanged here: the row's data value is not among the snapshot properties.
    s->rows[item].data = static_cast<LPARAM>(data);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    ListState* s = State();
    return s && ValidRow(*s, item) ? static_cast<DWORD_PTR>(s->rows[item].data) : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    return ChangeState(item, state, mask);
}

// The path for state changes that the parent hears about, used by clicks and by SetItemState. It
// first lists the rows to change with their new states, then applies them one by one with an
// LVN_ITEMCHANGED after each. Item -1 stands for all rows. Bits outside `mask` keep their value.
BOOL CListCtrl::ChangeState(int item, UINT state, UINT mask) {
    ListState* s = State();
    if (!s || (item != -1 && !ValidRow(*s, item))) {
        return FALSE;
    }
    HWND self = m_hWnd;
    const bool single = (GetStyle() & LVS_SINGLESEL) != 0;
    // The rows to change, in order: a selected row of a single-selection list (and a focused
    // row of any list) takes the state away from the others first.
    std::vector<std::pair<int, UINT>> changes;
    const int count = static_cast<int>(s->rows.size());
    if (item != -1) {
        // Collects the bits that one row alone may hold. Only bits being switched on count (mask &
        // state), so clearing a selection does not touch other rows. Focus is exclusive in any
        // list, selection just with LVS_SINGLESEL.
        UINT exclusive = 0;
        if (single && (mask & state & LVIS_SELECTED)) {
            exclusive |= LVIS_SELECTED;
        }
        if (mask & state & LVIS_FOCUSED) {
            exclusive |= LVIS_FOCUSED;
        }
        if (exclusive) {
            for (int i = 0; i < count; ++i) {
                if (i != item && (s->rows[i].state & exclusive)) {
                    changes.emplace_back(i, s->rows[i].state & ~exclusive);
                }
            }
        }
        // The target row goes last, so the parent hears of the old row losing its selection before
        // the new one gains it. Moving from row 1 to row 4 in a single-selection list gives two
        // notifications, for 1 and then for 4.
        changes.emplace_back(item, (s->rows[item].state & ~mask) | (state & mask));
    } else {
        for (int i = 0; i < count; ++i) {
            changes.emplace_back(i, (s->rows[i].state & ~mask) | (state & mask));
        }
    }
    for (const auto& [index, newState] : changes) {
        // The previous turn's notification may have destroyed the window or deleted rows, so node,
        // state and index are checked anew for each change. Rows already in the wanted state are
        // skipped, which spares the parent notifications about nothing.
        ListState* now = markui::FindNode(self) ? State() : nullptr;
        if (!now || !ValidRow(*now, index) || now->rows[index].state == newState) {
            continue;
        }
        const UINT oldState = now->rows[index].state;
        now->rows[index].state = newState;
        // The mark follows the row last written with the selected bit on; deselecting a row leaves
        // the mark where it was.
        if (newState & LVIS_SELECTED) {
            now->selectionMark = index;
        }
        markui::TreeChanged(m_hWnd);
        NMLISTVIEW change{};
        change.iItem = index;
        change.uNewState = newState;
        change.uOldState = oldState;
        change.uChanged = LVIF_STATE;
        change.lParam = now->rows[index].data;
        NotifyParent(LVN_ITEMCHANGED, &change.hdr);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    ListState* s = State();
    return s && ValidRow(*s, item) ? (s->rows[item].state & mask) : 0;
}

// Finds the first row after `start` that has all the requested flags; -1 starts at row 0. With
// neither LVNI_SELECTED nor LVNI_FOCUSED, `wanted` is 0 and the next row matches whatever its
// state, so the call simply steps through the rows.
int CListCtrl::GetNextItem(int start, int flags) const {
    ListState* s = State();
    if (!s) {
        return -1;
    }
    const UINT wanted =
        (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
    for (int i = std::max(start + 1, 0); i < static_cast<int>(s->rows.size()); ++i) {
        if ((s->rows[i].state & wanted) == wanted) {
            return i;
        }
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const {
    ListState* s = State();
    if (!s) {
        return 0;
    }
    return static_cast<UINT>(std::count_if(s->rows.begin(), s->rows.end(), [](const ListRow& r) {
        return (r.state & LVIS_SELECTED) != 0;
    }));
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return first < 0 ? nullptr : PositionOf(first);
}

// Returns the row `position` stands for and moves `position` on to the next selected one. With
// rows 2 and 5 selected the position goes 3, 6, null while the calls return 2 and 5. The next row
// is looked up before the caller handles the current one, so a selection change made in between is
// not seen until a later step.
int CListCtrl::GetNextSelectedItem(POSITION& position) const {
    const int current = IndexOf(position);
    const int next = GetNextItem(current, LVNI_SELECTED);
    position = next < 0 ? nullptr : PositionOf(next);
    return current;
}

int CListCtrl::GetSelectionMark() const {
    ListState* s = State();
    return s ? s->selectionMark : -1;
}

int CListCtrl::SetSelectionMark(int item) {
    ListState* s = State();
    if (!s) {
        return -1;
    }
    const int previous = s->selectionMark;
    s->selectionMark = item;
    return previous;
}

BOOL CListCtrl::SetCellTextColor(int item, int subItem, COLORREF colour) {
    ListState* s = State();
    ListCell* cell = s ? CellAt(*s, item, subItem) : nullptr;
    if (!cell) {
        return FALSE;
    }
    // Refreshes often set the same colour again; comparing first avoids a tree change for each of
    // them. SetCellBkColor does the same.
    if (cell->textColor != colour) {
        cell->textColor = colour;
        markui::TreeChanged(m_hWnd);
    }
    return TRUE;
}

BOOL CListCtrl::SetCellBkColor(int item, int subItem, COLORREF colour) {
    ListState* s = State();
    ListCell* cell = s ? CellAt(*s, item, subItem) : nullptr;
    if (!cell) {
        return FALSE;
    }
    if (cell->backColor != colour) {
        cell->backColor = colour;
        markui::TreeChanged(m_hWnd);
    }
    return TRUE;
}

COLORREF CListCtrl::GetCellTextColor(int item, int subItem) const {
    ListState* s = State();
    ListCell* cell = s ? CellAt(*s, item, subItem) : nullptr;
    // A cell out of range yields 0xFF000000, which lies outside the 24 bits that RGB() can produce
    // and so can't be mistaken for a mixed colour. Reading goes through CellAt, so asking for a
    // cell that a short row lacks creates it.
    return cell ? cell->textColor : 0xFF000000;
}

COLORREF CListCtrl::GetCellBkColor(int item, int subItem) const {
    ListState* s = State();
    ListCell* cell = s ? CellAt(*s, item, subItem) : nullptr;
    return cell ? cell->backColor : 0xFF000000;
}

BOOL CListCtrl::SetBkColor(COLORREF colour) {
    ListState* s = State();
    if (!s) {
        return FALSE;
    }
    s->bkColor = colour;
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

BOOL CListCtrl::SetTextColor(COLORREF colour) {
    ListState* s = State();
    if (!s) {
        return FALSE;
    }
    s->textColor = colour;
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

BOOL CListCtrl::SetTextBkColor(COLORREF colour) {
    return SetBkColor(colour);
}

// Swaps the pointer in one of three slots (kinds 0 to 2) and hands back the previous one. The list
// neither copies nor deletes image lists, so the caller must keep the object alive while it is
// attached.
CImageList* CListCtrl::SetImageList(CImageList* images, int kind) {
    ListState* s = State();
    if (!s || kind < 0 || kind > 2) {
        return nullptr;
    }
    CImageList* previous = s->imageLists[kind];
    s->imageLists[kind] = images;
    return previous;
}

CImageList* CListCtrl::GetImageList(int kind) const {
    ListState* s = State();
    return s && kind >= 0 && kind <= 2 ? s->imageLists[kind] : nullptr;
}

void CListCtrl::SetEmptyMarkupText(LPCTSTR text) {
    if (ListState* s = State()) {
        s->emptyText = text ? text : L"";
        markui::TreeChanged(m_hWnd);
    }
}

CString CListCtrl::GetEmptyMarkupText() const {
    ListState* s = State();
    return s ? s->emptyText : CString();
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT area) const {
    ListState* s = State();
    if (!s || !rect || !ValidRow(*s, item)) {
        return FALSE;
    }
    // Rows are placed relative to the top row: with topIndex 3, row 5 starts two row heights below
    // the header. Rows scrolled off above get a smaller or negative top, and the call still
    // succeeds for them.
    const int top = markui::kListHeaderHeight + (item - s->topIndex) * markui::kListRowHeight;
    int width = 0;
    for (const ListColumn& c : s->columns) {
        width += c.width;
    }
    // LVIR_BOUNDS covers all columns together; any other area is answered with the first column's
    // width.
    if (area != LVIR_BOUNDS && !s->columns.empty()) {
        width = s->columns[0].width;
    }
    *rect = CRect(0, top, width, top + markui::kListRowHeight);
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, CRect& rect) const {
    ListState* s = State();
    if (!s || !ValidRow(*s, item) || subItem < 0 || subItem >= CellCount(*s)) {
        return FALSE;
    }
    // For subitem 0 LVIR_BOUNDS means the whole row, as in the native control. To get just the
    // first column's cell, pass another area.
    if (subItem == 0 && area == static_cast<int>(LVIR_BOUNDS)) {
        return GetItemRect(item, &rect, LVIR_BOUNDS);
    }
    int left = 0;
    // The left edge is the sum of the widths before it: with columns of 60, 40 and 80, subitem 2
    // spans 100 to 180.
    for (int c = 0; c < subItem && c < static_cast<int>(s->columns.size()); ++c) {
        left += s->columns[c].width;
    }
    const int width = s->columns.empty() ? 0 : s->columns[subItem].width;
    const int top = markui::kListHeaderHeight + (item - s->topIndex) * markui::kListRowHeight;
    rect = CRect(left, top, left + width, top + markui::kListRowHeight);
    return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    LVHITTESTINFO info;
    info.pt = point;
    const int item = HitTest(&info);
    if (flags) {
        *flags = info.flags;
    }
    return item;
}

// Narrows SubItemHitTest to what counts as hitting the row. On a rejected hit iItem becomes -1 but
// iSubItem keeps the column under the point.
int CListCtrl::HitTest(LVHITTESTINFO* info) const {
    if (!info) {
        return -1;
    }
    const int item = SubItemHitTest(info);
    // Outside full-row selection only the first column's label counts as the row.
    if (item >= 0 && info->iSubItem != 0 && !(GetExtendedStyle() & LVS_EX_FULLROWSELECT)) {
        info->flags = LVHT_NOWHERE;
        info->iItem = -1;
        return -1;
    }
    return item;
}

// Finds row and column under a client point. The column is worked out first and stays in iSubItem
// even when no row is hit, so a click in the empty space below the rows still tells its column.
int CListCtrl::SubItemHitTest(LPLVHITTESTINFO info) const {
    ListState* s = State();
    if (!info) {
        return -1;
    }
    info->iItem = -1;
    info->iSubItem = -1;
    info->flags = LVHT_NOWHERE;
    if (!s) {
        return -1;
    }
    int left = 0;
    for (int c = 0; c < static_cast<int>(s->columns.size()); ++c) {
        // The right edge belongs to the next column: with widths 60 and 40, x = 59 is column 0, x
        // = 60 is column 1 and x = 100 is outside.
        if (info->pt.x >= left && info->pt.x < left + s->columns[c].width) {
            info->iSubItem = c;
            break;
        }
        left += s->columns[c].width;
    }
    CRect client;
    GetClientRect(&client);
    if (info->pt.y < markui::kListHeaderHeight) {
        info->flags = info->pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
        return -1;
    }
    // The lower limit applies once the client area has a height; without the second test a list of
    // zero height would answer each point below the header with LVHT_BELOW.
    if (info->pt.y >= client.bottom && client.bottom > 0) {
        info->flags = LVHT_BELOW;
        return -1;
    }
    // The header was ruled out above, so the difference is not negative and the division rounds
    // down to the row. With topIndex 3, a point in the second visible row gives row 4.
    const int row = s->topIndex + (info->pt.y - markui::kListHeaderHeight) / markui::kListRowHeight;
    if (!ValidRow(*s, row) || info->iSubItem < 0) {
        return -1;
    }
    info->iItem = row;
    info->flags = LVHT_ONITEMLABEL;
    return row;
}

// Scrolls by the least amount that shows the row. With 10 rows per page and topIndex 0, item 12
// gives 12 - 10 + 1 = 3, so rows 3 to 12 show; an item above the top becomes the top row itself.
BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK) {
    (void)partialOK;
    ListState* s = State();
    if (!s || !ValidRow(*s, item)) {
        return FALSE;
    }
    const int page = GetCountPerPage();
    int top = s->topIndex;
    if (item < top) {
        top = item;
    } else if (item >= top + page) {
        top = item - page + 1;
    }
    if (top != s->topIndex) {
        s->topIndex = top;
        SyncScrollInfo();
        markui::TreeChanged(m_hWnd);
    }
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    ListState* s = State();
    return s ? s->topIndex : 0;
}

int CListCtrl::GetCountPerPage() const {
    CRect client;
    GetClientRect(&client);
    // Counts whole rows below the header. The minimum of 1 keeps paging and the arithmetic in
    // EnsureVisible working when the window is too low to show any row.
    return std::max(1, (client.Height() - markui::kListHeaderHeight) / markui::kListRowHeight);
}

// Copies the list's position into the node's scroll bar. Call it after any change to the number of
// rows, topIndex or the window's height, or the bar shows an old range. The maximum is the last
// row's index: 30 rows give 29, and with a page of 10 the furthest position is 20, the same limit
// WM_VSCROLL uses.
void CListCtrl::SyncScrollInfo() {
    markui::WindowNode* node = Node();
    ListState* s = State();
    if (!node || !s) {
        return;
    }
    node->vscroll.min = 0;
    node->vscroll.max = std::max<int>(0, static_cast<int>(s->rows.size()) - 1);
    node->vscroll.page = GetCountPerPage();
    node->vscroll.pos = s->topIndex;
}

// Opens the editor on a cell whose column has a trait with an editor kind, after asking the parent
// through LVN_BEGINLABELEDIT. FALSE means that nothing was opened: bad cell, column without an
// editor, a veto, or a window destroyed by the handler.
BOOL CListCtrl::BeginCellEdit(int item, int subItem) {
    ListState* s = State();
    if (!s || !ValidRow(*s, item) || subItem < 0 ||
        subItem >= static_cast<int>(s->columns.size())) {
        return FALSE;
    }
    const CGridColumnTrait* trait = s->columns[subItem].trait.get();
    if (!trait || trait->Kind() == markui::CellEditorKind::None) {
        return FALSE;
    }
    // Kind and entries are copied out before the parent is asked, since its handler might remove
    // the column and with it the trait. `trait` is not used after the notification.
    const markui::CellEditorKind kind = trait->Kind();
    std::vector<CString> items;
    if (auto* combo = dynamic_cast<const CGridColumnTraitCombo*>(trait)) {
        items = combo->Items();
    }
    HWND self = m_hWnd;
    CString current = GetItemText(item, subItem);
    NMLVDISPINFO begin{};
    begin.item.mask = LVIF_TEXT;
    begin.item.iItem = item;
    begin.item.iSubItem = subItem;
    begin.item.pszText = const_cast<LPTSTR>(current.GetString());
    // A parent that answers TRUE keeps the editor closed.
    if (NotifyParent(LVN_BEGINLABELEDIT, &begin.hdr) != 0 || !markui::FindNode(self)) {
        return FALSE;
    }
    // The handler has run, so the state is fetched again. The editor starts with the text the cell
    // had before the question was put to the parent.
    s = State();
    s->editing.active = true;
    s->editing.row = item;
    s->editing.column = subItem;
    s->editing.kind = kind;
    s->editing.text = current;
    s->editing.items = std::move(items);
    markui::TreeChanged(m_hWnd);
    return TRUE;
}

// Closes the open editor. With a text the cell takes it; with null the edit is cancelled, the cell
// stays as it was and the parent gets a null pszText. Returns FALSE when no editor is open.
BOOL CListCtrl::FinishCellEdit(const CString* text) {
    ListState* s = State();
    if (!s || !s->editing.active) {
        return FALSE;
    }
    // The editor is copied and closed before the parent is told, so a handler that ends the edit
    // again finds none open and gets FALSE instead of a second notification.
    const markui::ListEditing editing = s->editing;
    s->editing = markui::ListEditing{};
    CString value = text ? *text : CString();
    // The cell shows the new text before the parent hears of it, so a handler that reads the
    // row sees what the operator typed.
    if (text) {
        SetItemText(editing.row, editing.column, value);
    }
    NMLVDISPINFO end{};
    end.item.mask = LVIF_TEXT;
    end.item.iItem = editing.row;
    end.item.iSubItem = editing.column;
    end.item.pszText = text ? const_cast<LPTSTR>(value.GetString()) : nullptr;
    markui::TreeChanged(m_hWnd);
    NotifyParent(LVN_ENDLABELEDIT, &end.hdr);
    return TRUE;
}

// Hook that HandleClick calls after a single left press on a row. The plain list does nothing;
// CGridListCtrlEx overrides it to move the focus cell and open the editor.
void CListCtrl::OnCellClicked(int item, int subItem) {
    (void)item;
    (void)subItem;
}

// Handles a press in a fixed order: end an open editor, take the focus, change the selection,
// notify the parent, then call the cell hook. Each of these steps can run the parent's handlers,
// which is why FindNode(self) is asked between them and `self` is kept apart from m_hWnd.
void CListCtrl::HandleClick(UINT message, CPoint point, UINT keyFlags) {
    HWND self = m_hWnd;
    ListState* s = State();
    if (!s) {
        return;
    }
    if (s->editing.active) {
        // A click elsewhere ends the open editor with what it holds.
        CString text = s->editing.text;
        FinishCellEdit(&text);
        if (!markui::FindNode(self)) {
            return;
        }
    }
    SetFocus();
    if (!markui::FindNode(self)) {
        return;
    }
    LVHITTESTINFO hit;
    hit.pt = point;
    // The hit test waits until the editor is closed and the focus moved, because the handlers
    // called by those steps may have inserted, deleted or scrolled rows.
    SubItemHitTest(&hit);
    const int row = hit.iItem;
    const bool fullRow = (GetExtendedStyle() & LVS_EX_FULLROWSELECT) != 0;
    // The same rule as in HitTest: without full-row selection a press right of the first column
    // does not select the row and counts as a press beside it.
    const bool onRow = row >= 0 && (fullRow || hit.iSubItem == 0);
    const bool toggle =
        (keyFlags & MK_CONTROL) && !(GetStyle() & LVS_SINGLESEL) && message == WM_LBUTTONDOWN;
    if (onRow) {
        if (toggle) {
            // Ctrl+click flips this row's selection and leaves the others alone: the XOR turns 0
            // into LVIS_SELECTED and LVIS_SELECTED into 0. The focus stays where it was.
            ChangeState(row, GetItemState(row, LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED);
        } else if (message != WM_RBUTTONDOWN || !GetItemState(row, LVIS_SELECTED)) {
            // Clears the other rows before selecting this one. The search goes on from the live
            // state after each change, so it copes with handlers that alter the selection
            // meanwhile. The clicked row is skipped to spare it a deselect and reselect.
            for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0;
                 i = GetNextItem(i, LVNI_SELECTED)) {
                if (i != row) {
                    ChangeState(i, 0, LVIS_SELECTED);
                }
            }
            ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    } else if (message != WM_RBUTTONDOWN) {
        // A left press beside the rows clears the selection; a right press there leaves it alone.
        ChangeState(-1, 0, LVIS_SELECTED);
    }
    if (!markui::FindNode(self)) {
        return;
    }
    NMITEMACTIVATE activate{};
    activate.iItem = onRow ? row : -1;
    activate.iSubItem = hit.iSubItem;
    activate.ptAction = point;
    activate.uKeyFlags = keyFlags;
    const UINT code = message == WM_LBUTTONDBLCLK ? NM_DBLCLK
                      : message == WM_RBUTTONDOWN ? NM_RCLICK
                                                  : NM_CLICK;
    NotifyParent(code, &activate.hdr);
    // The hook runs after NM_CLICK and not for double clicks or right presses, so a parent that
    // destroys the list in its click handler stops the cell editor from opening.
    if (markui::FindNode(self) && message == WM_LBUTTONDOWN && onRow) {
        OnCellClicked(row, hit.iSubItem);
    }
}

// Handles the list's own messages and leaves the rest to CWnd. A non-null state implies that the
// node exists too, so `node` is used below without a test of its own.
LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    markui::WindowNode* node = Node();
    ListState* s = State();
    if (!s) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    const bool enabled = !(node->style & WS_DISABLED);
    switch (message) {
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            const DWORD previous = node->exStyle;
            // Bits in wParam select what may change, and 0 selects all. With 0x20 set, wParam 0x01
            // and lParam 0x01 give 0x21, while wParam 0 and lParam 0x01 give 0x01. The previous
            // style is returned.
            const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
            node->exStyle = (previous & ~mask) | (static_cast<DWORD>(lParam) & mask);
            if (node->exStyle != previous) {
                markui::TreeChanged(m_hWnd);
            }
            return previous;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return node->exStyle;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
            // A disabled list swallows the press: no focus change, no selection and no
            // notification.
            if (enabled) {
                HandleClick(message, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                            static_cast<UINT>(wParam));
            }
            return 0;
        case WM_VSCROLL: {
            const int page = GetCountPerPage();
            // The highest topIndex that still fills the page: 30 rows with 10 per page give 20.
            // When all rows fit it is 0, and the clamp below then holds the list at the top.
            const int last = std::max<int>(0, static_cast<int>(s->rows.size()) - page);
            int top = s->topIndex;
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    --top;
                    break;
                case SB_LINEDOWN:
                    ++top;
                    break;
                case SB_PAGEUP:
                    top -= page;
                    break;
                case SB_PAGEDOWN:
                    top += page;
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    // The position travels in the upper 16 bits of wParam, so a thumb message can
                    // name rows up to 65535.
                    top = HIWORD(wParam);
                    break;
                case SB_TOP:
                    top = 0;
                    break;
                case SB_BOTTOM:
                    top = last;
                    break;
                default:
                    break;
            }
            // Done for each scroll code, so the cases above may overshoot freely: a page up from
            // row 4 with a page of 10 gives -6 and ends at 0.
            top = std::clamp(top, 0, last);
            if (top != s->topIndex) {
                s->topIndex = top;
                SyncScrollInfo();
                markui::TreeChanged(m_hWnd);
            }
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // One notch scrolls three rows: a delta of 240 is 2 notches and makes 6 SB_LINEUP
            // steps, each clamped by the WM_VSCROLL case. A delta smaller than WHEEL_DELTA divides
            // to 0 and does nothing.
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            for (int i = 0; i < std::abs(notches) * 3; ++i) {
                DefWindowProc(WM_VSCROLL, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
            }
            return 0;
        }
        case WM_SETFOCUS: {
            NMHDR header{};
            NotifyParent(NM_SETFOCUS, &header);
            return 0;
        }
        case WM_KILLFOCUS: {
            NMHDR header{};
            NotifyParent(NM_KILLFOCUS, &header);
            return 0;
        }
        case WM_SIZE:
            // The page size depends on the window's height, so the scroll bar has to follow a
            // resize.
            SyncScrollInfo();
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// The table is built once, on the first call, and shared by all lists. Each entry writes its value
// into `v`; entries with nothing to report leave `v` as they got it.
const std::vector<markui::Property>& CListCtrl::Properties() {
    static const std::vector<markui::Property> kProperties = {
        {"columns",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             v = nlohmann::json::array();
             if (auto* s = n.StateAs<ListState>()) {
                 for (const ListColumn& c : s->columns) {
                     nlohmann::json column = {{"heading", WideToUtf8(c.heading.View())},
                                              {"width", c.width},
                                              {"format", FormatName(c.format)}};
                     // Columns without an editor omit the key, so "none" does not appear here.
                     if (c.trait && c.trait->Kind() != markui::CellEditorKind::None) {
                         column["editor"] = EditorName(c.trait->Kind());
                     }
                     v.push_back(std::move(column));
                 }
             }
         }},
        {"rows",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             v = nlohmann::json::array();
             auto* s = n.StateAs<ListState>();
             if (!s) {
                 return;
             }
             for (const ListRow& r : s->rows) {
                 nlohmann::json cells = nlohmann::json::array();
                 for (const ListCell& c : r.cells) {
                     nlohmann::json cell = {{"text", WideToUtf8(c.text.View())}};
                     if (nlohmann::json colour = markui::ColorValue(c.textColor);
                         !colour.is_null()) {
                         cell["textColor"] = colour;
                     }
                     if (nlohmann::json colour = markui::ColorValue(c.backColor);
                         !colour.is_null()) {
                         cell["backColor"] = colour;
                     }
                     if (c.image >= 0) {
                         cell["image"] = c.image;
                     }
                     cells.push_back(std::move(cell));
                 }
                 nlohmann::json row = {{"cells", std::move(cells)},
                                       {"selected", (r.state & LVIS_SELECTED) != 0}};
                 // "state" appears when a bit other than the selection is set, but then holds the
                 // full value: a selected and focused row (2 | 1) gives "selected": true and
                 // "state": 3.
                 if (r.state & ~LVIS_SELECTED) {
                     row["state"] = r.state;
                 }
                 v.push_back(std::move(row));
             }
         }},
        {"selection",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             v = nlohmann::json::array();
             if (auto* s = n.StateAs<ListState>()) {
                 for (size_t i = 0; i < s->rows.size(); ++i) {
                     if (s->rows[i].state & LVIS_SELECTED) {
                         v.push_back(i);
                     }
                 }
             }
         }},
        {"extendedStyle", [](const markui::WindowNode& n, nlohmann::json& v) { v = n.exStyle; }},
        {"emptyText",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<ListState>();
             if (s && !s->emptyText.IsEmpty()) {
                 v = WideToUtf8(s->emptyText.View());
             }
         }},
        {"topIndex",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ListState>()) {
                 v = s->topIndex;
             }
         }},
        {"focusCell",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<ListState>();
             if (s && s->focusRow >= 0) {
                 // Two plain numbers make a JSON array, [row, column], whereas the name and value
                 // pairs used for "editing" below make an object.
                 v = {s->focusRow, s->focusColumn};
             }
         }},
        {"editing",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<ListState>();
             if (!s || !s->editing.active) {
                 return;
             }
             nlohmann::json items = nlohmann::json::array();
             for (const CString& item : s->editing.items) {
                 items.push_back(WideToUtf8(item.View()));
             }
             v = {{"row", s->editing.row},
                  {"column", s->editing.column},
                  {"editor", EditorName(s->editing.kind)},
                  {"text", WideToUtf8(s->editing.text.View())},
                  {"items", std::move(items)}};
         }},
    };
    return kProperties;
}

// Takes ownership of `trait` at once, so it is deleted if the column can't be inserted, and the
// caller must not use or free it after a failed call.
int CGridListCtrlEx::InsertColumnTrait(int column, LPCTSTR heading, int format, int width,
                                       int subItem, CGridColumnTrait* trait) {
    std::unique_ptr<CGridColumnTrait> owned(trait);
    const int index = InsertColumn(column, heading, format, width, subItem);
    if (index >= 0) {
        // Uses the returned index and not `column`, which InsertColumn may have clamped to the
        // end.
        State()->columns[index].trait = std::move(owned);
    }
    return index;
}

void CGridListCtrlEx::SetCellMargin(double margin) {
    if (ListState* s = State()) {
        s->cellMargin = margin;
    }
}

double CGridListCtrlEx::GetCellMargin() const {
    ListState* s = State();
    return s ? s->cellMargin : 1.0;
}

// Stores the grid's focus cell, which is separate from the row state LVIS_FOCUSED and sends no
// notification. A negative row means no focus cell, and the snapshot then leaves "focusCell" out.
void CGridListCtrlEx::SetFocusCell(int item, int subItem, bool redraw) {
    (void)redraw;
    if (ListState* s = State()) {
        s->focusRow = item;
        s->focusColumn = subItem;
        markui::TreeChanged(m_hWnd);
    }
}

int CGridListCtrlEx::GetFocusRow() const {
    ListState* s = State();
    return s ? s->focusRow : -1;
}

int CGridListCtrlEx::GetFocusCell() const {
    ListState* s = State();
    return s ? s->focusColumn : -1;
}

BOOL CGridListCtrlEx::EditCell(int item, int subItem) {
    return BeginCellEdit(item, subItem);
}

BOOL CGridListCtrlEx::EndEdit(const CString* text) {
    return FinishCellEdit(text);
}

BOOL CGridListCtrlEx::IsEditing() const {
    ListState* s = State();
    return s && s->editing.active ? TRUE : FALSE;
}

void CGridListCtrlEx::OnCellClicked(int item, int subItem) {
    // The focus cell moves first because BeginCellEdit notifies the parent, and a handler that
    // asks for the focus cell should get the clicked one. In a column without an editor the second
    // call returns FALSE and the click just moves the focus cell.
    SetFocusCell(item, subItem);
    BeginCellEdit(item, subItem);
}
