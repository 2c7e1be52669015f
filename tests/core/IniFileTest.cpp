/*
 * Drives CIniFile through real files in a fresh module folder and compares what the store answers
 * with the exact bytes left on disk. A store opened with false as its second argument parses the
 * file into memory, answers from there and writes when saved; one opened with true, or whose file
 * could not be read, works on the file itself. Most tests write raw bytes, open a store, use it,
 * and then read the file again or open a second store. Several wrap the store in a block of its
 * own, because its destructor may save and the file is only final after that.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "core/IniFile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Sync.h"
#include "platform/text/CodePage.h"
#include "platform/text/Profile.h"
#include "platform/text/WinFormat.h"

namespace {

using coretest::ReadBytes;
using coretest::WriteBytes;

constexpr const wchar_t* kConfig = L"config\\QorCAD.cfg";
constexpr const wchar_t* kDialogs = L"config\\DlgPar.cfg";
// What a store with sections but no entries saves. As a starting file it lets a store load into
// memory; with no file at all the store would go to direct mode and write on each set.
const std::string kEmptyMarkers = "[FileBegin]\r\n[FileEnd]\r\n";

class IniFileTest : public coretest::ModuleFolderTest {};

// One file and the exact bytes expected after a load and a save; the first field only labels a
// failure.
struct NormaliseCase {
    const char* what;
    std::string input;
    std::string saved;
};

// Loading a file and saving it writes the normalised form.
TEST_F(IniFileTest, LoadAndSaveGiveTheNormalisedFileByteForByte) {
    // The markers are parsed like other headers. In the case with a key after the end marker, z=9
    // becomes an entry of a section called FileEnd, which sorts before S, so that line appears
    // twice in the result. With a bare LF the whole text is one line with no header before or
    // after it: the key is everything up to the "=", and the section name is empty.
    const std::vector<NormaliseCase> cases = {
        {"first-seen case of keys and sections", "[SYSPAR]\r\nilogLevel = 3\r\n",
         "[FileBegin]\r\n[SYSPAR]\r\nilogLevel=3\r\n[FileEnd]\r\n"},
        {"sorted sections and keys, value holding =", "[b]\r\nz=1\r\nA = a=b=c \r\n[A]\r\nk=v\r\n",
         "[FileBegin]\r\n[A]\r\nk=v\r\n[b]\r\nA=a=b=c\r\nz=1\r\n[FileEnd]\r\n"},
        {"first block of a repeated section wins",
         "[A]\r\nk=1\r\n[B]\r\nx=2\r\n[a]\r\nk=3\r\nm=4\r\n",
         "[FileBegin]\r\n[A]\r\nk=1\r\n[B]\r\nx=2\r\n[FileEnd]\r\n"},
        {"a header of the current section continues it", "[S]\r\na=1\r\n[s]\r\nb=2\r\n",
         "[FileBegin]\r\n[S]\r\na=1\r\nb=2\r\n[FileEnd]\r\n"},
        {"first value of a repeated key wins", "[S]\r\nkey=1\r\nKEY=2\r\n",
         "[FileBegin]\r\n[S]\r\nkey=1\r\n[FileEnd]\r\n"},
        {"entries before the first header join it", "k=1\r\n\r\n[S]\r\nj=2\r\n",
         "[FileBegin]\r\n[S]\r\nj=2\r\nk=1\r\n[FileEnd]\r\n"},
        {"only empty sections give the marker lines", "[A]\r\n[B]\r\n", kEmptyMarkers},
        {"no sections give an empty file", "junk line\r\n", ""},
        {"keys after the end marker", "[FileBegin]\r\n[S]\r\nk=1\r\n[FileEnd]\r\nz=9\r\n",
         "[FileBegin]\r\n[FileEnd]\r\nz=9\r\n[S]\r\nk=1\r\n[FileEnd]\r\n"},
        {"malformed headers and empty keys are ignored",
         "[a]b]\r\nk=1\r\n[t] junk\r\n=v\r\n[S]\r\n  x  =  y  \r\n",
         "[FileBegin]\r\n[S]\r\nk=1\r\nx=y\r\n[FileEnd]\r\n"},
        {"an empty section still keeps a later block of its name out",
         "[A]\r\n[B]\r\nx=1\r\n[a]\r\ny=2\r\n[b]\r\nz=3\r\n",
         "[FileBegin]\r\n[B]\r\nx=1\r\n[FileEnd]\r\n"},
        {"a dropped block's keys do not shadow later ones", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n",
         "[FileBegin]\r\n[A]\r\nk=1\r\n[FileEnd]\r\n"},
        {"bare LF does not end a line", "[S]\nk=v\n",
         "[FileBegin]\r\n[]\r\n[S]\nk=v\r\n[FileEnd]\r\n"},
    };
    for (const NormaliseCase& c : cases) {
        WriteBytes(PathOf(kConfig), c.input);
        {
            // No setter runs here, so the destructor would leave the file alone; the explicit Save
            // is what writes the normalised form.
            CIniFile ini(kConfig, false);
            EXPECT_TRUE(ini.Save()) << c.what;
        }
        EXPECT_EQ(ReadBytes(PathOf(kConfig)), c.saved) << c.what;
    }
}

// One lookup in a given file. An expected "<default>" means that the entry must not be found.
struct LookupCase {
    const char* what;
    std::string input;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
};

TEST_F(IniFileTest, LookupsIgnoreCaseAndFollowTheParserRules) {
    // In the last case the second block of A is dropped together with its m=4, and the lookup in C
    // must still reach m=5. The dropped block may not disturb the entries that follow it.
    const std::vector<LookupCase> cases = {
        {"case-insensitive names", "[SYSPAR]\r\nilogLevel = 3\r\n", L"syspar", L"ILOGLEVEL", L"3"},
        {"value holding =", "[S]\r\nk=a=b=c\r\n", L"S", L"k", L"a=b=c"},
        {"later block of a section is invisible", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=3\r\nm=4\r\n",
         L"A", L"m", L"<default>"},
        {"entry before the first header", "k=1\r\n[S]\r\n", L"S", L"k", L"1"},
        {"LF-only file is one line", "[S]\nk=v\n", L"S", L"k", L"<default>"},
        {"an empty stored value is a value", "[S]\r\nk=\r\n", L"S", L"k", L""},
        {"missing section", "[S]\r\nk=1\r\n", L"T", L"k", L"<default>"},
        {"after a dropped block", "[A]\r\n[B]\r\n[a]\r\nm=4\r\n[C]\r\nm=5\r\n", L"C", L"m", L"5"},
    };
    for (const LookupCase& c : cases) {
        WriteBytes(PathOf(kDialogs), c.input);
        const CIniFile ini(kDialogs, false);
        ASSERT_TRUE(ini.IsLoaded()) << c.what;
        // The default is a text no case stores, which keeps a missing entry apart from one stored
        // with an empty value.
        EXPECT_EQ(ini.GetString(c.section, c.key, L"<default>"), CString(c.expected)) << c.what;
    }
}

TEST_F(IniFileTest, NumbersConvertOnEveryGetAndSet) {
    WriteBytes(PathOf(kDialogs),
               "[FileBegin]\r\n[S]\r\ni=  -12abc\r\nhex=0x10\r\nbig=99999999999\r\nf=1e3\r\n"
               "x=abc\r\n[FileEnd]\r\n");
    CIniFile ini(kDialogs, false);
    // Conversion stops at the first character that does not fit, so "-12abc" gives -12 and "0x10"
    // gives 0. Too large a number is held at the int maximum. Text without digits gives 0, since
    // the default 5 is only for a missing entry.
    EXPECT_EQ(ini.GetInt(L"S", L"i", 5), -12);
    EXPECT_EQ(ini.GetInt(L"S", L"hex", 5), 0);
    EXPECT_EQ(ini.GetInt(L"S", L"big", 5), 2147483647);
    EXPECT_EQ(ini.GetInt(L"S", L"x", 5), 0);
    EXPECT_EQ(ini.GetInt(L"S", L"missing", 5), 5);
    EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"f", 2.5f), 1000.0f);
    EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"missing", 2.5f), 2.5f);

    ini.SetFloat(L"S", L"a", 0.1f);
    ini.SetFloat(L"S", L"b", 1.5f);
    ini.SetInt(L"S", L"c", -7);
    // Floats are stored as text in exponent form with six decimals, so 0.1 becomes "1.000000e-01".
    // Reading them back is therefore compared with a tolerance.
    EXPECT_EQ(ini.GetString(L"S", L"a", L""), CString(L"1.000000e-01"));
    EXPECT_EQ(ini.GetString(L"S", L"b", L""), CString(L"1.500000e+00"));
    EXPECT_EQ(ini.GetString(L"S", L"c", L""), CString(L"-7"));
    EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"a", 0.0f), 0.1f);
}

// Lookups see every entry, whether it was loaded, set before the first lookup or set after it,
// also when many sections hold the same keys.
// Values are read on their own: an empty or short value is not read on into the next line.
TEST_F(IniFileTest, NumbersReadOnlyTheirOwnValue) {
    // The keys after the two values start with digits on purpose: a conversion that ran on past
    // the empty value would meet the 5 of the next line and answer 5 instead of 0.
    WriteBytes(PathOf(kDialogs), "[S]\r\nempty=\r\n5=x\r\nshort=7\r\n8=y\r\n");
    const CIniFile ini(kDialogs, false);
    // A stored empty value converts to 0 and does not give the default; direct mode answers the
    // default for the same line.
    EXPECT_EQ(ini.GetInt(L"S", L"empty", -1), 0);
    EXPECT_EQ(ini.GetFloat(L"S", L"empty", -1.0f), 0.0f);
    EXPECT_EQ(ini.GetInt(L"S", L"short", -1), 7);
    EXPECT_EQ(ini.GetFloat(L"S", L"short", -1.0f), 7.0f);
}

// The walked maps are built on demand; what they handed out stays valid and follows the setters.
TEST_F(IniFileTest, SectionsWalkedFollowLaterChanges) {
    WriteBytes(PathOf(kDialogs), "[S]\r\nKey=1\r\n");
    CIniFile ini(kDialogs, false);
    // The maps are keyed by lower-case names, so "s" and "key" find what the file spells "S" and
    // "Key". The reference is held across the setters below, which change this entry and add a
    // section; neither may move or rebuild it.
    const tagIniEntry& entry = ini.GetSections().at(L"s").mapEntries.at(L"key");
    ini.SetString(L"s", L"KEY", L"2");
    ini.SetString(L"T", L"New", L"3");
    // Setting through "KEY" changes the value only; the spelling first seen in the file stays in
    // strKey.
    EXPECT_EQ(entry.strKey, CString(L"Key"));
    EXPECT_EQ(entry.strValue, CString(L"2"));
    EXPECT_EQ(ini.GetSections().at(L"t").mapEntries.at(L"new").strValue, CString(L"3"));
    std::vector<std::wstring> walked;
    // The walk hands out the lower-case key, not the spelling kept in strKey.
    ini.ForEachEntry(L"s", [&](std::wstring_view key, std::wstring_view value) {
        walked.push_back(std::wstring(key) + L"=" + std::wstring(value));
    });
    EXPECT_EQ(walked, std::vector<std::wstring>{L"key=2"});
}

TEST_F(IniFileTest, LookupsFindEntriesSetBeforeAndAfterTheFirstLookup) {
    WriteBytes(PathOf(kDialogs), "[FileBegin]\r\n[S0]\r\nK0=loaded\r\n[FileEnd]\r\n");
    CIniFile ini(kDialogs, false);
    // Set before any lookup has run, while the loops further down add entries after one. Both
    // kinds must be found.
    ini.SetString(L"S1", L"K0", L"before");
    EXPECT_EQ(ini.GetString(L"s0", L"k0", L""), CString(L"loaded"));
    // The three sections share the same key names, and each value tells its place: K7 of S2 holds
    // 2007. An answer taken from the wrong section is therefore seen, not just a missing one.
    for (int section = 0; section < 3; ++section) {
        for (int key = 1; key < 200; ++key) {
            ini.SetInt(CString(WinFormat(L"S%d", section)), CString(WinFormat(L"K%d", key)),
                       section * 1000 + key);
        }
    }
    EXPECT_EQ(ini.GetString(L"S1", L"K0", L""), CString(L"before"));
    for (int section = 0; section < 3; ++section) {
        for (int key = 1; key < 200; ++key) {
            // An assertion, so that a broken lookup stops at the first wrong entry and does not
            // report hundreds of them.
            ASSERT_EQ(ini.GetInt(CString(WinFormat(L"s%d", section)),
                                 CString(WinFormat(L"k%d", key)), -1),
                      section * 1000 + key);
        }
    }
    // One past the last section and one past the last key: neither may match a neighbour.
    EXPECT_EQ(ini.GetInt(L"S3", L"K1", -1), -1);
    EXPECT_EQ(ini.GetInt(L"S0", L"K200", -1), -1);
}

// Threads that share a loaded store may read it at once, its very first lookups included.
TEST_F(IniFileTest, ThreadsMayReadALoadedStoreAtOnce) {
    std::string text = "[FileBegin]\r\n[S]\r\n";
    for (int key = 0; key < 1000; ++key) {
        text += "k" + std::to_string(key) + "=" + std::to_string(key) + "\r\n";
    }
    WriteBytes(PathOf(kDialogs), text + "[FileEnd]\r\n");
    // No lookup is made before the threads start. Anything the store prepares on its first lookup
    // is then prepared while four threads ask at once.
    const CIniFile ini(kDialogs, false);
    std::atomic<bool> go{false};
    // Sized before the threads start and never resized; each thread adds to its own element only,
    // so the sums need no lock.
    std::vector<long> sums(4, 0);
    std::vector<std::thread> readers;
    for (size_t i = 0; i < sums.size(); ++i) {
        readers.emplace_back([&, i] {
            // Holds every thread until all have been created; without it the first might finish
            // before the last begins, and the first lookups would not overlap.
            while (!go.load()) {
            }
            for (int key = 0; key < 1000; ++key) {
                sums[i] += ini.GetInt(L"s", CString(WinFormat(L"K%d", key)), 0);
            }
        });
    }
    go = true;
    for (std::thread& reader : readers) {
        // The sums may be read only after every thread has been joined.
        reader.join();
    }
    // The values 0 to 999 add up to 499500. A lookup that misses adds 0, so a lost entry leaves
    // the sum short.
    EXPECT_EQ(sums, std::vector<long>(4, 999 * 1000 / 2));
}

TEST_F(IniFileTest, SettersKeepTheFirstSeenCaseAndSaveTheDocumentedLayout) {
    WriteBytes(PathOf(kConfig), kEmptyMarkers);
    CIniFile ini(kConfig, false);
    ini.SetInt(L"SYSPAR", L"ILOGLEVEL", 1);
    ini.SetInt(L"syspar", L"ilogLevel", 2);  // same entry: "SYSPAR" and "ILOGLEVEL" stay
    ini.SetInt(L"SYSPAR", L"ENTRY", 0);
    ini.SetInt(L"MARKMCD", L"TOTALCOUNT", 15);
    // Setters change memory only.
    EXPECT_EQ(ReadBytes(PathOf(kConfig)), kEmptyMarkers);
    ASSERT_TRUE(ini.Save());
    // Sections and keys come out sorted, not in the order they were set: MARKMCD precedes SYSPAR,
    // and ENTRY precedes ILOGLEVEL.
    EXPECT_EQ(ReadBytes(PathOf(kConfig)),
              "[FileBegin]\r\n[MARKMCD]\r\nTOTALCOUNT=15\r\n[SYSPAR]\r\nENTRY=0\r\n"
              "ILOGLEVEL=2\r\n[FileEnd]\r\n");
}

// Opening a file never changes it: only a store whose content changed saves on destruction,
// and the dialog, card and custom settings files not even then.
TEST_F(IniFileTest, OnlyChangedStoresOfTheFilesSavedOnDestructionAreSaved) {
    // The sections are out of order and the begin marker is absent, so any save, even one without
    // a changed value, would alter the bytes and be noticed.
    const std::string unsorted = "[b]\r\nk=1\r\n[a]\r\nk=2\r\n[FileEnd]\r\n";
    const std::string changed = "[FileBegin]\r\n[a]\r\nk=2\r\n[b]\r\nk=3\r\n[FileEnd]\r\n";
    const struct {
        const wchar_t* name;
        bool saved;
    } cases[] = {{L"config\\QorCAD.cfg", true},
                 {L"config\\Other.cfg", true},
                 {L"config\\DlgPar.cfg", false},
                 {L"config\\CardPar.cfg", false},
                 {L"config\\QorCustom.cfg", false}};
    for (const auto& c : cases) {
        WriteBytes(PathOf(c.name), unsorted);
        {
            CIniFile ini(c.name, false);
            // Setting the value an entry already holds does not count as a change, so the block
            // ends without a save.
            ini.SetString(L"b", L"k", L"1");  // the value it has
            EXPECT_FALSE(ini.IsChanged());
        }
        EXPECT_EQ(ReadBytes(PathOf(c.name)), unsorted) << WideToUtf8(c.name);
        {
            CIniFile ini(c.name, false);
            // The other case still reaches the loaded entry, and the saved file keeps the
            // lower-case names. No Save is called: a write can only come from the destructor.
            ini.SetString(L"B", L"K", L"3");
        }
        EXPECT_EQ(ReadBytes(PathOf(c.name)), c.saved ? changed : unsorted) << WideToUtf8(c.name);
    }
}

TEST_F(IniFileTest, BackupCopyRecoversAMissingOrCutFile) {
    const CString main = PathOf(kDialogs);
    const CString backup = PathOf(L"config\\AutoSave\\DlgPar.cfg");
    const std::string whole = "[FileBegin]\r\n[S]\r\nk=old\r\n[FileEnd]\r\n";

    // Missing main file: the whole backup is loaded and copied over it.
    WriteBytes(backup, whole);
    {
        // Recovery is complete once the constructor returns; the main file is checked while the
        // store still exists, so the copy cannot come from its destructor.
        const CIniFile ini(kDialogs, false);
        EXPECT_TRUE(ini.IsLoaded());
        EXPECT_EQ(ini.GetString(L"S", L"k", L""), CString(L"old"));
        // The store belongs to the main file even though its content came from the backup.
        EXPECT_EQ(ini.GetPath(), main);
        EXPECT_EQ(ReadBytes(main), whole);
    }
    // A main file cut short (no end marker) is replaced by the whole backup.
    WriteBytes(main, "[FileBegin]\r\n[S]\r\nk=new\r\n");
    {
        const CIniFile ini(kDialogs, false);
        // The cut file holds the newer value "new", yet the whole backup wins over it.
        EXPECT_EQ(ini.GetString(L"S", L"k", L""), CString(L"old"));
        EXPECT_EQ(ReadBytes(main), whole);
    }
    // A backup without the end marker is used but not copied.
    RemoveFile(main);
    // Without the end marker the backup may itself be incomplete, so its values serve this store
    // but do not become the main file.
    WriteBytes(backup, "[S]\r\nk=partial\r\n");
    {
        const CIniFile ini(kDialogs, false);
        EXPECT_TRUE(ini.IsLoaded());
        EXPECT_EQ(ini.GetString(L"S", L"k", L""), CString(L"partial"));
        EXPECT_FALSE(FileExists(main));
    }
}

TEST_F(IniFileTest, UnreadableFileFallsBackToDirectModeForItsWholeLife) {
    // Neither the file nor its folder or a backup exists, so the load fails and the store works on
    // the file directly.
    CIniFile ini(kDialogs, false);
    EXPECT_FALSE(ini.IsLoaded());
    EXPECT_EQ(ini.GetString(L"S", L"k", L"d"), CString(L"d"));
    // The first write creates the file in plain INI form, at once.
    CreateFolders(PathOf(L"config"));
    ini.SetString(L"S", L"k", L"v");
    EXPECT_EQ(ReadBytes(PathOf(kDialogs)), "[S]\r\nk=v\r\n");
    // The file can be read by now, but the mode was settled on opening. Save therefore still
    // answers false, and the value read next comes from the file.
    EXPECT_FALSE(ini.IsLoaded());
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(ini.GetString(L"S", L"k", L"d"), CString(L"v"));

    // The next store loads what direct mode wrote.
    const CIniFile next(kDialogs, false);
    EXPECT_TRUE(next.IsLoaded());
    EXPECT_EQ(next.GetString(L"s", L"K", L"d"), CString(L"v"));
}

TEST_F(IniFileTest, DirectModeReadsThroughTheProfileFunctions) {
    const CString path = PathOf(L"plan.fcd");
    const std::string file = "[S]\r\nempty=\r\nblank=   \r\nlong=" + std::string(300, 'x') +
                             "\r\nint=  -12abc\r\nhex=0x10\r\nf=2.5\r\n";
    WriteBytes(path, file);
    CIniFile ini(path, true);
    EXPECT_FALSE(ini.IsLoaded());
    // Direct mode treats an empty or blank value as missing and answers the default, where a
    // loaded store answers the empty text.
    EXPECT_EQ(ini.GetString(L"S", L"empty", L"d"), CString(L"d"));
    EXPECT_EQ(ini.GetString(L"S", L"blank", L"d"), CString(L"d"));
    // The 300 characters are cut to 259, which with the terminator fill a buffer of 260.
    EXPECT_EQ(ini.GetString(L"S", L"long", L"d").GetLength(), 259);
    EXPECT_EQ(ini.GetString(L"s", L"MISSING", L"d"), CString(L"d"));
    EXPECT_EQ(ini.GetInt(L"S", L"int", 5), -12);
    // The hexadecimal prefix is understood here and gives 16, while a loaded store reads the same
    // text as 0.
    EXPECT_EQ(ini.GetInt(L"S", L"hex", 5), 16);
    EXPECT_EQ(ini.GetInt(L"S", L"empty", 5), 5);
    EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"f", 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"empty", 7.0f), 7.0f);

    // Save does nothing in direct mode; writes go to the file at once.
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(ReadBytes(path), file);
    ini.SetFloat(L"S", L"f", 0.1f);
    EXPECT_NE(ReadBytes(path).find("f=1.000000e-01\r\n"), std::string::npos);
}

TEST_F(IniFileTest, SaveFailureAnswersFalseAndKeepsMemory) {
    WriteBytes(PathOf(kDialogs), kEmptyMarkers);
    CIniFile ini(kDialogs, false);
    ini.SetString(L"S", L"k", L"kept");
    ASSERT_TRUE(RemoveFolderTree(PathOf(L"config")));
    // Save does not create the missing folder again, and the failure costs nothing in memory, so
    // the value can still be read or saved later.
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(ini.GetString(L"S", L"k", L""), CString(L"kept"));
    EXPECT_FALSE(PathExists(PathOf(L"config")));
    // A folder standing where the file should be cannot be replaced either.
    ASSERT_TRUE(CreateFolders(PathOf(kDialogs)));
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(FolderExists(PathOf(kDialogs)));
}

TEST_F(IniFileTest, TextRoundTripsThroughTheAnsiCodePage) {
    WriteBytes(PathOf(kConfig), kEmptyMarkers);
    {
        CIniFile ini(kConfig, false);
        ini.SetString(L"笔", L"名称", L"激光打标");
        // The middle letter has no code, so saving turns it into "?". The loss is in the file, and
        // a store that loads it sees "a?b".
        ini.SetString(L"S", L"thai", L"aกb");  // not in code page 936
        ASSERT_TRUE(ini.Save());
    }
    const std::string bytes = ReadBytes(PathOf(kConfig));
    EXPECT_NE(bytes.find(WideToAnsi(L"名称=激光打标\r\n")), std::string::npos);
    EXPECT_NE(bytes.find("thai=a?b\r\n"), std::string::npos);
    const CIniFile again(kConfig, false);
    EXPECT_EQ(again.GetString(L"笔", L"名称", L""), CString(L"激光打标"));
    EXPECT_EQ(again.GetString(L"S", L"thai", L""), CString(L"a?b"));
}

TEST_F(IniFileTest, CodePageWithoutAsciiIsEncodedWhole) {
    // EBCDIC: not even "[" and "=" keep their ASCII bytes.
    ASSERT_TRUE(IsCodePageSupported(500));
    // The code page is shared by the whole process and has to be put back before the test ends, or
    // later tests would encode their files with this one.
    const unsigned previous = GetAnsiCodePage();
    SetAnsiCodePage(500);
    // The path is never opened for content: LoadText fills the store from memory and BuildBytes
    // returns what a save would write.
    CIniFile ini(L"\\nonexistent\\config\\DlgPar.cfg", true);
    ini.LoadText(L"[S]\r\nKey=Value\r\n");
    const std::string bytes = ini.BuildBytes();
    SetAnsiCodePage(previous);
    EXPECT_EQ(bytes, WideToCodePage(L"[FileBegin]\r\n[S]\r\nKey=Value\r\n[FileEnd]\r\n", 500));
}

// Damaged or foreign files load without harm, and a store never writes back a file it could
// not read whole and exactly: the file stays as it is and the run log says why.
TEST_F(IniFileTest, DamagedFilesLoadAndOnlyFaithfullyReadOnesAreWrittenBack) {
    std::string binary;
    // As 131 is odd, any 256 consecutive steps give every byte value once; the sequence starts 7,
    // 138, 13. The noise thus holds NULs, line ends and high bytes alike.
    for (int i = 0; i < 4096; ++i) {
        binary.push_back(static_cast<char>((i * 131 + 7) % 256));
    }
    // The flag stands for two things at once: the store reports no read problem, and Save
    // succeeds. The literal with \xFF is split because the "b" after it is a hex digit and would
    // be taken into the escape.
    const struct {
        const char* what;
        std::string input;
        bool written;
    } cases[] = {
        {"binary noise", binary, false},
        {"UTF-16 with its byte-order mark",
         std::string(kUtf16LeBom) + WideToUtf16Le(L"[S]\r\nk=1\r\n[FileEnd]\r\n"), false},
        {"UTF-8 with its byte-order mark", std::string(kUtf8Bom) + "[S]\r\nk=1\r\n", false},
        {"bytes the code page cannot decode",
         "[S]\r\nk=a\xFF"
         "b\r\n[FileEnd]\r\n",
         false},
        {"NUL bytes", std::string(64, '\0'), false},
        {"cut short", "[FileBegin]\r\n[S]\r\nk=1\r\nj=", false},
        {"a 1 MiB value", "[S]\r\nk=" + std::string(1 << 20, 'v') + "\r\n[FileEnd]\r\n", true},
        {"plain INI without markers", "[S]\r\nk=1\r\n", true},
        {"blank lines", "\r\n\r\n", true},
        {"a lone bracket", "[", true},
    };
    for (const auto& c : cases) {
        WriteBytes(PathOf(kConfig), c.input);
        {
            CIniFile ini(kConfig, false);
            EXPECT_TRUE(ini.IsLoaded()) << c.what;
            EXPECT_EQ(ini.GetReadProblem().IsEmpty(), c.written) << c.what;
            // Makes the store changed, so that after a refused Save the destructor has a reason to
            // write as well. The bytes are compared after the block and cover both.
            ini.SetString(L"S", L"after", L"1");
            EXPECT_EQ(ini.Save(), c.written) << c.what;
        }
        if (c.written) {
            const CIniFile again(kConfig, false);
            EXPECT_EQ(again.GetString(L"S", L"after", L""), CString(L"1")) << c.what;
        } else {
            EXPECT_EQ(ReadBytes(PathOf(kConfig)), c.input) << c.what;
        }
    }
    EXPECT_NE(coretest::RunLogText().find("QorCAD.cfg is not written back: it is cut short"),
              std::string::npos);
}

TEST_F(IniFileTest, FilesAboveTheSizeLimitAreRefusedInBothModes) {
    // The value alone is as long as the limit; the header, key and line ends put the file 9 bytes
    // above it.
    const std::string huge = "[S]\r\nk=" + std::string(kMaxProfileFileBytes, 'v') + "\r\n";
    WriteBytes(PathOf(kConfig), huge);
    CIniFile cached(kConfig, false);
    EXPECT_FALSE(cached.IsLoaded());
    EXPECT_NE(cached.GetReadProblem().Find(L"larger than 16 MiB"), -1);
    EXPECT_EQ(cached.GetString(L"S", L"k", L"d"), CString(L"d"));
    // The store has fallen back to direct mode, where a set would write at once. It must be
    // refused, or a small file would replace content that was never read.
    EXPECT_FALSE(cached.SetString(L"S", L"k", L"small"));
    CIniFile direct(PathOf(kConfig), true);
    EXPECT_EQ(direct.GetString(L"S", L"k", L"d"), CString(L"d"));
    EXPECT_FALSE(direct.SetString(L"S", L"j", L"1"));
    // Only the sizes are compared, as a mismatch of the contents would print megabytes.
    EXPECT_EQ(ReadBytes(PathOf(kConfig)).size(), huge.size());
}

TEST_F(IniFileTest, AttachedLockIsWaitedForAndReleased) {
    WriteBytes(PathOf(kDialogs), kEmptyMarkers);
    CIniFile ini(kDialogs, false);
    // Held by nobody: signalled after every save.
    const HANDLE lock = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    ini.AttachLock(lock);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(WaitForSingleObject(lock, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Now held (the wait above took it): the save still happens after the wait gives up, and
    // releases the lock.
    platform::ScopedManualClock clock(0, true);
    ini.SetString(L"S", L"k", L"v");
    const DWORD before = GetTickCount();
    EXPECT_TRUE(ini.Save());
    // Save waits 5000 ms for the lock and then goes on. The time is counted on the manual clock,
    // which makes the difference exact.
    EXPECT_EQ(GetTickCount() - before, 5000u);
    EXPECT_EQ(WaitForSingleObject(lock, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_NE(ReadBytes(PathOf(kDialogs)).find("k=v"), std::string::npos);
}

}  // namespace
