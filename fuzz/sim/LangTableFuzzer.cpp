// Feeds arbitrary bytes to the language-table reader. A table that reads must format and read
// back to the same keys and texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/frame/SimLangTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    sim::LangTable table;
    std::wstring error;
    if (!sim::ParseLangTable(input, table, error))
        return 0;
    sim::LangTable again;
    if (!sim::ParseLangTable(sim::FormatLangTable(table), again, error) || again != table)
        abort();
    return 0;
}
