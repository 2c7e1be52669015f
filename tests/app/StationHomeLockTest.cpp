// The station program started on a home that markui-config is changing: it says it waits and
// for whom, and a stop signal ends the wait.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/markui-station/Station.h"
#include "core/StationLock.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/support/TestFolder.h"

#ifdef MARKUI_STATION_EXE

// POSIX leaves it to the program to declare this; posix_spawn below passes it on so the child gets
// the test's environment.
extern char** environ;

namespace {

// The result of the read is not checked, because the caller polls and may look before the output
// file exists.
std::string ReadText(const std::string& native) {
    std::string bytes;
    ReadFileBytes(CString(Utf8ToWide(native)), bytes);
    return bytes;
}

// Waits up to seconds for the process to end; its exit status, or -1 when it did not end.
int WaitForExit(pid_t pid, int seconds) {
    // Twenty polls of 50 ms make a second, so 20 seconds are 400 polls.
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // A process killed by a signal yields 128 plus its number, as in a shell: 143 for
            // SIGTERM, which cannot be mistaken for an exit status of 1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

}  // namespace

TEST(StationHomeLock, AStationOnAHomeBeingChangedSaysSoAndStopsWaitingWhenTold) {
    const std::string folder = ToNativePath(markui_test::MakeTestFolder("homelock").View());
    const std::string home = folder + "home";
    ASSERT_EQ(CStation::PrepareHome(home), "");
    CStationLock change;
    // Held across both rounds and released after the loop, so each station started below finds the
    // home being changed.
    ASSERT_EQ(change.HoldForChange(CString(Utf8ToWide(home))), CPresenceLock::Result::Absent);

    for (const int signal : {SIGTERM, SIGINT}) {
        const std::string output = folder + "output.txt";
        // With exec the station replaces the shell and keeps its pid, so the signal and the wait
        // reach the station itself.
        const std::string script = "exec " + std::string(MARKUI_STATION_EXE) + " --home " + home +
                                   " --port 0 > " + output + " 2>&1";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(
            ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        bool waiting = false;
        // Allows up to 20 seconds for the message, since a signal sent earlier might arrive before
        // the station is waiting.
        for (int i = 0; i < 400 && !waiting; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            waiting = ReadText(output).find("waiting") != std::string::npos;
        }
        EXPECT_TRUE(waiting) << ReadText(output);
        ::kill(pid, signal);
        const int status = WaitForExit(pid, 20);
        // A station that ignored the signal is killed and reaped here, so it does not outlive the
        // test.
        if (status == -1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // Status 1 means the station ended by its own exit; dying from the signal would give 143
        // or 130.
        EXPECT_EQ(status, 1) << signal;
        const std::string text = ReadText(output);
        EXPECT_NE(text.find("station folder " + home), std::string::npos) << text;
        EXPECT_NE(text.find("markui-config"), std::string::npos) << text;
        EXPECT_NE(text.find("stopped (signal"), std::string::npos) << text;
    }
    change.Release();
    RemoveFolderTree(CString(Utf8ToWide(folder)));
}

#endif
