#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/markui_text_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr) << "cannot create a temporary folder";
        m_folder = ToLogicalPath(made ? made : "/tmp") + L"\\";
    }
    ~TempFolder() { RemoveFolderTree(m_folder); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The logical path of name inside the folder.
    CString Path(const CString& name) const { return m_folder + name; }
    const CString& Folder() const { return m_folder; }

    void Write(const CString& name, std::string_view bytes) const {
        ASSERT_TRUE(WriteFileAtomic(Path(name), bytes)) << ToNativePath(Path(name).View());
    }
    std::string Read(const CString& name) const {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(Path(name), bytes)) << ToNativePath(Path(name).View());
        return bytes;
    }

private:
    CString m_folder;
};
