#pragma once
// The bytes of a test's files, through the platform layer as the library reads and writes them.

#include <gtest/gtest.h>

#include <string>

#include "platform/text/CString.h"
#include "platform/text/FileSystem.h"

namespace markui_test {

// The file's bytes; empty when it cannot be read (a test that needs the file says so with a
// comparison).
inline std::string ReadBytes(const CString& path) {
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

// Writes a fixture file whole, making its folders; fails the test when it cannot.
inline void WriteBytes(const CString& path, const std::string& bytes) {
    const int last = path.ReverseFind(L'\\');
    if (last > 0) {
        CreateFolders(path.Left(last));
    }
    ASSERT_TRUE(WriteFileAtomic(path, bytes)) << "cannot write the fixture file";
}

}  // namespace markui_test
