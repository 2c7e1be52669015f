/*
 * Reads the record's settings and the broker's credentials, checking them on the way.
 * ReadRecordSettings fetches raw values from the configuration and passes them to
 * RecordSettingsOf, which replaces negative numbers and has ParseBrokers split and check the
 * address list. ReadMqttAuth is a separate step that takes the path of the credentials file. Text
 * problems come back as messages, with "" meaning success.
 */
#include "record/RecordSettings.h"

#include <fstream>

#include "core/IniFile.h"
#include "platform/text/CodePage.h"

namespace {

constexpr const wchar_t* kSection = L"RECORD";
// Used both for a missing key and for a negative value; the same figures stand as the initial
// retention in SRecordSettings.
constexpr int kDefaultLeaveDays = 365;
constexpr int kDefaultMaxMegabytes = 2048;

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Takes one trimmed item. "[::1]:8883" gives host "::1" and port 8883; "plant" gives port 1883.
// Without brackets the last colon starts the port, so an IPv6 address needs them.
std::string ParseBroker(const std::string& item, SBrokerAddress& broker) {
    std::string host = item;
    std::string port;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string::npos) {
            return "\"" + item + "\" has no closing \"]\"";
        }
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!port.empty() && port.front() != ':') {
            return "\"" + item + "\" has text after \"]\" that is not a port";
        }
        port = port.empty() ? "" : port.substr(1);
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (host.empty()) {
        return "\"" + item + "\" names no host";
    }
    broker.host = host;
    broker.port = 1883;
    if (!port.empty()) {
        // The order matters: at most five characters, all digits, are certain before stoi runs, so
        // it can neither throw nor overflow.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(port) < 1 || std::stoi(port) > 65535) {
            return "\"" + item + "\" has no port from 1 to 65535";
        }
        broker.port = std::stoi(port);
    }
    return {};
}

}  // namespace

SRecordSettings ReadRecordSettings(const CIniFile& config) {
    return RecordSettingsOf(config.GetInt(kSection, L"IRECLEAVEDAY", kDefaultLeaveDays),
                            config.GetInt(kSection, L"IRECMAXMB", kDefaultMaxMegabytes),
                            WideToUtf8(config.GetString(kSection, L"MQTTBROKER", L"").View()),
                            WideToUtf8(config.GetString(kSection, L"MQTTAUTHFILE", L"").View()));
}

SRecordSettings RecordSettingsOf(int leaveDays, int maxMegabytes, const std::string& brokers,
                                 const std::string& authFile) {
    SRecordSettings settings;
    // Only negative numbers are replaced; 0 passes through, as it has a meaning of its own.
    settings.retention.keepDays = leaveDays < 0 ? kDefaultLeaveDays : leaveDays;
    settings.retention.maxBytes =
        static_cast<std::int64_t>(maxMegabytes < 0 ? kDefaultMaxMegabytes : maxMegabytes) * 1024 *
        1024;
    const std::string problem = ParseBrokers(brokers, settings.brokers);
    // A bad broker list turns off publishing only; the retention values above stay in force.
    if (!problem.empty()) {
        settings.brokers.clear();
        settings.problem = "MQTTBROKER: " + problem + "; the records are not published";
    }
    settings.authFile = Trim(authFile);
    return settings;
}

std::string ParseBrokers(const std::string& text, std::vector<SBrokerAddress>& brokers) {
    brokers.clear();
    std::size_t start = 0;
    // Equality is allowed so that a trailing comma ends in one last empty item: for "a," start
    // becomes 2, where substr still yields "". Empty items are skipped, so "a,,b" gives two
    // brokers.
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const std::string item = Trim(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) {
            SBrokerAddress broker;
            const std::string problem = ParseBroker(item, broker);
            if (!problem.empty()) {
                // One bad item voids the whole list, so the caller never gets a part of it.
                brokers.clear();
                return problem;
            }
            brokers.push_back(broker);
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return {};
}

// Use auth only when "" comes back: a later line can fail after earlier ones were already stored.
// When a key is repeated, the last one counts.
std::string ReadMqttAuth(const std::string& path, SMqttAuth& auth) {
    auth = SMqttAuth();
    std::ifstream file(path);
    if (!file) {
        return "cannot read the broker's credentials file " + path;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        line = Trim(line);
        // Only a "#" at the start of a line makes a comment; one inside a value, such as a
        // password, belongs to it.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Splits at the first "=", so "password=a=b" gives the value "a=b". Blanks around the
        // value are trimmed off.
        const auto equals = line.find('=');
        const std::string where = path + " line " + std::to_string(number);
        if (equals == std::string::npos) {
            // The line itself is not quoted, since it may hold a secret.
            return where + ": not of the form key=value";
        }
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        if (key == "user") {
            auth.user = value;
        } else if (key == "password") {
            auth.password = value;
        } else if (key == "tls") {
            if (value != "on" && value != "off") {
                return where + ": tls is on or off";
            }
            auth.tls = value == "on";
        } else if (key == "cafile") {
            auth.caFile = value;
        } else if (key == "certfile") {
            auth.certFile = value;
        } else if (key == "keyfile") {
            auth.keyFile = value;
        } else {
            return where + ": unknown key \"" + key + "\"";
        }
    }
    // A cafile switches TLS on even after tls=off. This has to run before the next check, which
    // then catches TLS without a cafile.
    if (!auth.caFile.empty()) {
        auth.tls = true;
    }
    if (auth.tls && auth.caFile.empty()) {
        return path + ": tls=on needs cafile, the certificate the broker's is checked against";
    }
    // True when exactly one of the two is given; both or neither pass.
    if (auth.certFile.empty() != auth.keyFile.empty()) {
        return path + ": certfile and keyfile go together";
    }
    return {};
}
