// Feeds arbitrary bytes to the document decoder, as they are and as the body of a file with a
// correct header (a mutated file almost never keeps its checksum, so the JSON body would
// otherwise go untested). Whatever decodes must draw (outline and bounding paths, which run
// the geometry loops), save, and open again: decoding what was encoded and encoding it again
// gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/BaseShape.h"
#include "host/PathData.h"
#include "sim/documents/SimDocFile.h"
#include "sim/documents/SimShape.h"

namespace {

struct Shapes {
    ~Shapes() { sim::DeleteShapes(list); }
    std::vector<CBaseShape*> list;
};

std::string WithHeader(const std::string& body) {
    char header[64];
    std::snprintf(header, sizeof header, "MARKUI-ORZ %d %zu %08x\n", sim::CSimDocFile::kVersion,
                  body.size(), sim::Crc32(body));
    return header + body;
}

void CheckDocument(const std::string& input) {
    Shapes first;
    std::string error;
    if (!sim::CSimDocFile::Decode(input, first.list, error)) {
        if (!first.list.empty() || error.empty())
            abort();
        return;
    }
    for (CBaseShape* shape : first.list) {
        std::vector<tagPathData> paths;
        shape->GetOutLinePath(paths);
        shape->GetOutRectPath(paths);
    }
    const std::string saved = sim::CSimDocFile::Encode(nullptr, first.list);
    Shapes second;
    if (!sim::CSimDocFile::Decode(saved, second.list, error))
        abort();  // a document that opened could not be opened again after saving
    if (sim::CSimDocFile::Encode(nullptr, second.list) != saved)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckDocument(input);
    const size_t headerEnd =
        input.rfind("MARKUI-ORZ", 0) == 0 ? input.find('\n') : std::string::npos;
    CheckDocument(WithHeader(headerEnd == std::string::npos ? input : input.substr(headerEnd + 1)));
    return 0;
}
