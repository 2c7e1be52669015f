// A plan save killed at any moment leaves the old plan or the new one, whole: never a file that
// mixes two saves, one cut short, or none. MARKUI_PLAN_KILLS sets the number of kills (100 by
// default, a few seconds); the figures are printed for a longer campaign.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "filesmark/PlanCommands.h"
#include "filesmark/PlanFile.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Profile.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/support/KilledSaver.h"
#include "tests/support/TestFolder.h"

namespace {

using filesmark_test::MakeItem;

// Two plans that differ in every item and in their length, so that any mix of the two shows.
std::vector<tagFileItem> Generation(int nGeneration) {
    const int nItems = nGeneration == 0 ? 40 : 3;
    const CString device = nGeneration == 0 ? L"LONG" : L"SHORT";
    std::vector<tagFileItem> items;
    for (int i = 0; i < nItems; ++i) {
        items.push_back(MakeItem(
            device, device, {nGeneration, -1, 1 - nGeneration},
            (L"D:\\jobs\\g" + std::to_wstring(nGeneration) + L"-" + std::to_wstring(i) + L".orz")
                .c_str(),
            i));
    }
    return items;
}

void Save(const CString& path, int nGeneration) {
    const std::vector<tagFileItem> items = Generation(nGeneration);
    std::vector<CString> devices;
    for (const tagFileItem& item : items) {
        devices.push_back(item.m_strDevID);
    }
    SavePlan(path, nGeneration, items, devices);
}

unsigned KillCount() {
    const char* text = std::getenv("MARKUI_PLAN_KILLS");
    const long count = text ? std::strtol(text, nullptr, 10) : 0;
    return count > 0 ? static_cast<unsigned>(count) : 100u;
}

struct tagCampaign {
    unsigned whole = 0;
    unsigned mixed = 0;  // reads as a plan, but neither of the two
    unsigned torn = 0;   // cut short, or the loader finds problems in it
    unsigned lost = 0;   // no file, or an empty one
};

TEST(PlanFileKillTest, AKilledSaveLeavesTheOldOrTheNewPlanWhole) {
    const CString folder = markui_test::MakeTestFolder("filesmark");
    const CString path = folder + L"kill.fcd";
    // The file's two states as the saver goes from one plan to the other.
    std::string whole[2];
    for (int nGeneration : {0, 1}) {
        Save(path, nGeneration);
        ASSERT_TRUE(ReadFileBytes(path, whole[nGeneration]));
    }
    ASSERT_NE(whole[0], whole[1]);

    tagCampaign campaign;
    const unsigned kills = KillCount();
    std::mt19937 random(20240611);
    std::uniform_int_distribution<unsigned> steps(0, 30'000'000);
    for (unsigned kill = 0; kill < kills; ++kill) {
        ASSERT_TRUE(markui_test::KillSaverPartWay(steps(random), [&](const auto& started) {
            for (int nGeneration = 0;; nGeneration = 1 - nGeneration) {
                Save(path, nGeneration);
                started();
            }
        }));
        std::string bytes;
        ReadFileBytes(path, bytes);
        FlushProfileCache();
        if (bytes == whole[0] || bytes == whole[1]) {
            ++campaign.whole;
        } else if (bytes.empty()) {
            ++campaign.lost;
        } else if (!ReadPlanFile(path).m_problems.empty() || whole[0].starts_with(bytes) ||
                   whole[1].starts_with(bytes)) {
            ++campaign.torn;
        } else {
            ++campaign.mixed;
        }
    }
    std::printf("plan saves killed: %u, whole %u, mixed %u, torn %u, lost %u\n", kills,
                campaign.whole, campaign.mixed, campaign.torn, campaign.lost);
    EXPECT_EQ(campaign.whole, kills);
    EXPECT_EQ(campaign.mixed, 0u);
    EXPECT_EQ(campaign.torn, 0u);
    EXPECT_EQ(campaign.lost, 0u);
    Save(path, 0);
    EXPECT_EQ(ListFolder(folder).size(), 1u) << "the next save removes what a killed one left";
    RemoveFolderTree(folder);
}

}  // namespace
