// What a start finds in the station's recovery folder: only complete, sound recoveries are
// offered, oldest first; a damaged one is named and left alone; an answered one is not offered
// again.

#include "app/markui-station/StationRecovery.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/support/TestFolder.h"

namespace {

// The tests build native paths with forward slashes, while the file functions take logical ones.
CString Logical(const std::string& native) {
    return ToLogicalPath(native);
}

// Creates the folder first, so callers can name one that doesn't exist yet. A failed ASSERT leaves
// only this helper, not the calling test.
void Write(const std::string& native, const std::string& bytes) {
    CreateFolders(PathFolder(Logical(native)));
    ASSERT_TRUE(WriteFileAtomic(Logical(native), bytes)) << native;
}

// The doubled backslashes stand in a raw string, so they are JSON escapes: the original reads back
// as \st\docs\serial.orzx. `copy` is inserted unescaped and must hold no quotes or backslashes.
std::string List(const std::string& copy) {
    return R"({"documents": [{"copy": ")" + copy +
           R"(", "original": "\\st\\docs\\serial.orzx", "variable": true}]})";
}

}  // namespace

TEST(StationRecovery, OffersSoundRecoveriesOldestFirstAndNamesDamagedOnes) {
    const std::string station = ToNativePath(markui_test::MakeTestFolder("recovery").View());
    const std::string recovery = station + "Recovery/";
    // Written in another order than they were made.
    Write(recovery + "20260302-080000/serial.orzx", "copy");
    Write(recovery + "20260302-080000/recovery.json", List("serial.orzx"));
    Write(recovery + "20260301-170000/serial.orzx", "copy");
    Write(recovery + "20260301-170000/recovery.json", List("serial.orzx"));
    struct Damaged {
        const char* folder;
        std::string list;
    };
    // In turn: broken JSON, an empty list, a copy that isn't there, a path leading out of the
    // recovery folder, and an entry without its original. Each folder gets a real serial.orzx
    // below, so the list is the only thing wrong. The rows are in folder name order, which the
    // warnings are matched against by index.
    const Damaged damaged[] = {
        {"20260303-000001", "{not json"},
        {"20260303-000002", R"({"documents": []})"},
        {"20260303-000003", List("missing.orzx")},
        {"20260303-000004", List("../../config/QorCAD.cfg")},
        {"20260303-000005", R"({"documents": [{"copy": "serial.orzx"}]})"},
    };
    for (const Damaged& entry : damaged) {
        Write(recovery + entry.folder + "/serial.orzx", "copy");
        Write(recovery + entry.folder + "/recovery.json", entry.list);
    }
    // Unfinished (no list yet) and already answered: neither is offered nor named.
    Write(recovery + "20260304-000000/serial.orzx", "copy");
    // opened.json in place of recovery.json is what marks a recovery as answered.
    Write(recovery + "20260305-000000/serial.orzx", "copy");
    Write(recovery + "20260305-000000/opened.json", List("serial.orzx"));

    std::vector<std::string> warnings;
    // The test folder's path ends in a slash, which is cut off here.
    std::vector<SRecovery> pending =
        PendingRecoveries(station.substr(0, station.size() - 1), warnings);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_NE(pending[0].folder.find("20260301-170000"), std::string::npos);
    EXPECT_NE(pending[1].folder.find("20260302-080000"), std::string::npos);
    ASSERT_EQ(pending[0].docs.size(), 1u);
    EXPECT_EQ(pending[0].docs[0].original, "\\st\\docs\\serial.orzx");
    EXPECT_TRUE(pending[0].docs[0].variable);
    EXPECT_TRUE(FileExists(Logical(pending[0].docs[0].copy)));
    // The exact count also shows that the unfinished and the answered folders raised no warning,
    // and it keeps damaged[i] in range.
    ASSERT_EQ(warnings.size(), std::size(damaged));
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_NE(warnings[i].find(damaged[i].folder), std::string::npos) << warnings[i];
        EXPECT_NE(warnings[i].find("not offered"), std::string::npos) << warnings[i];
    }

    // Opened: kept as a backup, no longer offered. Discarded: gone.
    ASSERT_TRUE(SettleRecovery(pending[0], false));
    EXPECT_TRUE(FileExists(Logical(pending[0].docs[0].copy)));
    ASSERT_TRUE(SettleRecovery(pending[1], true));
    EXPECT_FALSE(PathExists(Logical(pending[1].folder)));
    warnings.clear();
    // The damaged folders are still there, but neither of the two settled recoveries may come
    // back.
    EXPECT_TRUE(PendingRecoveries(station.substr(0, station.size() - 1), warnings).empty());
    RemoveFolderTree(Logical(station));
}
