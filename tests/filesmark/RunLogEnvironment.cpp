// The run log is one per process, made on first use in the module folder of that moment with the
// level of that moment's configuration. This binary makes it first, in a folder of its own at
// level 3, so that the engine's level-3 lines can be looked for whichever test runs first.

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/RunLog.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/filesmark/FilesMarkFixture.h"

namespace {

class RunLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string native = "/tmp/markui-filesmark-log-" + std::to_string(getpid());
        m_folder = ToLogicalPath(native) + L"\\";
        RemoveFolderTree(m_folder);
        CreateFolders(m_folder + L"config");
        WriteFileAtomic(m_folder + L"config\\QorCAD.cfg",
                        "[FileBegin]\r\n[SYSPAR]\r\nILOGLEVEL=3\r\n[FileEnd]\r\n");
        const CString previous = GetModuleFolder();
        SetModuleFolder(m_folder);
        CRunLog::Instance();
        SetModuleFolder(previous);
    }
    void TearDown() override { RemoveFolderTree(m_folder); }

private:
    CString m_folder;
};

[[maybe_unused]] ::testing::Environment* const kRunLogEnvironment =
    ::testing::AddGlobalTestEnvironment(new RunLogEnvironment);

}  // namespace

namespace filesmark_test {

std::vector<std::wstring> RunLogLines() {
    std::vector<std::wstring> lines;
    const CString folder = CRunLog::Instance()->GetLogFolder();
    for (const FolderEntry& day : ListFolder(folder)) {
        std::string bytes;
        if (!day.isFolder || !ReadFileBytes(folder + day.name + L"\\run.log", bytes)) {
            continue;
        }
        std::wstring text(bytes.begin(), bytes.end());
        size_t start = 0;
        for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
    }
    return lines;
}

size_t CountLogLines(const std::wstring& text) {
    size_t count = 0;
    for (const std::wstring& line : RunLogLines()) {
        count += line.find(text) != std::wstring::npos ? 1 : 0;
    }
    return count;
}

}  // namespace filesmark_test
