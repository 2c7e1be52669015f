// markui-station: the simulated station with the browser operator console, or an operator
// scenario run headless. See docs/console.md and docs/scenarios.md.

#include <cstdio>

#include "app/markui-station/StationOptions.h"
#include "app/markui-station/StationPrograms.h"
#include "app/markui-station/StationSignals.h"

int main(int argc, char** argv) {
    // Before any thread starts, so that only the station's watch thread gets Ctrl+C.
    CStopSignals::BlockInAllThreads();
    SStationOptions options;
    const std::string error = ParseStationOptions({argv + 1, argv + argc}, options);
    if (!error.empty()) {
        std::fprintf(stderr, "markui-station: %s\n%s", error.c_str(), StationUsage());
        return 2;
    }
    switch (options.mode) {
        case SStationOptions::Mode::Help:
            std::fputs(StationUsage(), stdout);
            return 0;
        case SStationOptions::Mode::Run:
            return RunStationScenario(options);
        case SStationOptions::Mode::Serve:
            break;
    }
    return ServeStation(options);
}
