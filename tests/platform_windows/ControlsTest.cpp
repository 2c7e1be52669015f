/*
 * Drives real control objects in a host window and checks what a user and the surrounding program
 * would see: states, texts, selections and notifications. Most tests create controls under the
 * fixture's host, queue user actions through the input functions, let PumpMessages deliver them
 * and only then read the result. The list tests add a host that records the list's notifications
 * as short strings, so one comparison checks their content and their order. Actions that cannot be
 * carried out report themselves as refused through the object the input call returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Edit.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/ProgressCtrl.h"
#include "platform/windows/Snapshot.h"
#include "platform/windows/SpinButtonCtrl.h"
#include "tests/platform_windows/WindowTestSupport.h"

namespace markui::testing {
namespace {

// A modeless host window for controls made in code.
class ControlsTest : public WindowTest {
protected:
    // The host has no parent and id 0. The controls are placed in its client area and addressed by
    // their own ids.
    ControlsTest() {
        m_host.Create(nullptr, L"host", WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
    }
    CWnd m_host;
};

TEST_F(ControlsTest, ThreeStateBoxCyclesUncheckedCheckedIndeterminateOnClicks) {
    CButton box;
    ASSERT_TRUE(box.Create(L"three", WS_VISIBLE | BS_AUTO3STATE, CRect(0, 0, 80, 20), &m_host, 5));
    std::vector<int> seen;
    // The pump belongs inside the loop: each click must be delivered before GetCheck reads the
    // state it left. Starting from unchecked, the fourth click gives the same state as the first,
    // which shows that the cycle closes.
    for (int i = 0; i < 4; ++i) {
        input::Click(WindowRef::Of(m_host), 5);
        PumpMessages();
        seen.push_back(box.GetCheck());
    }
    EXPECT_EQ(seen, (std::vector<int>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}));
    // A two-state box never shows the third state, whatever code asks.
    CButton two;
    two.Create(L"two", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 30, 80, 50), &m_host, 6);
    // The two routes differ: SetCheck from code turns the third state into checked, while the same
    // request made as user input is refused.
    two.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(two.GetCheck(), BST_CHECKED);
    auto refused = input::SetCheck(WindowRef::Of(m_host), 6, BST_INDETERMINATE);
    PumpMessages();
    EXPECT_TRUE(refused->Refused());
}

// What a password edit holds never reaches a snapshot (and so never the console).
TEST_F(ControlsTest, PasswordEditShowsOnlyMasksInSnapshots) {
    CEdit secret;
    ASSERT_TRUE(secret.Create(WS_VISIBLE | ES_PASSWORD, CRect(0, 0, 80, 20), &m_host, 7));
    secret.SetWindowText(L"s3cret");
    const std::string dump = SnapshotWindow(m_host.GetSafeHwnd()).dump();
    EXPECT_EQ(dump.find("s3cret"), std::string::npos) << dump;
    // The mask has one asterisk for each of the six characters, so a snapshot still tells the
    // length of the text.
    EXPECT_NE(dump.find("******"), std::string::npos) << dump;
    CString text;
    secret.GetWindowText(text);
    EXPECT_EQ(text, L"s3cret") << "the window itself keeps the text";
}

TEST_F(ControlsTest, RadioButtonsUncheckTheRestOfTheirGroupOnly) {
    // WS_GROUP on a and c starts a group at each, giving a with b and c with d. c is checked first
    // so that the later clicks on a and b would show if clearing reached across the group border.
    CButton a, b, c, d;
    a.Create(L"a", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 0, 50, 20), &m_host, 11);
    b.Create(L"b", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 20, 50, 40), &m_host, 12);
    c.Create(L"c", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 40, 50, 60), &m_host, 13);
    d.Create(L"d", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 60, 50, 80), &m_host, 14);
    c.SetCheck(BST_CHECKED);
    input::Click(WindowRef::Of(m_host), 11);
    input::Click(WindowRef::Of(m_host), 12);
    PumpMessages();
    EXPECT_EQ(a.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(b.GetCheck(), BST_CHECKED);
    EXPECT_EQ(c.GetCheck(), BST_CHECKED);
    // Returns the id of the checked button between the two given ids, not its position.
    EXPECT_EQ(m_host.GetCheckedRadioButton(11, 12), 12);
}

TEST_F(ControlsTest, SortedComboKeepsCaseInsensitiveOrderAndFindsPrefixes) {
    CComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 80), &m_host, 7));
    // The names are added out of order on purpose. Case is ignored, and a name that begins another
    // one sorts before it: Alpha before ALPHA2, beta before Beta1.
    for (const wchar_t* name : {L"beta", L"Alpha", L"gamma", L"ALPHA2", L"Beta1"}) {
        combo.AddString(name);
    }
    std::vector<std::wstring> order;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString text;
        combo.GetLBText(i, text);
        order.push_back(text.StdString());
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"Alpha", L"ALPHA2", L"beta", L"Beta1", L"gamma"}));

    struct Case {
        int after;
        const wchar_t* prefix;
        int found;
    };
    // The search starts behind the index in after and wraps round. After 0, "AL" finds entry 1;
    // after 1, "al" wraps to entry 0; after 4, "g" comes back to entry 4 itself. An index beyond
    // the end, such as 99, searches from the top.
    for (const Case& c :
         {Case{-1, L"al", 0}, Case{0, L"AL", 1}, Case{1, L"al", 0}, Case{-1, L"BETA1", 3},
          Case{-1, L"delta", CB_ERR}, Case{4, L"g", 4}, Case{99, L"b", 2}}) {
        EXPECT_EQ(combo.FindString(c.after, c.prefix), c.found) << c.after << " " << c.prefix;
    }
    EXPECT_EQ(combo.FindStringExact(-1, L"alpha"), 0);
    EXPECT_EQ(combo.FindStringExact(-1, L"alph"), CB_ERR);
    EXPECT_EQ(combo.SelectString(-1, L"GA"), 4);
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, L"gamma");
    // With five entries, index 9 does not exist. The call fails and also clears the selection
    // SelectString made, so the next line finds none.
    EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

// A list of three columns (40, 60, 80 pixels) and four rows, with the parent's notifications.
class CListHost : public CWnd {
public:
    // Notifications in order of arrival, each as its kind followed by numbers, mostly row and
    // column.
    std::vector<std::string> m_events;
    void OnClick(NMHDR* header, LRESULT*) { Record("click", header); }
    void OnDoubleClick(NMHDR* header, LRESULT*) { Record("double", header); }
    void OnRightClick(NMHDR* header, LRESULT*) { Record("right", header); }
    void OnItemChanged(NMHDR* header, LRESULT*) {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        // Focus moves are reported too; the selection is what matters here.
        if (!((change->uNewState ^ change->uOldState) & LVIS_SELECTED)) {
            return;
        }
        // LVIS_SELECTED has the value 2, so "changed 1 2" means that row 1 became selected and
        // "changed 1 0" that it lost the selection.
        m_events.push_back("changed " + std::to_string(change->iItem) + " " +
                           std::to_string(change->uNewState & LVIS_SELECTED));
    }
    void OnEndEdit(NMHDR* header, LRESULT*) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
        // A null text pointer marks a cancelled edit. It is written as "(null)" because it cannot
        // be converted as text.
        m_events.push_back("end " + std::to_string(info->item.iItem) + " " +
                           std::to_string(info->item.iSubItem) + " " +
                           (info->item.pszText ? WideToUtf8(info->item.pszText) : "(null)"));
    }

private:
    // The cast holds only for notifications that carry an NMITEMACTIVATE, as the click,
    // double-click and right-click ones do. Handlers for other kinds need their own structure.
    void Record(const char* what, NMHDR* header) {
        auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
        m_events.push_back(std::string(what) + " " + std::to_string(activate->iItem) + " " +
                           std::to_string(activate->iSubItem));
    }
    DECLARE_MESSAGE_MAP()
};

// The entries match the control id 20 given to the list in ListTest. If that id changes, these
// must change with it, or nothing is recorded.
BEGIN_MESSAGE_MAP(CListHost, CWnd)
ON_NOTIFY(NM_CLICK, 20, &CListHost::OnClick)
ON_NOTIFY(NM_DBLCLK, 20, &CListHost::OnDoubleClick)
ON_NOTIFY(NM_RCLICK, 20, &CListHost::OnRightClick)
ON_NOTIFY(LVN_ITEMCHANGED, 20, &CListHost::OnItemChanged)
ON_NOTIFY(LVN_ENDLABELEDIT, 20, &CListHost::OnEndEdit)
END_MESSAGE_MAP()

class ListTest : public WindowTest {
protected:
    // Column 0 has no editor, column 1 a text editor and column 2 a choice between "YES" and an
    // empty entry. The click tests use column 0 when they want plain selection and the others when
    // they want an editor.
    ListTest() {
        m_host.Create(nullptr, L"lists", WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
        m_list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 310, 210), &m_host,
                      20);
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        m_list.InsertColumn(0, L"A", LVCFMT_LEFT, 40);
        m_list.InsertColumnTrait(1, L"B", LVCFMT_CENTER, 60, 1, new CGridColumnTraitEdit);
        auto* combo = new CGridColumnTraitCombo;
        combo->AddItem(0, L"YES");
        combo->AddItem(1, L"");
        m_list.InsertColumnTrait(2, L"C", LVCFMT_LEFT, 80, 2, combo);
        // Row n holds its number in column 0 and "b" with its number in column 1. Column 2 gets no
        // text.
        for (int row = 0; row < 4; ++row) {
            m_list.InsertItem(row, std::to_wstring(row).c_str());
            m_list.SetItemText(row, 1, (L"b" + std::to_wstring(row)).c_str());
        }
    }
    CListHost m_host;
    // Declared after m_host, so it is destroyed first, while its parent object still exists.
    CGridListCtrlEx m_list;
};

TEST_F(ListTest, HitTestsFindRowAndColumnUnderAPoint) {
    struct Case {
        CPoint point;
        int row;
        int column;
    };
    // Header 21 px, rows 17 px; columns at 0..39, 40..99, 100..179.
    for (const Case& c : {Case{{5, 22}, 0, 0}, Case{{45, 22}, 0, 1}, Case{{179, 38}, 1, 2},
                          Case{{100, 21 + 17 * 3}, 3, 2}, Case{{5, 10}, -1, 0},
                          Case{{5, 21 + 17 * 4}, -1, 0}, Case{{185, 30}, -1, -1}}) {
        // Rows come from (y - 21) / 17: y = 38 gives row 1, and y = 72 is the first pixel of row
        // 3. The header at y = 10 and the space below the last row at y = 89 have no row but still
        // name column 0. At x = 185, right of the last column, both are -1.
        LVHITTESTINFO info;
        info.pt = c.point;
        EXPECT_EQ(m_list.SubItemHitTest(&info), c.row) << c.point.x << "," << c.point.y;
        EXPECT_EQ(info.iItem, c.row);
        EXPECT_EQ(info.iSubItem, c.column);
    }
    // Without full-row selection only the first column counts for HitTest.
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES);
    EXPECT_EQ(m_list.HitTest(CPoint(5, 40)), 1);
    EXPECT_EQ(m_list.HitTest(CPoint(45, 40)), -1);
}

TEST_F(ListTest, ClicksSelectTheRowAndNotifyWithRowAndColumn) {
    input::ListClick(WindowRef::Of(m_host), 20, 2, 0);
    input::ListClick(WindowRef::Of(m_host), 20, 1, 0, MouseButton::Left, true);
    input::ListClick(WindowRef::Of(m_host), 20, 3, 0, MouseButton::Right);
    input::ListClick(WindowRef::Of(m_host), 20, -1, 0);
    PumpMessages();
    // A row that loses the selection is reported before the one that gains it, and both before the
    // click. A double click sends its single click first, and a right click selects too. The click
    // on row -1 hits no row, so it clears the selection and reports "click -1 0".
    EXPECT_EQ(m_host.m_events,
              (std::vector<std::string>{"changed 2 2", "click 2 0", "changed 2 0", "changed 1 2",
                                        "click 1 0", "double 1 0", "changed 1 0", "changed 3 2",
                                        "right 3 0", "changed 3 0", "click -1 0"}));
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_SELECTED), -1);
}

TEST_F(ListTest, CellEditorsEndWithTheTypedTextOrTheChosenEntry) {
    input::ListClick(WindowRef::Of(m_host), 20, 1, 1);
    PumpMessages();
    ASSERT_TRUE(m_list.IsEditing());
    // Text and choices are addressed to the list's id and reach the cell editor that is open at
    // that moment. The click on the next cell ends the first editor and keeps its text.
    input::EnterText(WindowRef::Of(m_host), 20, L"alias");
    input::ListClick(WindowRef::Of(m_host), 20, 2, 2);
    // The entry is found without regard to case, and the cell takes the entry's own spelling,
    // "YES". The choice of "maybe" matches no entry and adds no end event.
    input::ChooseText(WindowRef::Of(m_host), 20, L"yes");
    auto missing = input::ChooseText(WindowRef::Of(m_host), 20, L"maybe");
    PumpMessages();
    EXPECT_EQ(m_list.GetItemText(1, 1), L"alias");
    EXPECT_EQ(m_list.GetItemText(2, 2), L"YES");
    EXPECT_TRUE(missing->Refused());
    std::vector<std::string> ends;
    for (const std::string& e : m_host.m_events) {
        if (e.rfind("end", 0) == 0) {
            ends.push_back(e);
        }
    }
    EXPECT_EQ(ends, (std::vector<std::string>{"end 1 1 alias", "end 2 2 YES"}));
    // A column without an editor opens none.
    input::ListClick(WindowRef::Of(m_host), 20, 0, 0);
    PumpMessages();
    EXPECT_FALSE(m_list.IsEditing());
}

TEST_F(ListTest, StatesSelectionAndBadIndexes) {
    m_list.SetItemState(3, LVIS_SELECTED | LVIS_DROPHILITED, LVIS_SELECTED | LVIS_DROPHILITED);
    EXPECT_EQ(m_list.GetItemState(3, LVIS_SELECTED | LVIS_DROPHILITED),
              LVIS_SELECTED | LVIS_DROPHILITED);
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // single selection moves it
    EXPECT_EQ(m_list.GetItemState(3, LVIS_SELECTED), 0u);
    EXPECT_EQ(m_list.GetItemState(3, LVIS_DROPHILITED), LVIS_DROPHILITED);
    // GetNextSelectedItem returns the row and advances pos, which becomes null once no selected
    // row is left.
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    EXPECT_EQ(m_list.GetNextSelectedItem(pos), 1);
    EXPECT_EQ(pos, nullptr);
    // Rows and columns out of range make writes return false and reads return empty text.
    // Inserting is more lenient: index 99 in a list of four rows appends the row as index 4.
    EXPECT_FALSE(m_list.SetItemText(9, 0, L"x"));
    EXPECT_FALSE(m_list.SetItemText(0, 7, L"x"));
    EXPECT_EQ(m_list.GetItemText(-1, 0), L"");
    EXPECT_EQ(m_list.InsertItem(99, L"last"), 4);
    m_list.SetCellBkColor(4, 0, RGB(255, 0, 0));
    EXPECT_EQ(m_list.GetCellBkColor(4, 0), RGB(255, 0, 0));
    m_list.SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GT(m_list.GetColumnWidth(2), 0);
}

TEST_F(ListTest, EnsureVisibleScrollsAndTheScrollInfoFollows) {
    // The height leaves room for the header and exactly two rows. Showing row 3 then scrolls no
    // further than needed: rows 2 and 3 are visible, so the top index is 2.
    m_list.MoveWindow(10, 10, 300, kListHeaderHeight + 2 * kListRowHeight);
    EXPECT_EQ(m_list.GetCountPerPage(), 2);
    m_list.EnsureVisible(3, FALSE);
    EXPECT_EQ(m_list.GetTopIndex(), 2);
    SCROLLINFO info;
    ASSERT_TRUE(m_list.GetScrollInfo(SB_VERT, &info, SIF_ALL));
    EXPECT_EQ(info.nPos, 2);
    EXPECT_EQ(info.nPage, 2u);
    // nMax is the index of the last row, not the row count. The furthest position is nMax - nPage
    // + 1 = 3 - 2 + 1 = 2, where the list now stands.
    EXPECT_EQ(info.nMax, 3);
    // Row 3 is now the second visible row.
    LVHITTESTINFO hit;
    hit.pt = CPoint(5, kListHeaderHeight + kListRowHeight + 1);
    EXPECT_EQ(m_list.SubItemHitTest(&hit), 3);
    input::Scroll(WindowRef::Of(m_host), 20, SB_TOP);
    PumpMessages();
    EXPECT_EQ(m_list.GetTopIndex(), 0);
}

TEST_F(ControlsTest, SpinStepsMoveInsideTheRangeAndWriteTheBuddy) {
    CEdit buddy;
    buddy.Create(WS_VISIBLE, CRect(0, 0, 40, 20), &m_host, 30);
    CSpinButtonCtrl spin;
    spin.Create(WS_VISIBLE | UDS_SETBUDDYINT, CRect(40, 0, 56, 20), &m_host, 31);
    spin.SetBuddy(&buddy);
    spin.SetRange32(0, 2);
    spin.SetPos(1);
    // From 1 the first step reaches the upper limit 2, and the other two stay there instead of
    // wrapping to 0. UDS_SETBUDDYINT makes the spin control write its position into the buddy
    // edit.
    for (int i = 0; i < 3; ++i) {
        input::SpinStep(WindowRef::Of(m_host), 31, +1);
    }
    PumpMessages();
    EXPECT_EQ(spin.GetPos(), 2);
    CString text;
    buddy.GetWindowText(text);
    EXPECT_EQ(text, L"2");
    CProgressCtrl bar;
    bar.Create(WS_VISIBLE, CRect(0, 40, 100, 50), &m_host, 32);
    bar.SetRange32(0, 100);
    // SetPos returns the position before the call, here 0, and limits the new one to the range, so
    // 150 becomes 100.
    EXPECT_EQ(bar.SetPos(150), 0);
    EXPECT_EQ(bar.GetPos(), 100);
}

}  // namespace
}  // namespace markui::testing
