/*
 * Drives the multi-file marking dialog through its real modal loop on a simulated station, and
 * checks it by control texts, the dialog's inner state, the simulated cards and the files written.
 * A test writes settings or a plan, queues clicks, keys and scripts, registers the answers to the
 * expected message boxes and file dialogs, then calls Run, which blocks until the queued input
 * closes the dialog. What is queued takes effect inside Run in the order it was queued, so a
 * script sees the state between the inputs around it. Settings, cards and operator live in the
 * fixture and carry over from one dialog to the next within a test, so looped cases undo what they
 * change. The closing test needs no station and calls the selection rectangle's calculation
 * directly.
 */
#include "filesmark/DlgFilesMark.h"

#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "filesmark/PlanSettings.h"
#include "host/BaseMarkMgr.h"
#include "host/DocParam.h"
#include "host/ExeAttachPrag.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/text/Paths.h"
#include "platform/windows/Button.h"
#include "platform/windows/Draw.h"
#include "platform/windows/Input.h"
#include "platform/windows/ListCtrl.h"
#include "res/DlgFilesMark.h"
#include "res/DlgFilesMarkIO.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimTextShape.h"
#include "tests/filesmark/DlgFilesMarkTestApi.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/offline/OfflineFixture.h"
#include "tests/support/SimTestStation.h"

using markui::WindowRef;
namespace input = markui::input;

namespace {

// Windows are named by class because most input is queued before the window exists; the name has
// to be resolved when the input is delivered, not when it is queued.
const WindowRef kDialog = WindowRef::Class("CDlgFilesMark");
const WindowRef kItemDialog = WindowRef::Class("CDlgFilesMarkIO");
const WindowRef kProgressWindow = WindowRef::Class("CDlgOfflineDownloadProgress");
constexpr const wchar_t* kSection = L"MUTIL_FILE_MARK";
constexpr uint16_t kIdle = 0b011;   // start input 0 high, input 1 high
// Bit n is the level of input n. The sample plan's item 0 has the ports 0,1,0, that is input 0
// low, input 1 high, input 2 low, and 0b010 is exactly that. Going from 0b011 to 0b010 changes
// input 0 alone, which gives the start edge.
constexpr uint16_t kStart = 0b010;  // start input low: item 0 of the sample plan
// A plan for offline work: plate on the first card starts on input 1 low, logo on the second
// on input 2 low (start port 0).
constexpr const char* kOfflinePlan =
    "[BAS]\r\nMARKIO=0\r\nITEMNUM=2\r\n"
    "[ITEM_1_0]\r\nFILENAME=$DOCS$plate.orzx\r\nPARNAME=Default\r\nPORTS=0,0,-1,1\r\n"
    "RELEVANT_DEV=SIM-CARD-1\r\n"
    "[ITEM_1_1]\r\nFILENAME=$DOCS$logo.orz\r\nPARNAME=Fiber20W\r\nPORTS=0,-1,0\r\n"
    "RELEVANT_DEV=SIM-CARD-2\r\n";

// Shared by the tests that open the dialog. It holds a running station, an operator who answers
// message boxes and file dialogs from a script, and the helpers that queue work into the modal
// loop.
class DlgFilesMarkTest : public ::testing::Test {
protected:
    explicit DlgFilesMarkTest(sim::SimStationConfig config = sim::CSimTestStation::FastConfig())
        : m_station(std::move(config)) {
        // Puts the trigger settings at known values, pulse pattern 1 and interval 50. The start-up
        // test expects exactly these two in the settings file after exit, and the destructor sets
        // them again so that a test's change does not reach the next one.
        SetTriggerSettings(1, 50);
        // Lets tests expect a message by its language key, such as IDS_NO_DATA, whatever language
        // the station runs in. The lookup goes through m_station when it is called, so the station
        // has to outlive the operator.
        m_operator.SetKeyLookup([this](const std::wstring& key) {
            return std::wstring(m_station->GetLang().GetString(key.c_str()));
        });
        // The tests that leave with a changed plan expect the save question with this setting at
        // 0, so it is fixed before any dialog opens.
        Settings().SetInt(kSection, L"EXITSAVE", 0);
    }
    ~DlgFilesMarkTest() override { SetTriggerSettings(1, 50); }

    CIniFile& Settings() { return *CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0); }
    CString Path(const wchar_t* name) { return m_station.Folder() + name; }
    // The pointer is dereferenced unchecked: the id has to be one of the station's cards, which in
    // these tests are SIM-CARD-1 and SIM-CARD-2.
    CSimCard& Card(const wchar_t* id) { return *m_station->GetMarkMgr().GetCard(id); }
    CString Text(const wchar_t* key) { return m_station->GetLang().GetString(key); }
    std::string Bytes(const CString& path) {
        std::string bytes;
        ReadFileBytes(path, bytes);
        return bytes;
    }
    // A plan file in the station folder, opened when the dialog starts.
    CString UsePlan(const std::string& text) {
        const CString path = Path(L"plans\\test.fcd");
        std::string bytes = text;
        // Replaces the six characters of the $DOCS$ marker with the station's docs folder until
        // none is left, so $DOCS$plate.orzx becomes the full path of plate.orzx. Plans can then be
        // written as constants although the station folder is known only at run time.
        for (size_t at; (at = bytes.find("$DOCS$")) != std::string::npos;) {
            bytes.replace(at, 6, Narrow(Path(L"docs\\")));
        }
        EXPECT_TRUE(WriteFileAtomic(path, bytes));
        // The dialog opens the plan named by this setting when it starts, so UsePlan has to be
        // called before Run to have an effect.
        Settings().SetString(kSection, L"PLANFILENAME", path);
        return path;
    }
    // Cuts each wide character down to one char, which is right for ASCII text only. It serves for
    // paths in the station folder, not for translated messages.
    static std::string Narrow(const CString& text) {
        return std::string(text.StdString().begin(), text.StdString().end());
    }

    // Runs `script` inside the dialog's modal loop, after the input queued before it.
    void WhileOpen(std::function<void()> script) {
        // A thread gets its message queue with its first call that looks at messages. Peeking
        // without removing anything makes sure the queue exists before the task is posted to this
        // thread, as the modal loop has not started yet.
        MSG none;
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
        // The script runs later, when the modal loop reaches it. Scripts that capture by reference
        // therefore need their locals, the dialog among them, to live until Run has returned.
        platform::PostThreadTask(GetCurrentThreadId(), std::move(script));
    }
    // Delivers queued input now, inside a script.
    static void Deliver(const markui::InputResult& input) {
        // While a script runs, the modal loop waits for it and would not reach newly queued input.
        // Pumping here handles that input at once, so the script can check its effect on the next
        // line. Input that closes the dialog is queued plainly as a script's last step instead.
        markui::PumpMessages();
        EXPECT_TRUE(input->Delivered()) << input->Reason();
    }
    INT_PTR Run(CDlgFilesMark& dialog) {
        // The parameter manager has to be set before DoModal, because the plan is loaded and its
        // parameter sets are looked up while the dialog starts.
        dialog.SetParam(m_station->GetFrame().GetParaMgr());
        return dialog.DoModal();
    }

    static CString TextOf(CDialog& dialog, int id) {
        CString text;
        // A control that does not exist gives an empty text, which then fails the comparison in
        // the test. Enabled has no such check and needs an id the dialog really has.
        if (CWnd* control = dialog.GetDlgItem(id)) {
            control->GetWindowText(text);
        }
        return text;
    }
    static bool Enabled(CDialog& dialog, int id) {
        return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
    }
    static CListCtrl& List(CDialog& dialog) {
        return *static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_LIST_FILE_PLAN));
    }
    // As the tests use them, the columns are 0 card id, 1 card name, 2 parameter set, 3 document
    // path, 4 marked count, 5 input levels and 6 marking state. In column 5, 0 is low, 1 is high
    // and -1 is an input the item does not use.
    static CString Cell(CDialog& dialog, int row, int column) {
        return List(dialog).GetItemText(row, column);
    }
    // Whether the card marks the data it holds on its own when its input nInput goes low.
    bool MarksOfflineOnInput(const wchar_t* card, int nInput) {
        CSimCard& simCard = Card(card);
        const int nBefore = simCard.GetMarkCount();
        EXPECT_TRUE(simCard.EnterOfflineMode());
        // All inputs go high first, so that lowering nInput is a real falling edge. For nInput 1
        // the levels end at 0xFFFD: the plan's start input 0 stays high, so a mark shows that the
        // card answers to its own input alone once offline.
        simCard.SetInputs(0xFFFF);
        simCard.SetInput(nInput, false);
        // Exactly one more mark counts as a yes; none or two give false. The card is left in
        // offline mode, so callers that go on with it have to call LeaveOfflineMode.
        return simCard.GetMarkCount() == nBefore + 1;
    }

    // The order of these members matters. The operator's key lookup uses the station and the probe
    // is built on the operator, and since members are destroyed in reverse order, each goes before
    // the one it depends on.
    sim::CSimTestStation m_station;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    offline_test::CAskProbe m_probe{m_operator};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
};

TEST_F(DlgFilesMarkTest, StartUpShowsTheLastPlanAndItsSettingsAndExitWritesThemBack) {
    Settings().SetInt(kSection, L"IOPORT", 2);
    Settings().SetInt(kSection, L"MUTIL_FILE_WORK_MODE", 1);
    Settings().SetInt(kSection, L"READYIOPORT", 8);  // read as 9: "NULL"
    Settings().SetInt(kSection, L"READYIOPORTLEVEL", 1);
    const CString plan = Settings().GetString(kSection, L"PLANFILENAME", L"");
    const std::string planBytes = Bytes(plan);
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    WhileOpen([&] {
        CString caption;
        dialog.GetWindowText(caption);
        EXPECT_EQ(caption, Text(L"MENU_LAS_FILESMARK"));
        EXPECT_EQ(TextOf(dialog, IDC_EDIT_PLAN_NAME), plan);
        ASSERT_EQ(List(dialog).GetItemCount(), 2);
        // The fixture's plan gives plate.orzx the inputs 0,1,0. The list shows them filled up to
        // eight entries with -1, so the column reads 0,1,0 followed by five times -1.
        const std::vector<CString> row0 = {L"SIM-CARD-1", L"Left head",
                                           L"Default",    Path(L"docs\\plate.orzx"),
                                           L"0",          L"0,1,0,-1,-1,-1,-1,-1"};
        for (int column = 0; column < 6; ++column) {
            EXPECT_EQ(Cell(dialog, 0, column), row0[column]) << "column " << column;
        }
        EXPECT_EQ(TextOf(dialog, IDC_CMB_INWORK), CString(L"2")) << "IOPORT replaces MARKIO";
        EXPECT_EQ(TextOf(dialog, IDC_CMB_READY_OUTPUTIO), CString(L"NULL"));
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_RADIO_SHARE_PORT), 1u);
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_RADIO_MARK_FIRST), 0u);
        EXPECT_EQ(TextOf(dialog, IDC_STATIC_MARK_STATE), Text(L"IDS_READY"));
        EXPECT_FALSE(Enabled(dialog, IDC_BTN_SAVEALLFILE));
        EXPECT_FALSE(dialog.GetDlgItem(IDC_CHK_MARK_SAVE)->IsWindowVisible());
        EXPECT_TRUE(Enabled(dialog, IDC_BUTTON_FILES_MARK));
        EXPECT_EQ(TextOf(dialog, IDC_BUT_SWITCH_STATE), Text(L"IDC_SWITCH_TO_OFFLINE_MODE"));
        EXPECT_EQ(TextOf(dialog, IDC_STATIC_DEV_MODE), Text(L"IDS_SELECTCARD"));
        EXPECT_EQ(api.Items()[0].m_shapes.size() > 0, true) << "documents loaded";
    });
    // These inputs are queued after the script, so it still sees the start-up values. They then
    // lead to the lines expected below: NULL gives IOPORT=-1, the share-all radio gives work mode
    // 2, the level button turns 1 into 0, and the ready output, shown as NULL from the start, is
    // written as -1.
    input::ChooseText(kDialog, IDC_CMB_INWORK, L"NULL");
    input::Click(kDialog, IDC_RADIO_SHARE_PORT_ALL);
    input::Click(kDialog, IDC_BTN_READY_PORT_LEVEL);
    // The result is kept because the click is delivered inside Run; whether it arrived can be
    // checked only after Run returns.
    auto exit = input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_TRUE(exit->Delivered()) << exit->Reason();

    const std::string settings = Bytes(Path(L"config\\DlgPar.cfg"));
    for (const char* line :
         {"IOPORT=-1\r\n", "MUTIL_FILE_WORK_MODE=2\r\n", "READYIOPORT=-1\r\n",
          "READYIOPORTLEVEL=0\r\n", "PULSE_PATTERN=1\r\n", "TIME_INTERVAL=50\r\n"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line;
    }
    // The start input was changed to NULL above, yet no save question is expected and the plan
    // keeps its bytes: picking another start input does not by itself count as a changed plan.
    EXPECT_EQ(Bytes(plan), planBytes) << "an unchanged plan is not written";
    const std::vector<std::wstring> notes = m_station->GetFrame().GetNotifications();
    EXPECT_EQ(notes, (std::vector<std::wstring>{L"NotifyModeEnter", L"NotifyModeLeave(1)"}));
}

TEST_F(DlgFilesMarkTest, ExitWithAChangedPlanAsksCancelStaysAndNoLeavesTheFileAlone) {
    const CString plan = Settings().GetString(kSection, L"PLANFILENAME", L"");
    const std::string planBytes = Bytes(plan);
    const std::string settingsBytes = Bytes(Path(L"config\\DlgPar.cfg"));
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    // Resetting the counts marks the plan as changed, which is what brings up the question on
    // leaving.
    input::Click(kDialog, IDC_BUTTON_RESET_COUNT);
    m_operator.ExpectMessageBox(L"IDS_PLAN_CHANGED_SAVEORNOT", IDCANCEL);
    input::Click(kDialog, IDCANCEL);
    // Runs after the cancelled exit and before the second one. That it runs with the dialog still
    // open is part of the proof that Cancel keeps it open, and the settings file must not have
    // been touched by then.
    WhileOpen([&] {
        EXPECT_TRUE(api.IsModified());
        EXPECT_EQ(Bytes(Path(L"config\\DlgPar.cfg")), settingsBytes) << "no settings written";
    });
    m_operator.ExpectMessageBox(L"IDS_PLAN_CHANGED_SAVEORNOT", IDNO);
    // F5 leaves the dialog the same way as its exit button, including the question about the
    // changed plan.
    input::Key(kDialog, VK_F5);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(Bytes(plan), planBytes);
}

TEST_F(DlgFilesMarkTest, YesForANeverSavedPlanAsksWhereToSaveIt) {
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    input::Click(kDialog, IDC_BTN_NEW_PLAN);
    input::Click(kDialog, IDC_BUTTON_RESET_COUNT);
    m_operator.ExpectMessageBox(L"IDS_PLAN_CHANGED_SAVEORNOT", IDYES);
    // With nullopt the operator cancels the file dialog. Yes to saving followed by no file name
    // has to count as not leaving, otherwise the unsaved plan would be gone.
    m_operator.ExpectFileDialog(L"fcd", std::nullopt);
    input::Click(kDialog, IDCANCEL);
    WhileOpen([&] { EXPECT_TRUE(api.IsModified()) << "cancelled: nothing lost, still open"; });
    m_operator.ExpectMessageBox(L"IDS_PLAN_CHANGED_SAVEORNOT", IDYES);
    m_operator.ExpectFileDialog(L"fcd", Path(L"plans\\kept.fcd").StdString());
    input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    // The file written on the second attempt is a new plan in full: -1 for no start input and an
    // item count of 0, with no item sections after it.
    EXPECT_EQ(Bytes(Path(L"plans\\kept.fcd")), "[BAS]\r\nMARKIO=-1\r\nITEMNUM=0\r\n");
}

TEST_F(DlgFilesMarkTest, AddingRefusesAMaskConflictAndANewPlanIsSavedWithItsExtension) {
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    const CString logo = Path(L"docs\\logo.orz");
    // Queues everything needed to add one item. The Add click opens a second modal dialog, and the
    // inputs after it are addressed to that dialog, so it handles them in its own loop until OK
    // closes it. The check box ids of the inputs have to follow one another for the addition to
    // pick the right box.
    auto addItem = [&](int input) {
        input::Click(kDialog, IDC_BUTTON_ADD);
        m_operator.ExpectFileDialog(L"orzx", logo.StdString());
        input::Click(kItemDialog, IDC_BTN_IO_BROWSE);
        input::ChooseText(kItemDialog, IDC_CMB_IO_PARAM, L"Fiber20W");
        input::ChooseText(kItemDialog, IDC_CMB_IO_DEVICE, L"SIM-CARD-2[Right head]");
        input::SetCheck(kItemDialog, IDC_CHK_IO_INPUT_0 + input, 1);
        input::Click(kItemDialog, IDOK);
    };
    input::Click(kDialog, IDC_BTN_NEW_PLAN);
    addItem(1);
    WhileOpen([&] {
        ASSERT_EQ(List(dialog).GetItemCount(), 1);
        EXPECT_EQ(Cell(dialog, 0, 0), CString(L"SIM-CARD-2"));
        EXPECT_EQ(Cell(dialog, 0, 1), CString(L"Right head"));
        EXPECT_EQ(Cell(dialog, 0, 5), CString(L"-1,1,-1,-1,-1,-1,-1,-1"));
        EXPECT_TRUE(api.IsModified());
        EXPECT_TRUE(api.PlanPath().IsEmpty());
    });
    // Items on the same card have to use the same set of inputs, whatever their levels. The first
    // item uses input 1 and leaves the rest at -1, while this one uses input 2 and leaves input 1
    // at -1, so the sets differ and the addition is taken back.
    m_operator.ExpectMessageBox(L"IDS_SAME_DEVICE_MASK_CONSISTENT", IDOK);
    addItem(2);
    WhileOpen(
        [&] { EXPECT_EQ(List(dialog).GetItemCount(), 1) << "the conflicting item is removed"; });
    // The name is given without an extension, and the plan is then looked for as new.fcd, both on
    // disk and in the setting that names the plan to open next time.
    m_operator.ExpectFileDialog(L"fcd", Path(L"plans\\new").StdString());
    input::Click(kDialog, IDC_BTN_SAVE_PLAN);
    input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);

    const CString saved = Path(L"plans\\new.fcd");
    EXPECT_EQ(Bytes(saved),
              "[BAS]\r\nMARKIO=-1\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=" + Narrow(logo) +
                  "\r\nPARNAME=Fiber20W\r\nPORTS=-1,1,-1,-1,-1,-1,-1,-1\r\n"
                  "MARKEDCOUNT=0\r\nRELEVANT_DEV=SIM-CARD-2\r\n");
    EXPECT_EQ(Settings().GetString(kSection, L"PLANFILENAME", L""), saved);
}

// The start input is read from its box when it is used: Add hands it to the item dialog, which
// holds it low, and the save prompt writes it, although no data exchange came in between.
TEST_F(DlgFilesMarkTest, TheStartInputJustChosenIsTheOneAddAndTheSavePromptUse) {
    // Starts without a start input, so the level 0 found later in the first port column can only
    // come from the choice made in the box during this test.
    Settings().SetInt(kSection, L"IOPORT", -1);
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    const CString logo = Path(L"docs\\logo.orz");
    auto addItem = [&](int nInput, int nLevel) {
        input::Click(kDialog, IDC_BUTTON_ADD);
        m_operator.ExpectFileDialog(L"orzx", logo.StdString());
        input::Click(kItemDialog, IDC_BTN_IO_BROWSE);
        input::ChooseText(kItemDialog, IDC_CMB_IO_PARAM, L"Fiber20W");
        input::ChooseText(kItemDialog, IDC_CMB_IO_DEVICE, L"SIM-CARD-2[Right head]");
        // The check state is the level the item waits for: 0 for low and 1 for high. Inputs left
        // alone come out as -1, so addItem(1, 0) together with start input 0 gives 0,0 and then -1
        // for the other six.
        input::SetCheck(kItemDialog, IDC_CHK_IO_INPUT_0 + nInput, nLevel);
        input::Click(kItemDialog, IDOK);
    };
    input::Click(kDialog, IDC_BTN_NEW_PLAN);
    input::ChooseText(kDialog, IDC_CMB_INWORK, L"0");
    addItem(1, 0);
    addItem(1, 1);  // the same inputs as the first: accepted
    WhileOpen([&] {
        ASSERT_EQ(api.Items().size(), 2u);
        EXPECT_EQ(Cell(dialog, 0, 5), CString(L"0,0,-1,-1,-1,-1,-1,-1")) << "input 0 held low";
        EXPECT_EQ(Cell(dialog, 1, 5), CString(L"0,1,-1,-1,-1,-1,-1,-1"));
    });
    // Changes the start input once more with no command between this and the exit. The saved plan
    // has to carry 3, not the 0 that was in force when the items were added.
    input::ChooseText(kDialog, IDC_CMB_INWORK, L"3");
    m_operator.ExpectMessageBox(L"IDS_PLAN_CHANGED_SAVEORNOT", IDYES);
    m_operator.ExpectFileDialog(L"fcd", Path(L"plans\\start.fcd").StdString());
    input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the file begins with these lines and leaves the item sections open.
    EXPECT_EQ(Bytes(Path(L"plans\\start.fcd")).rfind("[BAS]\r\nMARKIO=3\r\nITEMNUM=2\r\n", 0), 0u);
}

// An item whose parameter set the station does not have is not armed: its document is not read,
// the operator is told which item and why, at start-up and again at Mark, and no run starts.
TEST_F(DlgFilesMarkTest, AnItemWithAnUnknownParameterSetIsNamedAndNeverArmed) {
    UsePlan(
        "[BAS]\r\nMARKIO=0\r\nITEMNUM=2\r\n"
        "[ITEM_1_0]\r\nFILENAME=$DOCS$logo.orz\r\nPARNAME=Fiber20W\r\nPORTS=0,0\r\n"
        "RELEVANT_DEV=SIM-CARD-2\r\n"
        "[ITEM_1_1]\r\nFILENAME=$DOCS$plate.orzx\r\nPARNAME=Gone\r\nPORTS=0,1\r\n"
        "RELEVANT_DEV=SIM-CARD-1\r\n");
    CString notArmed;
    // The message counts items from 1, so the second item, [ITEM_1_1], appears as 2. The full text
    // is built here to check the number, the document and the reason together.
    notArmed.Format(Text(L"IDS_FILESMARK_ITEM_NOT_ARMED").GetString(), 2,
                    Path(L"docs\\plate.orzx").GetString(), L"参数不存在 [Gone]");
    m_operator.ExpectMessageBox(notArmed.StdString(), IDOK);
    Card(L"SIM-CARD-1").SetInputs(kIdle);
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    WhileOpen([&] {
        ASSERT_EQ(api.Items().size(), 2u);
        EXPECT_FALSE(api.Items()[0].m_shapes.empty());
        EXPECT_TRUE(api.Items()[1].m_shapes.empty()) << "its document is not read";
        // The first expected message was used up while the dialog started. This one is for the
        // Mark command, and the check for no pending answers below proves that the operator was
        // really told again.
        m_operator.ExpectMessageBox(notArmed.StdString(), IDOK);
        Deliver(input::Key(kDialog, VK_F2));
        EXPECT_FALSE(api.IsRunning());
        EXPECT_EQ(m_operator.PendingAnswers(), 0u);
        // Entered only when a run has started against the expectation above. It then finds out
        // whether the unarmed item would really be marked, and ends the run, since the dialog's
        // exit button is disabled while one is going on.
        if (api.IsRunning()) {
            Card(L"SIM-CARD-1").SetInputs(kStart);
            EXPECT_FALSE(markui::WaitFor([&] { return Card(L"SIM-CARD-1").GetMarkCount() > 0; }))
                << "the unarmed item was marked";
            Deliver(input::Key(kDialog, VK_ESCAPE));
        }
        input::Click(kDialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(DlgFilesMarkTest, ADamagedPlanIsReportedOnceAndKeptUntilTheOperatorSaves) {
    // The count says five but only four sections exist. Section 1 has no usable ports and is
    // dropped and section 2 is absent, while sections 3 and 4 are kept although their file or card
    // cannot be found. That leaves sections 0, 3 and 4, hence the three rows and, after saving,
    // ITEMNUM=3.
    const CString plan = UsePlan(
        "[BAS]\r\nMARKIO=0\r\nITEMNUM=5\r\n"
        "[ITEM_1_0]\r\nFILENAME=$DOCS$plate.orzx\r\nPARNAME=Default\r\nPORTS=0,1,0\r\n"
        "RELEVANT_DEV=SIM-CARD-1\r\n"
        "[ITEM_1_1]\r\nFILENAME=$DOCS$serial.orzx\r\nPARNAME=Default\r\nPORTS=,\r\n"
        "RELEVANT_DEV=SIM-CARD-1\r\n"
        "[ITEM_1_3]\r\nFILENAME=$DOCS$gone.orz\r\nPARNAME=Default\r\nPORTS=0,0,1\r\n"
        "RELEVANT_DEV=SIM-CARD-1\r\n"
        "[ITEM_1_4]\r\nFILENAME=$DOCS$logo.orz\r\nPARNAME=Default\r\nPORTS=0,1\r\n"
        "RELEVANT_DEV=NO-SUCH-CARD\r\n");
    const std::string before = Bytes(plan);
    // An expected message may be given as a piece of its text. This piece identifies the start-up
    // message, and the script then looks for the other problems in the same text.
    m_operator.ExpectMessageBox(L"[ITEM_1_1] PORTS", IDOK);
    CDlgFilesMark dialog;
    WhileOpen([&] {
        ASSERT_EQ(m_operator.Transcript().size(), 1u) << "one message for every problem";
        const std::wstring text = m_operator.Transcript()[0].text;
        for (const wchar_t* part : {L"ITEMNUM=5", L"gone.orz", L"NO-SUCH-CARD"}) {
            EXPECT_NE(text.find(part), std::wstring::npos) << part;
        }
        EXPECT_EQ(List(dialog).GetItemCount(), 3);
    });
    m_operator.ExpectMessageBox(L"IDS_CHECK_LINK", IDOK);
    input::Key(kDialog, VK_F2);
    WhileOpen([&] {
        EXPECT_EQ(Bytes(plan), before) << "marking does not write a plan read in part";
        EXPECT_EQ(TextOf(dialog, IDC_BUTTON_FILES_MARK), Text(L"DLG_ROT0_BTN_MK")) << "refused";
    });
    m_operator.ExpectMessageBox(L"gone.orz", IDOK);  // the check after saving
    // Saving is the operator's decision to accept the plan as read, so the file is now rewritten
    // with what was loaded. Until this click its bytes have to stay as they were.
    input::Click(kDialog, IDC_BTN_SAVE_PLAN);
    input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    const std::string after = Bytes(plan);
    EXPECT_NE(after.find("ITEMNUM=3\r\n"), std::string::npos) << "the operator saved";
}

TEST_F(DlgFilesMarkTest, MarkStartsOnF2MarksOnTheStartEdgeAndEscStops) {
    Settings().SetInt(kSection, L"READYIOPORT", 1);
    Settings().SetInt(kSection, L"READYIOPORTLEVEL", 1);
    Card(L"SIM-CARD-1").SetInputs(kIdle);
    sim::CSimFrame& frame = m_station->GetFrame();
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    // Bit 1 of the card's outputs is the ready output chosen by READYIOPORT=1 above, with 1 as its
    // active level.
    auto output1 = [&](const wchar_t* card) { return (Card(card).GetOutputs() >> 1) & 1; };
    // One script: a wait inside it handles everything queued, so the input comes from it.
    WhileOpen([&] {
        Deliver(input::Key(kDialog, VK_F2));
        ASSERT_TRUE(api.IsRunning());
        EXPECT_EQ(TextOf(dialog, IDC_BUTTON_FILES_MARK), Text(L"STOP"));
        for (int id : {IDC_BUTTON_ADD, IDC_LIST_FILE_PLAN, IDC_CMB_INWORK, IDCANCEL,
                       IDC_RADIO_MARK_FIRST, IDC_BTN_SAVEALLFILE}) {
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        }
        // Being ready is signalled some time after the start, so the test waits for it. Lowering
        // the start input before the cards are ready would test something else.
        ASSERT_TRUE(markui::WaitFor([&] {
            return output1(L"SIM-CARD-1") == 1 && output1(L"SIM-CARD-2") == 1;
        })) << "every known device is ready";
        Card(L"SIM-CARD-1").SetInputs(kStart);
        ASSERT_TRUE(markui::WaitFor([&] { return Card(L"SIM-CARD-1").GetMarkCount() == 1; }));
        EXPECT_TRUE(markui::WaitFor([&] { return !frame.IsFrameInputEnabled(); }));
        EXPECT_TRUE(markui::WaitFor([&] {
            // The finished state and the count are read in one condition, because the list is
            // refreshed by a timer and may lag behind the card's own count checked above.
            return Cell(dialog, 0, 6) == Text(L"IDS_MARK_FINISH") && Cell(dialog, 0, 4) == L"1";
        })) << "the state timer shows the service's state and count";
        Deliver(input::Key(kDialog, VK_F2));
        EXPECT_TRUE(api.IsRunning()) << "F2 does not stop";

        Deliver(input::Key(kDialog, VK_ESCAPE));
        EXPECT_FALSE(api.IsRunning());
        EXPECT_EQ(TextOf(dialog, IDC_BUTTON_FILES_MARK), Text(L"DLG_ROT0_BTN_MK"));
        EXPECT_EQ(TextOf(dialog, IDC_STATIC_MARK_STATE), Text(L"IDS_READY"));
        EXPECT_TRUE(Enabled(dialog, IDC_BUTTON_ADD));
        EXPECT_TRUE(Enabled(dialog, IDC_BTN_SAVEALLFILE));
        EXPECT_TRUE(frame.IsFrameInputEnabled());
        EXPECT_EQ(output1(L"SIM-CARD-1"), 0) << "inactive at stop";
        // Stopping has already set the output to 0. Raising it again by hand makes sure that the
        // check after Run sees what leaving the dialog does, not what is left over from the stop.
        Card(L"SIM-CARD-1").SetOutput(1, 1, -1);
        input::Key(kDialog, VK_F5);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(output1(L"SIM-CARD-1"), 0) << "inactive at exit";
    EXPECT_EQ(Card(L"SIM-CARD-1").GetMarkCount(), 1);
}

// The text of the first text shape of the shapes, as it reads now.
std::wstring SerialText(const std::vector<CBaseShape*>& shapes) {
    // Null entries and shapes without text fail the cast and are passed over. If no text shape is
    // found the result is a text that no serial number equals, so a comparison fails with a
    // readable value.
    for (CBaseShape* shape : shapes) {
        if (auto* text = dynamic_cast<sim::CSimTextShape*>(shape)) {
            return text->GetText();
        }
    }
    return L"(no text)";
}

// serial.orzx holds "SN 998", counting by 2 from 0 to 999: each triggered part takes the next
// number, the preview shows it, and Save all files writes the number the next part gets.
TEST_F(DlgFilesMarkTest, EachTriggeredPartTakesTheNextSerialNumber) {
    const CString serial = Path(L"docs\\serial.orzx");
    UsePlan("[BAS]\r\nMARKIO=0\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=" + Narrow(serial) +
            "\r\nPARNAME=Default\r\nPORTS=0,1\r\nRELEVANT_DEV=SIM-CARD-1\r\n");
    Card(L"SIM-CARD-1").SetInputs(kIdle);
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    WhileOpen(
        [&] {
            // The preview draws the selected row's shapes, so the row is selected before the run;
            // the picture compared below would otherwise not show the number.
            Deliver(input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 0, 0));
            ASSERT_EQ(SerialText(api.Items()[0].ShapePointers()), L"SN 998");
            Deliver(input::Key(kDialog, VK_F2));
            ASSERT_TRUE(api.IsRunning());
            // The document stands at 998, and 998 + 2 passes the limit of 999, so counting starts
            // over at 000 and goes on with 002 and 004. These are the numbers shown after each
            // mark; the three parts themselves carry 998, 000 and 002.
            const wchar_t* next[] = {L"SN 000", L"SN 002", L"SN 004"};
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                const std::vector<uint32_t> shownBefore = api.Preview().GetPicturePixels();
                Card(L"SIM-CARD-1").SetInputs(kStart);
                const bool bNext = markui::WaitFor([&] {
                    // The count and the new number belong to one wait, since the number moves on
                    // after the mark and may still be the old one at the moment the count rises.
                    return Card(L"SIM-CARD-1").GetMarkCount() == i + 1 &&
                           SerialText(api.Items()[0].ShapePointers()) == next[i];
                });
                EXPECT_TRUE(bNext)
                    << "got "
                    << CString(SerialText(api.Items()[0].ShapePointers()).c_str()).StdString()
                    << " after " << Card(L"SIM-CARD-1").GetMarkCount() << " marks";
                EXPECT_TRUE(markui::WaitFor([&] {
                    return api.Preview().GetPicturePixels() != shownBefore;
                })) << "the preview shows the next number";
                Card(L"SIM-CARD-1").SetInputs(kIdle);
                // The condition is never true, so this simply keeps messages going for 100 ms. If
                // the start input fell again before the idle level had been noticed, there would
                // be no new edge and the next part would not be marked.
                markui::WaitFor([] { return false; }, 100);  // the idle level is seen
                if (!bNext) {
                    break;
                }
            }
            // The run has to end first: the save-all button is disabled while marking.
            Deliver(input::Key(kDialog, VK_ESCAPE));
            Deliver(input::Click(kDialog, IDC_BTN_SAVEALLFILE));
            input::Click(kDialog, IDCANCEL);
        });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    std::vector<CBaseShape*> saved;
    std::string error;
    ASSERT_TRUE(sim::CSimDocFile::Decode(Bytes(serial), saved, error)) << error;
    EXPECT_EQ(SerialText(saved), L"SN 004");
    // Decode hands over plain pointers, which this test has to delete itself.
    for (CBaseShape* shape : saved) {
        delete shape;
    }
}

// The commands that check the plan again between runs (Save plan, Modify) keep the numbers the
// parts took: the documents marked are not read back from their files, which still hold
// "SN 998", so three parts carry 998, 000 and 002 and the document shows 004 next.
TEST_F(DlgFilesMarkTest, CheckingThePlanBetweenRunsKeepsTheSerialNumbersThePartsTook) {
    const CString serial = Path(L"docs\\serial.orzx");
    const std::string onDisk = Bytes(serial);
    UsePlan("[BAS]\r\nMARKIO=0\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=" + Narrow(serial) +
            "\r\nPARNAME=Default\r\nPORTS=0,1\r\nRELEVANT_DEV=SIM-CARD-1\r\n");
    Card(L"SIM-CARD-1").SetInputs(kIdle);
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    auto shown = [&] { return SerialText(api.Items()[0].ShapePointers()); };
    // One part marked in a run of its own, then the number the document shows next.
    auto markOnePart = [&](int nPart, const wchar_t* next) {
        // An ASSERT in a lambda leaves the lambda and not the test, so after a failed start the
        // script goes on with its next step. The trace tells which part was being marked.
        SCOPED_TRACE(nPart);
        Deliver(input::Key(kDialog, VK_F2));
        ASSERT_TRUE(api.IsRunning());
        Card(L"SIM-CARD-1").SetInputs(kStart);
        EXPECT_TRUE(markui::WaitFor([&] {
            // nPart is the card's total over all runs, not a count per run: the second run waits
            // for 2 and the third for 3.
            return Card(L"SIM-CARD-1").GetMarkCount() == nPart && shown() == next;
        })) << "got "
            << CString(shown().c_str()).StdString();
        Card(L"SIM-CARD-1").SetInputs(kIdle);
        markui::WaitFor([] { return false; }, 100);  // the idle level is seen
        Deliver(input::Key(kDialog, VK_ESCAPE));
    };
    WhileOpen([&] {
        Deliver(input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 0, 0));
        ASSERT_EQ(shown(), L"SN 998");
        markOnePart(1, L"SN 000");
        Deliver(input::Click(kDialog, IDC_BTN_SAVE_PLAN));
        EXPECT_EQ(shown(), L"SN 000") << "Save plan kept the number";
        markOnePart(2, L"SN 002");
        Deliver(input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 0, 0));
        // Modify opens the item dialog and does not return until that closes, so its click cannot
        // be checked on the spot. Delivering the OK click pumps both, and only then can the first
        // result be looked at.
        const markui::InputResult modify = input::Click(kDialog, IDC_BUTTON_MODIFY);
        Deliver(input::Click(kItemDialog, IDOK));
        EXPECT_TRUE(modify->Delivered()) << modify->Reason();
        EXPECT_EQ(shown(), L"SN 002") << "Modify kept the number";
        markOnePart(3, L"SN 004");
        input::Click(kDialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(Bytes(serial), onDisk) << "no document is saved that the operator did not save";
}

TEST_F(DlgFilesMarkTest, AnOpenDoorIsReportedAndStoppingReturnsToIdle) {
    Card(L"SIM-CARD-1").SetInputs(kIdle);
    Card(L"SIM-CARD-1").SetDoorClosed(false);
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    m_operator.ExpectMessageBox(L"IDS_ERR_DOOROPEN", IDOK);
    WhileOpen([&] {
        Deliver(input::Click(kDialog, IDC_BUTTON_FILES_MARK));
        Card(L"SIM-CARD-1").SetInputs(kStart);
        // The start signal meets an open door, and the message comes up from the running session.
        // Waiting until its answer is used up ensures that it was shown before the run is stopped.
        ASSERT_TRUE(markui::WaitFor([&] { return m_operator.PendingAnswers() == 0; }));
        // The Mark button turns into Stop while a run is on, so the second click on the same
        // control ends it.
        Deliver(input::Click(kDialog, IDC_BUTTON_FILES_MARK));
        EXPECT_FALSE(api.IsRunning());
        EXPECT_TRUE(Enabled(dialog, IDCANCEL));
        input::Click(kDialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_FALSE(api.IsRunning());
    EXPECT_EQ(Card(L"SIM-CARD-1").GetMarkCount(), 0);
}

TEST_F(DlgFilesMarkTest, MarkIsRefusedWithoutAUsablePlan) {
    const struct {
        const char* name;
        std::string plan;
        // Some plans are already reported when loaded and others not until Mark. The plan without
        // a card gives a message at both moments, while the plan with no items and the document
        // without shapes give one at Mark alone.
        std::vector<const wchar_t*> messages;  // at start-up, then at Mark
    } cases[] = {
        {"no item", "[BAS]\r\nMARKIO=0\r\nITEMNUM=0\r\n", {L"IDS_NO_DATA"}},
        {"a row without device",
         "[BAS]\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=$DOCS$plate.orzx\r\nPARNAME=Default\r\n"
         "PORTS=0,1\r\n",
         {L"未找到板卡", L"IDS_NO_ASSOCIATED_DEV"}},
        {"a document without shapes",
         "[BAS]\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=$DOCS$empty.orz\r\nPARNAME=Default\r\n"
         "PORTS=0,1\r\nRELEVANT_DEV=SIM-CARD-1\r\n",
         {L"MSG_NO_MARK_DATA"}},
    };
    ASSERT_TRUE(filesmark_test::WriteDocument(Path(L"docs\\empty.orz"), "{\"shapes\":[]}"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsePlan(c.plan);
        // Expectations are set before the dialog is built, because the start-up message comes up
        // inside Run before any queued input is handled.
        for (const wchar_t* message : c.messages) {
            m_operator.ExpectMessageBox(message, IDOK);
        }
        CDlgFilesMark dialog;
        CDlgFilesMarkTestApi api(dialog);
        input::Click(kDialog, IDC_BUTTON_FILES_MARK);
        WhileOpen([&] {
            EXPECT_FALSE(api.IsRunning());
            EXPECT_EQ(TextOf(dialog, IDC_BUTTON_FILES_MARK), Text(L"DLG_ROT0_BTN_MK"));
            EXPECT_TRUE(Enabled(dialog, IDC_BUTTON_ADD));
            EXPECT_TRUE(m_station->GetFrame().IsFrameInputEnabled());
        });
        input::Click(kDialog, IDCANCEL);
        EXPECT_EQ(Run(dialog), IDCANCEL);
        EXPECT_EQ(m_operator.PendingAnswers(), 0u);
    }
}

TEST_F(DlgFilesMarkTest, RowCommandsKeepThePlanAndItsListInStep) {
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    input::Click(kDialog, IDC_BUTTON_MOVEUP);  // nothing selected
    m_operator.ExpectMessageBox(L"IDS_CHOICE_ITEM", IDOK);
    input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 0, 0);
    input::Click(kDialog, IDC_BUTTON_MOVEUP);  // the first row: nothing, silently
    WhileOpen([&] {
        EXPECT_FALSE(api.IsModified());
        EXPECT_EQ(PathFileName(Cell(dialog, 0, 3)), CString(L"plate.orzx"));
    });
    // Moves the first row, plate.orzx, below serial.orzx. The list and the item vector are
    // compared separately, since the commands have to change both in the same way, and the
    // selection is gone afterwards, so later steps select their row again.
    input::Click(kDialog, IDC_BUTTON_MOVEDOWN);
    WhileOpen([&] {
        EXPECT_TRUE(api.IsModified());
        EXPECT_EQ(PathFileName(Cell(dialog, 0, 3)), CString(L"serial.orzx"));
        EXPECT_EQ(PathFileName(api.Items()[0].m_strFileName), CString(L"serial.orzx"));
        EXPECT_EQ(List(dialog).GetSelectedCount(), 0u);
    });
    // Modify row 1 (plate) to use input 3 as well: the other item of the device does not.
    input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 1, 0);
    input::Click(kDialog, IDC_BUTTON_MODIFY);
    // The item would then use inputs 0 to 3 while the other row of the same card leaves input 3
    // out. The change is refused and the row has to come back with its old ports, all eight
    // entries of them.
    input::SetCheck(kItemDialog, IDC_CHK_IO_INPUT_0 + 3, 1);
    m_operator.ExpectMessageBox(L"IDS_SAME_DEVICE_MASK_CONSISTENT", IDOK);
    input::Click(kItemDialog, IDOK);
    WhileOpen([&] {
        EXPECT_EQ(Cell(dialog, 1, 5), CString(L"0,1,0,-1,-1,-1,-1,-1")) << "restored";
        EXPECT_EQ(api.Items()[1].m_ports.size(), 8u);
    });
    input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 0, 0);
    input::Click(kDialog, IDC_BUTTON_DEL);
    WhileOpen([&] {
        ASSERT_EQ(List(dialog).GetItemCount(), 1);
        ASSERT_EQ(api.Items().size(), 1u);
        EXPECT_EQ(PathFileName(api.Items()[0].m_strFileName), CString(L"plate.orzx"));
    });
    m_operator.ExpectMessageBox(L"IDS_PLAN_CHANGED_SAVEORNOT", IDNO);
    input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(DlgFilesMarkTest, TheSwitchTakesTheSelectedCardOfflineAndBack) {
    CDlgFilesMark dialog;
    // The selected row decides which card the switch button acts on and which card the mode text
    // names.
    input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 0, 0);
    WhileOpen([&] {
        EXPECT_EQ(TextOf(dialog, IDC_STATIC_DEV_MODE),
                  L"SIM-CARD-1[Left head]" + Text(L"IDC_STATIC_MODE_NORMAL"));
    });
    input::Click(kDialog, IDC_BUT_SWITCH_STATE);
    // With a card offline, marking from the station and downloading to the cards are both shut
    // off; switching back has to enable them again.
    WhileOpen([&] {
        EXPECT_TRUE(Card(L"SIM-CARD-1").IsOfflineMode(1));
        EXPECT_EQ(TextOf(dialog, IDC_BUT_SWITCH_STATE), Text(L"IDC_SWITCH_TO_ONLINE_MODE"));
        EXPECT_FALSE(Enabled(dialog, IDC_BUTTON_FILES_MARK));
        EXPECT_FALSE(Enabled(dialog, IDC_BUT_DLOAD_DATA));
    });
    input::Click(kDialog, IDC_BUT_SWITCH_STATE);
    WhileOpen([&] {
        EXPECT_FALSE(Card(L"SIM-CARD-1").IsOfflineMode(1));
        EXPECT_EQ(TextOf(dialog, IDC_BUT_SWITCH_STATE), Text(L"IDC_SWITCH_TO_OFFLINE_MODE"));
        EXPECT_TRUE(Enabled(dialog, IDC_BUTTON_FILES_MARK));
    });
    input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(DlgFilesMarkTest, ThePreviewDrawsThePlanAndZoomsAndPans) {
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    WhileOpen([&] {
        CRect area;
        dialog.GetDlgItem(IDC_STATIC_PREVIEW)->GetWindowRect(&area);
        // The mouse input below is sent to the dialog itself, so the preview's screen rectangle is
        // converted to the dialog's client coordinates.
        dialog.ScreenToClient(&area);
        const CPoint inside = area.CenterPoint();
        EXPECT_EQ(api.PreviewShapeCount(), 0u) << "preview on, no row selected, show all off";

        Deliver(input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 0, 0));
        EXPECT_EQ(api.PreviewShapeCount(), api.Items()[0].m_shapes.size());
        const std::vector<uint32_t>& pixels = api.Preview().GetPicturePixels();
        ASSERT_FALSE(pixels.empty());
        // A pen colour is a COLORREF, with red in the lowest byte, while the picture holds ARGB
        // values. It has to be converted before the pixels can be searched for it.
        const uint32_t pen0 =
            ArgbFromColorRef(m_station->GetFrame().GetParaMgr()->GetPenList()[0].m_dwColor);
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), MakeArgb(0, 255, 0)), 0)
            << "the origin cross";
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), pen0), 0) << "shapes in pen colours";

        for (int i = 0; i < 3; ++i) {
            Deliver(input::Wheel(kDialog, 0, 120));
        }
        // One wheel notch of 120 enlarges by 1.5, so three give 1.5 * 1.5 * 1.5 = 3.375.
        EXPECT_DOUBLE_EQ(api.Zoom(), 3.375);
        Deliver(input::Mouse(kDialog, 0, WM_MBUTTONDOWN, inside));
        Deliver(input::Mouse(kDialog, 0, WM_MOUSEMOVE, CPoint(inside.x - 7, inside.y + 4)));
        Deliver(input::Mouse(kDialog, 0, WM_MBUTTONUP, CPoint(inside.x - 7, inside.y + 4)));
        Deliver(input::Mouse(kDialog, 0, WM_MOUSEMOVE, CPoint(inside.x - 20, inside.y)));
        // The pan is the start point minus the current one: moving 7 to the left and 4 down gives
        // (7, -4). The later move to x - 20 came after the button was released and adds nothing.
        EXPECT_EQ(api.Pan(), CPoint(7, -4)) << "the drag ended with the button";
        Deliver(input::Mouse(kDialog, 0, WM_MBUTTONDBLCLK, CPoint(2, 2)));
        EXPECT_DOUBLE_EQ(api.Zoom(), 3.375) << "outside the preview area";
        // A double click with the middle button inside the preview sets both zoom and pan back.
        // The one at (2, 2) just before lies outside the area and must leave them alone.
        Deliver(input::Mouse(kDialog, 0, WM_MBUTTONDBLCLK, inside));
        EXPECT_DOUBLE_EQ(api.Zoom(), 1.0);
        EXPECT_EQ(api.Pan(), CPoint(0, 0));

        Deliver(input::Click(kDialog, IDC_CHECK_SHOWALL));
        Deliver(input::ListClick(kDialog, IDC_LIST_FILE_PLAN, 1, 0));
        EXPECT_EQ(api.PreviewShapeCount(),
                  api.Items()[0].m_shapes.size() + api.Items()[1].m_shapes.size())
            << "show all, and a row click changes nothing";
        Deliver(input::Click(kDialog, IDC_CHK_MFPREVIEW));
        EXPECT_EQ(api.PreviewShapeCount(), 0u);
        EXPECT_FALSE(Enabled(dialog, IDC_CHECK_SHOWALL));
        input::Click(kDialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

// Every refusal comes before a card is told anything: a card asked to prepare would fail and
// say so, which no case expects.
TEST_F(DlgFilesMarkTest, OfflineDownloadIsRefusedUntilThePlanFitsCardsWorkingAlone) {
    ASSERT_TRUE(filesmark_test::WriteDocument(Path(L"docs\\empty.orz"), "{\"shapes\":[]}"));
    CString noLowInput;
    // The number in this text is 1 for the plan's second item, so it counts from 0, unlike the
    // message for an unarmed item, which calls the second one 2.
    noLowInput.Format(Text(L"IDS_MSG_OFFLINEDOWLOAD_NONLOWLEVELPORT").GetString(), 1);
    const std::string sample = Bytes(Settings().GetString(kSection, L"PLANFILENAME", L""));
    // The port cases all have start input 0 low, and an item needs exactly one further low input
    // to trigger its card alone. Ports 0,0,0 give two, inputs 1 and 2, and 0,1,1 give none. Input
    // 7 is refused even though it is the single one, and 0,0 with input 1 low passes, so that case
    // gets as far as the empty document.
    const struct {
        const char* name;
        std::string plan;
        std::function<void()> before;  // inside the open dialog
        std::vector<std::wstring> messages;
        bool bSent = false;  // the command comes as a message, past the disabled button
    } cases[] = {
        {"no item", "[BAS]\r\nMARKIO=0\r\nITEMNUM=0\r\n", nullptr, {L"IDS_NO_DATA"}},
        {"while marking",
         sample,
         [this] {
             Card(L"SIM-CARD-1").SetInputs(kIdle);
             Deliver(input::Key(kDialog, VK_F2));
         },
         {},
         true},
        {"a card offline",
         kOfflinePlan,
         [this] { Card(L"SIM-CARD-2").EnterOfflineMode(); },
         {(L"SIM-CARD-2" + Text(L"IDS_OFFLINE_SWITCH_ONLINE")).StdString()}},
        {"fly marking",
         sample,
         [this] {
             // Sets fly marking on every parameter set of the station, not just on those the plan
             // uses. The sets outlive the dialog, so the loop clears the flag after each case.
             for (tagCardPar& set : m_station->GetFrame().GetParaMgr()->GetCardParList()) {
                 set.m_nFlyMark = 1;
             }
         },
         {L"IDS_MSG_MRAK_FLY"}},
        {"input 7 low",
         "[BAS]\r\nMARKIO=0\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=$DOCS$plate.orzx\r\n"
         "PARNAME=Default\r\nPORTS=0,-1,-1,-1,-1,-1,-1,0\r\nRELEVANT_DEV=SIM-CARD-1\r\n",
         nullptr,
         {L"IDS_OFFLINE_LIMIT_INPORTPORT_IN7"}},
        {"inputs 1 and 2 low",
         "[BAS]\r\nMARKIO=0\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=$DOCS$plate.orzx\r\n"
         "PARNAME=Default\r\nPORTS=0,0,0\r\nRELEVANT_DEV=SIM-CARD-1\r\n",
         nullptr,
         {L"IDS_MSG_OFFLINEDOWNLOAD_NONSUPPORT_GROUPPORT"}},
        {"the second item has no low input but the start port's",
         "[BAS]\r\nMARKIO=0\r\nITEMNUM=2\r\n[ITEM_1_0]\r\nFILENAME=$DOCS$plate.orzx\r\n"
         "PARNAME=Default\r\nPORTS=0,0,1\r\nRELEVANT_DEV=SIM-CARD-1\r\n[ITEM_1_1]\r\n"
         "FILENAME=$DOCS$serial.orzx\r\nPARNAME=Default\r\nPORTS=0,1,1\r\n"
         "RELEVANT_DEV=SIM-CARD-1\r\n",
         nullptr,
         {noLowInput.StdString()}},
        {"a document without shapes",
         "[BAS]\r\nMARKIO=0\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=$DOCS$empty.orz\r\n"
         "PARNAME=Default\r\nPORTS=0,0\r\nRELEVANT_DEV=SIM-CARD-1\r\n",
         nullptr,
         {L"MSG_NO_MARK_DATA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsePlan(c.plan);
        for (const wchar_t* card : {L"SIM-CARD-1", L"SIM-CARD-2"}) {
            Card(card).SetFault(SimCardOp::PrepareDownload, 1, true);
        }
        for (const std::wstring& message : c.messages) {
            m_operator.ExpectMessageBox(message, IDOK);
        }
        CDlgFilesMark dialog;
        CDlgFilesMarkTestApi api(dialog);
        WhileOpen([&] {
            if (c.before) {
                c.before();
            }
            if (c.bSent) {
                // The download button is disabled during a run and a click on it would not be
                // delivered. Sending the command directly checks that the handler itself turns it
                // down.
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUT_DLOAD_DATA, BN_CLICKED), 0);
            } else {
                Deliver(input::Click(kDialog, IDC_BUT_DLOAD_DATA));
            }
            EXPECT_EQ(m_operator.PendingAnswers(), 0u);
            EXPECT_EQ(api.IsRunning(), c.bSent) << "a run goes on, nothing else starts";
            // One case starts a run on purpose. It has to be stopped here, or the exit click below
            // would meet a disabled button and Run would not return.
            if (api.IsRunning()) {
                Deliver(input::Key(kDialog, VK_ESCAPE));
            }
            EXPECT_TRUE(m_station->GetFrame().IsFrameInputEnabled());
            input::Click(kDialog, IDCANCEL);
        });
        EXPECT_EQ(Run(dialog), IDCANCEL);
        for (const wchar_t* card : {L"SIM-CARD-1", L"SIM-CARD-2"}) {
            // Takes back the fault and the offline mode, since the cards are shared by all cases
            // of the loop.
            Card(card).SetFault(SimCardOp::PrepareDownload, 0, false);
            Card(card).LeaveOfflineMode();
        }
        for (tagCardPar& set : m_station->GetFrame().GetParaMgr()->GetCardParList()) {
            set.m_nFlyMark = 0;
        }
    }
}

// The plan's cards take their documents and trigger inputs: each then marks on its own input
// once offline. A card that fails is reported once, and the frame, locked while the cards
// download, takes input again whatever the outcome.
TEST_F(DlgFilesMarkTest, APlanIsDownloadedIntoItsCardsWhichThenMarkOnTheirOwnInputs) {
    const struct {
        const char* name;
        bool bFirstCardFails;
        const wchar_t* message;
    } cases[] = {
        {"both cards", false, L"IDS_MSG_OFFLINEDOWNLOAD_FINISH"},
        {"the first card fails to write", true, L"ID_OFFLINE_DOWNLOAD_WRITE_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsePlan(kOfflinePlan);
        if (c.bFirstCardFails) {
            Card(L"SIM-CARD-1").SetFault(SimCardOp::Download, 1, false);
            // The first card stops at 50 percent with a write error. The second card has no fault
            // and still has to reach 100.
            Card(L"SIM-CARD-1").SetDownloadFailure(CCtlLink::kProgressWriteError, 50);
        }
        const size_t nAskedBefore = m_operator.Transcript().size();
        m_operator.ExpectMessageBox(c.message, IDOK);
        std::vector<bool> lockedWhileAsked;
        // Notes at each message box whether the frame is locked at that moment. The single true
        // expected below says two things: there was one message, and it came before the frame was
        // released.
        m_probe.m_onAsk = [&](const platform::MessageBoxQuestion&) {
            lockedWhileAsked.push_back(!m_station->GetFrame().IsFrameInputEnabled());
        };
        CDlgFilesMark dialog;
        CDlgFilesMarkTestApi api(dialog);
        WhileOpen([&] {
            Deliver(input::Click(kDialog, IDC_BUT_DLOAD_DATA));
            EXPECT_EQ(markui::ResolveWindow(kProgressWindow), nullptr) << "closed by itself";
            EXPECT_FALSE(api.IsRunning());
            EXPECT_TRUE(m_station->GetFrame().IsFrameInputEnabled());
            EXPECT_TRUE(Enabled(dialog, IDC_BUT_DLOAD_DATA));
            input::Click(kDialog, IDCANCEL);
        });
        EXPECT_EQ(Run(dialog), IDCANCEL);
        // The callback refers to a vector local to this round of the loop, so it is taken off
        // before that vector goes away.
        m_probe.m_onAsk = nullptr;
        EXPECT_EQ(m_operator.Transcript().size(), nAskedBefore + 1) << "one message";
        EXPECT_EQ(lockedWhileAsked, std::vector<bool>{true});
        EXPECT_EQ(Card(L"SIM-CARD-1").GetDownloadProgress(),
                  c.bFirstCardFails ? CCtlLink::kProgressWriteError : 100);
        EXPECT_EQ(Card(L"SIM-CARD-2").GetDownloadProgress(), 100);
        // In the second round the first card had already received a complete plan in the first
        // round. It must not mark now, so a download that fails leaves nothing behind that the
        // card would still mark on its input.
        EXPECT_EQ(MarksOfflineOnInput(L"SIM-CARD-1", 1), !c.bFirstCardFails);
        EXPECT_TRUE(MarksOfflineOnInput(L"SIM-CARD-2", 2));
        for (const wchar_t* card : {L"SIM-CARD-1", L"SIM-CARD-2"}) {
            Card(card).LeaveOfflineMode();
        }
    }
}

// The station ships an HTML help page where the host's compiled help is missing: Help opens the
// compiled help when there is one, else the page, with the host's viewer.
TEST_F(DlgFilesMarkTest, HelpOpensTheHelpThatShipsWithTheStation) {
    std::vector<CString> opened;
    // Stands in for the program that would show the help: it notes the path and reports success,
    // so no viewer is started.
    SetExeAttachPragHandler([&](const CString& path) {
        opened.push_back(path);
        return true;
    });
    const CString compiled = Path(L"help\\KelCAD多文件标刻5.2.chm");
    for (const CString& expected : {Path(L"help\\filesmark.html"), compiled}) {
        opened.clear();
        CDlgFilesMark dialog;
        input::Click(kDialog, IDC_BTN_FILEMARK_HELP);
        input::Click(kDialog, IDCANCEL);
        EXPECT_EQ(Run(dialog), IDCANCEL);
        EXPECT_EQ(opened, std::vector<CString>{expected});
        // The first round runs without the compiled help and expects the HTML page. Writing the
        // file here makes the second round find it and prefer it.
        ASSERT_TRUE(WriteFileAtomic(compiled, "compiled help"));  // the next round has one
    }
    // The handler is not part of the fixture and refers to a local vector, so it has to be removed
    // before the test ends.
    SetExeAttachPragHandler({});
    EXPECT_EQ(m_operator.Transcript().size(), 0u) << "nothing reported missing";
}

sim::SimStationConfig EnglishStation() {
    sim::SimStationConfig config = sim::CSimTestStation::FastConfig();
    // The language is part of the configuration the station is built from, which is why it goes in
    // through the base class constructor and is not changed on a running station.
    config.m_strLanguage = L"en";
    return config;
}

class DlgFilesMarkEnglishTest : public DlgFilesMarkTest {
protected:
    DlgFilesMarkEnglishTest() : DlgFilesMarkTest(EnglishStation()) {}

    // The text with the literals the dialogs keep in every language taken out holds no Chinese.
    static bool SpeaksEnglish(std::wstring text) {
        // Removes each occurrence of a literal that stays Chinese in every language before the
        // check, so it does not count as untranslated text.
        for (const std::wstring kept : {L"参数不存在"}) {
            for (size_t at; (at = text.find(kept)) != std::wstring::npos;) {
                text.erase(at, kept.size());
            }
        }
        // Looks for characters from U+4E00 to U+9FFF, the main block of Chinese characters. A
        // single one left in the text makes the result false.
        return std::none_of(text.begin(), text.end(),
                            [](wchar_t c) { return c >= 0x4E00 && c <= 0x9FFF; });
    }
};

// The messages of a damaged plan and of a card with too many documents for its offline table
// speak the station's language.
TEST_F(DlgFilesMarkEnglishTest, ThePlansProblemsAndTheDownloadsRefusalSpeakTheStationsLanguage) {
    // The plan announces ten items but gets nine, numbered 0 to 8. The missing section brings the
    // start-up message, and nine documents on one card are one more than the eight allowed, which
    // brings the refusal of the download.
    std::string plan = "[BAS]\r\nMARKIO=0\r\nITEMNUM=10\r\n";
    for (int i = 0; i < 9; ++i) {
        const CString doc = Path(L"docs\\p") + CString(std::to_wstring(i).c_str()) + L".orzx";
        // Copies plate.orzx under a new name for every item, so that the card would have to take
        // nine separate documents.
        ASSERT_TRUE(WriteFileAtomic(doc, Bytes(Path(L"docs\\plate.orzx"))));
        plan += "[ITEM_1_" + std::to_string(i) + "]\r\nFILENAME=" + Narrow(doc) +
                "\r\nPARNAME=Default\r\nPORTS=0,0\r\nRELEVANT_DEV=SIM-CARD-1\r\n";
    }
    UsePlan(plan);
    m_operator.ExpectMessageBox(L"The plan file [", IDOK);  // ITEMNUM=10: a section missing
    CDlgFilesMark dialog;
    WhileOpen([&] {
        m_operator.ExpectMessageBox(L"Card SIM-CARD-1 has more than 8 documents", IDOK);
        Deliver(input::Click(kDialog, IDC_BUT_DLOAD_DATA));
        input::Click(kDialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    ASSERT_EQ(m_operator.Transcript().size(), 2u);
    // The plan file's own lines under the header come from the file reader.
    const std::wstring damaged = m_operator.Transcript()[0].text;
    // Only the first line is checked here. Without a line break find returns npos, and substr then
    // takes the whole text.
    EXPECT_TRUE(SpeaksEnglish(damaged.substr(0, damaged.find(L'\n'))));
    EXPECT_TRUE(SpeaksEnglish(m_operator.Transcript()[1].text));
}

// Every finding of the plan file's reader, the section and key it names kept as the file spells
// them, speaks the station's language.
TEST_F(DlgFilesMarkEnglishTest, WhatThePlanFileReaderFindsSpeaksTheStationsLanguage) {
    // One sound item, numbered 2. Added to the damaged plan it makes three sections for a count of
    // 4, hence the one missing section reported, and it is the only item left when sections 0 and
    // 1 are skipped.
    const std::string good =
        "[ITEM_1_2]\r\nFILENAME=$DOCS$plate.orzx\r\nPARNAME=Default\r\nPORTS=0,0\r\n"
        "RELEVANT_DEV=SIM-CARD-1\r\n";
    const struct {
        const char* name;
        std::string text;  // empty with bFolder: a folder stands where the plan is
        std::vector<const wchar_t*> said;
        bool bFolder = false;
    } cases[] = {
        {"damaged plan",
         "[BAS]\r\nMARKIO=9\r\nITEMNUM=4\r\n[ITEM_1_0]\r\nPORTS=0\r\n[ITEM_1_1]\r\n"
         "FILENAME=$DOCS$logo.orz\r\nPORTS=,\r\n" +
             good,
         {L"[BAS] MARKIO=9: not an input; read as NULL",
          L"[BAS] ITEMNUM=4: 1 item sections are missing",
          L"[ITEM_1_0] FILENAME: holds nothing; the item is skipped",
          L"[ITEM_1_1] PORTS: holds nothing; the item is skipped"}},
        {"negative count",
         "[BAS]\r\nITEMNUM=-2\r\n" + good,
         {L"[BAS] ITEMNUM=-2: not an item count"}},
        {"empty file", "\r\n \r\n", {L"The file is empty"}},
        {"NUL bytes", "[BAS]\r\nITEMNUM=1\r\n" + std::string(4, '\0'), {L"NUL bytes"}},
        {"binary data", "[BAS]\r\nITEMNUM=1\x01\x02\r\n", {L"binary data"}},
        {"a folder", "", {L"This is a folder"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString plan = UsePlan(c.text);
        if (c.bFolder) {
            // UsePlan has just written a file at this path, so it is removed before a folder of
            // the same name can take its place.
            ASSERT_TRUE(RemoveFile(plan) && CreateFolder(plan));
        }
        const size_t nAskedBefore = m_operator.Transcript().size();
        // The answer is tied to the message's opening words, which all cases share. The lines
        // particular to a case are looked up in the recorded text afterwards, so a missing one is
        // reported by name.
        m_operator.ExpectMessageBox(L"The plan file [", IDOK);
        CDlgFilesMark dialog;
        input::Click(kDialog, IDCANCEL);
        EXPECT_EQ(Run(dialog), IDCANCEL);
        if (c.bFolder) {
            RemoveFolder(plan);
        }
        ASSERT_EQ(m_operator.Transcript().size(), nAskedBefore + 1);
        const std::wstring text = m_operator.Transcript().back().text;
        EXPECT_TRUE(SpeaksEnglish(text)) << CString(text.c_str()).StdString();
        for (const wchar_t* line : c.said) {
            EXPECT_NE(text.find(line), std::wstring::npos) << CString(line).StdString();
        }
    }
}

// A shape that only has a rectangle.
class CRectShape : public CDocParam {
public:
    explicit CRectShape(RectF rect) : m_rect(rect) {}
    RectF GetRectangle() const override { return m_rect; }

private:
    RectF m_rect;
};

TEST(DlgFilesMarkSelectRectTest, TheSelectionRectangleIsTheUnionOfTheShapesRectangles) {
    // Y is the top edge and grows upwards, so a rectangle reaches from Y - Height to Y. In the
    // first case the y ranges 5 to 10 and 15 to 20 join to 5 to 20, giving Y 20 and height 15, and
    // x runs from 0 to 13. A shape is left out when width and height are both 0; a line with one
    // of them counts.
    const struct {
        const char* name;
        std::vector<RectF> rects;  // a zero-width, zero-height entry stands for a null shape
        RectF expected;
    } cases[] = {
        {"two rectangles, y up", {{0, 10, 5, 5}, {3, 20, 10, 5}}, {0, 20, 13, 15}},
        {"an empty one is left out", {{1, 2, 0, 0}, {3, 4, 2, 1}}, {3, 4, 2, 1}},
        {"a line still counts", {{0, 0, 0, 4}, {10, 10, 2, 2}}, {0, 10, 12, 14}},
        {"nothing", {}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CRectShape>> owned;
        // Every case starts with a null pointer in the list, so passing over null shapes is
        // checked along with each rectangle.
        std::vector<CBaseShape*> shapes = {nullptr};
        for (const RectF& rect : c.rects) {
            // The vector of unique pointers owns the shapes. Their addresses stay the same when it
            // grows, so the plain pointers in the other list remain valid.
            owned.push_back(std::make_unique<CRectShape>(rect));
            shapes.push_back(owned.back().get());
        }
        CDlgFilesMark dialog;
        // The calculation is called on a dialog that has not been opened, so it must not need a
        // window, a plan or a station.
        dialog.CalcSelectRect(shapes);
        const RectF got = CDlgFilesMarkTestApi(dialog).SelectRect();
        EXPECT_NEAR(got.X, c.expected.X, 1e-5);
        EXPECT_NEAR(got.Y, c.expected.Y, 1e-5);
        EXPECT_NEAR(got.Width, c.expected.Width, 1e-5);
        EXPECT_NEAR(got.Height, c.expected.Height, 1e-5);
    }
}

}  // namespace
