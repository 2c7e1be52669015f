// Feeds arbitrary bytes to the scenario reader: it accepts or refuses naming a line, and the
// steps it accepts come in line order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/markui-station/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CScenario scenario;
    if (!scenario.Parse(input)) {
        if (scenario.Error().rfind("line ", 0) != 0)
            abort();
        return 0;
    }
    int previous = 0;
    for (const auto& step : scenario.Steps()) {
        if (step.line <= previous)
            abort();
        previous = step.line;
    }
    return 0;
}
