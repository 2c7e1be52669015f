/*
 * Starts real stations in fresh copies of the sample folder and follows them through start, use
 * and stop: which language they speak, what a stop asks and saves, how they cope with a full disk
 * or oversized files, and how the document panel draws. A test that starts a station prepares its
 * home first and stops it before the folder is removed. Tests that need open documents with
 * unsaved changes share a fixture, and reach those documents through the station's frame. The
 * panel draws when its state is read, so the order of reads and edits matters in the drawing
 * tests.
 */
#include "app/markui-station/Station.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/IniFile.h"
#include "core/RunLog.h"
#include "host/BaseMarkMgr.h"

#include <atomic>

#include "host/CardPar.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/documents/SimDoc.h"
#include "sim/documents/SimDocRender.h"
#include "sim/documents/SimRectangle.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFolder.h"

using nlohmann::json;

namespace {

// A station folder made from the sample, with "SYSPAR"/"LANGTYPE" set to `langType`.
std::string HomeWithLangType(int langType) {
    const std::string home = ToNativePath(markui_test::MakeTestFolder("station").View()) + "home";
    // EXPECT is used throughout this helper because ASSERT returns without a value and so can't
    // stand in a function that returns a string.
    EXPECT_EQ(CStation::PrepareHome(home), "");
    const CString config = CString(Utf8ToWide(home + "/config/QorCAD.cfg"));
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(config, bytes));
    const size_t at = bytes.find("LANGTYPE=0");
    EXPECT_NE(at, std::string::npos);
    // 10 is the length of "LANGTYPE=0"; with langType 2 the text becomes "LANGTYPE=2" and the rest
    // of the sample stays as it was.
    bytes.replace(at, 10, "LANGTYPE=" + std::to_string(langType));
    EXPECT_TRUE(WriteFileAtomic(config, bytes));
    return home;
}

}  // namespace

TEST(Station, SpeaksTheConfiguredLanguageUnlessToldOtherwise) {
    struct Case {
        int langType;
        const char* lang;  // as --lang gives it
        const char* speaks;
    };
    // With an empty lang the configuration decides: 0 speaks zh and 2 speaks en. The last two rows
    // show that a given lang wins in both directions.
    const Case cases[] = {{0, "", "zh"}, {2, "", "en"}, {2, "zh", "zh"}, {0, "en", "en"}};
    for (const Case& c : cases) {
        const std::string home = HomeWithLangType(c.langType);
        CStation station;
        ASSERT_EQ(station.Start(home, {}, c.lang, 0.01), "");
        EXPECT_EQ(station.Language(), c.speaks) << c.langType << " " << c.lang;
        station.Stop();
        RemoveFolderTree(CString(Utf8ToWide(home)));
    }
}

TEST(Station, RelativeHomeIsTakenFromTheWorkingFolder) {
    const std::string absolute = CStation::AbsoluteHome("stations/left/");
    EXPECT_TRUE(IsAbsolutePath(CString(Utf8ToWide(absolute)))) << absolute;
    // "/stations/left" has 14 characters, so this also checks that the trailing slash is gone.
    // What stands before it depends on the working folder.
    EXPECT_EQ(absolute.substr(absolute.size() - 14), "/stations/left");
    EXPECT_EQ(CStation::AbsoluteHome("/srv/station"), "/srv/station");
}

namespace {

// A started station in a fresh copy of the sample with the first two documents modified.
class ModifiedStationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // LANGTYPE 2 makes the station speak English, which the expected questions and messages
        // rely on.
        m_home = HomeWithLangType(2);
        ASSERT_EQ(m_station.Start(m_home, {}, "", 0.01), "");
        m_station.Sim().GetFrame().GetAllBaseDocs(m_docs);
        // Two documents are modified and the third is left alone, so that a test can compare both
        // states.
        ASSERT_GE(m_docs.size(), 3u);
        m_docs[0]->SetModifiedFlag(true);
        m_docs[1]->SetModifiedFlag(true);
    }
    void TearDown() override {
        m_station.Stop();
        RemoveFolderTree(CString(Utf8ToWide(m_home)));
    }

    std::string m_home;
    CStation m_station;
    // Filled by the frame and not deleted here. The first two are plate.orzx and serial.orzx, the
    // order in which a stop asks about them.
    std::vector<CBaseDoc*> m_docs;
};

}  // namespace

TEST_F(ModifiedStationTest, StoppingAsksAboutEachUnsavedDocumentAsAHostDoes) {
    EXPECT_EQ(m_station.ModifiedDocuments(),
              (std::vector<std::string>{"plate.orzx", "serial.orzx"}));
    struct Case {
        int first, second;  // the answers, 0: not asked
        bool stops;
        bool firstSaved, secondSaved;
    };
    // Answering no lets the stop go ahead with the changes still unsaved. Cancel calls it off at
    // once: in the third case the second document is never asked about.
    const Case cases[] = {
        {IDNO, IDNO, true, false, false},
        {IDYES, IDCANCEL, false, true, false},  // the first is saved before the stop is called off
        {IDCANCEL, 0, false, false, false},
        {IDYES, IDYES, true, true, true},
    };
    for (const Case& c : cases) {
        // Set again for each case, as saving clears the flag: after the second case plate.orzx is
        // clean and would not be asked about.
        m_docs[0]->SetModifiedFlag(true);
        m_docs[1]->SetModifiedFlag(true);
        // A new operator for each case keeps an answer from one case from serving the next.
        platform::ScriptedOperator op(platform::GTestFailure());
        op.ExpectMessageBox(L"Save changes to plate.orzx?", c.first);
        if (c.second != 0) {
            op.ExpectMessageBox(L"Save changes to serial.orzx?", c.second);
        }
        EXPECT_EQ(m_station.ConfirmStop(), c.stops) << c.first << " " << c.second;
        EXPECT_EQ(m_docs[0]->IsModified(), !c.firstSaved);
        EXPECT_EQ(m_docs[1]->IsModified(), !c.secondSaved);
    }
}

TEST_F(ModifiedStationTest, DocumentPanelShowsUnsavedChangesAndTheDeviceAndSaves) {
    CDocumentPanel& panel = m_station.Document();
    json state = panel.State();
    EXPECT_EQ(state["title"], "plate.orzx");
    EXPECT_EQ(state["device"], json({{"id", "SIM-CARD-1"}, {"alias", "Left head"}}));
    EXPECT_EQ(state["docs"][0]["modified"], true);
    EXPECT_EQ(state["docs"][2]["modified"], false);

    // The path is taken from the panel's own state, so it has the form in which the panel looks
    // documents up.
    const std::string path = state["docs"][1]["path"];
    // Act returns an empty string on success and otherwise a sentence for the user.
    EXPECT_EQ(panel.Act({{"action", "save"}, {"path", path}}), "");
    EXPECT_EQ(panel.State()["docs"][1]["modified"], false);
    EXPECT_EQ(panel.Act({{"action", "save"}, {"path", "docs/none.orzx"}}),
              "that document is not open");
    // The language applies to the messages that follow, and the unknown action is quoted in the
    // text as it was given.
    panel.SetLanguage("zh");
    EXPECT_EQ(panel.Act({{"action", "print"}}), "未知的文档操作“print”");
}

namespace {}  // namespace

TEST(Station, AStopOnAFullDiskNamesTheFilesItCouldNotWrite) {
    const std::string home = HomeWithLangType(2);
    CStation station;
    ASSERT_EQ(station.Start(home, {}, "", 0.01), "");
    CIniFile* config = CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0);
    // Changed in memory only: the file read next still has the old content, and the stop has
    // something to write.
    config->SetString(L"MARKUI", L"CHANGED", L"while it ran");
    std::string before;
    ASSERT_TRUE(ReadFileBytes(CString(Utf8ToWide(home + "/config/QorCAD.cfg")), before));
    std::vector<std::string> lost;
    {
        // The limit holds just for the stop. It must be lifted before the checks, and the block's
        // end does that.
        markui_test::ScopedFileSizeLimit full(16);
        lost = station.Stop();
    }
    // A failed write is reported by its full native path, built from the home as it was passed to
    // Start.
    EXPECT_NE(std::find(lost.begin(), lost.end(), home + "/config/QorCAD.cfg"), lost.end())
        << ::testing::PrintToString(lost);
    std::string after;
    ASSERT_TRUE(ReadFileBytes(CString(Utf8ToWide(home + "/config/QorCAD.cfg")), after));
    EXPECT_EQ(after, before);  // the old file is whole
    // Stopping a station that has already stopped is allowed and does not report the lost files
    // again.
    EXPECT_TRUE(station.Stop().empty());
    RemoveFolderTree(CString(Utf8ToWide(home)));
}

namespace {

// Makes the file at path a sparse file of size bytes: as large as a reader sees, no disk used.
void MakeHuge(const std::string& path, off_t size) {
    // Mode "w" drops the sample's content or creates the file; ftruncate then extends it to the
    // wanted size without writing any data.
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(ftruncate(fileno(file), size), 0);
    std::fclose(file);
}

// Joins the run.log of each day's folder, so a test that runs past midnight still finds its lines.
std::string RunLogText() {
    std::string text;
    const CString folder = CRunLog::Instance()->GetLogFolder();
    for (const FolderEntry& day : ListFolder(folder)) {
        std::string bytes;
        ReadFileBytes(PathAppend(folder, day.name) + L"\\run.log", bytes);
        text += bytes;
    }
    return text;
}

}  // namespace

// A document and a language table far too large to hold are refused before they are read; the
// station starts without them and says which, in its warnings and in the run log.
TEST(Station, StartsWithoutFilesTooLargeToHoldAndSaysWhich) {
    const std::string home = HomeWithLangType(2);
    // 200 shifted left by 20 is 209,715,200 bytes, or 200 MiB, well over the 64 MiB that the log
    // line below names.
    MakeHuge(home + "/docs/serial.orzx", off_t{200} << 20);
    MakeHuge(home + "/lang/en.txt", off_t{200} << 20);
    CStation station;
    ASSERT_EQ(station.Start(home, {}, "", 0.01), "");
    const std::vector<std::string> warnings = station.StartWarnings();
    // Both parts must stand in the same warning, so another warning that happens to name the file
    // doesn't count.
    const auto mentions = [&](const std::string& file) {
        return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& warning) {
            return warning.find(file) != std::string::npos &&
                   warning.find("larger than") != std::string::npos;
        });
    };
    EXPECT_TRUE(mentions("serial.orzx")) << ::testing::PrintToString(warnings);
    EXPECT_TRUE(mentions("en.txt")) << ::testing::PrintToString(warnings);
    std::vector<std::string> titles;
    std::vector<CBaseDoc*> docs;
    station.Sim().GetFrame().GetAllBaseDocs(docs);
    for (CBaseDoc* doc : docs) {
        titles.push_back(WideToUtf8(doc->GetTitle().StdString()));
    }
    // Only the oversized document is left out; the one beside it still opens.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "serial.orzx"), 0);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "plate.orzx"), 1);
    const std::string log = RunLogText();
    EXPECT_NE(log.find("station start: "), std::string::npos);
    EXPECT_NE(log.find("serial.orzx is larger than 64 MiB"), std::string::npos);
    station.Stop();
    RemoveFolderTree(CString(Utf8ToWide(home)));
}

TEST_F(ModifiedStationTest, DocumentPanelDrawsAgainOnlyWhenTheDocumentChangesAndTellsItsEdits) {
    // Time moves only when the test advances it, so the five seconds below pass at once and
    // nothing else can age the drawing.
    platform::ScopedManualClock clock;
    CDocumentPanel& panel = m_station.Document();
    std::atomic<int> told{0};
    ASSERT_TRUE(panel.SetChangeListener([&] { ++told; }));
    // Reading the state draws the document, and MayHaveChanged then answers relative to this
    // drawing.
    const std::string first = panel.State()["image"];
    ASSERT_FALSE(first.empty());
    platform::ManualClock::Advance(5000);
    EXPECT_FALSE(panel.MayHaveChanged()) << "an unchanged document is not drawn again over time";

    auto* active = dynamic_cast<sim::CSimDoc*>(m_station.Sim().GetFrame().GetActiveBaseDoc());
    ASSERT_NE(active, nullptr);
    // Only the increase counts, as the listener may have been called before the edit.
    const int before = told;
    active->AddShape(std::make_unique<sim::CSimRectangle>(RectF{-40, 40, 80, 80}));
    EXPECT_GT(told, before) << "an edit tells the console";
    EXPECT_TRUE(panel.MayHaveChanged());
    // This read takes up the edit, which is why the next question is answered with no.
    EXPECT_NE(panel.State()["image"], first);
    EXPECT_FALSE(panel.MayHaveChanged());

    // A pen's colour edited in place changes the drawing too.
    const std::string second = panel.State()["image"];
    ASSERT_FALSE(active->GetPenList().empty());
    // The colours are written straight into the pen list, with no call on the document that could
    // announce an edit. Flipping the bits of one byte makes each colour differ from what it was,
    // whatever that was.
    for (tagPenPar& pen : active->GetPenList()) {
        pen.m_dwColor ^= 0x00FF00;
    }
    EXPECT_TRUE(panel.MayHaveChanged());
    EXPECT_NE(panel.State()["image"], second);
}

TEST_F(ModifiedStationTest, DocumentPanelDrawsALargeDocumentInPiecesToTheSameImage) {
    sim::CSimFrame& frame = m_station.Sim().GetFrame();
    sim::CSimDoc* doc = frame.NewDoc(CString(Utf8ToWide(m_home + "/docs/large.orz")));
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 60000; ++i) {
        // 300 columns and 200 rows: x runs from -45 to 299 * 0.3 - 45 = 44.7 and y from -40 to 199
        // * 0.4 - 40 = 39.6. At 0.2 by 0.3 the rectangles leave gaps of 0.1, so none hides
        // another.
        const float x = static_cast<float>(i % 300) * 0.3f - 45;
        const float y = static_cast<float>(i / 300) * 0.4f - 40;
        doc->AddShape(std::make_unique<sim::CSimRectangle>(RectF{x, y, 0.2f, 0.3f}));
    }
    // The panel draws the active document, so the new one has to be made active first.
    frame.SetActiveBaseDoc(doc);
    CDocumentPanel& panel = m_station.Document();
    int told = 0;
    panel.SetChangeListener([&] { ++told; });
    int looks = 0;
    std::string image;
    // Each read of the state carries the drawing a bounded step further. The cap ends the loop if
    // the drawing never finishes, and the check after it then fails.
    do {
        image = panel.State()["image"];
        ++looks;
    } while (panel.Drawing() && looks < 100000);
    EXPECT_FALSE(panel.Drawing());
    EXPECT_GT(looks, 1) << "60,000 shapes take more than one look's budget";
    // The last look finishes the drawing and need not ask for another: four looks need at least
    // three calls.
    EXPECT_GE(told, looks - 1) << "each unfinished look asks for another";
    const tagCardPar* set = frame.GetCardParByDocPath(doc->GetPathName());
    // Draws the same document in one go, with a field size of 100 when no card parameters are
    // found for its path. The encoded images must match exactly, so drawing in pieces may not
    // leave a trace.
    const std::string whole =
        sim::RenderDocumentPng(*doc, set != nullptr ? set->m_dFieldSize : 100,
                               CDocumentPanel::kWidth, CDocumentPanel::kHeight);
    EXPECT_EQ(image, "data:image/png;base64," + CDocumentPanel::Base64(whole));
}
