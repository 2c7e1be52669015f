#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "CoreTestSupport.h"
#include "FullConfig.h"
#include "core/IniFile.h"

namespace {

using coretest::ReadBytes;
using coretest::WriteBytes;

class SaveCrashTest : public coretest::ModuleFolderTest {};

// The child saves the full configuration over and over, alternating two generations, and
// tells the parent through the pipe once it is under way; it never returns.
[[noreturn]] void SaveForever(int readyPipe) {
    CIniFile ini(L"config\\QorCAD.cfg", false);
    for (int round = 0;; ++round) {
        fullconfig::SetPens(ini, round % 2);
        ini.Save();
        if (round == 0) {
            const char ready = 'r';
            if (write(readyPipe, &ready, 1) != 1) {
                _exit(3);
            }
        }
    }
}

// Spins for a count of steps instead of reading a clock: the kill lands at a random point of
// the save loop without the test waiting on time.
void Spin(unsigned steps) {
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < steps; ++i) {
        sink = sink + i;
    }
}

TEST_F(SaveCrashTest, FileIsAlwaysWholeOldOrWholeNewWhenTheSaverIsKilled) {
    const std::string generation0 = fullconfig::Bytes(0);
    const std::string generation1 = fullconfig::Bytes(1);
    ASSERT_NE(generation0, generation1);
    ASSERT_GT(generation0.size(), 250000u);
    const CString path = PathOf(L"config\\QorCAD.cfg");
    WriteBytes(path, generation1);

    std::mt19937 random(20240315);
    std::uniform_int_distribution<unsigned> steps(0, 20'000'000);
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            SaveForever(pipeEnds[1]);
        }
        close(pipeEnds[1]);
        char ready = 0;
        const bool started = read(pipeEnds[0], &ready, 1) == 1;
        close(pipeEnds[0]);
        Spin(steps(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "the saver ended before its first save";

        const std::string bytes = ReadBytes(path);
        ASSERT_TRUE(bytes == generation0 || bytes == generation1)
            << "round " << round << ": the file holds " << bytes.size()
            << " bytes that are neither the old nor the new configuration";
    }
    // Whatever the killed saves left is gone after the next save of the file.
    {
        CIniFile ini(L"config\\QorCAD.cfg", false);
        fullconfig::SetPens(ini, 0);
        ASSERT_TRUE(ini.Save());
    }
    const std::vector<FolderEntry> left = ListFolder(PathOf(L"config"));
    ASSERT_EQ(left.size(), 1u) << WideToUtf8(left.back().name.View());
    EXPECT_EQ(left[0].name, L"QorCAD.cfg");
}

}  // namespace
