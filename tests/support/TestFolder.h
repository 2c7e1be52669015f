#pragma once
// A new, empty folder for the running test, named after the test and the process so that tests
// running at once never share one. Returns its logical name, ending in "\".

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/text/CString.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

namespace markui_test {

inline CString MakeTestFolder(const std::string& area) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string suffix = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& ch : suffix) {
        if (ch == '/') {
            ch = '_';
        }
    }
    const std::string native =
        "/tmp/markui-" + area + "-" + std::to_string(getpid()) + "-" + suffix;
    const CString folder = ToLogicalPath(native) + L"\\";
    RemoveFolderTree(folder);
    CreateFolders(folder);
    return folder;
}

}  // namespace markui_test
