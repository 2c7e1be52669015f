#include "app/markui-station/StationOptions.h"

#include "app/markui-station/Scenario.h"

std::string ParseStationOptions(const std::vector<std::string>& args, SStationOptions& options) {
    size_t i = 0;
    if (!args.empty() && args[0] == "run") {
        if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
            return "run needs a scenario file";
        }
        options.mode = SStationOptions::Mode::Run;
        options.scenario = args[1];
        i = 2;
    }
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            options.mode = SStationOptions::Mode::Help;
            return "";
        }
        const bool takesValue = arg == "--home" || arg == "--port" || arg == "--lang" ||
                                arg == "--listen" || arg == "--allow-host";
        if (!takesValue) {
            return "unknown argument \"" + arg + "\"";
        }
        if (i + 1 >= args.size()) {
            return arg + " needs a value";
        }
        const std::string& value = args[++i];
        const bool serving = options.mode == SStationOptions::Mode::Serve;
        if (arg == "--home") {
            if (value.empty()) {
                return "--home needs a folder";
            }
            options.home = value;
        } else if (arg == "--lang") {
            if (value != "zh" && value != "en") {
                return "--lang takes zh or en";
            }
            options.lang = value;
        } else if (!serving) {
            return arg + " has no meaning for run (no server is started)";
        } else if (arg == "--port") {
            long long port = -1;
            if (!CScenario::ReadNumber(value, port) || port < 0 || port > 65535) {
                return "--port takes a number from 0 (any free port) to 65535";
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--listen") {
            options.listen = value;
        } else {
            options.allowHosts.push_back(value);
        }
    }
    return "";
}

const char* StationUsage() {
    return "usage: markui-station [--home DIR] [--port N] [--lang zh|en] [--listen ADDR]\n"
           "                      [--allow-host NAME]\n"
           "       markui-station run SCENARIO [--home DIR] [--lang zh|en]\n"
           "\n"
           "Serves the operator console on 127.0.0.1:8765 (--listen and --allow-host open it\n"
           "to other machines; every request still needs the printed token). The station\n"
           "folder (default ./station) is made from the sample station when it is missing.\n"
           "Without --lang the windows speak the language of the station's configuration\n"
           "(\"SYSPAR\"/\"LANGTYPE\" 2: English, otherwise Chinese; the sample's is Chinese).\n"
           "run: carries out an operator scenario headless on a fresh copy of the station\n"
           "folder and prints a transcript; exit status 0 only when every expectation held.\n";
}
