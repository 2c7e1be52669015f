/*
 * Tests the file helpers on real files in a temporary folder: whole-file replacement, line
 * appends, folder handling, copying and renaming. Many checks look at what a failure leaves
 * behind, which must be the old content, no temporary file and no partial line. Paths are given in
 * the logical form with backslashes and are turned into native ones for direct system calls. Each
 * test makes its own temporary folder object and builds the files it needs there.
 */
#include "platform/text/FileSystem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "TempFolder.h"
#include "tests/support/FileSizeLimit.h"

namespace {

TEST(FileSystem, AtomicWriteReplacesTheWholeFile) {
    TempFolder temp;
    const CString path = temp.Path(L"a.cfg");
    ASSERT_TRUE(WriteFileAtomic(path, "first, longer content"));
    // Shorter than the first content, so a leftover tail would show.
    ASSERT_TRUE(WriteFileAtomic(path, "second"));
    EXPECT_EQ(temp.Read(L"a.cfg"), "second");
    ASSERT_TRUE(WriteFileAtomic(path, ""));
    EXPECT_EQ(temp.Read(L"a.cfg"), "");
    FileStatus status;
    ASSERT_TRUE(GetFileStatus(path, status));
    EXPECT_EQ(status.size, 0u);
    EXPECT_FALSE(status.isFolder);
}

TEST(FileSystem, AtomicWriteThroughALinkKeepsTheLink) {
    TempFolder temp;
    ASSERT_TRUE(WriteFileAtomic(temp.Path(L"real.cfg"), "old"));
    // The relative target is resolved from the folder of the link.
    ASSERT_EQ(symlink("real.cfg", ToNativePath(temp.Path(L"link.cfg").View()).c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(temp.Path(L"link.cfg"), "new"));
    EXPECT_EQ(temp.Read(L"real.cfg"), "new");
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report a regular file even with the
    // link still there.
    ASSERT_EQ(lstat(ToNativePath(temp.Path(L"link.cfg").View()).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(FileSystem, FailedAtomicWriteLeavesTheOldFile) {
    TempFolder temp;
    // A name near the length limit can still be replaced.
    const CString name(L'n', 250);
    // With 250 characters the name is close to the usual limit of 255, so a temporary name made by
    // adding a longer suffix to it could not be created.
    ASSERT_TRUE(WriteFileAtomic(temp.Path(name), "old"));
    {
        // The write itself fails: the file-size limit stops it after four bytes.
        markui_test::ScopedFileSizeLimit limit(4);
        // The text has 18 bytes, so the limit of four is hit midway. The content is checked after
        // the block, with the limit lifted.
        EXPECT_FALSE(WriteFileAtomic(temp.Path(name), "much newer content"));
    }
    EXPECT_EQ(temp.Read(name), "old");
    // A folder in the way: the rename fails and the temporary file is cleaned up.
    ASSERT_TRUE(CreateFolder(temp.Path(L"dir")));
    ASSERT_TRUE(WriteFileAtomic(temp.Path(L"dir\\inside"), "x"));
    EXPECT_FALSE(WriteFileAtomic(temp.Path(L"dir"), "new"));
    EXPECT_FALSE(WriteFileAtomic(temp.Path(L"missing\\a.cfg"), "new"));
    // Exactly two entries: none of the failed writes left a temporary file here, and the missing
    // folder was not created.
    const std::vector<FolderEntry> entries = ListFolder(temp.Folder());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, L"dir");
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, name);
}

TEST(FileSystem, AppendedLinesFromSeveralThreadsStayWhole) {
    TempFolder temp;
    const CString path = temp.Path(L"run.log");
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    // Identical lines make the result independent of which thread goes first: 200 times 100
    // characters plus the line end. A mixed or lost line changes the bytes.
    const std::string line(100, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kLines; ++i)
                AppendLine(path, line);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::string bytes = temp.Read(L"run.log");
    std::string expected;
    for (int i = 0; i < kThreads * kLines; ++i)
        expected += line + "\r\n";
    EXPECT_EQ(bytes, expected);
}

// A full disk takes part of a line: the part is cut off again, so a reader never sees a cut
// line, and the next line that fits follows the last whole one.
TEST(FileSystem, AnAppendThatDoesNotFitLeavesNothingOfItself) {
    TempFolder temp;
    const CString path = temp.Path(L"run.log");
    ASSERT_TRUE(AppendLine(path, "first"));
    {
        // "first" and its line end take 7 bytes, leaving 5: the long line cannot fit, but "ok"
        // with its line end needs 4 and can.
        markui_test::ScopedFileSizeLimit limit(12);
        EXPECT_FALSE(AppendLine(path, "a line that does not fit"));
        EXPECT_EQ(temp.Read(L"run.log"), "first\r\n");
        EXPECT_TRUE(AppendLine(path, "ok"));
    }
    EXPECT_EQ(temp.Read(L"run.log"), "first\r\nok\r\n");
    // What an appender killed in the middle of a line left is removed by the next line.
    ASSERT_TRUE(AppendFileBytes(path, "[a line cut sh"));
    EXPECT_TRUE(AppendLine(path, "next"));
    EXPECT_EQ(temp.Read(L"run.log"), "first\r\nok\r\nnext\r\n");
}

TEST(FileSystem, FoldersAreCreatedListedAndRemoved) {
    TempFolder temp;
    ASSERT_TRUE(CreateFolders(temp.Path(L"Log\\20240315\\deep\\")));
    EXPECT_TRUE(FolderExists(temp.Path(L"Log\\20240315\\deep")));
    EXPECT_TRUE(CreateFolder(temp.Path(L"Log\\20240314")));  // also true when it exists
    EXPECT_TRUE(CreateFolder(temp.Path(L"Log\\20240314")));
    ASSERT_TRUE(WriteFileAtomic(temp.Path(L"Log\\20240314\\run.log"), "x"));
    ASSERT_TRUE(WriteFileAtomic(temp.Path(L"Log\\20240315\\deep\\f"), "y"));

    // The result is in name order, not creation order: 20240314 was created after 20240315 but
    // comes first.
    const std::vector<FolderEntry> days = ListFolder(temp.Path(L"Log"));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].name, L"20240314");
    EXPECT_EQ(days[1].name, L"20240315");
    EXPECT_TRUE(ListFolder(temp.Path(L"nothing")).empty());

    EXPECT_FALSE(RemoveFolder(temp.Path(L"Log\\20240314")));  // not empty
    EXPECT_TRUE(RemoveFile(temp.Path(L"Log\\20240314\\run.log")));
    EXPECT_FALSE(RemoveFile(temp.Path(L"Log\\20240314\\run.log")));
    EXPECT_TRUE(RemoveFolder(temp.Path(L"Log\\20240314")));

    // A link inside the tree is removed, not followed.
    ASSERT_TRUE(WriteFileAtomic(temp.Path(L"keep.txt"), "keep"));
    // The link leads back to the temporary folder, so following it would delete keep.txt and lead
    // into the tree again.
    ASSERT_EQ(symlink(ToNativePath(temp.Folder().View()).c_str(),
                      ToNativePath(temp.Path(L"Log\\20240315\\link").View()).c_str()),
              0);
    EXPECT_TRUE(RemoveFolderTree(temp.Path(L"Log\\")));
    EXPECT_FALSE(PathExists(temp.Path(L"Log")));
    EXPECT_EQ(temp.Read(L"keep.txt"), "keep");
    EXPECT_TRUE(RemoveFolderTree(temp.Path(L"Log")));  // nothing there: done
}

TEST(FileSystem, PipesAndDevicesNeverHang) {
    TempFolder temp;
    // Opening a pipe normally waits for the other end, and nobody opens it here, so a plain open
    // would stall the test run.
    ASSERT_EQ(mkfifo(ToNativePath(temp.Path(L"pipe").View()).c_str(), 0600), 0);
    std::string bytes;
    EXPECT_FALSE(ReadFileBytes(temp.Path(L"pipe"), bytes));  // would block for a writer
    EXPECT_FALSE(ReadFileBytes(L"\\dev\\zero", bytes));      // would never end
    EXPECT_FALSE(ReadFileBytes(temp.Folder(), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(AppendLine(temp.Path(L"pipe"), "line"));  // no reader
}

TEST(FileSystem, CopyAndRename) {
    TempFolder temp;
    ASSERT_TRUE(WriteFileAtomic(temp.Path(L"a"), "aaa"));
    ASSERT_TRUE(WriteFileAtomic(temp.Path(L"b"), "bbb"));
    // The third argument forbids overwriting; without it the existing target is replaced.
    EXPECT_FALSE(CopyFileTo(temp.Path(L"a"), temp.Path(L"b"), true));
    EXPECT_EQ(temp.Read(L"b"), "bbb");
    EXPECT_TRUE(CopyFileTo(temp.Path(L"a"), temp.Path(L"b")));
    EXPECT_EQ(temp.Read(L"b"), "aaa");
    EXPECT_FALSE(CopyFileTo(temp.Path(L"none"), temp.Path(L"c")));
    EXPECT_FALSE(PathExists(temp.Path(L"c")));
    EXPECT_TRUE(RenamePath(temp.Path(L"a"), temp.Path(L"c")));
    EXPECT_FALSE(FileExists(temp.Path(L"a")));
    EXPECT_TRUE(FileExists(temp.Path(L"c")));
    // Filled beforehand to show that a failed read empties the output.
    std::string bytes = "stale";
    EXPECT_FALSE(ReadFileBytes(temp.Path(L"a"), bytes));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
