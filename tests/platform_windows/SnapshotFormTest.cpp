/*
 * Builds a panel of template-made and code-made controls, snapshots it and an open popup menu, and
 * compares the combined JSON text with a stored golden file. CDlgColours answers the controls'
 * colour requests, while CodeControls adds styles and states set in code. NumberHandles must run
 * before the text is made, since raw handles would differ from run to run. When an update is asked
 * for, the same test writes the text first and then compares against what it wrote.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Edit.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/Menu.h"
#include "platform/windows/ProgressCtrl.h"
#include "platform/windows/Snapshot.h"
#include "platform/windows/SpinButtonCtrl.h"
#include "platform/windows/Static.h"
#include "platform/windows/ToolTipCtrl.h"
#include "tests/platform_windows/WindowTestSupport.h"

namespace markui::testing {
namespace {

// The console, the change feed and the scenario transcripts all read the snapshot's JSON, so
// its form is held byte for byte: one control of every kind and every named style, in one
// golden file. After an intended change of the form, rewrite the file by running this test
// with MARKUI_UPDATE_GOLDEN=1 and review the difference.
const char kGoldenPath[] = MARKUI_SOURCE_DIR "/tests/platform_windows/snapshot-kinds.json";

// Handles are process-wide numbers that depend on what ran before; the golden form numbers
// them by first appearance instead.
void NumberHandles(nlohmann::json& value, std::map<long long, int>& numbers) {
    // Zero is left as it is, so a null handle stays distinct from a numbered one.
    auto renumber = [&numbers](nlohmann::json& handle) {
        if (handle.is_number_integer() && handle.get<long long>() != 0) {
            // An existing entry is left untouched by emplace, so a repeated handle keeps its
            // number. For a new one the map has already grown, so its size is the next number:
            // handles 700, 300, 700 become 1, 2, 1.
            auto [at, added] = numbers.emplace(handle.get<long long>(), 0);
            if (added) {
                at->second = static_cast<int>(numbers.size());
            }
            handle = at->second;
        }
    };
    if (value.is_object()) {
        for (auto& [key, item] : value.items()) {
            // Handle values are looked for only under these keys; other values are searched
            // recursively. Object keys iterate in sorted order, so the numbering does not depend
            // on the order in which the snapshot added them.
            if (key == "handle" || key == "buddy" || key == "window") {
                renumber(item);
            } else {
                NumberHandles(item, numbers);
            }
        }
    } else if (value.is_array()) {
        for (nlohmann::json& item : value) {
            NumberHandles(item, numbers);
        }
    }
}

// A panel whose colour hook marks each control with the hook kind it asked for, so that the
// snapshot's "colors" show which kinds ask and with what.
class CDlgColours : public CDialog {
public:
    // The kind is encoded in the colours themselves: a kind of 3 gives text RGB(3, 0, 0) and
    // background RGB(0, 3, 0).
    void OnCtlColor(CtlColor& colors, CWnd*, UINT kind) {
        colors.SetTextColor(RGB(kind, 0, 0));
        // Static controls set the background mode instead of a colour, so both ways of answering
        // are exercised.
        if (kind == CTLCOLOR_STATIC) {
            colors.SetBkMode(true);
        } else {
            colors.SetBkColor(RGB(0, kind, 0));
        }
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDlgColours, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

DialogTemplate KindsTemplate() {
    DialogTemplate t;
    t.id = 9020;
    t.caption = L"Kinds";
    t.style = DlgStyle::Child | DlgStyle::Visible | DlgStyle::VScroll | DlgStyle::Caption |
              DlgStyle::Resizable;
    // These controls take ids 1 to 11 and CodeControls uses 21 to 35, so the two sets do not
    // collide in one panel.
    t.controls = EveryTemplateKind();
    return t;
}

// Controls made in code, for the styles and states a template does not give.
struct CodeControls {
    CMFCButton owner;
    CButton icon;
    CButton check;
    CEdit password;
    CEdit multiline;
    CEdit centred;
    CStatic right;
    CStatic centre;
    CStatic frame;
    CStatic notify;
    CComboBox dropDown;
    CListCtrl list;
    CProgressCtrl progress;
    CSpinButtonCtrl spin;
    CToolTipCtrl tip;
    CWnd plain;

    // The order matters in two places: dropDown must exist before spin takes it as buddy, and
    // owner before tip takes it as a tool.
    void Create(CWnd& parent) {
        owner.Create(L"Owner", WS_VISIBLE | BS_OWNERDRAW, CRect(0, 200, 60, 220), &parent, 21);
        owner.SetFaceColor(RGB(0x12, 0x34, 0x56));
        owner.SetTextColor(RGB(0xFF, 0xEE, 0x00));
        owner.SetTooltip(L"Owner's tip \u00e9");
        icon.Create(L"Icon", WS_VISIBLE | WS_TABSTOP | BS_ICON, CRect(0, 220, 60, 240), &parent,
                    22);
        check.Create(L"Two", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 240, 60, 260), &parent, 23);
        check.SetCheck(BST_CHECKED);
        password.Create(WS_VISIBLE | ES_PASSWORD, CRect(0, 260, 60, 280), &parent, 24);
        password.SetWindowText(L"secret");
        multiline.Create(WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_RIGHT, CRect(0, 280, 60, 320),
                         &parent, 25);
        // A line break and a non-ASCII character have to come through the JSON text.
        multiline.SetWindowText(L"one\r\ntwo \u4e2d");
        centred.Create(WS_VISIBLE | ES_CENTER | ES_NUMBER, CRect(0, 320, 60, 340), &parent, 26);
        right.Create(L"Right", WS_VISIBLE | SS_RIGHT, CRect(70, 0, 130, 20), &parent, 27);
        centre.Create(L"Centre", WS_VISIBLE | SS_CENTER, CRect(70, 20, 130, 40), &parent, 28);
        frame.Create(L"", WS_VISIBLE | SS_BLACKFRAME, CRect(70, 40, 130, 60), &parent, 29);
        notify.Create(L"Notify", WS_VISIBLE | SS_NOTIFY | SS_ICON, CRect(70, 60, 130, 80), &parent,
                      30);
        dropDown.Create(WS_VISIBLE | CBS_DROPDOWN, CRect(70, 80, 130, 160), &parent, 31);
        dropDown.AddString(L"first");
        dropDown.AddString(L"second");
        dropDown.SetCurSel(1);
        CreateList(parent);
        progress.Create(WS_VISIBLE, CRect(70, 300, 130, 310), &parent, 33);
        // With a range of 0 to 50, position 20 cannot be mistaken for a percentage, which would be
        // 40.
        progress.SetRange(0, 50);
        progress.SetPos(20);
        spin.Create(WS_VISIBLE, CRect(130, 80, 140, 100), &parent, 34);
        spin.SetBuddy(&dropDown);
        spin.SetRange(-5, 5);
        spin.SetPos(3);
        tip.Create(&parent);
        tip.AddTool(&owner, L"tool text", nullptr, 7);
        tip.SetTitle(0, L"Title");
        tip.SetTipTextColor(RGB(1, 2, 3));
        tip.SetDelayTime(TTDT_INITIAL, 250);
        plain.Create(nullptr, L"Plain", WS_VISIBLE | WS_CHILD, CRect(140, 0, 200, 20), &parent, 35);
    }

    // Columns are inserted before the rows, because SetItemText(0, 1, ...) addresses the second
    // column.
    void CreateList(CWnd& parent) {
        list.Create(WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                    CRect(70, 160, 200, 300), &parent, 32);
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
        list.InsertColumn(1, L"Value", LVCFMT_RIGHT, 40);
        list.InsertItem(0, L"a");
        list.SetItemText(0, 1, L"1");
        list.InsertItem(1, L"b");
        list.SetItemText(1, 1, L"2");
        // The text colour goes to row 1, column 0 and the background to row 1, column 1, so mixing
        // up row and column would change the snapshot.
        list.SetCellTextColor(1, 0, RGB(0xAA, 0, 0));
        list.SetCellBkColor(1, 1, RGB(0, 0, 0xBB));
        list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetEmptyMarkupText(L"Nothing");
    }
};

// The snapshot of an open popup menu, taken from inside its loop.
nlohmann::json OpenMenuSnapshot(CWnd& owner) {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 500, L"Pick");
    menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    menu.AppendMenu(MF_STRING | MF_GRAYED | MF_CHECKED, 501, L"Other");
    nlohmann::json snapshot;
    MSG none;
    // Peeking without removing is the usual Win32 way to make sure the thread has a message queue
    // before anything is posted to it.
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
    // TrackPopupMenu does not return while the menu is open, so the snapshot is queued beforehand
    // and runs inside its loop. The menu window is looked up when the task runs, as it does not
    // exist yet here. Capturing by reference works because the local outlives the loop.
    platform::PostThreadTask(GetCurrentThreadId(),
                             [&snapshot] { snapshot = SnapshotWindow(TrackedMenuWindow()); });
    // Held in a named variable so that it lives past TrackPopupMenu; an unnamed result would be
    // destroyed at the end of this statement.
    auto dismiss = input::PickMenu(0);
    menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &owner);
    return snapshot;
}

// A file that cannot be opened gives an empty string, which never equals the test's text, since
// that ends in a newline. Binary mode keeps line ends exact.
std::string ReadGolden() {
    std::ifstream in(kGoldenPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(WindowTest, SnapshotFormOfEveryKindMatchesTheGoldenFile) {
    m_module.AddDialog(KindsTemplate());
    CDlgColours panel;
    ASSERT_TRUE(panel.Create(9020));
    // Declared after the panel, so the controls are destroyed before their parent.
    CodeControls controls;
    controls.Create(panel);
    // Braced initializers are evaluated left to right, so the panel is captured before the menu
    // opens.
    nlohmann::json form = {{"panel", SnapshotWindow(panel.m_hWnd)},
                           {"menu", OpenMenuSnapshot(panel)}};
    // One map serves both snapshots, so a window named in both keeps one number. Numbering begins
    // with "menu", which sorts before "panel".
    std::map<long long, int> numbers;
    NumberHandles(form, numbers);
    const std::string text = form.dump(1) + "\n";
    if (std::getenv("MARKUI_UPDATE_GOLDEN")) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // ReadGolden reads it back.
        std::ofstream(kGoldenPath, std::ios::binary) << text;
    }
    EXPECT_EQ(text, ReadGolden()) << "the snapshot's form changed; see " << kGoldenPath;
}

}  // namespace
}  // namespace markui::testing
