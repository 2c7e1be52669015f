// A headless run works on a copy of the station folder and on nothing else: the plans of the
// sample name their documents by full paths into the home, and the run still leaves the home as
// it was. The copies of killed runs are cleared away by the next run.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/markui-station/Station.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileLock.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/support/TestFolder.h"

#if defined(MARKUI_STATION_EXE) && defined(MARKUI_SOURCE_DIR)

namespace {

CString Wide(const std::string& utf8) {
    return CString(Utf8ToWide(utf8));
}

// Every file below folder, a line each: its path, identity, time and a hash of its bytes.
std::string Snapshot(const std::string& folder) {
    std::string all;
    for (const FolderEntry& entry : ListFolder(Wide(folder))) {
        const std::string path = folder + "/" + WideToUtf8(entry.name.View());
        if (entry.isFolder) {
            all += Snapshot(path);
            continue;
        }
        std::string bytes;
        ReadFileBytes(Wide(path), bytes);
        FileStatus status;
        GetFileStatus(Wide(path), status);
        all += path + " " + std::to_string(status.inode) + " " + std::to_string(status.modifiedNs) +
               " " + std::to_string(std::hash<std::string>{}(bytes)) + "\n";
    }
    return all;
}

}  // namespace

TEST(ScenarioScratch, ARunNeverWritesIntoTheHomeAndClearsWhatKilledRunsLeft) {
    const std::string folder = ToNativePath(markui_test::MakeTestFolder("scratch").View());
    const std::string home = folder + "home";
    const std::string tmp = folder + "tmp";
    ASSERT_EQ(CStation::PrepareHome(home), "");
    ASSERT_TRUE(CreateFolders(Wide(tmp)));
    // A killed run's copy, and a lock file of a run killed before it copied; a running run's
    // copy is held by its lock and stays.
    ASSERT_TRUE(CreateFolders(Wide(tmp + "/markui-scenario-1-1/docs")));
    ASSERT_TRUE(WriteFileAtomic(Wide(tmp + "/markui-scenario-2-2.lock"), ""));
    ASSERT_TRUE(CreateFolders(Wide(tmp + "/markui-scenario-3-3")));
    CFileLock running;
    ASSERT_EQ(
        running.Acquire(Wide(tmp + "/markui-scenario-3-3.lock"), CFileLock::Mode::Exclusive, false),
        CFileLock::Result::Held);
    const std::string before = Snapshot(home);

    const std::string command = "TMPDIR=" + tmp + " " + MARKUI_STATION_EXE + " run " +
                                MARKUI_SOURCE_DIR + "/examples/filesmark.scn --home " + home +
                                " > " + folder + "out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::string output;
    ReadFileBytes(Wide(folder + "out.txt"), output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("scenario passed"), std::string::npos) << output;
    EXPECT_EQ(Snapshot(home), before);

    std::vector<std::string> left;
    for (const FolderEntry& entry : ListFolder(Wide(tmp))) {
        left.push_back(WideToUtf8(entry.name.View()));
    }
    EXPECT_EQ(left, (std::vector<std::string>{"markui-scenario-3-3", "markui-scenario-3-3.lock"}));
    running.Release();
    RemoveFolderTree(Wide(folder));
}

TEST(ScenarioScratch, AScenarioTooLargeToHoldIsRefusedBeforeItIsRead) {
    const std::string folder = ToNativePath(markui_test::MakeTestFolder("scratch").View());
    const std::string scenario = folder + "huge.scn";
    FILE* file = std::fopen(scenario.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), off_t{200} << 20), 0);
    std::fclose(file);
    const std::string command = std::string(MARKUI_STATION_EXE) + " run " + scenario + " --home " +
                                folder + "home > " + folder + "out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::string output;
    ReadFileBytes(Wide(folder + "out.txt"), output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
    EXPECT_NE(output.find("is larger than 4 MiB"), std::string::npos) << output;
    RemoveFolderTree(Wide(folder));
}

#endif
