#pragma once
// What the multi-file marking tests share: readable texts in failures, items built in one
// line, and document files written from a shape list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesmark/PlanModel.h"
#include "platform/text/CString.h"
#include "platform/text/FileSystem.h"
#include "sim/documents/SimDocFile.h"

inline void PrintTo(const CString& text, std::ostream* os) {
    *os << ::testing::PrintToString(text.StdString());
}

namespace filesmark_test {

inline tagFileItem MakeItem(const CString& devID, const CString& parName,
                            std::vector<tagFileItem::tagCtlPort> ports,
                            const CString& fileName = L"", int markedCount = 0) {
    tagFileItem item;
    item.m_strDevID = devID;
    item.m_strParName = parName;
    item.m_ports = std::move(ports);
    item.m_strFileName = fileName;
    item.m_nMarkedCount = markedCount;
    return item;
}

// A document file of the simulated host whose body is the given JSON.
inline bool WriteDocument(const CString& path, const std::string& body) {
    const std::string header = "MARKUI-ORZ 1 " + std::to_string(body.size()) + " ";
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", sim::Crc32(body));
    return WriteFileAtomic(path, header + crc + "\n" + body);
}

// One open polyline of pen `pen` from (x, y) to (x + 10, y + 5).
inline std::string Polyline(int x, int y, int pen = 0) {
    return "{\"kind\":1,\"pen\":" + std::to_string(pen) + ",\"points\":[[" + std::to_string(x) +
           "," + std::to_string(y) + "],[" + std::to_string(x + 10) + "," + std::to_string(y + 5) +
           "]],\"closed\":false}";
}

// The lines of the process's run log (made at level 3 in a folder of its own, see
// RunLogEnvironment.cpp), every day folder in turn.
std::vector<std::wstring> RunLogLines();
// How many of those lines contain the text.
size_t CountLogLines(const std::wstring& text);

}  // namespace filesmark_test
