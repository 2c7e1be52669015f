#pragma once
// Shared helpers of the pen tests: a module folder of its own per test with a main configuration
// file, and a comparison of the stored fields of two pens.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/IniFile.h"
#include "host/PenPar.h"
#include "pens/PenParStore.h"
#include "platform/text/CString.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/support/TestFolder.h"

// Readable failure messages for texts.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << ::testing::PrintToString(text.StdString());
}

namespace penstest {

// A new, empty folder for the running test (logical form, ending in "\"), with its config
// folder.
inline CString MakeTestFolder() {
    const CString folder = markui_test::MakeTestFolder("pens");
    CreateFolders(folder + L"config");
    return folder;
}

// The text SavePenParDefault writes for a pen: equal texts mean equal stored fields.
inline std::wstring StoredText(const tagPenPar& pen) {
    CIniFile ini(L"/nonexistent/pen.cfg", true);
    ini.LoadText(L"");
    SavePenParDefault(ini, pen);
    std::wstring text = ini.BuildText();
    ini.LoadText(L"");  // nothing left to save on destruction
    return text;
}

}  // namespace penstest

// A module folder with a cached main configuration that holds no pens.
class ConfigFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = penstest::MakeTestFolder();
        SetModuleFolder(m_folder);
        WriteFileAtomic(m_folder + L"config\\QorCAD.cfg",
                        "[FileBegin]\r\n[SYSPAR]\r\nILOGLEVEL=2\r\n[FileEnd]\r\n");
        m_store = std::make_unique<CIniFile>(L"config\\QorCAD.cfg", false);
        ASSERT_TRUE(m_store->IsLoaded());
    }
    void TearDown() override {
        m_store.reset();
        RemoveFolderTree(m_folder);
    }

    CIniFile& MainStore() { return *m_store; }
    std::string ReadMainConfigBytes() const {
        std::string bytes;
        ReadFileBytes(m_folder + L"config\\QorCAD.cfg", bytes);
        return bytes;
    }

    CString m_folder;
    std::unique_ptr<CIniFile> m_store;
};
