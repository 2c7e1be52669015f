#pragma once
// The command line of markui-station:
//   markui-station [--home DIR] [--port N] [--lang zh|en] [--listen ADDR] [--allow-host NAME]
//                  [--metrics-listen ADDR:PORT] [--metrics-token-file FILE]
//                  [--station-name NAME] [--stop-wait SECONDS]
//                  [--mqtt-broker HOST:PORT[,...]] [--mqtt-auth-file FILE]
//   markui-station run SCENARIO [--home DIR] [--lang zh|en]

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SStationOptions {
    enum class Mode { Serve, Run, Help };
    Mode mode = Mode::Serve;
    std::string home = "station";         // the station folder, made from the sample when missing
    int port = 8765;                      // 0: any free port
    std::string lang;                     // "zh", "en"; empty: the configuration's "LANGTYPE"
    std::string listen = "127.0.0.1";     // loopback only unless asked otherwise
    std::vector<std::string> allowHosts;  // further Host names the console accepts
    // /metrics on an address of its own besides the console's; metricsPort -1: none.
    std::string metricsHost;
    int metricsPort = -1;
    std::string metricsTokenFile;  // empty: no token, loopback clients only
    std::string scenario;          // Mode::Run: the scenario file
    std::string stationName;       // empty: as StationName finds it
    // How long a stop by the system (SIGTERM) waits for answers about unsaved documents before
    // it writes them to the recovery folder.
    int stopWaitSeconds = 10;
    // The production record's broker and credentials file, over "[RECORD]" of the
    // configuration; empty: as configured.
    std::string mqttBroker;
    std::string mqttAuthFile;
};

// Reads the arguments after the program name. Returns "" when they are valid, otherwise the
// message to print (the usage follows it).
std::string ParseStationOptions(const std::vector<std::string>& args, SStationOptions& options);

// Reads "ADDRESS:PORT" ("[IPV6]:PORT" for an IPv6 address; PORT 0 is any free port). Returns ""
// when it is valid, otherwise what is wrong.
std::string ParseListenAddress(const std::string& text, std::string& host, int& port);

// The name people give the station, which the plant's figures and records carry: --station-name,
// else "SYSPAR"/"STATIONNAME" of the configuration in the station folder `home`
// (config\QorCAD.cfg), else the machine's host name; the white space around it is dropped.
std::string StationName(const SStationOptions& options, const std::string& home);

// The token a scrape of /metrics must send, from the bytes of its file (named file in
// messages): the text without the white space around it, as Prometheus reads its own
// credentials file. Returns "" or what is wrong.
std::string ParseMetricsToken(std::string_view bytes, const std::string& file, std::string& token);

// The largest metrics token file read; a token is a line of a few dozen characters.
constexpr uint64_t kMaxMetricsTokenFileBytes = 64 << 10;

// The usage text.
const char* StationUsage();
