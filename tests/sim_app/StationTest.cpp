/*
 * Drives whole simulated stations through the station object, its frame and its documents, and
 * checks the outcome in files, windows, pixels and language texts. Most tests build a
 * CSimTestStation, stop at once if Started() is false, and then reach everything through the
 * station's frame, whose document list and active document they edit. Checks of what was saved
 * close the documents and open them again by path, so the compared values come from disk. Two
 * tests do without that helper, because they cover a start that fails and the creation of a
 * station folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "platform/windows/Draw.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDocRender.h"
#include "sim/documents/SimTextShape.h"
#include "sim/frame/SimPassword.h"
#include "sim/frame/SimView.h"
#include "tests/support/SimTestStation.h"
#include "tests/support/TestFolder.h"

namespace {

TEST(Station, StartsWithTheSampleDocumentsCardsAndChineseTexts) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    EXPECT_TRUE(station->GetStartWarnings().empty());
    sim::CSimFrame& frame = station->GetFrame();
    std::vector<CBaseDoc*> docs;
    frame.GetAllBaseDocs(docs);
    // Must be an ASSERT: docs[0] is read right below, and a shorter list would be indexed past its
    // end.
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(frame.GetActiveBaseDoc(), docs[0]);
    EXPECT_EQ(docs[0]->GetTitle(), CString(L"plate.orzx"));
    EXPECT_EQ(docs[0]->GetPenList().size(), 4u);
    EXPECT_EQ(frame.GetCurDevID(), CString(L"SIM-CARD-1"));
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_MARK_FINISH"),
              CString(L"\u6807\u523B\u5B8C\u6210"));
    // "AUTOASS" is on in the sample: every document went to the first card.
    for (CBaseDoc* doc : docs) {
        EXPECT_EQ(station->GetMarkMgr().GetDevNoByDocId(doc->GetPathName()),
                  CString(L"SIM-CARD-1"));
    }
    // The plan and scheme name the station's own documents.
    CIniFile plan(PathAppend(station.Folder(), L"plans\\sample.fcd"), true);
    // The expected path is built from this station's own folder, so a plan that still named the
    // sample's folder would fail here.
    EXPECT_EQ(plan.GetString(L"ITEM_1_0", L"FILENAME", L""),
              PathAppend(station.Folder(), L"docs\\plate.orzx"));
    EXPECT_TRUE(FileExists(plan.GetString(L"ITEM_1_0", L"FILENAME", L"")));
}

TEST(Station, AMarkAdvancesTheSerialNumberWhichSurvivesASave) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    CBaseDoc* doc = station->GetFrame().GetActiveBaseDoc();
    // The serial text is the second shape of the plate document. The index and the cast both
    // depend on the sample's shape order, so reordering the sample breaks this test and the thread
    // test.
    auto* text = dynamic_cast<sim::CSimTextShape*>(doc->GetShapeList()[1]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), L"LOT-0001");
    tagMarkCtlData ctl;
    text->PrepareBeforeMark(ctl, 0);
    // The count goes from 0 before the run to 2 after it, so two parts were marked and the serial
    // steps twice: LOT-0001 becomes LOT-0003.
    text->CleanupAfterMark(0, 2, ctl);
    // The serial was advanced through the shape itself, so the test raises the modified flag by
    // hand; a successful save has to clear it again.
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_FALSE(doc->IsModified());

    sim::CSimFrame& frame = station->GetFrame();
    // Copied before the close, since neither doc nor text may be used once the documents are
    // closed.
    const CString path = doc->GetPathName();
    frame.CloseEveryBaseDoc(1);
    EXPECT_EQ(frame.GetActiveBaseDoc(), nullptr);
    ASSERT_TRUE(frame.OpenBaseDoc(path, 1));
    // The shape is looked up afresh in the reopened document. The old text pointer belonged to the
    // closed one and would prove nothing about the file.
    auto* reread = dynamic_cast<sim::CSimTextShape*>(frame.GetActiveBaseDoc()->GetShapeList()[1]);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetText(), L"LOT-0003");
}

TEST(Station, ADamagedDocumentIsRefusedWithAClearError) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    const CString path = PathAppend(station.Folder(), L"docs\\plate.orzx");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    // Half of the bytes remain, so the beginning of the file is intact and the end is gone; the
    // error expected below accordingly speaks of the body.
    ASSERT_TRUE(WriteFileAtomic(path, bytes.substr(0, bytes.size() / 2)));
    sim::CSimFrame& frame = station->GetFrame();
    // The station opened this document when it started. Closing it first makes the next open
    // depend on the damaged file.
    frame.CloseEveryBaseDoc(1);
    EXPECT_FALSE(frame.OpenBaseDoc(path, 1));
    // Two levels report the failure: the frame says which document could not be opened, and the
    // document files object below says why.
    EXPECT_EQ(frame.LastError(), L"cannot open " + path.StdString());
    EXPECT_NE(station->GetDocFiles().LastError().find(L"is damaged: the body has"),
              std::wstring::npos);
    EXPECT_EQ(frame.GetActiveBaseDoc(), nullptr);
}

TEST(Station, ThePasswordIsStoredOnlyAsAHash) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    ASSERT_TRUE(station->SetConfigPassword(L"4711"));
    // Held as a copy, so the check below works on the entry as it was right after the password was
    // set.
    const std::wstring entry = station->GetFrame().GetSysPar().szEntry;
    EXPECT_TRUE(sim::VerifyPassword(entry, L"4711"));
    std::string file;
    // Reads the raw bytes of the configuration instead of one key, so the plain digits would be
    // found under whatever key they were written.
    ASSERT_TRUE(ReadFileBytes(PathAppend(station.Folder(), L"config\\QorCAD.cfg"), file));
    EXPECT_EQ(file.find("4711"), std::string::npos);
    EXPECT_NE(file.find("ENTRY=$A2$"), std::string::npos);
    ASSERT_TRUE(station->SetConfigPassword(L""));
    EXPECT_EQ(station->GetFrame().GetSysPar().szEntry[0], L'\0');
}

TEST(Station, AFolderWithoutConfigurationDoesNotStart) {
    sim::SimStationConfig config;
    // The test never creates this folder, so the start has to fail on the missing configuration
    // and name it in the error text.
    config.m_strFolder = ToLogicalPath(::testing::TempDir() + "markui_no_station");
    sim::CSimStation station(config);
    std::wstring error;
    EXPECT_FALSE(station.Start(error));
    EXPECT_NE(error.find(L"has no config\\QorCAD.cfg"), std::wstring::npos);
}

// A new station is either complete or absent: it is copied beside its place and moved in whole,
// a temporary folder of a killed start is removed, and a folder that holds something else is
// left as it is.
TEST(Station, ANewStationFolderIsCompleteOrAbsent) {
    namespace fs = std::filesystem;
    // The names are appended to base without a separator, which relies on base already ending in
    // one. root is the same folder in native form, for the std::filesystem calls.
    const CString base = markui_test::MakeTestFolder("sim-create");
    const std::string root = ToNativePath(base.StdString());
    const CString sample = CString(MARKUI_SOURCE_DIR "/sim/sample");
    const CString home = base + L"home";
    std::wstring error;

    // A leftover of a killed start, and an empty folder made by hand.
    fs::create_directories(root + "/home.partial/config");
    // An empty target folder does not count as occupied and gets filled, while the folder with a
    // single file further down must be refused.
    fs::create_directories(root + "/home");
    ASSERT_TRUE(sim::CSimStation::CreateFromSample(sample, home, error)) << WideToUtf8(error);
    EXPECT_TRUE(FileExists(home + L"\\config\\QorCAD.cfg"));
    // Covers two things at once: the leftover was cleared away, and the new temporary copy was
    // moved to its final place and not left beside it.
    EXPECT_FALSE(PathExists(base + L"home.partial"));

    // A sample that cannot be copied whole leaves no station behind.
    fs::copy(ToNativePath(sample.StdString()), root + "/broken", fs::copy_options::recursive);
    // The link's target does not exist, so this one entry cannot be copied although the rest of
    // the sample can. The copy thus fails partway, and neither the target nor its partial folder
    // may stay behind.
    fs::create_symlink(root + "/nowhere", root + "/broken/docs/lost.orz");
    EXPECT_FALSE(sim::CSimStation::CreateFromSample(base + L"broken", base + L"second", error));
    EXPECT_FALSE(PathExists(base + L"second"));
    EXPECT_FALSE(PathExists(base + L"second.partial"));

    // A folder with other content is never replaced.
    fs::create_directories(root + "/mine");
    // The stream is a temporary that is closed at the end of this statement, so the file is on
    // disk before the next call looks into the folder.
    std::ofstream(root + "/mine/notes.txt") << "keep";
    EXPECT_FALSE(sim::CSimStation::CreateFromSample(sample, base + L"mine", error));
    EXPECT_NE(error.find(L"is not empty"), std::wstring::npos);
    EXPECT_TRUE(FileExists(base + L"mine\\notes.txt"));
    RemoveFolderTree(base);
}

}  // namespace

namespace {

TEST(StationView, TheDrawingShowsShapesInTheirPenColoursAndTheSelection) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    auto* doc = station->GetFrame().GetActiveSimDoc();
    ASSERT_NE(doc, nullptr);
    doc->SelectShape(0, true);  // the frame, pen 1 "Border", red
    CDrawSurface surface(200, 200);
    sim::RenderDocument(*doc, 100, surface);
    int red = 0, blue = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Each comparison adds 0 or 1, so the loop counts pixels of exactly pure red and pure
            // blue. A blended pixel counts as neither, and the limits below are therefore lower
            // bounds.
            red += surface.GetPixel(x, y) == MakeArgb(255, 0, 0);
            blue += surface.GetPixel(x, y) == MakeArgb(0, 0, 255);
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 50);  // the dotted selection frame
    EXPECT_EQ(sim::RenderDocumentPng(*doc, 100, 0, 0), "");
    // A PNG file starts with the byte 0x89 followed by the letters "PNG", hence the three
    // characters from position 1.
    EXPECT_EQ(sim::RenderDocumentPng(*doc, 100, 64, 48).substr(1, 3), "PNG");
}

}  // namespace

namespace {

TEST(StationDocs, ClosingEveryDocumentOffersModifiedOnesForSaving) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    sim::CSimFrame& frame = station->GetFrame();
    std::vector<CBaseDoc*> docs;
    frame.GetAllBaseDocs(docs);
    ASSERT_EQ(docs.size(), 3u);
    for (CBaseDoc* doc : docs) {
        // Pen 2 serves as a marker that differs from the stored default 0, so the reopened
        // documents show whether the change was saved.
        doc->SetDefaultPen(2);
        doc->SetModifiedFlag(true);
    }
    // Both paths are taken now because the documents behind docs[0] and docs[1] will be closed
    // before the paths are needed.
    const CString plate = docs[0]->GetPathName();
    const CString serial = docs[1]->GetPathName();
    // The answers are set up before the close, which asks its questions while it runs: Yes saves
    // and closes, No closes without saving, Cancel keeps the document open.
    platform::ScriptedOperator op(platform::GTestFailure());
    op.ExpectMessageBox(L"plate.orzx", IDYES);
    op.ExpectMessageBox(L"serial.orzx", IDNO);
    op.ExpectMessageBox(L"logo.orz", IDCANCEL);
    frame.CloseEveryBaseDoc(1);

    // The vector still holds the three old pointers, two of them to closed documents. A size of 1
    // afterwards shows that the call replaces the contents and does not append.
    frame.GetAllBaseDocs(docs);
    ASSERT_EQ(docs.size(), 1u);  // Cancel kept the logo open
    EXPECT_EQ(docs[0]->GetTitle(), CString(L"logo.orz"));
    EXPECT_EQ(frame.GetActiveBaseDoc(), docs[0]);
    ASSERT_TRUE(frame.OpenBaseDoc(plate, 1));
    EXPECT_EQ(frame.GetActiveBaseDoc()->GetDefaultPen(), 2);  // saved
    ASSERT_TRUE(frame.OpenBaseDoc(serial, 1));
    EXPECT_EQ(frame.GetActiveBaseDoc()->GetDefaultPen(), 0);  // discarded
}

}  // namespace

namespace {

TEST(StationFrame, IsTheMainFrameAndRepaintsTheViewOfAMovedSelection) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    sim::CSimFrame& frame = station->GetFrame();
    EXPECT_EQ(CBaseFrame::GetMainFrame(), &frame);
    auto* doc = frame.GetActiveSimDoc();
    auto* view = dynamic_cast<sim::CSimView*>(frame.GetActiveBaseView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetBaseDoc(), doc);
    EXPECT_FALSE(view->HasSelection());
    doc->MoveSelShapes(1, 1, true);  // nothing selected: nothing moves, nothing repaints
    EXPECT_EQ(view->GetRepaintCount(), 0);
    EXPECT_FALSE(doc->IsModified());
    doc->SelectShape(0, true);
    const RectF before = doc->GetShapeList()[0]->GetRectangle();
    doc->MoveSelShapes(1.5, -2, true);
    const RectF after = doc->GetShapeList()[0]->GetRectangle();
    EXPECT_DOUBLE_EQ(after.X, before.X + 1.5);
    EXPECT_DOUBLE_EQ(after.Y, before.Y - 2);
    // Selecting the shape and moving it raised the count by one in total, not once for each step.
    EXPECT_EQ(view->GetRepaintCount(), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(view->HasSelection());
    // Called directly here; the test below reaches the same handler through a window message.
    frame.OnAssociationChanged();  // kMsgAssociationChanged repaints every view
    EXPECT_EQ(view->GetRepaintCount(), 2);
    EXPECT_EQ(frame.GetAssociationChanges(), 1);
    // The device status table is the device service's, seen through the frame.
    station->GetMarkMgr().GetCard(L"SIM-CARD-1")->SetDoorClosed(false);
    tagDevStatus status;
    ASSERT_TRUE(frame.GetDevStatus(0, status));
    EXPECT_FALSE(status.m_bDoorClosed);
    // No card has index 5, so the call reports failure instead of a status.
    EXPECT_FALSE(frame.GetDevStatus(5, status));
}

}  // namespace

namespace {

TEST(StationFrame, HandlesTheSelectedDeviceAndAssociationMessagesAndTimer113) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    sim::CSimFrame& frame = station->GetFrame();
    ASSERT_NE(frame.GetSafeHwnd(), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), &frame);
    // The message carries the address of this local. SendMessage returns only after the handler
    // has run, so the string outlives its use; with a posted message it might not.
    const CString device = L"SIM-CARD-2";
    ::SendMessage(frame.GetSafeHwnd(), kMsgSelectedDeviceChanged, 0,
                  reinterpret_cast<LPARAM>(&device));
    EXPECT_EQ(frame.GetCurDevID(), device);
    ::SendMessage(frame.GetSafeHwnd(), kMsgAssociationChanged, 0, 0);
    EXPECT_EQ(frame.GetAssociationChanges(), 1);
    frame.SetFrameTimer(1000);
    EXPECT_EQ(frame.GetFrameTimerPeriod(), 1000u);
    // The active document's view is a visible child of the frame, the others are hidden.
    std::vector<CBaseDoc*> docs;
    frame.GetAllBaseDocs(docs);
    // The view and the window are different bases of one object, so a dynamic_cast crosses between
    // them; the ASSERT below catches a view that is no window.
    auto* active = dynamic_cast<CWnd*>(docs[0]->GetBaseView());
    auto* other = dynamic_cast<CWnd*>(docs[1]->GetBaseView());
    ASSERT_TRUE(active && other);
    EXPECT_EQ(active->GetParent(), &frame);
    EXPECT_TRUE(active->IsWindowVisible());
    EXPECT_FALSE(other->IsWindowVisible());
    // The names keep their meaning from before the switch: active is still the first document's
    // view and must now be hidden, other the second's and must be shown.
    frame.SetActiveBaseDoc(docs[1]);
    EXPECT_FALSE(active->IsWindowVisible());
    EXPECT_TRUE(other->IsWindowVisible());
}

}  // namespace

namespace {

TEST(StationLanguage, SwitchesAndFallsBackToEnglishWhenAFileIsDamaged) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    ASSERT_TRUE(station->SetLanguage(L"en"));
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_MARK_FINISH"), CString(L"Finished"));
    // Chinese is selected again before its file is damaged, so the English text seen at the end
    // can only come from the fallback.
    ASSERT_TRUE(station->SetLanguage(L"zh"));
    const CString zh = PathAppend(station.Folder(), L"lang\\zh.txt");
    ASSERT_TRUE(WriteFileAtomic(zh, "#markui-lang 1\nIDS_MARK_FINISH\n"));
    // A false result does not mean that nothing changed: the station has moved to English, as the
    // last two checks show.
    EXPECT_FALSE(station->SetLanguage(L"zh"));
    EXPECT_NE(station->GetLang().LastError().find(L"line 2: entry without '='"),
              std::wstring::npos);
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_MARK_FINISH"), CString(L"Finished"));
    EXPECT_EQ(station->GetLang().GetLanguage(), CString(L"en"));
}

}  // namespace
