/*
 * Checks the way from a language file's bytes to the text shown for a key. ParseLangTable turns
 * the bytes into a table of keys and texts, or refuses the whole file with an error. The sample
 * files are parsed this way and compared with each other and with the English compiled into the
 * program. CSimLang is then taken through a good, a damaged and a missing file in turn, since what
 * it answers depends on the last load.
 */
#include <gtest/gtest.h>

#include <random>

#include <string>

#include "platform/text/FileSystem.h"
#include "sim/frame/SimLang.h"
#include "sim/frame/SimLangTable.h"

namespace {

// EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions returning
// void.
std::string ReadSample(const char* name) {
    std::string bytes;
    EXPECT_TRUE(
        ReadFileBytes(CString(MARKUI_SOURCE_DIR "/sim/sample/lang/") + CString(name), bytes));
    return bytes;
}

// The text mixes a byte order mark, CRLF line ends, a comment and a blank line, none of which may
// end up in the table. A line splits at its first '=', so IDS_A keeps "one=two" as its text.
TEST(LangTable, ParsesKeysLiterallyAndResolvesEscapes) {
    sim::LangTable table;
    std::wstring error;
    const std::string text =
        "\xEF\xBB\xBF#markui-lang 1\r\n# comment\r\n\r\nIDS_A=one=two\r\nIDS_B =tab\\there\\n\r\n"
        "IDS_C=\xE6\xA0\x87\xE5\x88\xBB\r\nIDS_D=\r\n";
    ASSERT_TRUE(sim::ParseLangTable(text, table, error)) << std::string(error.begin(), error.end());
    EXPECT_EQ(table.at(L"IDS_A"), L"one=two");
    EXPECT_EQ(table.at(L"IDS_B "), L"tab\there\n");  // a key may end in a blank
    EXPECT_EQ(table.at(L"IDS_C"), L"\u6807\u523B");
    EXPECT_EQ(table.at(L"IDS_D"), L"");
    EXPECT_EQ(table.count(L"IDS_B"), 0u);

    // Writing the table out and parsing it again must lose nothing, which includes the tab and
    // newline, the key ending in a blank and the empty text.
    sim::LangTable again;
    ASSERT_TRUE(sim::ParseLangTable(sim::FormatLangTable(table), again, error));
    EXPECT_EQ(again, table);
}

TEST(LangTable, RefusesDamagedFilesNamingTheFault) {
    struct Case {
        std::string text;
        std::wstring error;
    };
    const Case cases[] = {
        {"", L"the file is empty"},
        {"IDS_A=x\n", L"line 1: missing the header line \"#markui-lang 1\""},
        {"#markui-lang 2\nIDS_A=x\n", L"line 1: unsupported language file version"},
        {"#markui-lang 1\n", L"the file holds no entries"},
        {"#markui-lang 1\nIDS_A=x\nIDS_B\n", L"line 3: entry without '='"},
        {"#markui-lang 1\n=x\n", L"line 2: entry with an empty key"},
        {"#markui-lang 1\nIDS_A=bad\\q\n", L"line 2: unknown escape after '\\'"},
        {"#markui-lang 1\nIDS_A=x\nIDS_A=y\n", L"line 3: key \"IDS_A\" appears twice"},
        {"#markui-lang 1\nIDS_A=\xC3\x28\n", L"the file is not valid UTF-8 text"},
        {"#markui-lang 1\nIDS_A=\xE6\xA0\n", L"the file is not valid UTF-8 text"},  // cut short
    };
    for (const Case& c : cases) {
        sim::LangTable table;
        std::wstring error;
        EXPECT_FALSE(sim::ParseLangTable(c.text, table, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // This also holds where a good entry came before the fault, as IDS_A does in the case
        // without '=': no partial table is handed out.
        EXPECT_TRUE(table.empty());
    }
}

TEST(LangTable, SampleFilesAreCompleteAndEnglishMatchesTheBuiltInTexts) {
    sim::LangTable en, zh;
    std::wstring error;
    ASSERT_TRUE(sim::ParseLangTable(ReadSample("en.txt"), en, error));
    ASSERT_TRUE(sim::ParseLangTable(ReadSample("zh.txt"), zh, error));
    // The built-in texts are en.txt compiled in: byte for byte the file as it stands, and a
    // whole language file (a damaged en.txt would leave the fall-back empty).
    EXPECT_EQ(ReadSample("en.txt"), sim::BuiltinEnglishText());
    sim::LangTable builtin;
    ASSERT_TRUE(sim::ParseLangTable(std::string(sim::BuiltinEnglishText()), builtin, error));
    EXPECT_EQ(builtin, sim::BuiltinEnglishTable());
    EXPECT_EQ(en, sim::BuiltinEnglishTable());
    // Equal sizes together with each English key being found in zh mean that the two key sets are
    // the same, so zh has no extra keys either.
    ASSERT_EQ(zh.size(), en.size());
    for (const auto& [key, text] : en)
        EXPECT_EQ(zh.count(key), 1u) << "zh.txt lacks a key";
    // Keys the library looks up in unusual forms.
    for (const wchar_t* key : {L"IDS_MFA_NOASSTIPS ", L"IDS_LASER_ENABLE VOLTAGE OUTPUT", L"STOP",
                               L"\u6587\u6863\u8BBE\u5907\u5173\u8054\u5F02\u5E38!"}) {
        EXPECT_EQ(en.count(key), 1u);
    }
}

// Gives each test a folder of its own, named after the test plus a random number, so that runs at
// the same time do not share files. gtest calls TearDown even after a failed SetUp or test body,
// so the folder is removed then too. The path ends in a slash, which lets Write simply append the
// file name.
class LangService : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = CString(::testing::TempDir().c_str()) + L"sim_lang_" +
                   CString(::testing::UnitTest::GetInstance()->current_test_info()->name()) + L"_" +
                   CString(std::to_wstring(std::random_device{}())) + L"/";
        RemoveFolderTree(m_folder);
        ASSERT_TRUE(CreateFolders(m_folder));
    }
    void TearDown() override { RemoveFolderTree(m_folder); }
    CString Write(const char* name, const std::string& bytes) {
        const CString path = m_folder + CString(name);
        EXPECT_TRUE(WriteFileAtomic(path, bytes));
        return path;
    }
    CString m_folder;
};

TEST_F(LangService, SwitchesLanguageAndFallsBackToBuiltInTextsOnADamagedFile) {
    sim::CSimLang lang;
    EXPECT_EQ(lang.GetString(L"IDS_MARKING"), CString(L"Marking..."));
    EXPECT_EQ(lang.GetString(L"NO_SUCH_KEY"), CString(L"NO_SUCH_KEY"));

    ASSERT_TRUE(lang.LoadFile(Write("zh.txt", ReadSample("zh.txt"))));
    EXPECT_EQ(lang.GetString(L"IDS_MARKING"), CString(L"\u6B63\u5728\u6807\u523B..."));
    EXPECT_TRUE(lang.LastError().empty());

    const CString damaged = Write("bad.txt", "#markui-lang 1\nIDS_MARKING=x\ngarbage\n");
    EXPECT_FALSE(lang.LoadFile(damaged));
    EXPECT_EQ(lang.LastError(),
              L"language file " + damaged.StdString() + L": line 3: entry without '='");
    EXPECT_EQ(lang.GetString(L"IDS_MARKING"), CString(L"Marking..."));

    // The built-in texts are already in use at this point, so a missing file must leave them in
    // place.
    EXPECT_FALSE(lang.LoadFile(m_folder + L"missing.txt"));
    EXPECT_NE(lang.LastError().find(L"cannot be read"), std::wstring::npos);
    EXPECT_EQ(lang.GetString(L"IDS_MARKING"), CString(L"Marking..."));
}

}  // namespace
