// The pen list panel: columns, swatches, selection, double-click, context menu, rights, closing.

#include <algorithm>

#include "host/FrameMessages.h"
#include "pens/LaserType.h"
#include "tests/pens/PenPanelFixture.h"

namespace {

using markui::MouseButton;

// Opens the pen list panel against prepared stores, pens and rights, drives it with queued input
// and reads the outcome from a snapshot of the list, the panel's members and the store. Columns
// turns the snapshot into pairs of heading and width in display order, and Caption gives the
// matching text for a language key, so the two can be compared directly. What the panel reads
// while opening, such as stored columns and user rights, has to be set before Open.
std::vector<std::pair<std::string, int>> Columns(const nlohmann::json& list) {
    std::vector<std::pair<std::string, int>> columns;
    for (const auto& column : list["columns"]) {
        columns.emplace_back(column["heading"].get<std::string>(), column["width"].get<int>());
    }
    return columns;
}

// Headings in the snapshot are UTF-8, so the wide text is converted. Looking it up by key keeps
// the expectations independent of the language in use.
std::string Caption(const wchar_t* key) {
    return WideToUtf8(CLang::Instance()->GetString(key).View());
}

TEST_F(PenPanelTest, StoredColumnListOrTheDefaultOne) {
    const std::vector<std::pair<std::string, int>> defaults = {
        {Caption(L"IDS_PEN_ID"), 40},      {Caption(L"IDS_PEN_SWITCH"), 40},
        {Caption(L"IDS_NAME"), 80},        {Caption(L"IDC_STATIC_MACHINE_COUNT"), 100},
        {Caption(L"IDS_LASER_POWER"), 60},
    };
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> stored;  // (type, width); count written as given
        int count;
        std::vector<std::pair<std::string, int>> expected;
    } const cases[] = {
        {"no list stored", {}, 0, defaults},
        {"second width -1", {{4, 120}, {8, -1}}, 2, defaults},
        {"type 27", {{4, 120}, {27, 50}}, 2, defaults},
        {"entry missing", {{4, 120}}, 2, defaults},
        {"valid list",
         {{8, 90}, {2, 70}},
         2,
         {{Caption(L"IDC_STATIC_LASER_HZ"), 90}, {Caption(L"IDS_NAME"), 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CIniFile& store = MainStore();
        store.SetInt(L"CDlgMarkMgr", L"PenInfoCount", c.count);
        for (int i = 0; i < 3; ++i) {
            const bool given = i < static_cast<int>(c.stored.size());
            store.SetInt(L"CDlgMarkMgr", CString(WinFormat(L"PenInfo_%d_Type", i)),
                         given ? c.stored[i].first : 27);
            store.SetInt(L"CDlgMarkMgr", CString(WinFormat(L"PenInfo_%d_Width", i)),
                         given ? c.stored[i].second : 0);
        }
        if (c.what == std::string("entry missing")) {
            store.SetString(L"CDlgMarkMgr", L"PenInfo_1_Type", L"27");
        }
        Open();
        EXPECT_EQ(Columns(ListSnapshot()), c.expected);
        EXPECT_EQ(List().GetItemCount(), static_cast<int>(Pens().size()));
        Close();
    }
}

TEST_F(PenPanelTest, SwatchTextIsWhiteUpToBrightness128) {
    struct Case {
        COLORREF color;
        COLORREF text;
    } const cases[] = {
        {0x0000FF, 0xFFFFFF},  // red: brightness 76
        {0x00FFFF, 0x000000},  // yellow: 226
        {0x808080, 0xFFFFFF},  // grey 128
        {0x818181, 0x000000},  // grey 129
        {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDlgMarkMgr::SwatchTextColor(c.color), c.text) << std::hex << c.color;
    }
    Pens()[1].m_dwColor = 0x00FFFF;
    Pens()[2].m_dwColor = 0x808080;
    Open();
    EXPECT_EQ(List().GetCellBkColor(1, 0), 0x00FFFFu);
    EXPECT_EQ(List().GetCellTextColor(1, 0), 0x000000u);
    EXPECT_EQ(List().GetCellBkColor(2, 0), 0x808080u);
    EXPECT_EQ(List().GetCellTextColor(2, 0), 0xFFFFFFu);
}

TEST_F(PenPanelTest, ClickSelectsThePenAndLoadsTheEditor) {
    Open();
    ClickRow(2, 2);
    EXPECT_EQ(Panel().GetCurrentPen(), 2);
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NO), CString(L"2"));
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NAME), Pens()[2].m_strName);
    EXPECT_EQ(FieldText(IDC_EDIT_POWER), CString(WinFormat(L"%d", Pens()[2].m_nPower)));
    const UINT display = LVIS_SELECTED | LVIS_DROPHILITED;
    EXPECT_EQ(List().GetItemState(2, display), display);
    ClickRow(1, 0);
    EXPECT_EQ(List().GetItemState(2, LVIS_DROPHILITED), 0u);
    EXPECT_EQ(List().GetItemState(1, display), display);
}

TEST_F(PenPanelTest, DoubleClickOnSwitchTogglesWithoutApplyingElsewhereApplies) {
    CBaseShape& shape = SelectFirstShape();
    const int shapePen = shape.GetPenIndex();
    const int other = shapePen == 2 ? 3 : 2;
    ASSERT_EQ(Pens()[other].m_nSwitch, 1);
    Open();
    ClickRow(other, 1, MouseButton::Left, true);  // column 1: the switch
    EXPECT_EQ(Pens()[other].m_nSwitch, 0);
    EXPECT_EQ(shape.GetPenIndex(), shapePen);
    EXPECT_EQ(List().GetItemText(other, 1), Text(L"IDS_SWITCH_OFF"));
    ClickRow(other, 1, MouseButton::Left, true);
    EXPECT_EQ(Pens()[other].m_nSwitch, 1);

    ClickRow(other, 2, MouseButton::Left, true);  // the name column applies the pen
    EXPECT_EQ(shape.GetPenIndex(), other);
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(PenPanelTest, ContextMenuStatesFollowSelectionAndDefaultPen) {
    Open();
    const int defaultPen = Doc().GetDefaultPen();
    const int other = defaultPen == 1 ? 2 : 1;

    // The result maps each command id to whether it is enabled. Without a selected shape the
    // column and apply commands are off, and the default pen cannot be made default again.
    auto items = ContextMenu(defaultPen);
    EXPECT_FALSE(items[ID_PENMENU_SELCOL]);
    EXPECT_FALSE(items[ID_PENMENU_APPLYPEN]);
    EXPECT_TRUE(items[ID_PENMENU_EDIT]);
    EXPECT_FALSE(items[ID_PENMENU_SETDEFAULT]);

    SelectFirstShape();
    // The second argument picks a command from the open menu. The returned states are those from
    // before the pick, which is why the command still reads as enabled although the default pen
    // has already changed.
    items = ContextMenu(other, ID_PENMENU_SETDEFAULT);
    EXPECT_TRUE(items[ID_PENMENU_SELCOL]);
    EXPECT_TRUE(items[ID_PENMENU_APPLYPEN]);
    EXPECT_TRUE(items[ID_PENMENU_SETDEFAULT]);
    EXPECT_EQ(Doc().GetDefaultPen(), other);

    // Opened again on the same pen, which is now the default, the menu must have that command
    // disabled.
    items = ContextMenu(other);
    EXPECT_FALSE(items[ID_PENMENU_SETDEFAULT]);
}

TEST_F(PenPanelTest, ApplyFromTheMenuGivesTheSelectionTheRightClickedPen) {
    CBaseShape& shape = SelectFirstShape();
    // Chooses a pen the shape does not have yet, so that the change can be seen.
    const int target = shape.GetPenIndex() == 3 ? 2 : 3;
    Open();
    ContextMenu(target, ID_PENMENU_APPLYPEN);
    EXPECT_EQ(shape.GetPenIndex(), target);
    // The right-clicked pen also becomes the one loaded in the editor, without a left click before
    // it.
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NO), CString(WinFormat(L"%d", target)));
}

TEST_F(PenPanelTest, WithoutPenRightEverythingIsLockedAndNothingApplies) {
    CBaseShape& shape = SelectFirstShape();
    const int shapePen = shape.GetPenIndex();
    Frame().SetUserPower(5, false);
    Open();
    for (int id :
         {IDC_EDIT_POWER, IDC_BUTTON_FACULA, IDC_EDIT_PEN_NAME, IDC_EDIT_SPEED, IDC_EDIT_FREQ,
          IDC_EDIT_PULSE, IDC_EDIT_OPEN_DELAY, IDC_EDIT_SHUT_DELAY, IDC_EDIT_END_DELAY,
          IDC_EDIT_CORNER_DELAY, IDC_EDIT_MACHINE_COUNT, IDC_CHK_DEFAULT_PARAM, IDC_BTN_PEN_NAME,
          IDC_BUTTON_ADV_PARAM, IDC_BUTTON_SELECT_PARAM, IDC_BUTTON_SET_DEFAULT, IDC_SPIN_POWER,
          IDC_SPIN_SPEED}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    const int other = shapePen == 2 ? 3 : 2;
    ClickRow(other, 2, MouseButton::Left, true);
    EXPECT_EQ(shape.GetPenIndex(), shapePen);
    // A single click still selects the pen; the right-click menu does not open.
    EXPECT_EQ(Panel().GetCurrentPen(), other);
    auto right = markui::input::ListClick(markui::WindowRef::Of(Panel()), IDC_LIST_PEN, other, 0,
                                          MouseButton::Right);
    Pump();
    EXPECT_TRUE(right->Delivered()) << right->Reason();
}

TEST_F(PenPanelTest, ClosingStoresTheListHeight) {
    MainStore().SetInt(L"CDlgMarkMgr", L"ListHeight", 210);
    Open();
    EXPECT_EQ(PanelApi().ListHeight(), 210);
    MainStore().SetInt(L"CDlgMarkMgr", L"ListHeight", 0);
    Deliver(markui::input::Send(markui::WindowRef::Of(Panel()), WM_CLOSE));
    EXPECT_EQ(MainStore().GetInt(L"CDlgMarkMgr", L"ListHeight", -1), 210);
    EXPECT_EQ(PanelApi().CardPar(), nullptr);
}

// A Chinese character (CJK ideographs and punctuation, full-width forms) anywhere in the text.
bool HasChinese(const std::wstring& text) {
    return std::any_of(text.begin(), text.end(), [](wchar_t c) {
        return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
               (c >= 0xFF00 && c <= 0xFFEF);
    });
}

// Every text of the pen windows comes from the language service: in English none of the
// templates' Chinese defaults and none of the editor's messages are left.
TEST_F(PenPanelTest, InEnglishNoChineseTextRemains) {
    ASSERT_TRUE(m_station->SetLanguage(L"en"));
    MainStore().SetInt(L"CDlgMarkMgr", L"PenInfoCount", 2);
    MainStore().SetInt(L"CDlgMarkMgr", L"PenInfo_0_Type", 0);
    MainStore().SetInt(L"CDlgMarkMgr", L"PenInfo_0_Width", 40);
    MainStore().SetInt(L"CDlgMarkMgr", L"PenInfo_1_Type", 24);  // variable corner delay
    MainStore().SetInt(L"CDlgMarkMgr", L"PenInfo_1_Width", 100);
    DialogStore().SetInt(L"MARKMGR", L"UseDefaultParam", 0);
    tagCardPar& card = Card();
    card.m_wLaserType = static_cast<uint16_t>(LaserType::MillisecondPulse);
    card.m_fMinFreq = 0.0f;
    Pens()[1].m_nPower = 50;
    Pens()[1].m_fFrequency = 100.0f;
    Open();
    ClickRow(1, 0);
    const std::string panel = markui::SnapshotWindow(Panel().GetSafeHwnd()).dump();
    EXPECT_FALSE(HasChinese(Utf8ToWide(panel))) << panel;

    // A pulse width above its bound, a Q pulse width out of range and a refused pen.
    m_operator.ExpectMessageBox(L"IDS_PULSE_WIDTH_ABOVE_MAX", IDOK);
    Type(IDC_EDIT_PULSE, L"3");
    card.m_wLaserType = static_cast<uint16_t>(LaserType::QPulseCurrent);
    Pens()[1].m_fFrequency = 50.0f;
    CardChanged();
    m_operator.ExpectMessageBox(L"IDS_QPULSE_OUT_OF_RANGE", IDOK);
    Type(IDC_EDIT_PULSE, L"25");
    card.m_wLaserType = static_cast<uint16_t>(LaserType::FixedPulse);
    CardChanged();
    m_operator.ExpectMessageBox(L"IDS_PENPAR_FAULT_POWERHIGH", IDOK);
    Type(IDC_EDIT_POWER, L"101");
    const auto transcript = m_operator.Transcript();
    EXPECT_EQ(transcript.size(), 3u);
    for (const auto& question : transcript) {
        EXPECT_FALSE(HasChinese(question.text)) << WideToUtf8(question.text);
    }
}

// Switching documents refills the list with the new document's pens and reloads the editor
// from them, so a commit changes the pen the operator is looking at; closing every document
// empties the list.
TEST_F(PenPanelTest, ListAndEditorFollowTheActiveDocument) {
    Open();
    ClickRow(1, 0);
    std::vector<CBaseDoc*> docs;
    Frame().GetAllBaseDocs(docs);
    ASSERT_GE(docs.size(), 2u);
    ASSERT_EQ(docs[0], &Doc());
    std::vector<tagPenPar>& first = docs[0]->GetPenList();
    std::vector<tagPenPar>& second = docs[1]->GetPenList();
    ASSERT_NE(first.size(), second.size());
    ASSERT_GE(second.size(), 2u);
    second[0].m_dwColor = 0x123456;
    second[1].m_strName = L"Second document's pen";
    second[1].m_nPower = 77;
    const tagPenPar firstPen = first[1];

    ASSERT_TRUE(Frame().SetActiveBaseDoc(docs[1]));
    Pump();
    EXPECT_EQ(List().GetItemCount(), static_cast<int>(second.size()));
    EXPECT_EQ(List().GetItemText(1, 2), second[1].m_strName);
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NO), CString(L"1"));
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NAME), second[1].m_strName);
    EXPECT_EQ(FieldText(IDC_EDIT_POWER), CString(L"77"));
    EXPECT_EQ(CDlgMarkMgrChildTestApi(Editor()).PenButton(0).GetColor(), 0x123456u);

    Type(IDC_EDIT_POWER, L"55");
    EXPECT_EQ(second[1].m_nPower, 55);
    EXPECT_EQ(penstest::StoredText(first[1]), penstest::StoredText(firstPen));

    for (CBaseDoc* doc : docs) {
        doc->SetModifiedFlag(false);  // closes without a question
    }
    Frame().CloseEveryBaseDoc(1);
    Pump();
    EXPECT_EQ(List().GetItemCount(), 0);
}

// After a switch the editor shows the pen the list selects, of the new document: the same pen
// number when the new document has that pen, else its first pen, and no pen (both empty) when
// it has none. An edit then goes to that pen, never to the other document's.
TEST_F(PenPanelTest, AfterASwitchTheEditorAndTheListShowTheSamePen) {
    struct Case {
        const char* what;
        int nClicked;   // the pen the operator picked in the first document
        size_t nPens;   // the number of pens of the second document
        int nExpected;  // the pen both show after the switch; -1: none
    } const cases[] = {
        {"the pen exists in the new document", 2, 4, 2},
        {"the pen is beyond the new document's pens", 5, 3, 0},
        {"the new document has no pens", 1, 0, -1},
    };
    std::vector<CBaseDoc*> docs;
    Frame().GetAllBaseDocs(docs);
    ASSERT_GE(docs.size(), 2u);
    std::vector<tagPenPar>& first = docs[0]->GetPenList();
    std::vector<tagPenPar>& second = docs[1]->GetPenList();
    ASSERT_FALSE(first.empty());
    first.resize(8, first.front());
    ASSERT_FALSE(second.empty());
    const std::vector<tagPenPar> secondPens(8, second.front());
    Open();
    const auto selectedRows = [this] {
        std::vector<int> rows;
        for (int row = List().GetNextItem(-1, LVNI_SELECTED); row >= 0;
             row = List().GetNextItem(row, LVNI_SELECTED))
            rows.push_back(row);
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Frame().SetActiveBaseDoc(docs[0]));
        Pump();
        ClickRow(c.nClicked, 0);
        second = secondPens;
        second.resize(c.nPens);
        for (size_t i = 0; i < second.size(); ++i) {
            second[i].m_strName = CString(WinFormat(L"Second %d", static_cast<int>(i)));
            second[i].m_nPower = 60 + static_cast<int>(i);
        }
        const std::vector<std::wstring> firstStored = [&] {
            std::vector<std::wstring> texts;
            for (const tagPenPar& pen : first)
                texts.push_back(penstest::StoredText(pen));
            return texts;
        }();

        ASSERT_TRUE(Frame().SetActiveBaseDoc(docs[1]));
        Pump();
        if (c.nExpected >= 0) {
            const tagPenPar& pen = second[static_cast<size_t>(c.nExpected)];
            EXPECT_EQ(selectedRows(), std::vector<int>{c.nExpected});
            EXPECT_EQ(FieldText(IDC_EDIT_PEN_NO), CString(WinFormat(L"%d", c.nExpected)));
            EXPECT_EQ(FieldText(IDC_EDIT_PEN_NAME), pen.m_strName);
            EXPECT_EQ(FieldText(IDC_EDIT_POWER), CString(WinFormat(L"%d", pen.m_nPower)));
            EXPECT_EQ(Panel().GetCurrentPen(), c.nExpected) << "the menu's pen";
            Type(IDC_EDIT_POWER, L"55");
            EXPECT_EQ(second[static_cast<size_t>(c.nExpected)].m_nPower, 55);
        } else {
            EXPECT_EQ(List().GetItemCount(), 0);
            EXPECT_EQ(FieldText(IDC_EDIT_PEN_NAME), CString());
            EXPECT_EQ(FieldText(IDC_EDIT_POWER), CString());
            m_operator.ExpectMessageBox(L"IDS_NO_SELECTED_PEN", IDOK);
            Type(IDC_EDIT_POWER, L"55");
        }
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(penstest::StoredText(first[i]), firstStored[i]) << "pen " << i;
        EXPECT_EQ(m_operator.PendingAnswers(), 0u);
    }
}

TEST_F(PenPanelTest, RedLightMessageAnswersOnlyForNoOwner) {
    Open();
    EXPECT_EQ(Panel().SendMessage(kMsgRedLight, 0, 0), 1);
    EXPECT_EQ(Panel().SendMessage(kMsgRedLight, 5, 0), 0);
}

}  // namespace

namespace {

// Opens the column dialog from the context menu of row 0 and runs `script` in it once it is
// up. The picked command reaches the panel only after the menu closed, so the dialog's input
// is queued from a task that runs behind that command.
void ChooseColumns(CDlgMarkMgr& panel, std::function<void()> script) {
    // The right click and the menu pick are both queued before pumping, so the pick is ready when
    // the menu opens.
    auto click = markui::input::ListClick(markui::WindowRef::Of(panel), IDC_LIST_PEN, 0, 0,
                                          MouseButton::Right);
    auto pick = markui::input::PickMenu(ID_PENMENU_SELCOL);
    // The script may capture the caller's locals by reference, because the task is meant to run
    // during the pumping below, before this function returns.
    platform::PostThreadTask(GetCurrentThreadId(), std::move(script));
    PenPanelTest::Pump();
    // The script adds new input while the first call is pumping; the second one serves what is
    // still waiting.
    PenPanelTest::Pump();
    EXPECT_TRUE(click->Delivered()) << click->Reason();
    EXPECT_TRUE(pick->Delivered()) << pick->Reason();
}

}  // namespace

TEST_F(PenPanelTest, ChosenColumnsAreStoredAndShownCancelWritesNothing) {
    SelectFirstShape();  // the column command needs a selection
    Open();
    const markui::WindowRef columnDialog = markui::WindowRef::Class("CDlgSelectCol");
    constexpr int kAvailable = 1001;
    constexpr int kAdd = 1002;

    // A known count is stored first, so that a write by the cancelled dialog would show as a value
    // other than 5.
    MainStore().SetInt(L"CDlgMarkMgr", L"PenInfoCount", 5);
    // Receipts from both rounds are collected here and checked together once the dialogs are done.
    std::vector<markui::InputResult> inputs;
    // The first round adds a column and then cancels, so both the store and the visible list must
    // stay at five columns. The second repeats the same steps but confirms with OK.
    ChooseColumns(Panel(), [&] {
        inputs.push_back(markui::input::ListClick(columnDialog, kAvailable, 0, 0));
        inputs.push_back(markui::input::Click(columnDialog, kAdd));
        inputs.push_back(markui::input::Click(columnDialog, IDCANCEL));
    });
    EXPECT_EQ(MainStore().GetInt(L"CDlgMarkMgr", L"PenInfoCount", -1), 5);
    EXPECT_EQ(ListSnapshot()["columns"].size(), 5u);

    ChooseColumns(Panel(), [&] {
        inputs.push_back(markui::input::ListClick(columnDialog, kAvailable, 0, 0));
        inputs.push_back(markui::input::Click(columnDialog, kAdd));
        inputs.push_back(markui::input::Click(columnDialog, IDOK));
    });
    for (const auto& input : inputs) {
        EXPECT_TRUE(input->Delivered()) << input->Reason();
    }
    // The first column not shown (machining count, type 3) joined at the end, and the list
    // shows what was stored.
    EXPECT_EQ(MainStore().GetInt(L"CDlgMarkMgr", L"PenInfoCount", -1), 6);
    // Entries count from 0, so the sixth column is number 5. Entry 0 is checked as well, to show
    // that the existing columns kept their place.
    EXPECT_EQ(MainStore().GetInt(L"CDlgMarkMgr", L"PenInfo_5_Type", -1), 3);
    EXPECT_EQ(MainStore().GetInt(L"CDlgMarkMgr", L"PenInfo_5_Width", -1), 100);
    EXPECT_EQ(MainStore().GetInt(L"CDlgMarkMgr", L"PenInfo_0_Type", -1), 0);
    const auto columns = Columns(ListSnapshot());
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[5].first, Caption(L"IDC_STATIC_MACHINE_COUNT"));
}

TEST_F(PenPanelTest, PanelScrollsOverListAndEditor) {
    Open();
    CRect editor;
    Editor().GetWindowRect(&editor);
    const int content = PanelApi().ListHeight() + editor.Height();
    Panel().MoveWindow(0, 0, 200, 300);  // shorter than list and editor: the host docks it so
    Pump();
    SCROLLINFO info{};
    Panel().GetScrollInfo(SB_VERT, &info);
    EXPECT_EQ(info.nMax, content);
    EXPECT_EQ(static_cast<int>(info.nPage), 300);

    auto editorTop = [&] {
        CRect rect;
        Editor().GetWindowRect(&rect);
        Panel().ScreenToClient(&rect);
        return rect.top;
    };
    struct Step {
        UINT code;
        int position;
    } const steps[] = {
        {SB_LINEDOWN, 10},
        {SB_PAGEDOWN, 110},
        {SB_LINEUP, 100},
        {SB_BOTTOM, content - 300},
        {SB_LINEDOWN, content - 300},  // no further than the end
        {SB_TOP, 0},
        {SB_LINEUP, 0},
    };
    for (const Step& step : steps) {
        Deliver(markui::input::Scroll(markui::WindowRef::Of(Panel()), 0, step.code));
        EXPECT_EQ(Panel().GetScrollPos(SB_VERT), step.position) << step.code;
        EXPECT_EQ(editorTop(), PanelApi().ListHeight() - step.position) << step.code;
    }
    // The editor hands its wheel turns to the panel.
    Deliver(markui::input::Wheel(markui::WindowRef::Of(Editor()), 0, -WHEEL_DELTA));
    EXPECT_EQ(Panel().GetScrollPos(SB_VERT), 10);
}

// The control bar holds the panel as the frame hands it out, a CDlgRTSBase*: through that
// pointer it must reach the editor's fields and the panel's combined data exchange.
TEST_F(PenPanelTest, BaseClassPointerReachesTheEditorsControlsAndDataExchange) {
    Open();
    ClickRow(2, 2);
    CDlgRTSBase* base = &Panel();
    CWnd* field = base->GetDlgItem(IDC_EDIT_PEN_NO);
    ASSERT_NE(field, nullptr);
    CString text;
    field->GetWindowText(text);
    EXPECT_EQ(text, CString(L"2"));
    EXPECT_EQ(base->GetDlgItem(IDC_LIST_PEN), &List());
    field->SetWindowText(L"3");
    EXPECT_TRUE(base->UpdateData(TRUE));
    base->GetDlgItem(IDC_EDIT_PEN_NO)->SetWindowText(L"");
    EXPECT_TRUE(base->UpdateData(FALSE));
    base->GetDlgItem(IDC_EDIT_PEN_NO)->GetWindowText(text);
    EXPECT_EQ(text, CString(L"3"));
}

// Each host dialog runs with the host's parameter-dialog module as the current resource module,
// and the module before it is current again once the dialog has ended, whatever its answer.
TEST_F(PenPanelTest, HostDialogsRunInTheirOwnResourceModule) {
    SelectFirstShape();  // the column command needs a selection
    Open();
    const HINSTANCE before = AfxGetResourceHandle();
    ASSERT_NE(before, m_station->GetParamDlgModule());
    const struct {
        const char* dialog;
        int editorButton;  // 0: the list's column command
        int answer;
    } cases[] = {
        {"CDlgPenPar", IDC_BUTTON_ADV_PARAM, IDOK},
        {"CDlgPenPar", IDC_BUTTON_ADV_PARAM, IDCANCEL},
        {"CDlgDisplayPt", IDC_BUTTON_FACULA, IDOK},
        {"CDlgParamsLibrary", IDC_BUTTON_SELECT_PARAM, IDCANCEL},
        {"CDlgSelectCol", 0, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        HINSTANCE whileOpen = nullptr;
        markui::InputResult answer;
        // Queued behind the command that opens the dialog, so that it runs inside the dialog.
        auto script = [&] {
            platform::PostThreadTask(GetCurrentThreadId(), [&] {
                whileOpen = AfxGetResourceHandle();
                answer = markui::input::Click(markui::WindowRef::Class(c.dialog), c.answer);
            });
        };
        if (c.editorButton != 0) {
            auto open = markui::input::Click(markui::WindowRef::Of(Editor()), c.editorButton);
            platform::PostThreadTask(GetCurrentThreadId(), script);
            Pump();
            EXPECT_TRUE(open->Delivered()) << open->Reason();
        } else {
            ChooseColumns(Panel(), script);
        }
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->Delivered()) << answer->Reason();
        EXPECT_EQ(whileOpen, m_station->GetParamDlgModule());
        EXPECT_EQ(AfxGetResourceHandle(), before);
    }
}
