/*
 * Pins down the text of a plan file and what the loader makes of good and damaged ones. SavePlan
 * is compared byte for byte with a literal example and with WriteKeyByKey, which writes the same
 * plan through single profile calls into a file of its own. ReadPlanFile is given hand-written
 * texts, and its items, start port and problem list are checked. The fixture ties these together:
 * a test puts a file at PlanPath, saves or loads, then looks at the bytes again. The PlanModelTest
 * cases at the end need no file.
 */
#include "filesmark/PlanFile.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "host/Lang.h"

#include <functional>
#include <optional>
#include <string>

#include "core/IniFile.h"
#include "filesmark/PlanCommands.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/text/Profile.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

using filesmark_test::MakeItem;

namespace {

// Text as UTF-16LE bytes, without a byte-order mark.
std::string Utf16(const std::string& ascii) {
    // Works for ASCII only: each character becomes its own byte followed by a zero byte, so "A"
    // gives 41 00. A NUL in the text becomes two zero bytes, which the damaged-file cases use.
    std::string bytes;
    for (char ch : ascii) {
        bytes += ch;
        bytes += '\0';
    }
    return bytes;
}

class PlanFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = markui_test::MakeTestFolder("filesmark");
        // The key-by-key reference writes are durable one by one, thousands of them: in
        // memory-backed files where there are such.
        m_reference = m_folder;
        if (FolderExists(ToLogicalPath("/dev/shm"))) {
            // The process number in the name keeps test processes that run at the same time out of
            // each other's reference files.
            m_reference =
                ToLogicalPath("/dev/shm/markui-plan-reference-" + std::to_string(getpid())) + L"\\";
            CreateFolders(m_reference);
        }
    }
    void TearDown() override {
        // Without /dev/shm the reference folder is the test folder itself, and both calls then
        // name the same path.
        RemoveFolderTree(m_reference);
        RemoveFolderTree(m_folder);
    }

    CString PlanPath() const { return m_folder + L"plan.fcd"; }
    // Passes each item's own device as its device cell, so the saved RELEVANT_DEV equals
    // m_strDevID.
    void Write(const std::vector<tagFileItem>& items, int nStartPort = 0) {
        std::vector<CString> devices;
        for (const tagFileItem& item : items) {
            devices.push_back(item.m_strDevID);
        }
        SavePlan(PlanPath(), nStartPort, items, devices);
    }
    // A failed read is not reported here, so a test that must tell a missing file from an empty
    // one also has to ask FileExists.
    std::string Bytes() const {
        std::string bytes;
        ReadFileBytes(PlanPath(), bytes);
        return bytes;
    }
    // A failed ASSERT_TRUE leaves only this helper. The test that called it is marked as failed
    // but goes on.
    void WriteText(const std::string& text) { ASSERT_TRUE(WriteFileAtomic(PlanPath(), text)); }

    CString m_folder;
    CString m_reference;  // where the key-by-key writes go
};

// The first item wants inputs 0 and 2 low and input 1 high, the second inputs 0 and 1 low and
// input 2 high. The second gives no count, so MakeItem's default of 0 is what gets written.
std::vector<tagFileItem> ExamplePlan() {
    std::vector<tagFileItem> items;
    items.push_back(
        MakeItem(L"DEV-A", L"P1", {0, 1, 0, -1, -1, -1, -1, -1}, L"D:\\jobs\\lid.orz", 12));
    items.push_back(
        MakeItem(L"DEV-A", L"P1", {0, 0, 1, -1, -1, -1, -1, -1}, L"D:\\jobs\\base.orz"));
    return items;
}

// Start port 0 becomes MARKIO=0, two items become ITEMNUM=2, and the sections are numbered from 0.
// The literal text fixes key order, CRLF line ends and the lack of spaces, which a comparison
// through the loader would not notice.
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

// The way plans were written before they were saved whole: one profile write per key, in the
// order of the file's table, into the file as it is. The bytes a save must still give.
void WriteKeyByKey(const CString& path, int nStartPort, const std::vector<tagFileItem>& items,
                   const std::vector<CString>& devices) {
    // The lambda returns nothing because ASSERT_NE needs a void function. A failure ends that one
    // write, and the following keys are still tried.
    auto write = [&](const CString& section, const wchar_t* key, const CString& value) {
        ASSERT_NE(WritePrivateProfileStringW(section, key, value, path), 0) << "cannot write";
    };
    // The order of the calls is the order in the file: a profile write adds a new key at the end
    // of its section and a new section at the end of the file.
    write(L"BAS", L"MARKIO", std::to_wstring(nStartPort).c_str());
    write(L"BAS", L"ITEMNUM", std::to_wstring(items.size()).c_str());
    for (size_t i = 0; i < items.size(); ++i) {
        const CString section = (L"ITEM_1_" + std::to_wstring(i)).c_str();
        write(section, L"FILENAME", items[i].m_strFileName);
        write(section, L"PARNAME", items[i].m_strParName);
        write(section, L"PORTS", items[i].FormatPorts());
        write(section, L"MARKEDCOUNT", std::to_wstring(items[i].m_nMarkedCount).c_str());
        // The device cell has priority, and an item past the end of the list falls back to its own
        // device. With the cells {DEV-X} and two items of DEV-A, the file gets DEV-X and then
        // DEV-A.
        write(section, L"RELEVANT_DEV", i < devices.size() ? devices[i] : items[i].m_strDevID);
    }
}

// Ports 1 and 3 take the two lowest bits of the item number, so four neighbouring items have
// different conditions. Item 3, for example, gets {0, 1, -1, 1} and a count of 9.
std::vector<tagFileItem> NumberedPlan(int nItems, const wchar_t* device) {
    std::vector<tagFileItem> items;
    for (int i = 0; i < nItems; ++i) {
        items.push_back(MakeItem(device, L"P1", {0, i & 1, -1, (i >> 1) & 1},
                                 (L"D:\\jobs\\part-" + std::to_wstring(i) + L".orz").c_str(),
                                 i * 3));
    }
    return items;
}

std::vector<CString> DevicesOf(const std::vector<tagFileItem>& items) {
    std::vector<CString> devices;
    for (const tagFileItem& item : items) {
        devices.push_back(item.m_strDevID);
    }
    return devices;
}

// A save gives exactly the bytes the key-by-key writes give to a new file, whatever the file
// held before: nothing of an older, longer plan survives, and the shorter plan reads back.
TEST_F(PlanFileTest, ASaveGivesTheKeyByKeyBytesOfANewFileWhateverTheFileHeld) {
    // Values that a text format can easily spoil: empty names, no ports, letters outside ASCII, a
    // space inside a file name, a negative count, an equals sign, outer spaces, quotation marks
    // and the largest int.
    auto odd = [] {
        std::vector<tagFileItem> items;
        items.push_back(MakeItem(L"", L"", {}, L"D:\\任务\\盖 子.orz", -5));
        items.push_back(MakeItem(L"DEV=1", L" P 1 ", {1}, L"\"quoted.orz\"", 2147483647));
        return items;
    };
    const struct {
        const char* name;
        int nStartPort;
        std::function<std::vector<tagFileItem>()> items;
        std::vector<CString> devices;  // the plan list's device cells
    } plans[] = {
        {"worked example", 0, ExamplePlan, DevicesOf(ExamplePlan())},
        {"no item", -1, [] { return std::vector<tagFileItem>{}; }, {}},
        {"one item", 7, [] { return NumberedPlan(1, L"DEV-B"); }, {L"DEV-B"}},
        {"the list's device cell wins", 3, [] { return NumberedPlan(2, L"DEV-A"); }, {L"DEV-X"}},
        {"odd values", 2, odd, {}},
        {"200 items", 1, [] { return NumberedPlan(200, L"DEV-C"); },
         DevicesOf(NumberedPlan(200, L"DEV-C"))},
    };
    const CString fresh = m_reference + L"fresh.fcd";
    const CString longer = m_reference + L"longer.fcd";
    // With 300 items this is longer than the longest plan under test, which has 200. A save that
    // only overwrote keys would leave sections 200 to 299 behind.
    WriteKeyByKey(longer, 5, NumberedPlan(300, L"OLD"), {});
    // Each old content would show through if a save edited the file in place: other spellings of
    // section and key names, bare LF line ends, a section numbered beyond the plan, or foreign
    // text and sections.
    const struct {
        const char* name;
        std::string bytes;  // empty: no file
    } before[] = {
        {"no file", ""},
        {"an older, longer plan", markui_test::ReadBytes(longer)},
        {"a hand-edited plan",
         "[bas]\nitemnum=9\nmarkio=4\n[Item_1_0]\nfilename=x.orz\nports=1\n[ITEM_1_8]\nPORTS=0\n"},
        {"text before the first section", "stray=1\r\n[OTHER]\r\nk=v\r\n"},
    };
    for (const auto& plan : plans) {
        SCOPED_TRACE(plan.name);
        const std::vector<tagFileItem> items = plan.items();
        // The key-by-key writes change whatever is there, so the reference has to start from no
        // file for each plan.
        RemoveFile(fresh);
        WriteKeyByKey(fresh, plan.nStartPort, items, plan.devices);
        std::string expected;
        ASSERT_TRUE(ReadFileBytes(fresh, expected));
        for (const auto& old : before) {
            SCOPED_TRACE(old.name);
            RemoveFile(PlanPath());
            if (!old.bytes.empty()) {
                WriteText(old.bytes);
            }
            SavePlan(PlanPath(), plan.nStartPort, items, plan.devices);
            EXPECT_EQ(Bytes(), expected);
            // Only the start port is compared after loading. The item count could differ from the
            // plan's, as the first of the odd items has no port values and the loader skips such
            // an item.
            const tagPlanFileContent read = ReadPlanFile(PlanPath());
            EXPECT_EQ(read.m_nStartPort, plan.nStartPort);
            // One section for each item and one for [BAS]: the 200-item plan must show 201, the
            // empty plan 1.
            EXPECT_EQ(GetProfileSectionNames(PlanPath()).size(), items.size() + 1)
                << "only the plan's own sections";
        }
    }
}

// A plan file in UTF-16 stays in UTF-16, as the key-by-key writes kept it.
TEST_F(PlanFileTest, ASaveKeepsTheEncodingOfTheFileItReplaces) {
    const std::string bom("\xFF\xFE", 2);
    const CString reference = m_reference + L"utf16.fcd";
    // A file holding nothing but the byte-order mark makes the profile writes go on in UTF-16,
    // which gives a reference in that encoding.
    markui_test::WriteBytes(reference, bom);
    WriteKeyByKey(reference, 0, ExamplePlan(), DevicesOf(ExamplePlan()));
    // The old file is UTF-16 too, but has a higher count and a section number that the new plan
    // lacks. The save must take over its encoding and nothing of its content.
    WriteText(bom + Utf16("[BAS]\r\nITEMNUM=3\r\n[ITEM_1_2]\r\nFILENAME=old\r\n"));
    ASSERT_TRUE(SavePlan(PlanPath(), 0, ExamplePlan(), DevicesOf(ExamplePlan())));
    EXPECT_EQ(Bytes(), markui_test::ReadBytes(reference));
    EXPECT_EQ(ReadPlanFile(PlanPath()).m_items.size(), 2u);
}

// Every condition other than -1 and 1 asks for a low input, as the matcher reads it: such an
// item is kept, with the condition as "low". A "PORTS" without any value would match any
// inputs and is skipped.
TEST_F(PlanFileTest, PortsAndStartPortValues) {
    // Blanks around a value are dropped and an empty part adds no condition, so " 1 , 0 ,  -1 ,"
    // gives three. A value is read from its leading number: "+1" and "1x" are 1, while "high", "-"
    // and 99999999999 end up as 0, a low input.
    const struct {
        const char* ports;
        std::vector<tagFileItem::tagCtlPort> expected;  // empty: the item is skipped
    } portCases[] = {
        {"1,0,-1", {1, 0, -1}},
        {" 1 , 0 ,  -1 ,", {1, 0, -1}},
        {"", {}},
        {" , ,", {}},
        {",", {}},
        {"1,2", {1, 0}},
        {"0,9,-7,1,-1", {0, 0, 0, 1, -1}},
        {"1,high", {1, 0}},
        {"-", {0}},
        {"+1,1x,99999999999", {1, 1, 0}},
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
            // The report names both the section and the key, so that the operator can find the
            // spot in the file.
            EXPECT_NE(read.m_problems[0].Find(L"[ITEM_1_0] PORTS"), -1)
                << read.m_problems[0].StdString();
        } else {
            ASSERT_EQ(read.m_items.size(), 1u);
            EXPECT_EQ(read.m_items[0].m_ports, c.expected);
            EXPECT_TRUE(read.m_problems.empty());
        }
    }
    // The start port may be -1 or 0 to 7. Both 8 and -2 load as -1 with one problem reported.
    // These files have no ITEMNUM, and the accepted values show that a missing count is not a
    // problem by itself.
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
    const std::string plan = "[BAS]\r\nITEMNUM=1\r\n[ITEM_1_0]\r\nFILENAME=a\r\nPORTS=1\r\n";
    // The loader goes by section number within the count. With ITEMNUM=2 and sections 0 and 2,
    // item 0 loads, the missing 1 is reported and 2 is out of range. With a huge count, sections 2
    // and 0 both load, in number order, the whole gap is one problem, and ITEM_1_01 is not taken
    // for item 1.
    const struct {
        const char* name;
        // Having no file and having an empty one are different cases: the first loads as an empty
        // plan without a problem, the second is reported. Texts with NUL bytes are built with an
        // explicit length, as a plain literal would end at the first NUL.
        std::optional<std::string> text;  // none: no file
        std::vector<CString> devices;     // of the items loaded, in order
        size_t problems;
        const wchar_t* problem = L"";  // a part of the first problem
    } cases[] = {
        {"missing file", std::nullopt, {}, 0},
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
        {"UTF-16 text", std::string("\xFF\xFE", 2) + Utf16(plan), {L""}, 0},
        {"empty file", "", {}, 1, L"IDS_FILESMARK_PLAN_EMPTY"},
        {"blank lines only", "\r\n  \r\n\t\r\n", {}, 1, L"IDS_FILESMARK_PLAN_EMPTY"},
        {"not a plan at all",
         std::string("\x00\xff[\r\n=\r\n[BAS\r\n", 14),
         {},
         1,
         L"IDS_FILESMARK_PLAN_HAS_NUL"},
        {"a plan with NUL bytes",
         plan + std::string(8, '\0'),
         {},
         1,
         L"IDS_FILESMARK_PLAN_HAS_NUL"},
        {"UTF-16 text with a NUL",
         std::string("\xFF\xFE", 2) + Utf16(plan + '\0'),
         {},
         1,
         L"IDS_FILESMARK_PLAN_HAS_NUL"},
        {"binary bytes",
         "[BAS]\r\nITEMNUM=1\x01\x02\x1b\x7f\r\n",
         {},
         1,
         L"IDS_FILESMARK_PLAN_BINARY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveFile(PlanPath());
        if (c.text) {
            WriteText(*c.text);
        }
        // Taken before loading, to show that the loader neither repairs a damaged file nor, with
        // the FileExists check below, creates a missing one.
        const std::string before = Bytes();
        const tagPlanFileContent read = ReadPlanFile(PlanPath());
        std::vector<CString> devices;
        for (const tagFileItem& item : read.m_items) {
            devices.push_back(item.m_strDevID);
        }
        EXPECT_EQ(devices, c.devices);
        ASSERT_EQ(read.m_problems.size(), c.problems);
        if (c.problems > 0) {
            EXPECT_NE(read.m_problems[0].Find(c.problem), -1) << read.m_problems[0].StdString();
        }
        EXPECT_EQ(Bytes(), before) << "reading never writes";
        EXPECT_EQ(FileExists(PlanPath()), c.text.has_value());
    }
}

TEST_F(PlanFileTest, AFileTheLoaderRefusesIsNamedInWhatTheDialogShows) {
    // The message's head comes from the language service, which names the file.
    struct CHeadLang : CLang {
        // Only the head gets a real text with a place for the file name. Other keys come back
        // unchanged, so a message can be recognised by its key.
        CString GetString(const CString& key) override {
            return key == L"IDS_FILESMARK_PLAN_READ_IN_PART" ? CString(L"plan [%s]:") : key;
        }
    } lang;
    CLang::SetInstance(&lang);
    WriteText("");
    const tagLoadedPlan plan = LoadPlan(PlanPath(), nullptr);
    EXPECT_TRUE(plan.m_items.empty());
    // An empty file gives the loader one problem, and LoadPlan puts the head in front of it, which
    // makes two. The path is therefore looked for in the first line.
    ASSERT_EQ(plan.m_problems.size(), 2u);
    CLang::SetInstance(nullptr);
    EXPECT_NE(plan.m_problems[0].Find(PlanPath()), -1) << plan.m_problems[0].StdString();
}

// The result is the index, in the whole list, of the first item whose ignored inputs differ from
// those of an earlier item of the same device, or -1. In the second case A first ignores inputs 2
// and 4 to 7, and later 3 as well. B in between is not compared with A, so the answer is 2.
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

// This is the text saved under PORTS. No conditions give an empty text, which the loader treats as
// a PORTS without values and skips the item, and a single condition has no comma.
TEST(PlanModelTest, FormatPortsJoinsTheConditionsWithoutSpaces) {
    EXPECT_EQ(MakeItem(L"A", L"P", {}).FormatPorts(), CString(L""));
    EXPECT_EQ(MakeItem(L"A", L"P", {-1}).FormatPorts(), CString(L"-1"));
    EXPECT_EQ(MakeItem(L"A", L"P", {0, 1, -1}).FormatPorts(), CString(L"0,1,-1"));
}

}  // namespace
