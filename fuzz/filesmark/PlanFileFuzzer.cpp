// Reads arbitrary bytes as a plan file (".fcd") and checks what the loader promises: every item
// it gives has a document path and conditions of -1, 0 or 1 only, the start port is -1..7, no
// more items come than the file has sections, and reading leaves the file as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "filesmark/PlanFile.h"
#include "fuzz/support/FuzzScratch.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/text/Profile.h"

using markui_fuzz::Check;

namespace {

const std::string& FuzzFile() {
    return markui_fuzz::ScratchPath("plan", ".fcd");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    markui_fuzz::WriteScratch(FuzzFile(), data, size);
    // Every version of the file is read afresh: the fuzzer rewrites it faster than its times
    // can tell.
    FlushProfileCache();
    const CString path = ToLogicalPath(FuzzFile());

    const tagPlanFileContent plan = ReadPlanFile(path);
    Check(plan.m_nStartPort >= -1 && plan.m_nStartPort <= 7);
    Check(plan.m_items.size() <= GetProfileSectionNames(path).size());
    for (const tagFileItem& item : plan.m_items) {
        Check(!item.m_strFileName.IsEmpty());
        Check(!item.m_ports.empty());
        for (tagFileItem::tagCtlPort condition : item.m_ports) {
            Check(condition >= tagFileItem::kPortIgnored && condition <= tagFileItem::kPortHigh);
        }
        Check(item.m_shapes.empty() && item.m_strAlias.IsEmpty());
    }

    std::string after;
    Check(ReadFileBytes(path, after));
    Check(after == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
