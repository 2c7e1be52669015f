// The pen editor: loading per laser type, every check of a commit, the use-default mode, the
// pen buttons and the set-as-default button.

#include "tests/pens/PenPanelFixture.h"

namespace {

using markui::WindowRef;

// Every test starts with the panel open, pen 1 in the editor and the card limits set below.
// Changing Pen() or Card() directly does not count as an edit, so tests that do it call
// CardChanged() before they rely on the fields.
class PenEditorTest : public PenPanelTest {
protected:
    // A card with round limits the tests can reason about.
    void SetUp() override {
        tagCardPar& card = Card();
        card.m_wLaserType = 0;
        card.m_wLaserSubType = 0;
        card.m_fMinSpeed = 10.0f;
        card.m_fMaxSpeed = 5000.0f;
        // The card's limits are a thousand times the unit of the pen's frequency: 20000 and 80000
        // here bound m_fFrequency at 20 and 80.
        card.m_fMinFreq = 20000.0f;
        card.m_fMaxFreq = 80000.0f;
        card.m_wPulseAdjustable = 1;
        card.m_nStepMode = 0;
        // Written before Open, because in the use-default mode the fields that the tests type into
        // are disabled.
        DialogStore().SetInt(L"MARKMGR", L"UseDefaultParam", 0);
        Open();
        ClickRow(1, 0);
        // Guards the assumption behind Pen(): if row 1 were not loaded, later checks would look at
        // the wrong pen. A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(FieldText(IDC_EDIT_PEN_NO), CString(L"1"));
    }

    // Refers to the live entry in the pen list, so it shows a commit at once and can also be used
    // to change the pen behind the editor's back.
    tagPenPar& Pen() { return Pens()[1]; }

    // Opens the parameter library from the editor and confirms its entry `row`.
    void PickFromLibrary(int row) {
        const WindowRef library = WindowRef::Class("CDlgParamsLibrary");
        // All three inputs are queued before Pump, because the library opens while the first one
        // is being handled and the other two have to be waiting for it. It is named by class since
        // its window does not exist yet.
        auto open = markui::input::Click(WindowRef::Of(Editor()), IDC_BUTTON_SELECT_PARAM);
        auto pick = markui::input::ListClick(library, 1001, row, 0);
        auto ok = markui::input::Click(library, IDOK);
        Pump();
        // Checked after Pump, when the inputs have been handled. A click that found no library
        // would show up here with its reason.
        for (const auto& input : {open, pick, ok}) {
            EXPECT_TRUE(input->Delivered()) << input->Reason();
        }
    }

    CString Message(const wchar_t* key) { return Text(L"IDS_PENPAR_ERROR_1") + L": " + Text(key); }
    // The refusal of CheckPenPar: the code, then the fault's text.
    CString Refusal(const wchar_t* code, const wchar_t* fault) {
        // The code follows the heading directly, then a comma and the fault's text, so the tests
        // compare the complete message.
        return Text(L"IDS_PENPAR_ERROR") + code + L", " + Text(fault);
    }
};

// Each Type also commits, so the pen can be read without a further click. The values differ from
// one another, so one stored in the wrong field would be noticed.
TEST_F(PenEditorTest, CommitStoresEveryFieldIntoThePen) {
    Type(IDC_EDIT_MACHINE_COUNT, L"3");
    Type(IDC_EDIT_SPEED, L"1234.5");
    Type(IDC_EDIT_POWER, L"42");
    Type(IDC_EDIT_FREQ, L"55.5");
    // The opening delay may be negative. The shutting delay may not, as the refusal of -5 in the
    // next test shows.
    Type(IDC_EDIT_OPEN_DELAY, L"-200");
    Type(IDC_EDIT_SHUT_DELAY, L"110");
    Type(IDC_EDIT_END_DELAY, L"301");
    Type(IDC_EDIT_CORNER_DELAY, L"99");
    EXPECT_EQ(Pen().m_nMachineCount, 3);
    EXPECT_FLOAT_EQ(Pen().m_fSpeed, 1234.5f);
    EXPECT_EQ(Pen().m_nPower, 42);
    EXPECT_FLOAT_EQ(Pen().m_fFrequency, 55.5f);
    EXPECT_FALSE(Enabled(IDC_EDIT_PULSE));  // laser type 0 shows the pulse width only
    EXPECT_EQ(Pen().m_nOpenDelay, -200);
    EXPECT_EQ(Pen().m_nShutDelay, 110);
    EXPECT_EQ(Pen().m_nEndDelay, 301);
    EXPECT_EQ(Pen().m_nCornerDelay, 99);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(List().GetItemText(1, 4), CString(L"42"));  // the power column
}

TEST_F(PenEditorTest, RejectedCommitShowsItsMessageAndLeavesThePen) {
    struct Case {
        int field;
        // -1 lies below the minimum speed of 10 as well, but the message about zero has to win; 5
        // gets the one about the minimum. Too high and too low a power share code 256 and differ
        // in the text only.
        const wchar_t* text;
        CString message;
    } const cases[] = {
        {IDC_EDIT_SPEED, L"6000", Message(L"IDS_SPDGREATEMAXSPD")},
        {IDC_EDIT_SPEED, L"-1", Message(L"IDS_SPDGREATEZERO")},
        {IDC_EDIT_SPEED, L"5", Message(L"IDS_SPDLOWMINSPD")},
        {IDC_EDIT_SHUT_DELAY, L"-5", Refusal(L"16", L"IDS_PENPAR_FAULT_SHUTDELAY")},
        {IDC_EDIT_POWER, L"101", Refusal(L"256", L"IDS_PENPAR_FAULT_POWERHIGH")},
        {IDC_EDIT_POWER, L"-1", Refusal(L"256", L"IDS_PENPAR_FAULT_POWERLOW")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.message.View()));
        // A copy, since Pen() is a reference and would change along with the pen.
        const tagPenPar before = Pen();
        m_operator.ExpectMessageBox(c.message.StdString(), IDOK);
        Type(c.field, c.text);
        // Compares the stored form of the pen and not just the edited field, so a refused commit
        // that changed another stored value fails too.
        EXPECT_EQ(penstest::StoredText(Pen()), penstest::StoredText(before));
        // Shows that the scripted message was really asked for; without this a commit refused in
        // silence would pass.
        EXPECT_EQ(m_operator.PendingAnswers(), 0u);
        // Put the field back so that the next case starts from an acceptable pen.
        CardChanged();
    }
}

TEST_F(PenEditorTest, FrequencyOutsideTheCardIsCorrectedWithAMessage) {
    m_operator.ExpectMessageBox(L"IDS_PULSEGREATEMAXFREQ", IDOK);
    // Unlike a speed out of range, which is refused, a frequency out of range is replaced by the
    // nearest limit and stored: 100 becomes 80000 / 1000 = 80.
    Type(IDC_EDIT_FREQ, L"100");
    EXPECT_FLOAT_EQ(Pen().m_fFrequency, 80.0f);
    // The field keeps the typed text until the editor is reloaded.
    EXPECT_EQ(FieldText(IDC_EDIT_FREQ), CString(L"100"));
    CardChanged();
    m_operator.ExpectMessageBox(L"IDS_PULSELOWMAXFREQ", IDOK);
    // The lower side works the same way: 10 becomes 20000 / 1000 = 20.
    Type(IDC_EDIT_FREQ, L"10");
    EXPECT_FLOAT_EQ(Pen().m_fFrequency, 20.0f);
}

TEST_F(PenEditorTest, StepModeEditsTheStepLength) {
    // With step mode on, the speed field edits m_fStepLen. The label, the extra delay field and
    // the spin range change with it once the editor has been reloaded.
    Card().m_nStepMode = 1;
    CardChanged();
    CString label;
    Editor().GetDlgItemText(IDC_STATIC_SPEED, label);
    EXPECT_EQ(label, Text(L"IDS_STEP_MARK"));
    EXPECT_TRUE(Visible(IDC_EDIT_STEP_DELAY));
    double lower = 0, upper = 0, step = 0;
    Editor().Spin(IDC_SPIN_SPEED).GetRangeAndDelta(lower, upper, step);
    EXPECT_DOUBLE_EQ(lower, 0.001);
    EXPECT_DOUBLE_EQ(upper, 1.0);
    EXPECT_DOUBLE_EQ(step, 0.01);

    Type(IDC_EDIT_SPEED, L"0.5");
    EXPECT_FLOAT_EQ(Pen().m_fStepLen, 0.5f);
    // 0 lies below the spin's lower end of 0.001. It is refused and not raised to that limit, so
    // the 0.5 from before has to survive.
    m_operator.ExpectMessageBox(Refusal(L"1", L"IDS_PENPAR_FAULT_STEPLEN").StdString(), IDOK);
    Type(IDC_EDIT_SPEED, L"0");
    EXPECT_FLOAT_EQ(Pen().m_fStepLen, 0.5f);
}

TEST_F(PenEditorTest, DiscretePulseWidthsComeFromTheDropDownList) {
    // This type and subtype swap the free pulse field and its spin button for a drop-down list.
    Card().m_wLaserType = 2;
    Card().m_wLaserSubType = 9;
    // Set before the reload, so that the list has to come up with the pen's own width selected.
    Pen().m_nPulseWidth = 20;
    CardChanged();
    EXPECT_TRUE(Visible(IDC_CMB_PULSE));
    EXPECT_FALSE(Visible(IDC_EDIT_PULSE));
    EXPECT_FALSE(Visible(IDC_SPIN_PULSE));
    EXPECT_EQ(FieldText(IDC_CMB_PULSE), CString(L"20"));

    Deliver(markui::input::ChooseText(WindowRef::Of(Editor()), IDC_CMB_PULSE, L"45"));
    // Editing another field brings about the commit that is checked, and this commit has to carry
    // the width chosen in the list.
    Type(IDC_EDIT_MACHINE_COUNT, L"2");
    EXPECT_EQ(Pen().m_nPulseWidth, 45);
}

TEST_F(PenEditorTest, Type6PulseWidthBoundSkipsPowerBoundsAtPowerZero) {
    Card().m_wLaserType = 6;
    CardChanged();
    CString label;
    Editor().GetDlgItemText(IDC_STATIC_PULSE, label);
    EXPECT_EQ(label, Text(L"IDS_PULSE_WIDTH_MS"));
    const CString above = Text(L"IDS_PULSE_WIDTH_ABOVE_MAX");
    struct Case {
        int power;
        const wchar_t* typed;
        CString message;  // empty: none
        float stored;
    } const cases[] = {
        // 10000 / (50 * 100) = 2, 1000 / 50 = 20, 500 / 100 = 5, 50: the bound is 2 ms.
        {50, L"3", above + L"2.00 ms", 2.0f},
        {50, L"0.01", Text(L"IDS_PULSE_WIDTH_BELOW_MIN") + L"0.02 ms", 0.02f},
        // Power 0 leaves 500 / 100 = 5 ms.
        {0, L"3", L"", 3.0f},
        {0, L"7", above + L"5.00 ms", 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.typed));
        Pen().m_nPower = c.power;
        Pen().m_fFrequency = 100.0f;
        // Starts each case from a width inside the bounds and different from every expected
        // result, so the stored value must come from the typing.
        Pen().m_fQPulseWidth = 1.0f;
        CardChanged();
        if (!c.message.IsEmpty()) {
            m_operator.ExpectMessageBox(c.message.StdString(), IDOK);
        }
        Type(IDC_EDIT_PULSE, c.typed);
        // An offending width is replaced by the bound named in the message, on both sides: 3
        // becomes 2 and 0.01 becomes 0.02.
        EXPECT_FLOAT_EQ(Pen().m_fQPulseWidth, c.stored);
        EXPECT_EQ(m_operator.PendingAnswers(), 0u);
    }
}

// The Q pulse warning of laser types 1 and 4 keeps the typed width. Below 1 kHz there is no
// upper bound (it would divide by zero), but a width below 1 us is still warned about.
TEST_F(PenEditorTest, QPulseWarningKeepsTheTypedWidth) {
    Card().m_wLaserType = 1;
    // Opens the range downwards, since the minimum of 20000 from SetUp would have the 0.5 kHz
    // cases corrected.
    Card().m_fMinFreq = 0.0f;
    const CString outOfRange =
        Text(L"IDS_QPULSE_OUT_OF_RANGE") + L"\n" + Text(L"IDS_QPULSE_FREQUENCY");
    // A line of its own in the message, present only when an upper bound exists. At 50 kHz a width
    // of 19 is still accepted.
    const CString maximum19 = L"\n" + Text(L"IDS_QPULSE_MAX_WIDTH") + L"19";
    const struct {
        float frequency;
        const wchar_t* typed;
        CString warning;  // empty: none
    } cases[] = {
        {50.0f, L"25", outOfRange + L"50" + maximum19},
        {50.0f, L"0.5", outOfRange + L"50" + maximum19},
        {50.0f, L"19", L""},
        {0.5f, L"900", L""},
        {0.5f, L"0.5", outOfRange + L"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " kHz, " << WideToUtf8(c.typed));
        Pen().m_fFrequency = c.frequency;
        Pen().m_fQPulseWidth = 10.0f;
        CardChanged();
        // Taken before the typing, so that the check below counts this case's messages alone, and
        // finds one too many as well as one too few.
        const size_t asked = m_operator.Transcript().size();
        if (!c.warning.IsEmpty()) {
            m_operator.ExpectMessageBox(c.warning.StdString(), IDOK);
        }
        Type(IDC_EDIT_PULSE, c.typed);
        EXPECT_FLOAT_EQ(Pen().m_fQPulseWidth, static_cast<float>(_wtof(c.typed)));
        // The warning must not correct the frequency either, as the range check of the card does.
        EXPECT_FLOAT_EQ(Pen().m_fFrequency, c.frequency);
        const auto transcript = m_operator.Transcript();
        // Fatal, because back() is read next and needs an entry that belongs to this case.
        ASSERT_EQ(transcript.size(), asked + (c.warning.IsEmpty() ? 0 : 1));
        if (!c.warning.IsEmpty()) {
            EXPECT_EQ(transcript.back().text, c.warning.StdString());
            EXPECT_EQ(transcript.back().type & MB_ICONMASK, MB_ICONEXCLAMATION);
        }
    }
}

TEST_F(PenEditorTest, UseDefaultCheckBoxAppliesTheFramesDefaultPen) {
    tagPenPar& defaultPen = Frame().GetDefaultPenPar();
    defaultPen.m_strName = L"Stored default";
    defaultPen.m_nPower = 33;
    defaultPen.m_fSpeed = 777.0f;
    // Colour and switch are given other values than the pen has, so copying them by mistake would
    // show. These two stay the pen's own, while the power and the speed are taken over.
    defaultPen.m_dwColor = 0x123456;
    defaultPen.m_nSwitch = 1;
    Pen().m_nSwitch = 0;
    const COLORREF color = Pen().m_dwColor;

    Deliver(markui::input::SetCheck(WindowRef::Of(Editor()), IDC_CHK_DEFAULT_PARAM, 1));
    // The name becomes the fixed "Default" and not the name stored with the default pen.
    EXPECT_EQ(Pen().m_strName, CString(L"Default"));
    EXPECT_EQ(Pen().m_strName2, L"Default");
    EXPECT_EQ(Pen().m_nPower, 33);
    EXPECT_FLOAT_EQ(Pen().m_fSpeed, 777.0f);
    EXPECT_EQ(Pen().m_dwColor, color);
    EXPECT_EQ(Pen().m_nSwitch, 0);
    EXPECT_EQ(FieldText(IDC_EDIT_POWER), CString(L"33"));
    for (int id :
         {IDC_EDIT_SPEED, IDC_EDIT_POWER, IDC_EDIT_FREQ, IDC_EDIT_PULSE, IDC_EDIT_OPEN_DELAY,
          IDC_EDIT_MACHINE_COUNT, IDC_BUTTON_ADV_PARAM, IDC_SPIN_SPEED, IDC_SPIN_POWER}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    // The choice is kept in the dialog's store, not in the pen, and clearing the box writes it
    // back as 0.
    EXPECT_EQ(DialogStore().GetInt(L"MARKMGR", L"UseDefaultParam", -1), 1);

    Deliver(markui::input::SetCheck(WindowRef::Of(Editor()), IDC_CHK_DEFAULT_PARAM, 0));
    EXPECT_TRUE(Enabled(IDC_EDIT_SPEED));
    EXPECT_TRUE(Enabled(IDC_SPIN_SPEED));
    EXPECT_EQ(DialogStore().GetInt(L"MARKMGR", L"UseDefaultParam", -1), 0);
}

TEST_F(PenEditorTest, PenButtonIsOnlyPickedUntilApplyPen) {
    CBaseShape& shape = SelectFirstShape();
    const int shapePen = shape.GetPenIndex();
    // If the shape already had pen 3, the checks after the apply button would prove nothing.
    ASSERT_NE(shapePen, 3);
    ClickEditor(IDC_BTN_PEN_3);
    // The pen button alone changes neither the shape nor the pen shown. The apply button does
    // both, and the panel's current pen follows.
    EXPECT_EQ(shape.GetPenIndex(), shapePen);
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NO), CString(L"1"));

    ClickEditor(IDC_BTN_APPLY_PEN_NO);
    EXPECT_EQ(shape.GetPenIndex(), 3);
    EXPECT_EQ(Panel().GetCurrentPen(), 3);
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NO), CString(L"3"));
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NAME), Pens()[3].m_strName);
}

TEST_F(PenEditorTest, EachPenButtonPicksItsOwnPen) {
    const int buttons[] = {IDC_BTN_PEN_0, IDC_BTN_PEN_1, IDC_BTN_PEN_2, IDC_BTN_PEN_3,
                           IDC_BTN_PEN_4, IDC_BTN_PEN_5, IDC_BTN_PEN_6, IDC_BTN_PEN_7};
    // Runs downwards from 7 while the editor shows pen 1, so each round has to change the number
    // shown. No shape is selected by this test, so the editor must follow the button without one.
    for (int pen = 7; pen >= 0; --pen) {
        ClickEditor(buttons[pen]);
        ClickEditor(IDC_BTN_APPLY_PEN_NO);
        EXPECT_EQ(FieldText(IDC_EDIT_PEN_NO), CString(WinFormat(L"%d", pen)));
    }
}

TEST_F(PenEditorTest, EveryWayOfApplyingAPenRaisesTheFramesPenChangedFlag) {
    SelectFirstShape();
    const struct {
        const char* way;
        std::function<void()> apply;
    } ways[] = {
        {"list double-click", [&] { ClickRow(2, 2, markui::MouseButton::Left, true); }},
        {"switch double-click", [&] { ClickRow(2, 1, markui::MouseButton::Left, true); }},
        {"pen button and apply",
         [&] {
             ClickEditor(IDC_BTN_PEN_3);
             ClickEditor(IDC_BTN_APPLY_PEN_NO);
         }},
        {"parameter library", [&] { PickFromLibrary(1); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Cleared before each way, since a flag left raised by the previous one would make the
        // check pass by itself.
        Frame().SetFramePenChanged(false);
        way.apply();
        EXPECT_TRUE(Frame().IsFramePenChanged());
    }
}

TEST_F(PenEditorTest, PenButtonsShowThePenColours) {
    for (int i = 0; i < 4; ++i) {
        // The colour is read from the button object through the test's access class, for the first
        // four buttons.
        EXPECT_EQ(CDlgMarkMgrChildTestApi(Editor()).PenButton(i).GetColor(), Pens()[i].m_dwColor)
            << i;
    }
}

TEST_F(PenEditorTest, PenNameButtonRenamesThePen) {
    // The button's task opens the dialog; the input queued behind it reaches the dialog.
    auto open = markui::input::Click(WindowRef::Of(Editor()), IDC_BTN_PEN_NAME);
    auto typed = markui::input::EnterText(WindowRef::Class("CDlgParaName"), 30046, L"Wood");
    auto ok = markui::input::Click(WindowRef::Class("CDlgParaName"), IDOK);
    // One Pump carries all three inputs through, and the new name must then stand in the pen, in
    // the editor and in the list row.
    Pump();
    EXPECT_TRUE(open->Delivered()) << open->Reason();
    EXPECT_TRUE(typed->Delivered()) << typed->Reason();
    EXPECT_TRUE(ok->Delivered()) << ok->Reason();
    EXPECT_EQ(Pen().m_strName, CString(L"Wood"));
    EXPECT_EQ(FieldText(IDC_EDIT_PEN_NAME), CString(L"Wood"));
    EXPECT_EQ(List().GetItemText(1, 2), CString(L"Wood"));
}

TEST_F(PenEditorTest, SetAsDefaultStoresThePenAsEntry000) {
    // Written straight into the pen with no reload asked for, so the value stored as default has
    // to be the pen's own and not the text still in the power field.
    Pen().m_nPower = 44;
    Pen().m_strName = L"Acrylic";
    m_operator.ExpectMessageBox(L"IDC_PARAMSLIBRARY_MESSAGE_APPLY_DEFAULT", IDYES);
    ClickEditor(IDC_BUTTON_SET_DEFAULT);
    EXPECT_EQ(MainStore().GetInt(L"PENPAR", L"LSRPWR_000", -1), 44);
    EXPECT_EQ(MainStore().GetString(L"PENPAR", L"PARNAME_000", L""), CString(L"Default"));
    EXPECT_EQ(Frame().GetDefaultPenPar().m_nPower, 44);
    // The default is held in several places: the stored entry, the frame's default pen and entry 0
    // of the parameter manager's list. All of them have to take the new power.
    EXPECT_EQ(Frame().GetParaMgr()->GetPenList().at(0).m_nPower, 44);
    EXPECT_EQ(Pen().m_strName, CString(L"Acrylic"));  // the pen itself keeps its name

    m_operator.ExpectMessageBox(L"IDC_PARAMSLIBRARY_MESSAGE_APPLY_DEFAULT", IDNO);
    // Changed before the second click, so that a store made in spite of the answer "no" would show
    // 45.
    Pen().m_nPower = 45;
    ClickEditor(IDC_BUTTON_SET_DEFAULT);
    EXPECT_EQ(MainStore().GetInt(L"PENPAR", L"LSRPWR_000", -1), 44);
}

}  // namespace

namespace {

TEST_F(PenEditorTest, ParameterLibraryReplacesThePenButKeepsItsColour) {
    // A colour chosen for this test, so that one brought along by the library entry would be
    // noticed.
    Pen().m_dwColor = 0x00ABCDEF;
    PickFromLibrary(0);  // "Steel engrave"
    EXPECT_EQ(Pen().m_strName, CString(L"Steel engrave"));
    EXPECT_EQ(Pen().m_nPower, 90);
    EXPECT_EQ(Pen().m_nMachineCount, 3);
    EXPECT_EQ(Pen().m_dwColor, 0x00ABCDEFu);
    EXPECT_EQ(FieldText(IDC_EDIT_POWER), CString(L"90"));
    EXPECT_EQ(List().GetItemText(1, 2), CString(L"Steel engrave"));
}

// The control bar reaches the editor only through the frame's CDlgRTSBase* and its three hooks:
// accepting commits the typed values but leaves list and document alone, and refuses only a
// value the card cannot take (a pen number naming no pen does not stop a run); applying also
// refreshes the row and marks the document; reloading shows the pen as it now is.
TEST_F(PenEditorTest, FrameHooksCommitApplyAndReloadTheEditor) {
    CDlgRTSBase* base = Frame().GetMarkMgrPanel();
    ASSERT_EQ(base, &Panel());
    // Remembered from before any edit, to show later that accepting leaves the list row as it was.
    const CString shownPower = List().GetItemText(1, 4);
    auto setField = [&](int id, const wchar_t* text) {
        // Sets the text without the commit that Type brings about, so the hook under test has to
        // read the field itself.
        Editor().GetDlgItem(id)->SetWindowText(text);
    };

    setField(IDC_EDIT_SPEED, L"6000");
    m_operator.ExpectMessageBox(Message(L"IDS_SPDGREATEMAXSPD").StdString(), IDOK);
    EXPECT_FALSE(base->AcceptPenEditor());
    EXPECT_EQ(m_operator.PendingAnswers(), 0u);

    // Replaces the refused 6000, which would otherwise make the next accept fail again.
    setField(IDC_EDIT_SPEED, L"1234.5");
    setField(IDC_EDIT_POWER, L"42");
    EXPECT_TRUE(base->AcceptPenEditor());
    EXPECT_EQ(Pen().m_nPower, 42);
    EXPECT_FLOAT_EQ(Pen().m_fSpeed, 1234.5f);
    EXPECT_EQ(List().GetItemText(1, 4), shownPower);
    EXPECT_FALSE(Doc().IsModified());

    base->ApplyPenEditor();
    EXPECT_EQ(List().GetItemText(1, 4), CString(L"42"));
    EXPECT_TRUE(Doc().IsModified());

    // Changed behind the editor, so only a reload can bring it into the field, where it appears
    // with two decimals.
    Pen().m_fSpeed = 700.0f;
    base->ReloadPenEditor();
    EXPECT_EQ(FieldText(IDC_EDIT_SPEED), CString(L"700.00"));

    setField(IDC_EDIT_PEN_NO, L"99");
    EXPECT_TRUE(base->AcceptPenEditor());
    // Scripted after the accept, which has to pass without a message; it is the apply that
    // complains about pen 99.
    m_operator.ExpectMessageBox(L"IDS_NO_SELECTED_PEN", IDOK);
    base->ApplyPenEditor();
    EXPECT_EQ(m_operator.PendingAnswers(), 0u);
}

}  // namespace
