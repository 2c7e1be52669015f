// Saves never replace what the process could not write in place, keep the file's mode and
// owner, and clear away what killed saves left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "CoreTestSupport.h"
#include "core/IniFile.h"

namespace {

using coretest::ReadBytes;
using coretest::WriteBytes;

constexpr const wchar_t* kConfig = L"config\\QorCAD.cfg";
constexpr uid_t kNobody = 65534;
const std::string kOld = "[FileBegin]\r\n[S]\r\nk=old\r\n[FileEnd]\r\n";

std::string Native(const CString& path) {
    return ToNativePath(path.View());
}

// Runs check in a child process without root's rights (as "nobody" when the test runs as
// root) and answers whether every expectation of the child held.
bool AsUnprivileged(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(2);
        }
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileSafetyTest : public coretest::ModuleFolderTest {
protected:
    void SetUp() override {
        ModuleFolderTest::SetUp();
        WriteBytes(PathOf(kConfig), kOld);
        // Everyone may make and replace files in the folders; only the file's own mode stops a
        // write.
        chmod(Native(m_folder).c_str(), 0777);
        chmod(Native(PathOf(L"config")).c_str(), 0777);
    }
};

TEST_F(FileSafetyTest, AFileTheProcessMayNotWriteIsNeverReplaced) {
    const CString plan = PathOf(L"plan.fcd");
    WriteBytes(plan, "[ITEM0]\r\nFILE=a.orz\r\n");
    const CString lockedFolder = PathOf(L"locked\\");
    WriteBytes(lockedFolder + L"DlgPar.cfg", kOld);
    chmod(Native(PathOf(kConfig)).c_str(), 0444);
    chmod(Native(plan).c_str(), 0444);
    chmod(Native(lockedFolder).c_str(), 0555);
    chmod(Native(lockedFolder + L"DlgPar.cfg").c_str(), 0666);

    EXPECT_TRUE(AsUnprivileged([&] {
        CIniFile cached(kConfig, false);
        cached.SetString(L"S", L"k", L"new");
        CIniFile direct(plan, true);
        SetModuleFolder(lockedFolder);
        CIniFile inLockedFolder(L"DlgPar.cfg", false);
        inLockedFolder.SetString(L"S", L"k", L"new");
        return cached.IsLoaded() && !cached.Save() && !direct.SetString(L"ITEM0", L"FILE", L"b") &&
               inLockedFolder.IsLoaded() && !inLockedFolder.Save();
    }));
    EXPECT_EQ(ReadBytes(PathOf(kConfig)), kOld);
    EXPECT_EQ(ReadBytes(plan), "[ITEM0]\r\nFILE=a.orz\r\n");
    EXPECT_EQ(ReadBytes(lockedFolder + L"DlgPar.cfg"), kOld);
    EXPECT_EQ(ListFolder(PathOf(L"config")).size(), 1u);  // no temporary file left
    chmod(Native(lockedFolder).c_str(), 0777);
}

// No write bit for anyone is the operator's protection of a file or a folder, honoured for
// root too; and only a regular file is ever replaced. Each save is refused and says why.
TEST_F(FileSafetyTest, ModeBitsProtectAFileForEveryUserAndOnlyRegularFilesAreReplaced) {
    const CString lockedFolder = PathOf(L"locked\\");
    WriteBytes(lockedFolder + L"DlgPar.cfg", kOld);
    chmod(Native(PathOf(kConfig)).c_str(), 0444);
    chmod(Native(lockedFolder).c_str(), 0555);
    chmod(Native(lockedFolder + L"DlgPar.cfg").c_str(), 0666);
    const std::string fifo = Native(PathOf(L"pipe.orzx"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const struct {
        CString path;
        const char* why;
    } cases[] = {
        {PathOf(kConfig), "read-only"},
        {lockedFolder + L"DlgPar.cfg", "read-only folder"},
        {lockedFolder + L"New.cfg", "read-only folder"},
        {PathOf(L"pipe.orzx"), "not a regular file"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WriteFileAtomic(c.path, "new")) << Native(c.path);
        EXPECT_NE(WriteRefusal(c.path).find(c.why), std::string::npos)
            << Native(c.path) << ": " << WriteRefusal(c.path);
    }
    EXPECT_EQ(WriteRefusal(PathOf(L"config\\Other.cfg")), "");
    CIniFile cached(kConfig, false);
    cached.SetString(L"S", L"k", L"new");
    EXPECT_FALSE(cached.Save());
    EXPECT_EQ(ReadBytes(PathOf(kConfig)), kOld);
    EXPECT_EQ(ReadBytes(lockedFolder + L"DlgPar.cfg"), kOld);
    EXPECT_FALSE(PathExists(lockedFolder + L"New.cfg"));
    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    chmod(Native(lockedFolder).c_str(), 0777);
}

TEST_F(FileSafetyTest, AReplacedFileKeepsItsModeAndOwner) {
    const CString path = PathOf(kConfig);
    chmod(Native(path).c_str(), 0640);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(Native(path).c_str(), kNobody, kNobody), 0);
    }
    CIniFile ini(kConfig, false);
    ini.SetString(L"S", L"k", L"new");
    ASSERT_TRUE(ini.Save());
    struct stat info {};
    ASSERT_EQ(stat(Native(path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, kNobody);
        EXPECT_EQ(info.st_gid, kNobody);
    }
    EXPECT_NE(ReadBytes(path).find("k=new"), std::string::npos);
}

TEST_F(FileSafetyTest, TheNextSaveRemovesTemporaryFilesThatKilledSavesLeft) {
    const CString stale = PathOf(L"config\\.QorCAD.cfg.0123456789abcdef.tmp");
    const CString inUse = PathOf(L"config\\.QorCAD.cfg.fedcba9876543210.tmp");
    const CString otherFile = PathOf(L"config\\.DlgPar.cfg.0123456789abcdef.tmp");
    for (const CString& path : {stale, inUse, otherFile}) {
        WriteBytes(path, "half a save");
    }
    // A save under way holds its temporary file locked.
    const int held = open(Native(inUse).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    CIniFile ini(kConfig, false);
    ini.SetString(L"S", L"k", L"new");
    ASSERT_TRUE(ini.Save());
    EXPECT_FALSE(PathExists(stale));
    EXPECT_TRUE(PathExists(inUse));
    EXPECT_TRUE(PathExists(otherFile));  // only the saved file's own are looked at
    close(held);
}

TEST_F(FileSafetyTest, ALinkThatLoopsIsNotReplaced) {
    const std::string a = Native(PathOf(L"a.cfg"));
    const std::string b = Native(PathOf(L"b.cfg"));
    ASSERT_EQ(symlink(b.c_str(), a.c_str()), 0);
    ASSERT_EQ(symlink(a.c_str(), b.c_str()), 0);
    CIniFile direct(PathOf(L"a.cfg"), true);
    EXPECT_FALSE(direct.SetString(L"S", L"k", L"v"));
    struct stat info {};
    ASSERT_EQ(lstat(a.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

}  // namespace
