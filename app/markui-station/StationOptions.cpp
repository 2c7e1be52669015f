/*
 * Turns the command line into an SStationOptions and works out the values that need more than
 * copying: a listen address, the station's name and the metrics token. The parsers report by
 * string: empty means success, anything else is text for the user. ParseStationOptions hands
 * --metrics-listen to ParseListenAddress, while StationName and ParseMetricsToken also draw on
 * sources outside the command line, namely the configuration, the host name and the bytes of a
 * token file. No state is kept between calls.
 */
#include "app/markui-station/StationOptions.h"

#include <unistd.h>

#include "app/markui-station/Scenario.h"
#include "core/IniFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "record/RecordSettings.h"

namespace {

// In seconds. The refusal text for --stop-wait spells out 3600 as well, so the two change
// together.
constexpr long long kMaxStopWait = 3600;

// Drops white space at both ends and keeps what is inside: for " a b " begin is 1 and the last
// kept position is 3, so three characters from 1 give "a b".
std::string Trimmed(const std::string& text) {
    const char* kSpace = " \t\r\n";
    const size_t begin = text.find_first_not_of(kSpace);
    // Text of white space only has no character to start from, and substr at npos would throw.
    if (begin == std::string::npos) {
        return "";
    }
    return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

std::string HostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero from the initialiser still ends a name
    // that was cut to fit.
    if (::gethostname(name, sizeof name - 1) != 0) {
        return "";
    }
    return Trimmed(name);
}

}  // namespace

// Walks the arguments once from left to right and stops at the first error. Options then still
// holds what was set before it, so use it only after an empty return.
std::string ParseStationOptions(const std::vector<std::string>& args, SStationOptions& options) {
    size_t i = 0;
    // The word run counts only as the first argument. Setting the mode before the loop lets the
    // loop refuse server options, and a scenario starting with '-' is taken for a forgotten file
    // name.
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
        // Help ends the parse at once: later arguments are not looked at, but an error before it
        // is reported first.
        if (arg == "-h" || arg == "--help") {
            options.mode = SStationOptions::Mode::Help;
            return "";
        }
        // An option named here takes the next argument as its value, even one that starts with
        // '-'. A new option needs its own branch below too, because the closing else stores
        // whatever is left as an allowed host.
        const bool takesValue = arg == "--home" || arg == "--port" || arg == "--lang" ||
                                arg == "--listen" || arg == "--allow-host" ||
                                arg == "--metrics-listen" || arg == "--metrics-token-file" ||
                                arg == "--station-name" || arg == "--stop-wait" ||
                                arg == "--mqtt-broker" || arg == "--mqtt-auth-file";
        if (!takesValue) {
            return "unknown argument \"" + arg + "\"";
        }
        if (i + 1 >= args.size()) {
            return arg + " needs a value";
        }
        const std::string& value = args[++i];
        // Only --home and --lang are handled ahead of the check on this, since run accepts them
        // too; a server option must come after that check to be refused under run.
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
            // The range is checked on the wide type, so a number too large for int is refused
            // before the cast.
            if (!CScenario::ReadNumber(value, port) || port < 0 || port > 65535) {
                return "--port takes a number from 0 (any free port) to 65535";
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--listen") {
            options.listen = value;
        } else if (arg == "--metrics-listen") {
            if (std::string why =
                    ParseListenAddress(value, options.metricsHost, options.metricsPort);
                !why.empty()) {
                return "--metrics-listen " + why;
            }
        } else if (arg == "--metrics-token-file") {
            if (value.empty()) {
                return "--metrics-token-file needs a file";
            }
            options.metricsTokenFile = value;
        } else if (arg == "--stop-wait") {
            long long seconds = -1;
            if (!CScenario::ReadNumber(value, seconds) || seconds < 0 || seconds > kMaxStopWait) {
                return "--stop-wait takes a number of seconds from 0 to 3600";
            }
            options.stopWaitSeconds = static_cast<int>(seconds);
        } else if (arg == "--station-name") {
            // Tested after trimming, so a name of blanks is refused here and does not reach
            // StationName, which takes a non-empty name as given.
            if (Trimmed(value).empty()) {
                return "--station-name needs a name";
            }
            options.stationName = Trimmed(value);
        } else if (arg == "--mqtt-broker") {
            // Parsed only to refuse a malformed or empty list at once; the result is dropped and
            // the text itself is kept.
            std::vector<SBrokerAddress> brokers;
            if (std::string why = ParseBrokers(value, brokers); !why.empty() || brokers.empty()) {
                return "--mqtt-broker " + (why.empty() ? "needs HOST:PORT" : why);
            }
            options.mqttBroker = value;
        } else if (arg == "--mqtt-auth-file") {
            if (value.empty()) {
                return "--mqtt-auth-file needs a file";
            }
            options.mqttAuthFile = value;
        } else {
            options.allowHosts.push_back(value);
        }
    }
    return "";
}

std::string ParseListenAddress(const std::string& text, std::string& host, int& port) {
    // The last colon splits the text, so those of a bracketed IPv6 address stay in the host:
    // "[::1]:9100" gives "::1" and 9100.
    const size_t colon = text.rfind(':');
    // A colon at 0, as in ":9100", means no address. Refusing it also ensures that name.front()
    // below has a character to read.
    if (colon == std::string::npos || colon == 0) {
        return "takes ADDRESS:PORT";
    }
    std::string name = text.substr(0, colon);
    if (name.front() == '[') {
        if (name.size() < 3 || name.back() != ']') {
            return "takes [IPV6]:PORT for an IPv6 address";
        }
        name = name.substr(1, name.size() - 2);
    } else if (name.find(':') != std::string::npos) {
        // An IPv6 address without brackets, such as "::1:9100", leaves unclear where the port
        // begins, so it is refused.
        return "takes [IPV6]:PORT for an IPv6 address";
    }
    long long number = -1;
    if (!CScenario::ReadNumber(text.substr(colon + 1), number) || number < 0 || number > 65535) {
        return "takes a port from 0 (any free port) to 65535";
    }
    // Written only once both halves are valid; after an error the caller's host and port are
    // unchanged.
    host = name;
    port = static_cast<int>(number);
    return "";
}

// The first source with a non-empty name wins. A blank STATIONNAME counts as none, and the fixed
// word at the end keeps the result from ever being empty.
std::string StationName(const SStationOptions& options, const std::string& home) {
    if (!options.stationName.empty()) {
        return options.stationName;
    }
    const CString config = PathAppend(ToLogicalPath(home), L"config\\QorCAD.cfg");
    if (FileExists(config)) {
        const CIniFile ini(config, true, CIniFile::Access::ReadOnly);
        const std::string name =
            Trimmed(WideToUtf8(ini.GetString(L"SYSPAR", L"STATIONNAME", L"").View()));
        if (!name.empty()) {
            return name;
        }
    }
    const std::string host = HostName();
    return host.empty() ? "station" : host;
}

// The defaults named here (port 8765, ./station, 10 seconds) are plain text and must be kept in
// step with SStationOptions by hand.
const char* StationUsage() {
    return "usage: markui-station [--home DIR] [--port N] [--lang zh|en] [--listen ADDR]\n"
           "                      [--allow-host NAME] [--metrics-listen ADDRESS:PORT]\n"
           "                      [--metrics-token-file FILE] [--station-name NAME]\n"
           "                      [--stop-wait SECONDS]\n"
           "                      [--mqtt-broker HOST:PORT[,HOST:PORT...]] [--mqtt-auth-file "
           "FILE]\n"
           "       markui-station run SCENARIO [--home DIR] [--lang zh|en]\n"
           "\n"
           "Serves the operator console on 127.0.0.1:8765 (--listen and --allow-host open it\n"
           "to other machines; every request still needs the printed token). /metrics serves\n"
           "the station's figures for Prometheus on the console's address, and with\n"
           "--metrics-listen on an address of its own too; without --metrics-token-file only\n"
           "clients on this machine may read it, with it every scrape must send the file's\n"
           "token as \"Authorization: Bearer TOKEN\" (docs/plant.md); they name the station\n"
           "--station-name, else \"SYSPAR\"/\"STATIONNAME\" of its configuration, else the\n"
           "host name. Every part marked goes to the production record,\n"
           "<station folder>/Record/production.db (docs/production.md); with --mqtt-broker\n"
           "(or \"[RECORD]\"/\"MQTTBROKER\") each record is also published over MQTT, the\n"
           "credentials read from --mqtt-auth-file (or \"MQTTAUTHFILE\") only. The station\n"
           "folder (default ./station) is made from the sample station when it is missing.\n"
           "Without --lang the windows speak the language of the station's configuration\n"
           "(\"SYSPAR\"/\"LANGTYPE\" 2: English, otherwise Chinese; the sample's is Chinese).\n"
           "Ctrl+C asks in the console about unsaved documents; SIGTERM (a service manager's\n"
           "stop) asks for at most --stop-wait seconds (default 10), then writes them to\n"
           "Recovery/YYYYMMDD-HHMMSS/ in the station folder, and the next start offers them.\n"
           "run: carries out an operator scenario headless on a fresh copy of the station\n"
           "folder and prints a transcript; exit status 0 only when every expectation held.\n";
}

// Narrows a range over the bytes from both ends, then checks what is left: "abc\n" gives "abc",
// while "ab cd" is refused. The token is overwritten even when an error is returned.
std::string ParseMetricsToken(std::string_view bytes, const std::string& file, std::string& token) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0;
    size_t end = bytes.size();
    while (begin < end && isSpace(bytes[begin])) {
        ++begin;
    }
    while (end > begin && isSpace(bytes[end - 1])) {
        --end;
    }
    token = std::string(bytes.substr(begin, end - begin));
    if (token.empty()) {
        return "the metrics token file " + file + " is empty";
    }
    for (const char c : token) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // refused. The message names the file and leaves the token out.
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) {
            return "the metrics token in " + file + " holds white space or control characters";
        }
    }
    return "";
}
