// Feeds arbitrary JSON to the pen reader of the document files. A pen that reads must write
// and read back to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/documents/SimPenJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    tagPenPar pen;
    std::string error;
    if (!sim::PenFromJson(json, pen, error))
        return 0;
    const nlohmann::ordered_json written = sim::PenToJson(pen);
    tagPenPar again;
    if (!sim::PenFromJson(written, again, error) || sim::PenToJson(again) != written)
        abort();
    return 0;
}
