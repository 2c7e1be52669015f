/*
 * Checks that IniRegistry hands all threads the same CIniFile for one path and another one for a
 * different path, and that Clear saves changed stores or logs a save that fails. The stores refer
 * to files in the test's module folder, so TearDown empties the registry while that folder still
 * exists.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "core/IniRegistry.h"

namespace {

using coretest::ReadBytes;
using coretest::WriteBytes;

class IniRegistryTest : public coretest::ModuleFolderTest {
protected:
    void TearDown() override {
        IniRegistry::Clear();
        ModuleFolderTest::TearDown();
    }
};

TEST_F(IniRegistryTest, OneSharedStorePerFileForEveryThread) {
    WriteBytes(PathOf(L"config\\QorCAD.cfg"), "[FileBegin]\r\n[S]\r\nk=1\r\n[FileEnd]\r\n");
    std::vector<CIniFile*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread fills its own slot and is joined before the slots are read, so the vector needs
    // no lock.
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back(
            [&seen, i] { seen[i] = IniRegistry::Get(L"config\\QorCAD.cfg", false); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (CIniFile* store : seen) {
        EXPECT_EQ(store, seen[0]);
    }
    EXPECT_TRUE(seen[0]->IsLoaded());
    EXPECT_NE(IniRegistry::Get(L"config\\DlgPar.cfg", false), seen[0]);
    const CString plan = PathOf(L"plan.fcd");
    // A full path with true as second argument gives a store that does not count as loaded, unlike
    // the one above.
    CIniFile* direct = IniRegistry::Get(plan, true);
    EXPECT_EQ(IniRegistry::Get(plan, true), direct);
    EXPECT_FALSE(direct->IsLoaded());
}

TEST_F(IniRegistryTest, ClearSavesTheStoresSavedOnDestruction) {
    WriteBytes(PathOf(L"config\\QorCAD.cfg"), "[FileBegin]\r\n[FileEnd]\r\n");
    IniRegistry::Get(L"config\\QorCAD.cfg", false)->SetInt(L"S", L"k", 2);
    IniRegistry::Clear();
    EXPECT_EQ(ReadBytes(PathOf(L"config\\QorCAD.cfg")),
              "[FileBegin]\r\n[S]\r\nk=2\r\n[FileEnd]\r\n");
}

TEST_F(IniRegistryTest, ASaveThatFailsAtShutdownIsLogged) {
    WriteBytes(PathOf(L"config\\QorCAD.cfg"), "[FileBegin]\r\n[FileEnd]\r\n");
    IniRegistry::Get(L"config\\QorCAD.cfg", false)->SetInt(L"S", L"k", 2);
    IniRegistry::Get(L"config\\Other.cfg", false);  // unchanged: nothing to save, nothing said
    // The changed value now exists in memory alone, so the save inside Clear has no folder to
    // write to.
    ASSERT_TRUE(RemoveFolderTree(PathOf(L"config")));
    IniRegistry::Clear();
    const std::string log = coretest::RunLogText();
    EXPECT_NE(log.find("QorCAD.cfg are lost: the file cannot be written"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Other.cfg"), std::string::npos);
}

}  // namespace
