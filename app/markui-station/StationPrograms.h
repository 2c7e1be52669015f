#pragma once
// The two ways markui-station runs. Each returns the process's exit status.

#include "app/markui-station/StationOptions.h"

// Serves the operator console until Ctrl+C or SIGTERM: 0 after a clean stop, 1 when the
// station could not start.
int ServeStation(const SStationOptions& options);

// Runs options.scenario headless: 0 when every expectation held, 1 when a line failed, 2 when
// the scenario could not be read or the station could not be made.
int RunStationScenario(const SStationOptions& options);
