// markui-record as typed: a station folder's record exported with the page's filters.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/record/RecordFixture.h"

namespace {

// Starts the built program through a shell inside the test's own empty folder and judges it by
// exit status and printed text. Run supplies both, and DataLines turns a CSV text into a row
// count. The first test fills the folder with 30 sample records, and its exports then read that
// one database, so the sample call has to come first. The second test never makes a record, so it
// can also check that failed commands leave no station folder behind.
class RecordCommandTest : public RecordFolderTest {
protected:
    // Runs the program in the test's folder; the standard output and error into out.
    int Run(const std::string& args, std::string& out) {
        // The cd matters because the program looks for station/Record by relative path. popen with
        // "r" captures standard output alone, so 2>&1 is what brings error messages into out.
        const std::string line =
            "cd '" + m_folder.string() + "' && '" MARKUI_RECORD_EXE "' " + args + " 2>&1";
        FILE* pipe = popen(line.c_str(), "r");
        out.clear();
        char buffer[4096];
        std::size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, got);
        }
        // pclose gives a wait status, not the exit code. If the shell itself died from a signal
        // there is no exit code, and -1 matches no status expected here.
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The data lines of a CSV export (after its header).
    static int DataLines(const std::string& csv) {
        // Counts physical lines: a quoted field holding a line break would count twice. A header
        // alone gives 0.
        int lines = 0;
        std::istringstream in(csv);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            ++lines;
        }
        return lines;
    }
};

TEST_F(RecordCommandTest, ExportsWhatTheFiltersPick) {
    std::string out;
    ASSERT_EQ(Run("sample 30", out), 0) << out;
    struct Case {
        const char* args;
        int lines;
        const char* contains;
    };
    // The counts follow from the 30 sample records: half are on SIM-CARD-2 and three were stopped.
    // A filter that picks nothing still succeeds and prints the header, so the last row expects 0
    // lines and yet finds column names.
    const Case cases[] = {
        {"export", 30, "serial=LOT-0001"},
        {"export --text lot-0007", 1, "serial=LOT-0007"},
        {"export --card SIM-CARD-2", 15, "Head B"},
        {"export --result stopped", 3, "stopped"},
        {"export --latest 2", 2, "LOT-0029"},
        {"export --document station/docs/sample.orz --from 2000-01-01 --to 2999-01-01", 30,
         "sample.orz"},
        {"export --from 2999-01-01", 0, "id,seq,station"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.args, out), 0) << c.args << ": " << out;
        EXPECT_EQ(DataLines(out), c.lines) << c.args;
        EXPECT_NE(out.find(c.contains), std::string::npos) << c.args << ": " << out;
    }
    // --latest keeps the export's order, oldest first.
    ASSERT_EQ(Run("export --latest 2", out), 0);
    EXPECT_LT(out.find("LOT-0029"), out.find("LOT-0030"));
    ASSERT_EQ(Run("export --text lot-0003 --output part.csv", out), 0);
    // With --output the CSV goes to the file and nothing at all is printed.
    EXPECT_TRUE(out.empty()) << out;
    std::ifstream file(m_folder / "part.csv");
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(DataLines(written.str()), 1);
}

TEST_F(RecordCommandTest, BadUsageAndAMissingRecordAreTold) {
    struct Case {
        const char* args;
        int status;
        const char* message;
    };
    // Status 1 means the record could not be opened, 2 that the command line was refused. The
    // first row is well formed, so it gets as far as the database.
    const Case cases[] = {
        {"export", 1, "cannot open station/Record/production.db"},
        {"", 2, "no command"},
        {"export --from tomorrow", 2, "not a UTC time"},
        {"export --result lost", 2, "finished, stopped or error"},
        {"export --latest 0", 2, "--latest 0"},
        {"export --card", 2, "--card needs a value"},
        {"export --colour red", 2, "unknown option --colour"},
        {"sample", 2, "sample takes one number"},
        {"purge", 2, "unknown command purge"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Run(c.args, out), c.status) << c.args << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder / "station"));
}

}  // namespace
