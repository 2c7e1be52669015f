#pragma once
// CListCtrl: a report list (columns, rows of cells, per-cell text and background colours, row
// and cell images, item states, selection, hit tests, vertical scrolling, an empty-list text).
// A click selects the row under the mouse (LVN_ITEMCHANGED for every row whose state changes)
// and sends NM_CLICK / NM_RCLICK / NM_DBLCLK with the row and column to the parent.
// CGridListCtrlEx adds per-column cell editors (a text edit or a drop-down list) that open on a
// click into an editable cell and end with LVN_ENDLABELEDIT to the parent.
//
// Geometry: a header of kHeaderHeight pixels, rows of kRowHeight pixels, columns side by side
// from x = 0 in insertion order; no horizontal scrolling.

#include <deque>
#include <memory>
#include <vector>

#include "platform/windows/Resources.h"
#include "platform/windows/Wnd.h"

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;

// Item states.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;

// GetNextItem flags.
constexpr int LVNI_ALL = 0x0000;
constexpr int LVNI_FOCUSED = 0x0001;
constexpr int LVNI_SELECTED = 0x0002;

// Item fields (LVITEM::mask).
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;

// Column formats.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;

// SetColumnWidth special widths.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// Hit test results.
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
constexpr UINT LVHT_ABOVE = 0x0008 << 1;
constexpr UINT LVHT_BELOW = 0x0010 << 1;

// GetItemRect areas.
constexpr UINT LVIR_BOUNDS = 0;
constexpr UINT LVIR_ICON = 1;
constexpr UINT LVIR_LABEL = 2;

// Image list kinds.
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPTSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};

struct LVHITTESTINFO {
    POINT pt{0, 0};  // client coordinates of the list
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = -1;
};
using LPLVHITTESTINFO = LVHITTESTINFO*;

// LVN_ITEMCHANGED, LVN_COLUMNCLICK.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// NM_CLICK, NM_DBLCLK, NM_RCLICK of a list.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;  // client coordinates of the list
    LPARAM lParam;
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

// LVN_BEGINLABELEDIT, LVN_ENDLABELEDIT: item.pszText is the edited text (null when cancelled).
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};

// HDN_ENDTRACK of the list's header.
struct NMHEADER {
    NMHDR hdr;
    int iItem;
    int iButton;
    int newWidth;
};
using LPNMHEADER = NMHEADER*;

struct __POSITION;
using POSITION = __POSITION*;

// Images of a list's rows and cells, taken from a bitmap resource or added one by one.
class CImageList {
public:
    CImageList() = default;
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Cuts bitmap resource `bitmapId` (current resource chain) into images `cx` pixels wide;
    // pixels of colour `mask` are transparent. FALSE when there is no such bitmap.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    int Add(HICON icon);
    int GetImageCount() const { return m_count; }
    BOOL DeleteImageList();
    void* GetSafeHandle() const { return m_created ? const_cast<CImageList*>(this) : nullptr; }
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }

private:
    bool m_created = false;
    int m_cx = 0;
    int m_cy = 0;
    int m_count = 0;
};

class CListCtrl;

// The list's header: only its column count is observable.
class CHeaderCtrl {
public:
    explicit CHeaderCtrl(const CListCtrl* list) : m_list(list) {}
    int GetItemCount() const;

private:
    const CListCtrl* m_list;
};

namespace markui {
// What a cell editor of a grid list column offers.
enum class CellEditorKind { None, Text, Combo };
}  // namespace markui

// The editor of a grid list column (the grid kit's column trait). A column inserted with
// InsertColumnTrait owns it.
class CGridColumnTrait {
public:
    virtual ~CGridColumnTrait() = default;
    virtual markui::CellEditorKind Kind() const { return markui::CellEditorKind::None; }
};
class CGridColumnTraitEdit : public CGridColumnTrait {
public:
    markui::CellEditorKind Kind() const override { return markui::CellEditorKind::Text; }
};
class CGridColumnTraitCombo : public CGridColumnTrait {
public:
    markui::CellEditorKind Kind() const override { return markui::CellEditorKind::Combo; }
    void AddItem(DWORD_PTR data, LPCTSTR text);
    void ClearFixedItems() { m_items.clear(); }
    const std::vector<CString>& Items() const { return m_items; }

private:
    std::vector<CString> m_items;
};

namespace markui {

constexpr int kListHeaderHeight = 21;
constexpr int kListRowHeight = 17;

struct ListCell {
    CString text;
    COLORREF textColor = 0xFF000000;  // CLR_DEFAULT
    COLORREF backColor = 0xFF000000;
    int image = -1;
};

struct ListRow {
    std::vector<ListCell> cells;
    UINT state = 0;
    LPARAM data = 0;
};

struct ListColumn {
    CString heading;
    int format = LVCFMT_LEFT;
    int width = 0;
    std::unique_ptr<CGridColumnTrait> trait;
};

struct ListEditing {
    bool active = false;
    int row = -1;
    int column = -1;
    CellEditorKind kind = CellEditorKind::None;
    CString text;
    std::vector<CString> items;
};

struct ListState : ControlState {
    std::vector<ListColumn> columns;
    // A deque: rows inserted at the front (a newest-first list) cost no more than appended ones.
    std::deque<ListRow> rows;
    int topIndex = 0;
    int selectionMark = -1;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF textColor = 0x000000;
    CString emptyText;
    double cellMargin = 1.0;
    int focusRow = -1;
    int focusColumn = -1;
    CImageList* imageLists[3] = {nullptr, nullptr, nullptr};
    ListEditing editing;
    bool sortable = false;
};

}  // namespace markui

class CListCtrl : public CWnd {
public:
    CListCtrl();
    ~CListCtrl() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    DWORD SetExtendedStyle(DWORD exStyle);  // returns the previous extended style
    DWORD GetExtendedStyle() const;

    // Columns. InsertColumn returns the new column's index, or -1.
    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    BOOL DeleteColumn(int column);
    int GetColumnWidth(int column) const;
    // LVSCW_AUTOSIZE fits the widest cell, LVSCW_AUTOSIZE_USEHEADER the larger of the widest
    // cell and the heading.
    BOOL SetColumnWidth(int column, int width);
    CHeaderCtrl* GetHeaderCtrl() { return &m_header; }
    int GetColumnCount() const;

    // Rows. InsertItem returns the new row's index (at most the row count), or -1.
    int InsertItem(int item, LPCTSTR text);
    int InsertItem(int item, LPCTSTR text, int image);
    int InsertItem(const LVITEM* item);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    // The cell's text; empty for a cell that does not exist.
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, LPTSTR buffer, int length) const;
    BOOL SetItem(int item, int subItem, UINT mask, LPCTSTR text, int image, UINT state,
                 UINT stateMask, LPARAM lParam);
    BOOL SetItem(const LVITEM* item);
    BOOL GetItem(LVITEM* item) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;

    // States. SetItemState with item -1 changes every row. LVN_ITEMCHANGED goes to the parent
    // for every row whose state changed.
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    // The next row after `start` (-1: from the first) with the LVNI_* flags, or -1.
    int GetNextItem(int start, int flags) const;
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& position) const;
    int GetSelectionMark() const;
    int SetSelectionMark(int item);

    // Per-cell colours (CLR_DEFAULT: the list's own).
    BOOL SetCellTextColor(int item, int subItem, COLORREF colour);
    BOOL SetCellBkColor(int item, int subItem, COLORREF colour);
    COLORREF GetCellTextColor(int item, int subItem) const;
    COLORREF GetCellBkColor(int item, int subItem) const;
    BOOL SetBkColor(COLORREF colour);
    BOOL SetTextColor(COLORREF colour);
    BOOL SetTextBkColor(COLORREF colour);

    CImageList* SetImageList(CImageList* images, int kind);
    CImageList* GetImageList(int kind) const;

    // The text the list shows while it has no rows.
    void SetEmptyMarkupText(LPCTSTR text);
    CString GetEmptyMarkupText() const;

    // Geometry and hit tests (client coordinates of the list).
    BOOL GetItemRect(int item, LPRECT rect, UINT area) const;
    BOOL GetSubItemRect(int item, int subItem, int area, CRect& rect) const;
    // The row under the point, or -1; `flags` gets LVHT_*.
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    int HitTest(LVHITTESTINFO* info) const;
    // The row and column under info->pt; returns the row or -1.
    int SubItemHitTest(LPLVHITTESTINFO info) const;
    BOOL EnsureVisible(int item, BOOL partialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;

    static const std::vector<markui::Property>& Properties();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override;
    // Called after a left click was handled; the grid list opens cell editors here.
    virtual void OnCellClicked(int item, int subItem);
    markui::ListState* State() const;
    // Sends a list notification to the parent; returns the parent's result.
    LRESULT NotifyParent(UINT code, NMHDR* header);
    DECLARE_MESSAGE_MAP()

public:
    // Opens the editor of a cell whose column has one (LVN_BEGINLABELEDIT first: a parent
    // answering TRUE keeps it closed); FALSE otherwise.
    BOOL BeginCellEdit(int item, int subItem);
    // Ends an open cell editor: with `text` the cell takes it, then the parent gets
    // LVN_ENDLABELEDIT with it; with null (cancelled) only the notification, with a null text.
    // FALSE when no editor is open.
    BOOL FinishCellEdit(const CString* text);

private:
    void SyncScrollInfo();
    void HandleClick(UINT message, CPoint point, UINT keyFlags);
    BOOL ChangeState(int item, UINT state, UINT mask);

    CHeaderCtrl m_header{this};
};

// A report list whose columns may carry cell editors.
class CGridListCtrlEx : public CListCtrl {
public:
    // Inserts a column with an editor; the list takes ownership of `trait` (null: no editor).
    int InsertColumnTrait(int column, LPCTSTR heading, int format, int width, int subItem,
                          CGridColumnTrait* trait);
    void SetCellMargin(double margin);
    double GetCellMargin() const;
    // Moves the focus cell (the cell a key press would edit).
    void SetFocusCell(int item, int subItem, bool redraw = false);
    int GetFocusRow() const;
    int GetFocusCell() const;
    // Opens the cell's editor as a click would (LVN_BEGINLABELEDIT first: a parent returning
    // TRUE keeps it closed). Returns FALSE when the cell has no editor.
    BOOL EditCell(int item, int subItem);
    // Ends the open editor: with `text` the cell takes it and the parent gets LVN_ENDLABELEDIT
    // with it; without (cancel) the parent gets LVN_ENDLABELEDIT with a null text. FALSE when
    // no editor is open.
    BOOL EndEdit(const CString* text);
    BOOL IsEditing() const;

protected:
    void OnCellClicked(int item, int subItem) override;
    DECLARE_MESSAGE_MAP()
};
