/*
 * Checks the conversion between logical paths, wide text with backslashes, and native ones, UTF-8
 * with slashes, along with the module folder and the functions that take a path apart. The module
 * folder is shared by the process, so the test that changes it saves the old value first and puts
 * it back last.
 */
#include "platform/text/Paths.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, LogicalNamesBecomeNativeOnlyAtTheEdge) {
    EXPECT_EQ(ToNativePath(L"config\\QorCAD.cfg"), "config/QorCAD.cfg");
    EXPECT_EQ(ToNativePath(L"\\tmp\\站\\AutoSave\\"), "/tmp/\xE7\xAB\x99/AutoSave/");
    EXPECT_EQ(ToLogicalPath("/tmp/a/b.fcd"), L"\\tmp\\a\\b.fcd");
    EXPECT_TRUE(IsAbsolutePath(L"\\tmp\\x"));
    EXPECT_TRUE(IsAbsolutePath(L"/tmp/x"));
    EXPECT_TRUE(IsAbsolutePath(L"C:\\App\\plan.fcd"));
    EXPECT_FALSE(IsAbsolutePath(L"config\\QorCAD.cfg"));
    EXPECT_FALSE(IsAbsolutePath(L""));
}

TEST(Paths, ModuleFolderIsASettingEndingInABackslash) {
    const CString old = GetModuleFolder();
    EXPECT_TRUE(old.Right(1) == L"\\") << old.GetString();
    SetModuleFolder(L"/tmp/station");
    EXPECT_EQ(GetModuleFolder(), L"\\tmp\\station\\");
    EXPECT_EQ(GetModuleFilePath(), CString(L"\\tmp\\station\\") + kModuleFileName);
    // A relative name is placed under the module folder; an absolute one passes through unchanged.
    EXPECT_EQ(ResolveModulePath(L"config\\QorCAD.cfg"), L"\\tmp\\station\\config\\QorCAD.cfg");
    EXPECT_EQ(ResolveModulePath(L"\\data\\plan.fcd"), L"\\data\\plan.fcd");
    SetModuleFolder(L"\\tmp\\other\\");
    EXPECT_EQ(GetModuleFolder(), L"\\tmp\\other\\");
    SetModuleFolder(L"relative");
    EXPECT_TRUE(IsAbsolutePath(GetModuleFolder()));
    // The part in front is not fixed by the test, so just the last 10 characters are compared.
    EXPECT_EQ(GetModuleFolder().Right(10), L"\\relative\\");
    SetModuleFolder(old);
}

TEST(Paths, DocumentNameHelpers) {
    struct Case {
        const wchar_t* path;
        const wchar_t* fileName;
        const wchar_t* title;
        const wchar_t* extension;
        const wchar_t* folder;
    };
    // The last dot after the last separator starts the extension: "x.tar.gz" gives ".gz", and
    // "\a.b\scheme" has none. The folder keeps its final separator, so folder plus file name gives
    // back the path.
    const Case cases[] = {
        {L"C:\\a\\plan.fcd", L"plan.fcd", L"plan", L".fcd", L"C:\\a\\"},
        {L"\\a.b\\scheme", L"scheme", L"scheme", L"", L"\\a.b\\"},
        {L"x.tar.gz", L"x.tar.gz", L"x.tar", L".gz", L""},
        {L"/native/doc.orzx", L"doc.orzx", L"doc", L".orzx", L"/native/"},
        {L"Log\\", L"", L"", L"", L"Log\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(PathFileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(PathFolder(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(PathReplaceExtension(L"\\a\\plan.fcd", L".bak"), L"\\a\\plan.bak");
    EXPECT_EQ(PathReplaceExtension(L"\\a.b\\plan", L".fcd"), L"\\a.b\\plan.fcd");
    EXPECT_EQ(PathAppend(L"\\a", L"b"), L"\\a\\b");
    EXPECT_EQ(PathAppend(L"\\a\\", L"\\b"), L"\\a\\b");
    EXPECT_EQ(PathAppend(L"", L"b"), L"b");
}

}  // namespace
