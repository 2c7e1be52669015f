// The association dialog, driven through the input door as an operator would, with the
// simulated host behind it.

#include <string>
#include <vector>

#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "tests/devdoc/DevDocTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"

namespace devdoc_testing {
namespace {

using markui::WindowRef;
namespace input = markui::input;
using Names = std::vector<std::wstring>;

using markui_test::ReadBytes;
using markui_test::ScopedFileSizeLimit;

// Returns a visible marker for a row or column that the view does not have. Several tests expect
// an empty cell, and a list that lost its rows would otherwise satisfy them.
std::wstring Column(const DialogView& view, int row, int column) {
    if (row >= static_cast<int>(view.devRows.size()) ||
        column >= static_cast<int>(view.devRows[row].size())) {
        return L"<no cell>";
    }
    return view.devRows[row][column];
}

// Everything the operator does is queued before DoModal, whose loop then plays it in order: Save
// with the chosen path, then Cancel. The second device has an empty alias, parameter name and
// association, so the golden file also fixes how empty values are written.
TEST_F(DevDocTest, SaveWritesTheSchemeByteForByte) {
    Start(Config({Card(L"SIM-CARD-1", L"Left head", L"Default", 1), Card(L"SIM-CARD-2", L"", L"")},
                 {L"docs\\plate.orzx", L"docs\\logo.orz"}));
    Associate(L"SIM-CARD-1", {L"plate.orzx", L"logo.orz"});
    Associate(L"SIM-CARD-2", {});
    const CString path = SchemePath(L"two-devices.mfa");
    m_operator.ExpectFileDialog(L"mfa", path.StdString());
    CDlgDevDoc dlg;
    input::Click(Dialog(), kBtnSave);
    input::Click(Dialog(), IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    std::string golden = ReadBytes(CString(MARKUI_SOURCE_DIR "/tests/devdoc/two-devices.mfa"));
    const std::string station = WideToUtf8(Folder().View());
    // The golden file holds the 9-character $STATION$ because the station folder is known only at
    // run time. The search resumes behind the inserted folder, so replaced text is not scanned
    // again.
    for (size_t at = golden.find("$STATION$"); at != std::string::npos;
         at = golden.find("$STATION$", at + station.size())) {
        golden.replace(at, 9, station);
    }
    EXPECT_EQ(ReadBytes(path), golden);
    EXPECT_EQ(dlg.GetSchemePath(), path);
}

// The operator opens the sample scheme, saves it under a new name and confirms it.
TEST_F(DevDocTest, OpenSaveAndConfirmAScheme) {
    Start();
    // The service starts with associations that differ from the scheme's, so a match after OK can
    // only come from the file.
    Associate(L"SIM-CARD-1", {L"logo.orz"});
    Associate(L"SIM-CARD-2", {});
    // The scheme's aliases replace the service's in the list, so that OK commits them.
    Mgr().SetDevAliasName(L"SIM-CARD-1", L"Old 1");
    Mgr().SetDevAliasName(L"SIM-CARD-2", L"Old 2");
    const CString sample = SchemePath(L"two-cards.mfa");
    const CString copy = SchemePath(L"copy.mfa");
    m_operator.ExpectFileDialog(L"mfa", sample.StdString());
    m_operator.ExpectFileDialog(L"mfa", copy.StdString());
    CDlgDevDoc dlg;
    input::ListClick(Dialog(), kListDev, 1, 0);  // another device is current when it opens
    input::Click(Dialog(), kBtnOpen);
    Peek(dlg);
    input::Click(Dialog(), kBtnSave);
    input::Click(Dialog(), IDOK);
    // The queued input has not run yet, so this is the count from before the dialog opened. One
    // more afterwards means that OK announces the whole commit once, not once per device.
    const int changes = Frame().GetAssociationChanges();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Frame().GetAssociationChanges(),
              changes + 1);  // kMsgAssociationChanged reached the frame

    ASSERT_EQ(m_views.size(), 1u);
    const DialogView& opened = m_views[0];
    ASSERT_EQ(opened.devRows.size(), 2u);
    EXPECT_EQ(opened.devRows[1][0], L"1");
    EXPECT_EQ(opened.devRows[1][1], L"SIM-CARD-2");
    EXPECT_EQ(opened.devRows[1][3], L"1.0.0");
    EXPECT_EQ(opened.devRows[1][4], L"SIM-FPGA");
    EXPECT_EQ(Column(opened, 0, kColAssocDocs), L"plate.orzx;serial.orzx");
    EXPECT_EQ(Column(opened, 1, kColAssocDocs), L"logo.orz");
    EXPECT_EQ(Column(opened, 0, kColAlias), L"Left head");
    EXPECT_EQ(Column(opened, 1, kColAlias), L"Right head");
    EXPECT_EQ(Column(opened, 0, kColMainDev), L"YES");
    EXPECT_EQ(Column(opened, 1, kColMainDev), L"");
    EXPECT_EQ(Column(opened, 1, kColParam), L"Fiber20W");
    EXPECT_EQ(opened.label, L"0：SIM-CARD-1");
    // Row 1 was clicked before Open, so a selection of row 0 shows that opening a scheme makes the
    // first device current again.
    EXPECT_EQ(opened.selectedDevRows, std::vector<int>{0});
    // The document list shows device 0's marks: plate and serial of the three reopened ones.
    EXPECT_EQ(opened.docImages, (std::vector<int>{1, 1, 0}));

    EXPECT_EQ(ReadBytes(copy), ReadBytes(sample));
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-1"), (Names{L"plate.orzx", L"serial.orzx"}));
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-2"), Names{L"logo.orz"});
    const tagDevPar first = ServiceDevice(L"SIM-CARD-1");
    const tagDevPar second = ServiceDevice(L"SIM-CARD-2");
    EXPECT_EQ(first.m_nMainDev, 1);
    EXPECT_EQ(first.m_strAlias, L"Left head");
    EXPECT_EQ(second.m_nMainDev, 0);
    EXPECT_EQ(second.m_strAlias, L"Right head");
    EXPECT_EQ(second.m_strParName, L"Fiber20W");
}

// Only a scheme that names an alias replaces the device's; an empty or missing one keeps it.
TEST_F(DevDocTest, OpeningASchemeWithoutAliasesKeepsTheDevicesAliases) {
    Start();
    Mgr().SetDevAliasName(L"SIM-CARD-1", L"Old 1");
    Mgr().SetDevAliasName(L"SIM-CARD-2", L"Old 2");
    const CString path = SchemePath(L"no-alias.mfa");
    // Device 0 has the alias key with an empty value and device 1 has no such key, which covers
    // both ways of naming no alias. The parameter name of device 1 shows that the rest of its
    // section is still applied.
    WriteScheme(
        path,
        L"[DEVCOUNT]\nCOUNT=2\n[DEV0]\nDEVID=SIM-CARD-1\nDevAliasName=\n"
        L"AssDocNames=$STATION$docs\\logo.orz\n[DEV1]\nDEVID=SIM-CARD-2\nParamName=Fiber20W\n");
    m_operator.ExpectFileDialog(L"mfa", path.StdString());
    CDlgDevDoc dlg;
    input::Click(Dialog(), kBtnOpen);
    Peek(dlg);
    input::Click(Dialog(), IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);

    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_EQ(Column(m_views[0], 0, kColAlias), L"Old 1");
    EXPECT_EQ(Column(m_views[0], 1, kColAlias), L"Old 2");
    EXPECT_EQ(ServiceDevice(L"SIM-CARD-1").m_strAlias, L"Old 1");
    EXPECT_EQ(ServiceDevice(L"SIM-CARD-2").m_strAlias, L"Old 2");
    EXPECT_EQ(ServiceDevice(L"SIM-CARD-2").m_strParName, L"Fiber20W");
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-1"), Names{L"logo.orz"});
}

// An old scheme of the same device count that cannot be replaced is reported, not taken for
// the saved one.
TEST_F(DevDocTest, ASchemeThatCannotBeReplacedIsReportedAsNotSaved) {
    Start();
    Associate(L"SIM-CARD-1", {L"logo.orz"});
    const CString path = SchemePath(L"two-cards.mfa");
    const std::string before = ReadBytes(path);
    m_operator.ExpectFileDialog(L"mfa", path.StdString());
    m_operator.ExpectMessageBox(L"IDS_MFA_SAVETIPS", IDOK);
    CDlgDevDoc dlg;
    input::Click(Dialog(), kBtnSave);
    input::Click(Dialog(), IDCANCEL);
    {
        // The limit covers just DoModal, where the queued Save runs. The write fails there, the
        // message box follows, and the dialog stays open for the queued Cancel.
        const ScopedFileSizeLimit fullDisk(16);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    // The failed save must leave the old scheme whole, neither shortened nor partly overwritten.
    EXPECT_EQ(ReadBytes(path), before);
}

// With the option set, device n has document n as soon as the dialog is open: device 0 plate,
// device 1 serial. Device 2 has no document of its number and loses the two it had, which OK then
// commits to the service.
TEST_F(DevDocTest, AssociatesDocumentsByDeviceNumber) {
    Start(Config({Card(L"SIM-CARD-1"), Card(L"SIM-CARD-2"), Card(L"SIM-CARD-3")},
                 {L"docs\\plate.orzx", L"docs\\serial.orzx"}));
    Associate(L"SIM-CARD-3", {L"plate.orzx", L"serial.orzx"});
    CDlgDevDoc dlg;
    tagDevDocOptions options;
    options.m_nAutoAssAsNo = 1;
    dlg.SetOptions(options);
    Peek(dlg);
    input::Click(Dialog(), IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);

    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_EQ(Column(m_views[0], 0, kColAssocDocs), L"plate.orzx");
    EXPECT_EQ(Column(m_views[0], 1, kColAssocDocs), L"serial.orzx");
    EXPECT_EQ(Column(m_views[0], 2, kColAssocDocs), L"");
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-1"), Names{L"plate.orzx"});
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-2"), Names{L"serial.orzx"});
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-3"), Names{});
}

// An association can be in the service and still not be shown. Card 2 goes offline before the
// dialog opens, so its cell stays empty, while the service keeps both documents after Cancel.
TEST_F(DevDocTest, DeviceWhoseMarkerIsNotReadyShowsNoAssociation) {
    Start();
    Associate(L"SIM-CARD-1", {L"plate.orzx"});
    Associate(L"SIM-CARD-2", {L"serial.orzx", L"logo.orz"});
    ASSERT_TRUE(Mgr().GetCard(L"SIM-CARD-2")->EnterOfflineMode());
    CDlgDevDoc dlg;
    Peek(dlg);
    input::Click(Dialog(), IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_EQ(Column(m_views[0], 0, kColAssocDocs), L"plate.orzx");
    EXPECT_EQ(Column(m_views[0], 1, kColAssocDocs), L"");
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-2"), (Names{L"serial.orzx", L"logo.orz"}));
}

// The document list edits the current device, which is device 0 until row 1 of the device list is
// clicked. Four views are taken: after the first two document clicks, after two more on the same
// document, after the change of device and after a click below the rows.
TEST_F(DevDocTest, ClicksInTheListsEditTheCurrentDevicesAssociation) {
    Start();
    for (const wchar_t* name : {L"new3.orz", L"new4.orz", L"new5.orz"}) {
        Frame().NewDoc(DocPath(name));
    }
    Associate(L"SIM-CARD-1", {});
    Associate(L"SIM-CARD-2", {L"logo.orz"});
    // The clicks address rows while the checks name files, so the IDs are pinned first: row n of
    // the list shows document n.
    ASSERT_EQ(DocId(L"logo.orz"), 2);
    ASSERT_EQ(DocId(L"new5.orz"), 5);
    CDlgDevDoc dlg;
    // Document 5 is clicked before document 2, yet the cell reads logo.orz;new5.orz: the
    // association is in document order, not click order. The two clicks also hit different
    // columns, and both count.
    input::ListClick(Dialog(), kListDoc, 5, 0);  // document 5
    input::ListClick(Dialog(), kListDoc, 2, 1);  // document 2
    Peek(dlg);
    input::ListClick(Dialog(), kListDoc, 2, 0);
    input::ListClick(Dialog(), kListDoc, 2, 0);
    Peek(dlg);
    input::ListClick(Dialog(), kListDev, 1, 1);
    Peek(dlg);
    input::ListClick(Dialog(), kListDev, -1, 0);  // the empty space below the rows
    Peek(dlg);
    input::Click(Dialog(), IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);

    ASSERT_EQ(m_views.size(), 4u);
    // Views 0 and 1 share these values because the two further clicks on document 2 leave the
    // association as it was.
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Column(m_views[i], 0, kColAssocDocs), L"logo.orz;new5.orz");
        EXPECT_EQ(m_views[i].docImages, (std::vector<int>{0, 0, 1, 0, 0, 1}));
        EXPECT_EQ(m_views[i].label, L"0：SIM-CARD-1");
    }
    EXPECT_EQ(m_views[0].docIds, (Names{L"0", L"1", L"2", L"3", L"4", L"5"}));
    // View 3 repeats view 2: a click on row -1 hits no device and leaves both the current device
    // and the selection alone.
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_views[i].label, L"1：SIM-CARD-2");
        EXPECT_EQ(m_views[i].docImages, (std::vector<int>{0, 0, 1, 0, 0, 0}));
        EXPECT_EQ(m_views[i].selectedDevRows, std::vector<int>{1});
    }
    // A document may belong to any number of devices.
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-1"), (Names{L"logo.orz", L"new5.orz"}));
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-2"), Names{L"logo.orz"});
}

// Without documents the click on row -1 falls into an empty list. OK must still close the dialog,
// with both devices listed and nothing associated.
TEST_F(DevDocTest, WithoutOpenDocumentsNothingIsAssociated) {
    Start(Config(sim::SimStationConfig::DefaultCards(), {}));
    CDlgDevDoc dlg;
    input::ListClick(Dialog(), kListDoc, -1, 0);
    Peek(dlg);
    input::Click(Dialog(), IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_TRUE(m_views[0].docIds.empty());
    ASSERT_EQ(m_views[0].devRows.size(), 2u);
    EXPECT_EQ(Column(m_views[0], 0, kColAssocDocs), L"");
    EXPECT_EQ(Column(m_views[0], 1, kColAssocDocs), L"");
}

// Clear works on the dialog's own copy. The first dialog clears and cancels, so the service keeps
// its associations and the frame counts no change; the second clears and confirms, which empties
// them.
TEST_F(DevDocTest, ClearEmptiesEveryAssociationUntilOk) {
    Start();
    Associate(L"SIM-CARD-1", {L"plate.orzx", L"serial.orzx"});
    Associate(L"SIM-CARD-2", {L"logo.orz"});
    CDlgDevDoc dlg;
    input::Click(Dialog(), kBtnClear);
    Peek(dlg);
    input::Click(Dialog(), IDCANCEL);
    const int changes = Frame().GetAssociationChanges();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Frame().GetAssociationChanges(), changes);
    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_EQ(Column(m_views[0], 0, kColAssocDocs), L"");
    EXPECT_EQ(Column(m_views[0], 1, kColAssocDocs), L"");
    EXPECT_EQ(m_views[0].docImages, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-1"), (Names{L"plate.orzx", L"serial.orzx"}));

    CDlgDevDoc confirmed;
    input::Click(Dialog(), kBtnClear);
    input::Click(Dialog(), IDOK);
    EXPECT_EQ(confirmed.DoModal(), IDOK);
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-1"), Names{});
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-2"), Names{});
}

// While the main card option is on, OK demands exactly one YES row: none and two each bring up
// their own message. With the option off the number of YES rows does not matter, and two rows
// commit two main devices.
TEST_F(DevDocTest, MainCardRulesOnOk) {
    Start();
    struct Case {
        int enabled;
        int yesRows;
        const wchar_t* message;  // null: OK commits and closes
    };
    const Case cases[] = {
        {1, 0, L"IDC_MSG_NOADD_MAINCARD"},
        {1, 1, nullptr},
        {1, 2, L"IDC_MSG_MAINCARD_LIMIT"},
        {0, 0, nullptr},
        {0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", rows " << c.yesRows);
        // A case that ends with OK writes its flags to the service, so each round starts by
        // clearing them.
        Mgr().GetCard(L"SIM-CARD-1")->SetMainDev(0);
        Mgr().GetCard(L"SIM-CARD-2")->SetMainDev(0);
        CDlgDevDoc dlg;
        input::SetCheck(Dialog(), kChkMainDev, c.enabled);
        // Rows are set from the top, so a count of 1 means SIM-CARD-1 alone and a count of 2 means
        // both. The comparisons with yesRows further down rely on this.
        for (int row = 0; row < c.yesRows; ++row) {
            input::ListClick(Dialog(), kListDev, row, kColMainDev);
            input::ChooseText(Dialog(), kListDev, L"YES");
        }
        input::Click(Dialog(), IDOK);
        if (c.message) {
            m_operator.ExpectMessageBox(c.message, IDOK);
            input::Click(Dialog(), IDCANCEL);  // still open after the message
            EXPECT_EQ(dlg.DoModal(), IDCANCEL);
            EXPECT_EQ(ServiceDevice(L"SIM-CARD-1").m_nMainDev, 0);
            EXPECT_EQ(ServiceDevice(L"SIM-CARD-2").m_nMainDev, 0);
        } else {
            EXPECT_EQ(dlg.DoModal(), IDOK);
            EXPECT_EQ(dlg.GetOptions().m_nMainDev, c.enabled);
            EXPECT_EQ(ServiceDevice(L"SIM-CARD-1").m_nMainDev, c.yesRows >= 1 ? 1 : 0);
            EXPECT_EQ(ServiceDevice(L"SIM-CARD-2").m_nMainDev, c.yesRows >= 2 ? 1 : 0);
        }
    }
}

// Alias edits differ from the others. The new alias is written to the service while the dialog is
// open and outlives a close without OK; the parameter choice and the added document live in the
// working copy and are dropped.
TEST_F(DevDocTest, AliasEditReachesTheServiceAtOnceAndSurvivesClose) {
    Start();
    Associate(L"SIM-CARD-1", {L"plate.orzx"});
    CDlgDevDoc dlg;
    input::ListClick(Dialog(), kListDoc, 1, 0);  // serial joins device 0 in the working copy
    input::ListClick(Dialog(), kListDev, 0, kColParam);
    input::ChooseText(Dialog(), kListDev, L"Fiber50W");
    input::ListClick(Dialog(), kListDev, 0, kColAlias);
    input::EnterText(Dialog(), kListDev, L"Laser A");
    CString aliasWhileOpen;
    // Reads the service from inside the modal loop, between the edit and the close. Capturing
    // locals by reference works because DoModal runs the task before this function returns.
    OnLoop([&] { Mgr().GetDevAliasName(L"SIM-CARD-1", aliasWhileOpen); });
    input::Close(Dialog());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    EXPECT_EQ(aliasWhileOpen, L"Laser A");
    const tagDevPar device = ServiceDevice(L"SIM-CARD-1");
    EXPECT_EQ(device.m_strAlias, L"Laser A");
    EXPECT_EQ(device.m_strParName, L"Default");
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-1"), Names{L"plate.orzx"});
}

// Save stops with a message before it asks for a path, which is why the script holds no file
// dialog.
TEST_F(DevDocTest, SaveWithoutDevicesIsRefused) {
    Start(Config({}, {L"docs\\plate.orzx"}));
    m_operator.ExpectMessageBox(L"IDS_MFA_NOASSTIPS ", IDOK);
    CDlgDevDoc dlg;
    Peek(dlg);
    input::Click(Dialog(), kBtnSave);  // no file dialog follows
    input::Click(Dialog(), IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_TRUE(m_views[0].devRows.empty());
    EXPECT_EQ(m_views[0].label, L"");
    // Read after the dialog has closed, since the object outlives its window. With no row to make
    // current, the device index is -1 and the label is empty.
    EXPECT_EQ(CDlgDevDocTestApi(dlg).CurDev(), -1);
}

// Four saves on one station: three with plate.orzx modified, one for each answer, and one
// unmodified into a missing folder. The two that write no scheme end with the same message.
TEST_F(DevDocTest, SaveAsksAboutModifiedDocumentsFirst) {
    Start();
    struct Case {
        const char* name;
        int answer;           // to the question about the modified document; 0: none asked
        const wchar_t* file;  // below the station folder
        bool written;
    };
    const Case cases[] = {
        {"yes saves the document", IDYES, L"schemes\\yes.mfa", true},
        {"no leaves it modified", IDNO, L"schemes\\no.mfa", true},
        {"cancel writes nothing", IDCANCEL, L"schemes\\cancel.mfa", false},
        {"a folder that does not exist", 0, L"nowhere\\scheme.mfa", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseDoc* plate = Frame().FindDoc(DocPath(L"plate.orzx"));
        ASSERT_NE(plate, nullptr);
        // An answer of 0 stands for no question, which needs an unmodified document. The other
        // cases mark it modified again, whatever the round before left.
        plate->SetModifiedFlag(c.answer != 0);
        const CString path = PathAppend(Folder(), c.file);
        m_operator.ExpectFileDialog(L"mfa", path.StdString());
        if (c.answer != 0) {
            m_operator.ExpectMessageBox(L"plate.orzx", c.answer);
        }
        if (!c.written) {
            m_operator.ExpectMessageBox(L"IDS_MFA_SAVETIPS", IDOK);
        }
        CDlgDevDoc dlg;
        input::Click(Dialog(), kBtnSave);
        input::Click(Dialog(), IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(FileExists(path), c.written);
        // Yes saves the document and so clears its flag, No and Cancel leave it set, and in the
        // last case it was not set at all.
        EXPECT_EQ(plate->IsModified(), c.answer == IDNO || c.answer == IDCANCEL);
    }
}

// The caption follows the language type in the settings, here 0 and 2, while the button text is
// compared with what the language service returns for its key.
TEST_F(DevDocTest, WindowTextsComeFromTheLanguageService) {
    Start();
    CIniFile* settings = CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0);
    for (int langType : {0, 2}) {
        SCOPED_TRACE(langType);
        settings->SetInt(L"SYSPAR", L"LANGTYPE", langType);
        CDlgDevDoc dlg;
        CString clear;
        bool identifyEnabled = true;
        std::vector<std::wstring> headers;
        // The child windows exist only while the dialog is open, so their texts and states are
        // fetched on its loop and checked afterwards.
        OnLoop([&] {
            dlg.GetDlgItem(kBtnClear)->GetWindowText(clear);
            identifyEnabled = dlg.GetDlgItem(12000)->IsWindowEnabled();
        });
        Peek(dlg);
        input::Click(Dialog(), IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ASSERT_FALSE(m_views.empty());
        EXPECT_EQ(m_views.back().caption,
                  langType == 2 ? L"Devices and Documents Configurtion" : L"设备文档关联");
        EXPECT_EQ(clear, (*m_station)->GetLang().GetString(L"IDC_BTN_CLEAR"));
        EXPECT_FALSE(identifyEnabled);
    }
}

}  // namespace
}  // namespace devdoc_testing
