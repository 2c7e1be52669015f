// Reads arbitrary bytes as the station's command line (arguments split at NUL bytes), as a
// listen address and as a metrics token file. Valid options hold what the rules promise: a
// port in range, a scenario in run mode; a token is never empty and holds no blank.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/markui-station/StationOptions.h"
#include "fuzz/support/FuzzScratch.h"

using markui_fuzz::Check;

namespace {

std::vector<std::string> SplitArguments(std::string_view input) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = std::min(input.find('\0', start), input.size());
        args.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

bool PortInRange(int port) {
    return port >= 0 && port <= 65535;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    SStationOptions options;
    const std::vector<std::string> args = SplitArguments(input);
    if (ParseStationOptions(args, options).empty()) {
        Check(PortInRange(options.port));
        Check(options.metricsPort == -1 || PortInRange(options.metricsPort));
        Check(options.mode != SStationOptions::Mode::Run || !options.scenario.empty());
    }

    std::string host;
    int port = -1;
    if (ParseListenAddress(std::string(input), host, port).empty()) {
        Check(PortInRange(port));
    }

    std::string token;
    if (ParseMetricsToken(input, "token", token).empty()) {
        Check(!token.empty());
        for (const char c : token) {
            Check(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
        }
        Check(input.find(token) != std::string_view::npos);
    }
    return 0;
}
