/*
 * Kills a process that keeps rewriting a large configuration and checks that the file afterwards
 * holds one of two known generations, byte for byte. SaveForever reports its start after the first
 * complete save and then runs until it is killed. One ordinary save at the end must leave no other
 * file in the folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "CoreTestSupport.h"
#include "FullConfig.h"
#include "core/IniFile.h"
#include "tests/support/KilledSaver.h"

namespace {

using coretest::ReadBytes;
using coretest::WriteBytes;

class SaveCrashTest : public coretest::ModuleFolderTest {};

// The saver saves the full configuration over and over, alternating two generations.
void SaveForever(const std::function<void()>& started) {
    CIniFile ini(L"config\\QorCAD.cfg", false);
    for (int round = 0;; ++round) {
        // Alternating the pens makes each save change the file; saving equal content would prove
        // nothing.
        fullconfig::SetPens(ini, round % 2);
        ini.Save();
        if (round == 0) {
            started();
        }
    }
}

TEST_F(SaveCrashTest, FileIsAlwaysWholeOldOrWholeNewWhenTheSaverIsKilled) {
    const std::string generation0 = fullconfig::Bytes(0);
    const std::string generation1 = fullconfig::Bytes(1);
    ASSERT_NE(generation0, generation1);
    // A large file gives the kill a real chance to land inside a save.
    ASSERT_GT(generation0.size(), 250000u);
    const CString path = PathOf(L"config\\QorCAD.cfg");
    // The saver begins with generation 0, so starting from 1 makes its very first save a change.
    WriteBytes(path, generation1);

    // The fixed seed repeats the same kill points in each run.
    std::mt19937 random(20240315);
    std::uniform_int_distribution<unsigned> steps(0, 20'000'000);
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(markui_test::KillSaverPartWay(steps(random), SaveForever))
            << "the saver ended before its first save";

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
