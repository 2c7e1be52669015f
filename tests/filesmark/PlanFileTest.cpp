#include "filesmark/PlanFile.h"

#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "platform/text/FileSystem.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/support/TestFolder.h"

using filesmark_test::MakeItem;

namespace {

class PlanFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = markui_test::MakeTestFolder("filesmark"); }
    void TearDown() override { RemoveFolderTree(m_folder); }

    CString PlanPath() const { return m_folder + L"plan.fcd"; }
    void Write(const std::vector<tagFileItem>& items, int nStartPort = 0) {
        CIniFile store(PlanPath(), true);
        std::vector<CString> devices;
        for (const tagFileItem& item : items) {
            devices.push_back(item.m_strDevID);
        }
        WritePlanFile(store, nStartPort, items, devices);
    }
    std::string Bytes() const {
        std::string bytes;
        ReadFileBytes(PlanPath(), bytes);
        return bytes;
    }
    void WriteText(const std::string& text) { ASSERT_TRUE(WriteFileAtomic(PlanPath(), text)); }

    CString m_folder;
};

std::vector<tagFileItem> ExamplePlan() {
    std::vector<tagFileItem> items;
    items.push_back(
        MakeItem(L"DEV-A", L"P1", {0, 1, 0, -1, -1, -1, -1, -1}, L"D:\\jobs\\lid.orz", 12));
    items.push_back(
        MakeItem(L"DEV-A", L"P1", {0, 0, 1, -1, -1, -1, -1, -1}, L"D:\\jobs\\base.orz"));
    return items;
}

TEST_F(PlanFileTest, TheWorkedExampleIsWrittenByteForByteAndReadsBack) {
    Write(ExamplePlan());
    EXPECT_EQ(Bytes(),
              "[BAS]\r\nMARKIO=0\r\nITEMNUM=2\r\n"
              "[ITEM_1_0]\r\nFILENAME=D:\\jobs\\lid.orz\r\nPARNAME=P1\r\n"
              "PORTS=0,1,0,-1,-1,-1,-1,-1\r\nMARKEDCOUNT=12\r\nRELEVANT_DEV=DEV-A\r\n"
              "[ITEM_1_1]\r\nFILENAME=D:\\jobs\\base.orz\r\nPARNAME=P1\r\n"
              "PORTS=0,0,1,-1,-1,-1,-1,-1\r\nMARKEDCOUNT=0\r\nRELEVANT_DEV=DEV-A\r\n");

    const tagPlanFileContent read = ReadPlanFile(PlanPath());
    EXPECT_TRUE(read.m_problems.empty());
    EXPECT_EQ(read.m_nStartPort, 0);
    ASSERT_EQ(read.m_items.size(), 2u);
    const std::vector<tagFileItem> expected = ExamplePlan();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.m_items[i].m_strFileName, expected[i].m_strFileName);
        EXPECT_EQ(read.m_items[i].m_strParName, expected[i].m_strParName);
        EXPECT_EQ(read.m_items[i].m_ports, expected[i].m_ports);
        EXPECT_EQ(read.m_items[i].m_nMarkedCount, expected[i].m_nMarkedCount);
        EXPECT_EQ(read.m_items[i].m_strDevID, expected[i].m_strDevID);
    }
}

TEST_F(PlanFileTest, AShorterPlanSavedOverALongerOneLeavesStaleSectionsThatLoadingIgnores) {
    Write(ExamplePlan());
    std::vector<tagFileItem> shorter;
    shorter.push_back(MakeItem(L"DEV-B", L"P2", {1, -1}, L"D:\\jobs\\cap.orz", 3));
    Write(shorter, 2);
    const std::string bytes = Bytes();
    EXPECT_NE(bytes.find("ITEMNUM=1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[ITEM_1_1]\r\nFILENAME=D:\\jobs\\base.orz"), std::string::npos)
        << "the former second item stays in the file";

    const tagPlanFileContent read = ReadPlanFile(PlanPath());
    EXPECT_TRUE(read.m_problems.empty());
    EXPECT_EQ(read.m_nStartPort, 2);
    ASSERT_EQ(read.m_items.size(), 1u);
    EXPECT_EQ(read.m_items[0].m_strDevID, CString(L"DEV-B"));
    EXPECT_EQ(read.m_items[0].m_ports, (std::vector<tagFileItem::tagCtlPort>{1, -1}));
}

TEST_F(PlanFileTest, PortsAndStartPortValues) {
    const struct {
        const char* ports;
        std::vector<tagFileItem::tagCtlPort> expected;  // empty: the item is skipped
    } portCases[] = {
        {"1,0,-1", {1, 0, -1}},
        {" 1 , 0 ,  -1 ,", {1, 0, -1}},
        {"", {}},
        {" , ,", {}},
        {"1,2", {}},
        {"1,high", {}},
        {"-", {}},
    };
    for (const auto& c : portCases) {
        SCOPED_TRACE(c.ports);
        WriteText(std::string("[BAS]\r\nMARKIO=-1\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=a.orz\r\n"
                              "PORTS=") +
                  c.ports + "\r\nRELEVANT_DEV=D\r\n");
        const tagPlanFileContent read = ReadPlanFile(PlanPath());
        EXPECT_EQ(read.m_nStartPort, -1);
        if (c.expected.empty()) {
            EXPECT_TRUE(read.m_items.empty());
            ASSERT_EQ(read.m_problems.size(), 1u) << "a skipped item is reported";
            EXPECT_NE(read.m_problems[0].Find(L"[ITEM_1_0] PORTS"), -1)
                << read.m_problems[0].StdString();
        } else {
            ASSERT_EQ(read.m_items.size(), 1u);
            EXPECT_EQ(read.m_items[0].m_ports, c.expected);
            EXPECT_TRUE(read.m_problems.empty());
        }
    }
    const struct {
        const char* markio;
        int expected;
        bool reported;
    } startCases[] = {{"-1", -1, false}, {"7", 7, false}, {"8", -1, true}, {"-2", -1, true}};
    for (const auto& c : startCases) {
        SCOPED_TRACE(c.markio);
        WriteText(std::string("[BAS]\r\nMARKIO=") + c.markio + "\r\n");
        const tagPlanFileContent read = ReadPlanFile(PlanPath());
        EXPECT_EQ(read.m_nStartPort, c.expected);
        EXPECT_EQ(read.m_problems.size(), c.reported ? 1u : 0u);
    }
}

TEST_F(PlanFileTest, ADamagedFileLoadsWhatItCanReportsTheRestAndIsNotWritten) {
    const struct {
        const char* name;
        std::string text;
        std::vector<CString> devices;  // of the items loaded, in order
        size_t problems;
    } cases[] = {
        {"missing file", "", {}, 0},
        {"count past the sections",
         "[BAS]\nITEMNUM=2\n[ITEM_1_0]\nFILENAME=a\nPORTS=1\nRELEVANT_DEV=A\n"
         "[ITEM_1_2]\nFILENAME=c\nPORTS=1\nRELEVANT_DEV=C\n",
         {L"A"},
         1},
        {"huge count, hand-edited",
         "[bas]\nitemnum=2147483647\n[item_1_2]\nFILENAME=c\nPORTS=0\nRELEVANT_DEV=C\n"
         "[ITEM_1_0]\nFILENAME=a\nPORTS=1\nRELEVANT_DEV=A\n[ITEM_1_01]\nFILENAME=x\nPORTS=1\n",
         {L"A", L"C"},
         1},
        {"negative count", "[BAS]\r\nITEMNUM=-4\r\n[ITEM_1_0]\r\nFILENAME=a\r\nPORTS=1\r\n", {}, 1},
        {"section without a file name",
         "[BAS]\r\nITEMNUM=2\r\n[ITEM_1_0]\r\nPORTS=1\r\n[ITEM_1_1]\r\nFILENAME=b\r\nPORTS=0\r\n"
         "RELEVANT_DEV=B\r\n",
         {L"B"},
         1},
        {"not a plan at all", std::string("\x00\xff[\r\n=\r\n[BAS\r\n", 14), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveFile(PlanPath());
        if (!c.text.empty()) {
            WriteText(c.text);
        }
        const std::string before = Bytes();
        const tagPlanFileContent read = ReadPlanFile(PlanPath());
        std::vector<CString> devices;
        for (const tagFileItem& item : read.m_items) {
            devices.push_back(item.m_strDevID);
        }
        EXPECT_EQ(devices, c.devices);
        EXPECT_EQ(read.m_problems.size(), c.problems);
        EXPECT_EQ(Bytes(), before) << "reading never writes";
        EXPECT_EQ(FileExists(PlanPath()), !c.text.empty());
    }
}

TEST(PlanModelTest, FindMaskConflictComparesTheIgnoredInputsOfEachDevice) {
    const struct {
        const char* name;
        std::vector<std::pair<const wchar_t*, std::vector<tagFileItem::tagCtlPort>>> items;
        int expected;
    } cases[] = {
        {"same inputs, other levels", {{L"A", {0, 1, -1}}, {L"A", {1, 0, -1}}}, -1},
        {"second ignores input 3",
         {{L"A", {0, 1, -1, 0}}, {L"B", {-1}}, {L"A", {0, 1, -1, -1}}},
         2},
        {"devices compare exactly", {{L"A", {0}}, {L"a", {-1}}}, -1},
        {"missing conditions count as ignored", {{L"A", {1, -1, -1}}, {L"A", {0}}}, -1},
        {"only inputs 0..7 count",
         {{L"A", {0, 0, 0, 0, 0, 0, 0, 0, 1}}, {L"A", {0, 0, 0, 0, 0, 0, 0, 0, -1}}},
         -1},
        {"the first conflict is reported", {{L"A", {0}}, {L"A", {-1}}, {L"A", {-1}}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<tagFileItem> items;
        for (const auto& [dev, ports] : c.items) {
            items.push_back(MakeItem(dev, L"P", ports));
        }
        EXPECT_EQ(FindMaskConflict(items), c.expected);
    }
}

TEST(PlanModelTest, FormatPortsJoinsTheConditionsWithoutSpaces) {
    EXPECT_EQ(MakeItem(L"A", L"P", {}).FormatPorts(), CString(L""));
    EXPECT_EQ(MakeItem(L"A", L"P", {-1}).FormatPorts(), CString(L"-1"));
    EXPECT_EQ(MakeItem(L"A", L"P", {0, 1, -1}).FormatPorts(), CString(L"0,1,-1"));
}

}  // namespace
