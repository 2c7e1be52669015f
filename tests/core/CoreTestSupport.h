#pragma once
// Shared fixture of the core tests: a fresh module folder per test, and file helpers that go
// through the platform layer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/RunLog.h"
#include "platform/text/CString.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

namespace coretest {

// A new, empty folder for the running test (logical form, ending in "\").
inline CString MakeTestFolder() {
    return markui_test::MakeTestFolder("core");
}

using markui_test::ReadBytes;
using markui_test::WriteBytes;

// Every line the run log wrote, from all its day files.
inline std::string RunLogText() {
    std::string text;
    const CString folder = CRunLog::Instance()->GetLogFolder();
    for (const FolderEntry& day : ListFolder(folder)) {
        text += ReadBytes(PathAppend(folder, day.name) + L"\\run.log");
    }
    return text;
}

// Each test works in a module folder of its own, removed afterwards.
class ModuleFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = MakeTestFolder();
        SetModuleFolder(m_folder);
    }
    void TearDown() override { RemoveFolderTree(m_folder); }

    // A file of the module folder, by relative logical name.
    CString PathOf(const wchar_t* name) const { return m_folder + name; }

    CString m_folder;
};

}  // namespace coretest
