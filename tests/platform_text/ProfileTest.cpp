/*
 * Checks reading and writing of INI files through functions modelled on the Windows profile calls,
 * down to the exact bytes left in a file. Lookups use the first block of a section and the first
 * matching key in it, trim and unquote the value, and fall back to the default. Writing one key
 * touches a single line and leaves the other bytes, the line ends and the encoding as they were.
 * Repeated reads must reflect a changed file or ANSI code page. The fixture gives each test a
 * folder with the sample file in it.
 */
#include "platform/text/Profile.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <thread>
#include <vector>

#include "ScopedCodePage.h"
#include "TempFolder.h"
#include "platform/text/CodePage.h"

namespace {

// Several tests share this text, and its order matters: the second "dup" and the later [S] block
// are there to stay hidden behind the first ones.
const char kSample[] =
    "top=before\r\n"
    "[s]\r\n"
    "key1=value1\r\n"
    "  key2  =  spaced value  \r\n"
    "empty=\r\n"
    "blank=   \r\n"
    "quoted=\"  q  \"\r\n"
    "half=\"x\r\n"
    "inner=a\"b\"c\r\n"
    "eq=a=b=c\r\n"
    "dup=first\r\n"
    ";comment=no\r\n"
    "dup=second\r\n"
    "bare\r\n"
    "[t] junk\r\n"
    "tk=tv\r\n"
    "[a]b]\r\n"
    "ab=1\r\n"
    "[S]\r\n"
    "key1=second block\r\n"
    "late=invisible\r\n"
    "[nums]\r\n"
    "neg=  -12abc\r\n"
    "plus=+7\r\n"
    "exp=1e3\r\n"
    "hex=0x10\r\n"
    "hexUpper=0X10\r\n"
    "abc=abc\r\n"
    "minus=-\r\n"
    "big=99999999999\r\n"
    "negbig=-99999999999\r\n"
    "quotedNumber=\"12\"\r\n"
    "hexMixed=0xfF\r\n"
    "hexStop=0x1g\r\n"
    "negHex=-0x10\r\n"
    "empty=\r\n";

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { m_temp.Write(L"sample.ini", kSample); }

    CString Sample() const { return m_temp.Path(L"sample.ini"); }

    std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                      uint32_t size, uint32_t* returned) const {
        // A buffer of zeros would hide a missing end of text, hence the '#'. The length is handed
        // back separately, since each case checks both.
        std::vector<wchar_t> buffer(size + 1, L'#');
        *returned =
            GetPrivateProfileStringW(section, key, defaultValue, buffer.data(), size, Sample());
        return buffer.data();
    }

    TempFolder m_temp;
};

TEST_F(ProfileTest, StringLookupsFollowWindowsRules) {
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* defaultValue;
        uint32_t size;
        const wchar_t* expected;
        uint32_t returned;
    };
    // The returned count leaves out the final zero: with size 4, "value1" is cut to "val" and the
    // result is 3; with size 1 there is room for the zero alone. An empty value and a bare key
    // count as found and give "", whereas a missing key gives the default. Defaults lose trailing
    // blanks but keep leading ones, so "  d e  " has 5 characters left.
    const Case cases[] = {
        {L"s", L"key1", L"d", 260, L"value1", 6},
        {L"S", L"KEY1", L"d", 260, L"value1", 6},          // case ignored
        {L"  s  ", L"  key1  ", L"d", 260, L"value1", 6},  // caller's names trimmed
        {L"s", L"key2", L"d", 260, L"spaced value", 12},   // file names and values trimmed
        {L"s", L"empty", L"d", 260, L"", 0},               // empty value: not the default
        {L"s", L"blank", L"d", 260, L"", 0},
        {L"s", L"quoted", L"d", 260, L"  q  ", 5},  // one pair of quotes removed
        {L"s", L"half", L"d", 260, L"\"x", 2},      // other quotes stay
        {L"s", L"inner", L"d", 260, L"a\"b\"c", 5},
        {L"s", L"eq", L"d", 260, L"a=b=c", 5},               // the first "=" ends the key
        {L"s", L"dup", L"d", 260, L"first", 5},              // first occurrence wins
        {L"s", L";comment", L"d", 260, L"d", 1},             // comments are no keys
        {L"s", L"bare", L"d", 260, L"", 0},                  // a line without "="
        {L"s", L"late", L"d", 260, L"d", 1},                 // second block invisible
        {L"t", L"tk", L"d", 260, L"tv", 2},                  // text after "]" ignored
        {L"a]b", L"ab", L"d", 260, L"1", 1},                 // name runs to the last "]"
        {L"", L"top", L"d", 260, L"before", 6},              // lines before the first header
        {L"missing", L"k", L"  d e  ", 260, L"  d e", 5},    // default: trailing blanks cut
        {L"s", L"nokey", L"\"quoted\"", 260, L"quoted", 6},  // default: quotes removed
        {L"s", L"nokey", nullptr, 260, L"", 0},
        {L"s", L"key1", L"d", 4, L"val", 3},  // at most size - 1 characters
        {L"s", L"key1", L"d", 1, L"", 0},
    };
    for (const Case& c : cases) {
        uint32_t returned = 0;
        EXPECT_EQ(Read(c.section, c.key, c.defaultValue, c.size, &returned), c.expected)
            << "[" << c.section << "] " << c.key;
        EXPECT_EQ(returned, c.returned) << "[" << c.section << "] " << c.key;
    }
}

TEST_F(ProfileTest, LongValueIsCutAt259CharactersOfA260Buffer) {
    const std::string value(300, 'x');
    m_temp.Write(L"long.ini", "[s]\r\nlong=" + value + "\r\n");
    wchar_t buffer[260];
    EXPECT_EQ(GetPrivateProfileStringW(L"s", L"long", L"", buffer, 260, m_temp.Path(L"long.ini")),
              259u);
    EXPECT_EQ(std::wstring(buffer), std::wstring(259, L'x'));
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
    wchar_t buffer[16];
    EXPECT_EQ(GetPrivateProfileStringW(L"s", L"k", L"dflt", buffer, 16, m_temp.Path(L"none.ini")),
              4u);
    EXPECT_EQ(std::wstring(buffer), L"dflt");
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"s", L"k", -3, m_temp.Path(L"none.ini"))),
              -3);
}

TEST_F(ProfileTest, IntegersParseLikeWindows) {
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        int expected;
    };
    // Digits are read up to the first character that does not fit: "1e3" is 1, "0x1g" is 1. Only a
    // lower-case x starts a hex number, so "0X10" stops after its 0. Large values wrap at 32 bits:
    // 99999999999 - 23 * 4294967296 = 1215752191. Text without digits gives 0, while an empty,
    // blank or missing value gives the default 42.
    const Case cases[] = {
        {L"nums", L"neg", -12},
        {L"nums", L"plus", 7},
        {L"nums", L"exp", 1},
        {L"nums", L"hex", 16},
        {L"nums", L"hexUpper", 0},
        {L"nums", L"abc", 0},
        {L"nums", L"minus", 0},
        {L"nums", L"big", 1215752191},
        {L"nums", L"negbig", -1215752191},
        {L"nums", L"quotedNumber", 12},
        {L"nums", L"empty", 42},
        {L"nums", L"missing", 42},
        {L"nums", L"hexMixed", 255},
        {L"nums", L"hexStop", 1},
        {L"nums", L"negHex", -16},
        {L"s", L"blank", 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(c.section, c.key, 42, Sample())),
                  c.expected)
            << c.key;
    }
}

TEST_F(ProfileTest, ListsSectionsAndKeysInFileOrder) {
    const std::vector<CString> sections = GetProfileSectionNames(Sample());
    // The first name stands for the lines before any header. The later [S] block adds no entry,
    // because names are compared without case.
    const std::vector<CString> expected = {L"", L"s", L"t", L"a]b", L"nums"};
    EXPECT_EQ(sections, expected);
    const std::vector<CString> keys = GetProfileKeyNames(Sample(), L"T");
    EXPECT_EQ(keys, std::vector<CString>{L"tk"});

    // The Windows form: zero-separated names, an extra zero at the end, cut to fit.
    wchar_t buffer[16];
    // "tk" and its zero make 3; the extra zero that ends the list is not counted.
    EXPECT_EQ(GetPrivateProfileStringW(L"t", nullptr, L"", buffer, 16, Sample()), 3u);
    EXPECT_EQ(std::wstring(buffer, 4), std::wstring(L"tk\0\0", 4));
    wchar_t small[5];
    // Five places must hold both closing zeros, so "key1" is cut to three characters, size - 2
    // instead of size - 1.
    EXPECT_EQ(GetPrivateProfileStringW(L"s", nullptr, L"", small, 5, Sample()), 3u);
    EXPECT_EQ(std::wstring(small, 5), std::wstring(L"key\0\0", 5));
}

// Each case writes one key into a file holding `before` and expects `after`, byte for byte.
TEST_F(ProfileTest, WritesChangeOnlyTheirOwnLine) {
    struct Case {
        const char* name;
        std::string before;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
        std::string after;
    };
    // A found key keeps its name and has its value replaced. A new key goes behind the last key
    // line of the first block, before comments and blank lines. In "first block changed" the b of
    // the second block is invisible to lookups, so a new b goes into the first. The bytes 0x81
    // 0x20 are no valid character in code page 936, so a writer that decoded and encoded the whole
    // file would damage them. Removing a section takes its later blocks too, or they would become
    // visible once the first is gone.
    const Case cases[] = {
        {"existing key keeps its spelling", "[s]\r\nMyKey=v1\r\nother=x\r\n", L"s", L"MYKEY", L"v3",
         "[s]\r\nMyKey=v3\r\nother=x\r\n"},
        {"new key after the last key line", "[s]\r\na=1\r\n; note\r\n\r\n[t]\r\nb=2\r\n", L"S",
         L"c", L"3", "[s]\r\na=1\r\nc=3\r\n; note\r\n\r\n[t]\r\nb=2\r\n"},
        {"new key under a header without keys", "[s]\r\n[t]\r\nb=2\r\n", L"s", L"c", L"3",
         "[s]\r\nc=3\r\n[t]\r\nb=2\r\n"},
        {"new section at the end", "[s]\r\na=1\r\n", L"n", L"k", L"v",
         "[s]\r\na=1\r\n[n]\r\nk=v\r\n"},
        {"last line without a line end", "[s]\r\na=1", L"s", L"b", L"2", "[s]\r\na=1\r\nb=2\r\n"},
        {"LF line ends kept", "[s]\na=1\n;c\n", L"s", L"a", L"2", "[s]\na=2\n;c\n"},
        {"first of two keys changed", "[s]\r\nk=1\r\nk=2\r\n", L"s", L"k", L"9",
         "[s]\r\nk=9\r\nk=2\r\n"},
        {"first block changed", "[s]\r\na=1\r\n[t]\r\n[s]\r\nb=2\r\n", L"s", L"b", L"3",
         "[s]\r\na=1\r\nb=3\r\n[t]\r\n[s]\r\nb=2\r\n"},
        {"other bytes untouched", "x\x81\x20y\r\n[s]\r\na=1\r\n\t[t]  \r\n", L"s", L"a", L"2",
         "x\x81\x20y\r\n[s]\r\na=2\r\n\t[t]  \r\n"},
        {"null value removes the key", "[s]\r\na=1\r\nb=2\r\n", L"s", L"a", nullptr,
         "[s]\r\nb=2\r\n"},
        {"null key removes every block", "[s]\r\na=1\r\n[t]\r\nb=2\r\n[S]\r\nc=3\r\n", L"s",
         nullptr, nullptr, "[t]\r\nb=2\r\n"},
    };
    for (const Case& c : cases) {
        // Rewritten for each case, so no case sees the result of the one before.
        m_temp.Write(L"w.ini", c.before);
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, m_temp.Path(L"w.ini")))
            << c.name;
        EXPECT_EQ(m_temp.Read(L"w.ini"), c.after) << c.name;
    }
}

TEST_F(ProfileTest, WriteCreatesAMissingFileInTheAnsiCodePage) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"v", m_temp.Path(L"new.ini")));
    EXPECT_EQ(m_temp.Read(L"new.ini"), "[s]\r\nk=v\r\n");

    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"name", L"中文", m_temp.Path(L"new.ini")));
    EXPECT_EQ(m_temp.Read(L"new.ini"), "[s]\r\nk=v\r\nname=\xD6\xD0\xCE\xC4\r\n");
    wchar_t buffer[16];
    GetPrivateProfileStringW(L"s", L"name", L"", buffer, 16, m_temp.Path(L"new.ini"));
    EXPECT_EQ(std::wstring(buffer), L"中文");
}

TEST_F(ProfileTest, WriteFailsWithoutCreatingAnything) {
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", m_temp.Path(L"nofolder\\x.ini")));
    EXPECT_FALSE(FolderExists(m_temp.Path(L"nofolder")));
    // A path that cannot be read as a file is never replaced.
    ASSERT_TRUE(CreateFolder(m_temp.Path(L"folder.ini")));
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", m_temp.Path(L"folder.ini")));
    EXPECT_TRUE(FolderExists(m_temp.Path(L"folder.ini")));
    // The two entries are sample.ini from SetUp and folder.ini.
    EXPECT_EQ(ListFolder(m_temp.Folder()).size(), 2u) << "a temporary file was left behind";
}

TEST_F(ProfileTest, Utf16FileIsReadAndWrittenAsUtf16) {
    const std::string before =
        std::string(kUtf16LeBom) + WideToUtf16Le(L"[s]\r\nk=中文\r\n[t]\r\nx=1\r\n");
    m_temp.Write(L"u.ini", before);
    wchar_t buffer[16];
    EXPECT_EQ(GetPrivateProfileStringW(L"s", L"k", L"", buffer, 16, m_temp.Path(L"u.ini")), 2u);
    EXPECT_EQ(std::wstring(buffer), L"中文");

    // The mark at the start of the file decides the encoding, so the added lines must be UTF-16
    // too; ANSI bytes among them would not decode as the same text.
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"n", L"值", m_temp.Path(L"u.ini")));
    ASSERT_TRUE(WritePrivateProfileStringW(L"new", L"a", L"b", m_temp.Path(L"u.ini")));
    EXPECT_EQ(m_temp.Read(L"u.ini"),
              std::string(kUtf16LeBom) +
                  WideToUtf16Le(L"[s]\r\nk=中文\r\nn=值\r\n[t]\r\nx=1\r\n[new]\r\na=b\r\n"));

    // A damaged file with an odd last byte: new lines stay aligned, the stray byte stays last.
    m_temp.Write(L"odd.ini", std::string(kUtf16LeBom) + WideToUtf16Le(L"[s]\r\nk=1") + "X");
    // The inserted line has to go before the stray X. Behind it, each new two-byte unit would
    // start at an odd offset and decode as something else.
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"n", L"2", m_temp.Path(L"odd.ini")));
    EXPECT_EQ(m_temp.Read(L"odd.ini"),
              std::string(kUtf16LeBom) + WideToUtf16Le(L"[s]\r\nk=1\r\nn=2\r\n") + "X");
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"s", L"n", 0, m_temp.Path(L"odd.ini"))), 2);
}

TEST_F(ProfileTest, ReadsSeeEveryChangeOfTheFile) {
    const CString path = m_temp.Path(L"c.ini");
    // The default -1 tells a missing file or key from the values 1 to 4.
    auto value = [&path] { return static_cast<int>(GetPrivateProfileIntW(L"s", L"k", -1, path)); };
    m_temp.Write(L"c.ini", "[s]\r\nk=1\r\n");
    EXPECT_EQ(value(), 1);
    m_temp.Write(L"c.ini", "[s]\r\nk=2\r\n");  // replaced: same size, new file
    EXPECT_EQ(value(), 2);

    // Rewritten in place within the same moment: same size, same file, maybe the same times.
    FILE* file = fopen(ToNativePath(path.View()).c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    // The "r+b" mode neither empties nor replaces the file, and the new text has the same 10
    // bytes. Closing flushes it, so that must come before the read.
    fputs("[s]\r\nk=3\r\n", file);
    fclose(file);
    EXPECT_EQ(value(), 3);

    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"4", path));
    EXPECT_EQ(value(), 4);
    ASSERT_TRUE(RemoveFile(path));
    EXPECT_EQ(value(), -1);
}

TEST_F(ProfileTest, CachedFileIsDecodedAgainAfterACodePageChange) {
    m_temp.Write(L"cp.ini", "[s]\r\nk=\xD6\xD0\r\n");
    wchar_t buffer[16];
    GetPrivateProfileStringW(L"s", L"k", L"", buffer, 16, m_temp.Path(L"cp.ini"));
    EXPECT_EQ(std::wstring(buffer), L"中");
    // The file stays untouched here. Its bytes D6 D0 are one character in code page 936 and two in
    // 1252, so text kept from the first read would be wrong.
    ScopedCodePage western(1252);
    GetPrivateProfileStringW(L"s", L"k", L"", buffer, 16, m_temp.Path(L"cp.ini"));
    EXPECT_EQ(std::wstring(buffer), L"ÖÐ");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoKey) {
    const CString path = m_temp.Path(L"mt.ini");
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&path, t] {
            for (int k = 0; k < kKeys; ++k) {
                const std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(k);
                // A write has to read the file, change it and put it back. Two writers doing so at
                // once could drop a key, unless the whole sequence is one step for the others.
                WritePrivateProfileStringW(L"s", key.c_str(), std::to_wstring(k).c_str(), path);
                GetPrivateProfileIntW(L"s", key.c_str(), -1, path);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 * 25 = 100 different keys, since the thread number is part of the name.
    EXPECT_EQ(GetProfileKeyNames(path, L"s").size(), static_cast<size_t>(kThreads * kKeys));
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"s", L"k3_24", -1, path)), 24);
}

}  // namespace
