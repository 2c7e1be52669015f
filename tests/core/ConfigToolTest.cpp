/*
 * Runs the markui-config program through a shell and checks its exit status, its joined output and
 * the bytes it leaves on disk. Cached commands name a file relative to a home folder and go
 * through the store, while --direct commands take an absolute path and work on the file itself.
 * The expected statuses are 0 for done, 1 for refused or failed and 2 for bad usage. Where a
 * station has to be running, the test holds a CStationLock on the home itself and releases it to
 * let the tool write.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "CoreTestSupport.h"
#include "core/StationLock.h"
#include "platform/text/CodePage.h"

namespace {

using coretest::ReadBytes;
using coretest::WriteBytes;

// The status stays -1 when the command could not be started or its shell did not exit normally, so
// it matches no expected status.
struct ToolResult {
    int status = -1;
    std::string output;  // standard output and standard error
};

class ConfigToolTest : public coretest::ModuleFolderTest {
protected:
    // Runs markui-config with arguments typed as on a shell command line, in the working
    // folder cd when one is given.
    ToolResult Run(const std::string& arguments, const std::string& cd = "") const {
        // The && keeps the tool from running in the wrong folder when cd fails. Arguments are not
        // quoted, so the shell splits them at spaces and takes backslashes as escapes.
        return Shell((cd.empty() ? "" : "cd " + cd + " && ") + std::string(MARKUI_CONFIG_EXE) +
                     " " + arguments);
    }

    // Runs a shell command line, its standard error joined to its output.
    static ToolResult Shell(const std::string& script) {
        // The parentheses make the redirection cover the whole script rather than its last
        // command.
        const std::string command = "(" + script + ") 2>&1";
        ToolResult result;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return result;
        }
        char buffer[4096];
        size_t count = 0;
        // Reads to the end before pclose, so a long output cannot block the command on a full
        // pipe. Appending by count keeps zero bytes.
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            result.output.append(buffer, count);
        }
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    std::string Home() const { return "--home " + ToNativePath(m_folder.View()); }
};

TEST_F(ConfigToolTest, CachedCommandsAnswerAsTheStoreDoes) {
    // The file holds ANSI text while arguments and output use the encoding of this source's
    // literals, so the 笔 rows check the conversion in both directions.
    WriteBytes(PathOf(L"config\\QorCAD.cfg"),
               WideToAnsi(L"[SYSPAR]\r\nilogLevel = 3\r\n[笔]\r\n名称=激光\r\n[FileEnd]\r\n"));
    // The rows run in order on one file: the set of TOTALCOUNT must come before the get and the
    // lists that show it. The four backslashes become two in the string and one after the shell.
    // Lookup ignores case, but a list prints the stored spelling, ilogLevel. The full list comes
    // out sorted, with MARKMCD ahead of SYSPAR although it was added later.
    const struct {
        const char* arguments;
        int status;
        const char* output;
    } cases[] = {
        {"get config/QorCAD.cfg SYSPAR ILOGLEVEL", 0, "3\n"},
        {"get config\\\\QorCAD.cfg syspar iloglevel", 0, "3\n"},
        {"get config/QorCAD.cfg SYSPAR MISSING", 0, "\n"},
        {"get config/QorCAD.cfg SYSPAR MISSING fallback", 0, "fallback\n"},
        {"getint config/QorCAD.cfg SYSPAR ILOGLEVEL 2", 0, "3\n"},
        {"getint config/QorCAD.cfg SYSPAR MISSING -4", 0, "-4\n"},
        {"get config/QorCAD.cfg 笔 名称", 0, "激光\n"},
        {"set config/QorCAD.cfg MARKMCD TOTALCOUNT 15", 0, ""},
        {"get config/QorCAD.cfg MARKMCD TOTALCOUNT", 0, "15\n"},
        {"list config/QorCAD.cfg SYSPAR", 0, "ilogLevel=3\n"},
        {"list config/QorCAD.cfg", 0,
         "[MARKMCD]\nTOTALCOUNT=15\n[SYSPAR]\nilogLevel=3\n[笔]\n名称=激光\n"},
    };
    for (const auto& c : cases) {
        const ToolResult result = Run(Home() + " " + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        EXPECT_EQ(result.output, c.output) << c.arguments;
    }
    // The 13 bytes are the 11 of [FileBegin] and the line end. The file was written without that
    // marker, so its presence shows that the store saved the file.
    EXPECT_EQ(ReadBytes(PathOf(L"config\\QorCAD.cfg")).substr(0, 13), "[FileBegin]\r\n");
}

TEST_F(ConfigToolTest, DirectCommandsGoStraightToTheFile) {
    const std::string plan = ToNativePath(PathOf(L"plan.fcd").View());
    WriteBytes(PathOf(L"plan.fcd"), "[ITEM0]\r\nFILE=a.orz\r\nEMPTY=\r\n");
    ToolResult result = Run("--direct set " + plan + " ITEM1 FILE b.orz");
    EXPECT_EQ(result.status, 0) << result.output;
    // The new section goes to the end and the old bytes stay as they were, with no [FileBegin] or
    // [FileEnd] added.
    EXPECT_EQ(ReadBytes(PathOf(L"plan.fcd")),
              "[ITEM0]\r\nFILE=a.orz\r\nEMPTY=\r\n[ITEM1]\r\nFILE=b.orz\r\n");
    // A key with an empty value gives the default, just like a missing one, yet the list below
    // still shows it as EMPTY=.
    result = Run("--direct get " + plan + " item0 EMPTY dflt");
    EXPECT_EQ(result.output, "dflt\n");
    result = Run("--direct list " + plan);
    EXPECT_EQ(result.output, "[ITEM0]\nFILE=a.orz\nEMPTY=\n[ITEM1]\nFILE=b.orz\n");
    // A missing file reads as the defaults, as the library answers.
    const std::string missing = ToNativePath(PathOf(L"missing.fcd").View());
    result = Run("--direct get " + missing + " ITEM0 FILE none");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "none\n");
    result = Run("--direct getint " + missing + " ITEM0 COUNT 7");
    EXPECT_EQ(result.output, "7\n");
    // Answering with defaults must not create the file.
    EXPECT_FALSE(PathExists(PathOf(L"missing.fcd")));
}

TEST_F(ConfigToolTest, ReadingCommandsNeverWrite) {
    // Unsorted, and the main file is missing: the store reads the backup without copying it.
    const std::string unsorted = "[b]\r\nk=1\r\n[a]\r\nk=2\r\n[FileEnd]\r\n";
    WriteBytes(PathOf(L"config\\QorCAD.cfg"), unsorted);
    WriteBytes(PathOf(L"config\\AutoSave\\DlgPar.cfg"), unsorted);
    for (const char* arguments :
         {"get config/QorCAD.cfg a k", "getint config/QorCAD.cfg b k 0", "list config/QorCAD.cfg",
          "get config/DlgPar.cfg a k", "list config/DlgPar.cfg"}) {
        const ToolResult result = Run(Home() + " " + arguments);
        EXPECT_EQ(result.status, 0) << arguments << "\n" << result.output;
    }
    // A save by the store would show here, as the text has its sections out of order and no
    // [FileBegin].
    EXPECT_EQ(ReadBytes(PathOf(L"config\\QorCAD.cfg")), unsorted);
    EXPECT_FALSE(PathExists(PathOf(L"config\\DlgPar.cfg")));
}

TEST_F(ConfigToolTest, TheStationsHomeIsTheDefaultAndIsLeftAloneWhileAStationRuns) {
    WriteBytes(PathOf(L"station\\config\\QorCAD.cfg"),
               "[FileBegin]\r\n[S]\r\nk=1\r\n[FileEnd]\r\n");
    const std::string cd = ToNativePath(m_folder.View());
    // With no --home the tool uses the folder named station under the working folder, so this
    // reads station/config/QorCAD.cfg.
    EXPECT_EQ(Run("get config/QorCAD.cfg S k", cd).output, "1\n");

    CStationLock station;
    ASSERT_TRUE(station.HoldWhileRunning(PathOf(L"station")));
    ToolResult result = Run("set config/QorCAD.cfg S k 2", cd);
    // Refused with 1, and the read below shows that the old value is still there.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("a station runs on"), std::string::npos) << result.output;
    EXPECT_EQ(Run("get config/QorCAD.cfg S k", cd).output, "1\n");  // reading is fine

    station.Release();
    result = Run("set config/QorCAD.cfg S k 2", cd);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(Run("get config/QorCAD.cfg S k", cd).output, "2\n");
    // The last holder removes the lock file.
    EXPECT_FALSE(PathExists(PathOf(L"station\\station.lock")));
}

// A set on a file the store cannot load falls back to a direct write; the tool must not wait on
// the lock it holds itself. Each case would hang for ever before: the run is bounded by timeout.
TEST_F(ConfigToolTest, SetOnAFileTheStoreCannotLoadNeverWaitsOnItself) {
    // A missing or empty file can be created by the direct write, so those succeed. The folder,
    // the FIFO and the link to itself cannot be written as a file and must fail promptly. The
    // command "true" does nothing, which leaves the file missing.
    const struct {
        const char* what;
        std::string make;  // shell commands that prepare config/CardPar.cfg
        int status;
    } cases[] = {
        {"missing", "true", 0},
        {"empty", ": > config/CardPar.cfg", 0},
        {"a folder", "mkdir config/CardPar.cfg", 1},
        {"a FIFO", "mkfifo config/CardPar.cfg", 1},
        {"a link loop", "ln -s CardPar.cfg config/CardPar.cfg", 1},
    };
    const std::string home = ToNativePath(m_folder.View());
    for (const auto& c : cases) {
        // Starts each case from an empty config folder. The home path is joined to "config"
        // without a slash, so it has to end in one.
        Shell("rm -rf " + home + "config && mkdir -p " + home + "config");
        Shell("cd " + home + " && " + c.make);
        // When the time runs out, timeout exits with 124, which matches neither expected status.
        const ToolResult result = Shell("timeout 10 " + std::string(MARKUI_CONFIG_EXE) + " " +
                                        Home() + " set config/CardPar.cfg S K V");
        EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.output;
        if (c.status == 0) {
            // Read with --direct so that the answer comes from the file itself and not through the
            // store.
            EXPECT_EQ(Run(Home() + " --direct get " + home + "config/CardPar.cfg S K").output,
                      "V\n")
                << c.what;
        }
    }
}

// A file with no write bit is protected for every user, root included, and the tool says so.
TEST_F(ConfigToolTest, SetOnAReadOnlyFileIsRefusedWithTheReason) {
    WriteBytes(PathOf(L"config\\QorCAD.cfg"), "[FileBegin]\r\n[S]\r\nk=1\r\n[FileEnd]\r\n");
    const std::string file = ToNativePath(PathOf(L"config\\QorCAD.cfg").View());
    // The system lets root write whatever the mode bits say, so the refusal has to come from the
    // tool looking at them.
    Shell("chmod 0444 " + file);
    for (const std::string& arguments :
         {Home() + " set config/QorCAD.cfg S k 2", "--direct set " + file + " S k 2"}) {
        const ToolResult result = Run(arguments);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_NE(result.output.find("read-only"), std::string::npos) << result.output;
    }
    // Neither the cached nor the direct attempt may have changed a byte.
    EXPECT_EQ(ReadBytes(PathOf(L"config\\QorCAD.cfg")),
              "[FileBegin]\r\n[S]\r\nk=1\r\n[FileEnd]\r\n");
}

// A direct write to a station's files is lost when the station writes them back on stop, so it
// is refused while a station runs there, whether the home is named or the file lies inside it.
TEST_F(ConfigToolTest, DirectSetIsRefusedWhileAStationRunsOnTheFilesHome) {
    WriteBytes(PathOf(L"station\\config\\QorCAD.cfg"),
               "[FileBegin]\r\n[S]\r\nk=1\r\n[FileEnd]\r\n");
    const std::string home = ToNativePath(PathOf(L"station").View());
    const std::string file = home + "/config/QorCAD.cfg";
    CStationLock station;
    ASSERT_TRUE(station.HoldWhileRunning(PathOf(L"station")));
    // The second form names no home, so the tool has to find the running station from the file's
    // own path. The explicit std::string gives both list elements one type, which the loop needs.
    for (const std::string& options : {"--home " + home + " --direct", std::string("--direct")}) {
        const ToolResult result = Run(options + " set " + file + " S k 2");
        EXPECT_EQ(result.status, 1) << options << "\n" << result.output;
        EXPECT_NE(result.output.find("a station runs on " + home), std::string::npos)
            << result.output;
    }
    // Only writing is refused; a direct read works while the station runs.
    EXPECT_EQ(Run("--direct get " + file + " S k").output, "1\n");
    station.Release();
    EXPECT_EQ(Run("--direct set " + file + " S k 2").status, 0);
    EXPECT_EQ(Run("--direct get " + file + " S k").output, "2\n");
    // The tool's own runs must not leave a lock file behind either.
    EXPECT_FALSE(PathExists(PathOf(L"station\\station.lock")));
}

// A cached read of a file that is not ANSI text would print garbage: it is refused and the
// direct mode, which reads it, is named.
TEST_F(ConfigToolTest, CachedReadOfAFileItCannotDecodeFails) {
    using namespace std::string_literals;
    // Little-endian UTF-16 with its byte order mark. The s suffix keeps the zero bytes, which
    // would otherwise end the string at the first one. The digit 1 is written \x31 because \0
    // followed by 1 would be read as a single octal escape.
    const std::string utf16 = "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0"s;
    // Plain text but for two zero bytes inside the value, so there is no byte order mark to give
    // it away.
    const std::string nul = "[S]\r\nk=1\0\0\r\n[FileEnd]\r\n"s;
    for (const std::string& bytes : {utf16, nul}) {
        WriteBytes(PathOf(L"config\\QorCAD.cfg"), bytes);
        for (const char* command : {"get config/QorCAD.cfg S k", "list config/QorCAD.cfg"}) {
            const ToolResult result = Run(Home() + " " + command);
            EXPECT_EQ(result.status, 1) << command << "\n" << result.output;
            EXPECT_NE(result.output.find("--direct"), std::string::npos) << result.output;
        }
    }
}

// Forty tools set three keys each at once, cached and direct: every key survives.
TEST_F(ConfigToolTest, ToolsRunAtOnceLoseNoKey) {
    WriteBytes(PathOf(L"config\\QorCAD.cfg"), "[FileBegin]\r\n[S]\r\nk=1\r\n[FileEnd]\r\n");
    WriteBytes(PathOf(L"plan.fcd"), "[S]\r\nk=1\r\n");
    const struct {
        std::string options;
        std::string file;
    } cases[] = {{Home(), "config/QorCAD.cfg"},
                 {"--direct", ToNativePath(PathOf(L"plan.fcd").View())}};
    for (const auto& c : cases) {
        const std::string set = std::string(MARKUI_CONFIG_EXE) + " " + c.options + " set " + c.file;
        // Starts 40 subshells in the background, each setting its three keys one after the other,
        // and waits for them all.
        const ToolResult run = Shell("for i in $(seq 0 39); do (" + set + " S a$i $i && " + set +
                                     " S b$i $i && " + set + " S c$i $i) & done; wait");
        // A bare wait reports success whatever the subshells did, so a failed set is noticed by
        // the message it prints.
        EXPECT_EQ(run.output, "") << c.file;
        const ToolResult list = Run(c.options + " list " + c.file + " S");
        // 40 times 3 new keys and the original k make 121 lines.
        EXPECT_EQ(std::count(list.output.begin(), list.output.end(), '\n'), 121) << c.file << "\n"
                                                                                 << list.output;
    }
}

TEST_F(ConfigToolTest, BadUsageAndUnreadableFilesFailWithOneLine) {
    // Status 2 covers commands wrong in themselves, including an absolute path without --direct
    // and a relative one with it. Status 1 covers well-formed commands whose file cannot be read
    // or written. A direct list of a missing file fails, unlike a direct get, which answers with
    // the default.
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"frobnicate config/QorCAD.cfg", 2},
        {"get config/QorCAD.cfg SYSPAR", 2},
        {"--bogus get config/QorCAD.cfg S K", 2},
        {"", 2},
        {"get /abs/path.cfg S K", 2},
        {"--direct get relative.cfg S K", 2},
        {Home() + " get config/Missing.cfg S K", 1},
        {"--direct list /nonexistent/markui/plan.fcd", 1},
        {"--direct set /nonexistent/markui/plan.fcd S K V", 1},
    };
    for (const auto& c : cases) {
        const ToolResult result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        // Exactly one line end: neither silence nor a longer usage text will do.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1)
            << c.arguments << "\n"
            << result.output;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(result.output.rfind("markui-config: ", 0), 0u) << c.arguments;
    }
}

}  // namespace
