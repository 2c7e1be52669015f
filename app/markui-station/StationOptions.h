#pragma once
// The command line of markui-station:
//   markui-station [--home DIR] [--port N] [--lang zh|en] [--listen ADDR] [--allow-host NAME]
//   markui-station run SCENARIO [--home DIR] [--lang zh|en]

#include <string>
#include <vector>

struct SStationOptions {
    enum class Mode { Serve, Run, Help };
    Mode mode = Mode::Serve;
    std::string home = "station";         // the station folder, made from the sample when missing
    int port = 8765;                      // 0: any free port
    std::string lang;                     // "zh", "en"; empty: the configuration's "LANGTYPE"
    std::string listen = "127.0.0.1";     // loopback only unless asked otherwise
    std::vector<std::string> allowHosts;  // further Host names the console accepts
    std::string scenario;                 // Mode::Run: the scenario file
};

// Reads the arguments after the program name. Returns "" when they are valid, otherwise the
// message to print (the usage follows it).
std::string ParseStationOptions(const std::vector<std::string>& args, SStationOptions& options);

// The usage text.
const char* StationUsage();
