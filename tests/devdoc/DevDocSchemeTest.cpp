// The scheme file: written byte for byte, read back into a working copy whose dialog window
// does not exist (as the marking control bar restores a scheme).

#include <random>
#include <string>
#include <vector>

#include "devdoc/DevDocScheme.h"
#include "platform/text/Profile.h"
#include "tests/devdoc/DevDocTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KilledSaver.h"
#include "tests/support/TestFolder.h"

namespace devdoc_testing {
namespace {

using Names = std::vector<std::wstring>;
using Table = std::vector<Names>;

// Two cards and the three sample documents; card 1 holds plate, card 2 serial.
class SchemeLoadTest : public DevDocTest {
protected:
    void SetUp() override {
        Start();
        Associate(L"SIM-CARD-1", {L"plate.orzx"});
        Associate(L"SIM-CARD-2", {L"serial.orzx"});
    }
};

TEST_F(SchemeLoadTest, ReadsSchemesIntoTheWorkingCopy) {
    struct Case {
        const char* name;
        const wchar_t* text;
        Table table;     // per device, the file names of its association list
        Names openDocs;  // what is open afterwards
    };
    const Case cases[] = {
        {"device id differing only in case",
         L"[DEVCOUNT]\nCOUNT=1\n[DEV0]\nDEVID=sim-CARD-2\nMainDev=YES\n"
         L"AssDocNames=$STATION$docs\\logo.orz\nDevAliasName=Right head\nParamName=Fiber50W\n",
         {{}, {L"logo.orz"}},
         {L"logo.orz"}},
        {"one document for two devices",
         L"[DEVCOUNT]\nCOUNT=2\n[DEV0]\nDEVID=SIM-CARD-1\nAssDocNames=$STATION$docs\\serial.orzx\n"
         L"[DEV1]\nDEVID=SIM-CARD-2\nAssDocNames=$STATION$DOCS\\SERIAL.ORZX\n",
         {{L"serial.orzx"}, {L"serial.orzx"}},
         {L"serial.orzx"}},
        {"trailing separator and empty pieces",
         L"[DEVCOUNT]\nCOUNT=1\n[DEV0]\nDEVID=SIM-CARD-1\n"
         L"AssDocNames=;$STATION$docs\\logo.orz;; ;$STATION$docs\\plate.orzx;\n",
         {{L"logo.orz", L"plate.orzx"}, {}},
         {L"logo.orz", L"plate.orzx"}},
        {"entries beyond the count and unknown devices are not read",
         L"[DEVCOUNT]\nCOUNT=2\n[DEV0]\nDEVID=SIM-CARD-1\nAssDocNames=$STATION$docs\\logo.orz\n"
         L"[DEV1]\nDEVID=SIM-CARD-7\nAssDocNames=$STATION$docs\\plate.orzx\n"
         L"[DEV2]\nDEVID=SIM-CARD-2\nAssDocNames=$STATION$docs\\serial.orzx\n",
         {{L"logo.orz"}, {}},
         {L"logo.orz"}},
        {"a damaged count is bounded by the sections present",
         L"[DEVCOUNT]\nCOUNT=2000000000\n[DEV1]\nDEVID=SIM-CARD-2\n"
         L"AssDocNames=$STATION$docs\\logo.orz\n",
         {{}, {L"logo.orz"}},
         {L"logo.orz"}},
        {"a document that cannot be opened is left out",
         L"[DEVCOUNT]\nCOUNT=1\n[DEV0]\nDEVID=SIM-CARD-1\n"
         L"AssDocNames=$STATION$docs\\missing.orz;$STATION$docs\\plate.orzx\n",
         {{L"plate.orzx"}, {}},
         {L"plate.orzx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the three sample documents.
        for (const wchar_t* doc : {L"plate.orzx", L"serial.orzx", L"logo.orz"}) {
            Frame().OpenBaseDoc(DocPath(doc), 1);
        }
        const CString path = SchemePath(L"case.mfa");
        WriteScheme(path, c.text);
        CDlgDevDoc dlg;
        EXPECT_EQ(dlg.LoadScheme(path), 1);
        EXPECT_EQ(TableOf(dlg), c.table);
        EXPECT_EQ(CDlgDevDocTestApi(dlg).DevCount(), 2);
        EXPECT_EQ(dlg.GetSchemePath(), path);
        EXPECT_EQ(OpenDocs(), c.openDocs);
    }
}

TEST_F(SchemeLoadTest, TakesParameterSetAliasAndMainCardWithoutCommitting) {
    const CString path = SchemePath(L"fields.mfa");
    WriteScheme(path,
                L"[DEVCOUNT]\nCOUNT=2\n[DEV0]\nDEVID=SIM-CARD-1\nMainDev=yes\nAssDocNames=\n"
                L"DevAliasName=Front head\nParamName=Fiber50W\n[DEV1]\nDEVID=SIM-CARD-2\n"
                L"MainDev=YES\nAssDocNames=$STATION$docs\\logo.orz\n");
    const CString aliasBefore = ServiceDevice(L"SIM-CARD-1").m_strAlias;
    ASSERT_NE(aliasBefore, L"Front head");
    CDlgDevDoc dlg;
    dlg.LoadScheme(path);
    const std::vector<tagDevPar>& devices = dlg.GetDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].m_strParName, L"Fiber50W");
    EXPECT_EQ(devices[0].m_strAlias, L"Front head");
    EXPECT_EQ(devices[0].m_nMainDev, 0);  // only "YES" exactly names the main card
    EXPECT_TRUE(devices[0].m_docs.empty());
    EXPECT_EQ(devices[1].m_nMainDev, 1);
    EXPECT_EQ(devices[1].m_strParName, L"");  // missing keys read as empty
    ASSERT_EQ(devices[1].m_docs.size(), 1u);
    EXPECT_EQ(CString(devices[1].m_docs[0].m_strPath), DocPath(L"logo.orz"));
    // Nothing reached the service.
    EXPECT_EQ(ServiceDevice(L"SIM-CARD-1").m_strAlias, aliasBefore);
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-2"), Names{L"serial.orzx"});
    // The owner commits the loaded scheme itself.
    dlg.Apply();
    EXPECT_EQ(ServiceDevice(L"SIM-CARD-1").m_strAlias, L"Front head");
    EXPECT_EQ(ServiceDevice(L"SIM-CARD-2").m_nMainDev, 1);
    EXPECT_EQ(ServiceDocs(L"SIM-CARD-2"), Names{L"logo.orz"});
}

TEST_F(SchemeLoadTest, MissingSchemeChangesNothing) {
    for (const wchar_t* name : {L"absent.mfa", L"nocount.mfa"}) {
        SCOPED_TRACE(platform::Utf8(name));
        const CString path = SchemePath(name);
        if (CString(name) == L"nocount.mfa") {
            WriteScheme(path, L"[DEV0]\nDEVID=SIM-CARD-1\nAssDocNames=$STATION$docs\\logo.orz\n");
        }
        Frame().GetActiveSimDoc()->SetModifiedFlag(true);  // closing would ask
        CDlgDevDoc dlg;
        EXPECT_EQ(dlg.LoadScheme(path), 1);
        EXPECT_EQ(OpenDocs(), (Names{L"plate.orzx", L"serial.orzx", L"logo.orz"}));
        EXPECT_EQ(TableOf(dlg), (Table{{L"plate.orzx"}, {L"serial.orzx"}}));
    }
}

// A file that cannot be a scheme (nothing in it, binary, UTF-16 or NUL-laden text) is not read
// as an empty one: the load says why and leaves the working copy and the open documents alone.
TEST_F(SchemeLoadTest, AFileThatIsNoSchemeIsReportedAndChangesNothing) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes;
        const wchar_t* why;
    } cases[] = {
        {"empty", "", L"is empty"},
        {"NUL-laden", "[DEVCOUNT]\r\nCOUNT=1\0\0\r\n"s, L"NUL bytes"},
        {"UTF-16", "\xFF\xFE[\0D\0E\0V\0"s, L"NUL bytes"},
        {"binary",
         "\x7F"
         "ELF\x02\x01\x01\x03\x04",
         L"binary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = SchemePath(L"bad.mfa");
        ASSERT_TRUE(WriteFileAtomic(path, c.bytes));
        EXPECT_NE(SchemeFileProblem(path).Find(c.why), -1)
            << platform::Utf8(SchemeFileProblem(path).GetString());
        m_operator.ExpectMessageBox(c.why, IDOK);
        CDlgDevDoc dlg;
        EXPECT_EQ(dlg.LoadScheme(path), 0);
        EXPECT_EQ(OpenDocs(), (Names{L"plate.orzx", L"serial.orzx", L"logo.orz"}));
        EXPECT_EQ(TableOf(dlg), (Table{{L"plate.orzx"}, {L"serial.orzx"}}));
    }
    EXPECT_EQ(SchemeFileProblem(SchemePath(L"absent.mfa")), L"");
}

// A shorter scheme written over a longer one: "COUNT" and the first entries change in place,
// the third entry stays in the file and is never read again.
TEST_F(DevDocTest, ShorterSchemeLeavesStaleSectionsThatAreNeverRead) {
    Start(Config({Card(L"SIM-CARD-1"), Card(L"SIM-CARD-2"), Card(L"SIM-CARD-3")},
                 {L"docs\\plate.orzx", L"docs\\serial.orzx", L"docs\\logo.orz"}));
    Associate(L"SIM-CARD-1", {L"plate.orzx"});
    Associate(L"SIM-CARD-2", {L"serial.orzx"});
    Associate(L"SIM-CARD-3", {L"logo.orz"});
    const CString path = SchemePath(L"shrink.mfa");
    {
        CDlgDevDoc three;
        three.LoadScheme(path);  // no such file yet: the service's association
        ASSERT_EQ(three.SaveScheme(), 1);
    }
    Mgr().GetCard(L"SIM-CARD-3")->SetConnected(false);
    {
        CDlgDevDoc two;
        two.LoadScheme(path);
        ASSERT_EQ(CDlgDevDocTestApi(two).DevCount(), 2);
        ASSERT_EQ(two.SaveScheme(), 1);
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_NE(bytes.find("COUNT=2\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[DEV2]\r\nDEVID=SIM-CARD-3\r\n"), std::string::npos);

    Mgr().GetCard(L"SIM-CARD-3")->SetConnected(true);
    Mgr().DeAllDocFromDev(L"SIM-CARD-3");
    CDlgDevDoc again;
    again.LoadScheme(path);
    EXPECT_EQ(TableOf(again), (Table{{L"plate.orzx"}, {L"serial.orzx"}, {}}));
    EXPECT_EQ(OpenDocs(), (Names{L"plate.orzx", L"serial.orzx"}));
}

// Two schemes of the same devices, different in every value but the IDs.
std::vector<tagDevDocSchemeEntry> Generation(int generation) {
    std::vector<tagDevDocSchemeEntry> entries;
    for (int device = 0; device < 6; ++device) {
        const std::wstring n = std::to_wstring(device) + L"-" + std::to_wstring(generation);
        entries.push_back({CString(L"SIM-CARD-" + std::to_wstring(device)),
                           CString(generation == device % 2 ? L"YES" : L""),
                           CString(L"D:\\jobs\\part" + n + L".orz;D:\\jobs\\logo" + n + L".orz"),
                           CString(L"Head " + n), CString(L"Param" + n)});
    }
    return entries;
}

using markui_test::ReadBytes;

class SchemeFileTest : public ::testing::Test {
protected:
    void TearDown() override { RemoveFolderTree(m_folder); }
    CString m_folder = markui_test::MakeTestFolder("devdoc");
};

// Written over an old file, a scheme leaves exactly the bytes that its values written one by
// one leave: keys changed in place, in their spelling, and everything else as it was.
TEST_F(SchemeFileTest, WritingOverAnOldSchemeGivesTheBytesOfItsValuesWrittenOneByOne) {
    const std::string old =
        "; kept\r\n[devcount]\r\ncount = 9\r\n[DEV0]\r\nDevId=OLD\r\nExtra=1\n"
        "[DEV1]\r\nMainDev=YES\r\n\r\n[DEV7]\r\nDEVID=STALE\r\n[OTHER]\r\nk=v";
    const CString path = m_folder + L"over.mfa";
    const CString oneByOne = m_folder + L"one-by-one.mfa";
    ASSERT_TRUE(WriteFileAtomic(path, old));
    ASSERT_TRUE(WriteFileAtomic(oneByOne, old));
    const std::vector<tagDevDocSchemeEntry> entries = Generation(1);
    const wchar_t* keys[] = {L"DEVID", L"MainDev", L"AssDocNames", L"DevAliasName", L"ParamName"};
    WritePrivateProfileStringW(L"DEVCOUNT", L"COUNT", std::to_wstring(entries.size()).c_str(),
                               oneByOne);
    for (size_t i = 0; i < entries.size(); ++i) {
        const tagDevDocSchemeEntry& e = entries[i];
        const CString values[] = {e.m_strDevID, e.m_strMainDev, e.m_strAssDocNames, e.m_strAlias,
                                  e.m_strParamName};
        for (size_t k = 0; k < 5; ++k) {
            WritePrivateProfileStringW(SchemeEntrySection(static_cast<int>(i)), keys[k], values[k],
                                       oneByOne);
        }
    }
    CIniFile store(path, true);
    ASSERT_TRUE(WriteScheme(store, entries));
    EXPECT_EQ(ReadBytes(path), ReadBytes(oneByOne));
}

// The saver is killed at random points while it writes two schemes in turn: the file always
// holds one whole scheme, never a mix of both.
TEST_F(SchemeFileTest, AKilledSaveLeavesTheOldOrTheNewSchemeWhole) {
    const CString path = m_folder + L"kill.mfa";
    std::string whole[2];
    for (int generation : {1, 0}) {
        CIniFile store(path, true);
        ASSERT_TRUE(WriteScheme(store, Generation(generation)));
        whole[generation] = ReadBytes(path);
    }
    ASSERT_NE(whole[0], whole[1]);
    std::mt19937 random(20240316);
    std::uniform_int_distribution<unsigned> steps(0, 20'000'000);
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(markui_test::KillSaverPartWay(steps(random), [&](const auto& started) {
            CIniFile store(path, true);
            for (int generation = 1;; generation = 1 - generation) {
                WriteScheme(store, Generation(generation));
                started();
            }
        }));
        const std::string bytes = ReadBytes(path);
        ASSERT_TRUE(bytes == whole[0] || bytes == whole[1]) << "round " << round;
    }
}

}  // namespace
}  // namespace devdoc_testing
