/*
 * Keeps the production record running and answers queries on it as JSON or CSV. Start reads the
 * settings, lets the overrides replace them, then starts the recorder and, when brokers are named,
 * a publisher on the same database file. Queries do not go through the recorder: each turns its
 * parameters into an SRecordFilter and opens a read-only store at m_path, which Start sets, so
 * Start has to come first. Trouble that need not stop the station is gathered as notices for
 * TakeNotices.
 */
#include "app/markui-station/StationRecord.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "record/RecordCsv.h"

namespace {

constexpr std::size_t kDefaultLatest = 100;
constexpr std::size_t kMostLatest = 10000;

// The whole text must be a number, so "10x" fails because the parse stops before the end. Zero is
// refused too, as RecordsCsv takes a limit above 0 to mean that the newest were asked for. The
// count may be changed even on failure.
bool ParseLatest(const std::string& text, std::size_t& count) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, count);
    return error == std::errc() && stop == end && count >= 1 && count <= kMostLatest;
}

// A relative credentials file is the station folder's.
std::string InFolder(const std::string& folder, std::string path) {
    // Done before the test for a leading '/', so a path written with backslashes is judged and
    // joined the same way.
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path.empty() || path.front() == '/' ? path : folder + "/" + path;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

// Changes only the fields that are asked for, so a limit the caller set beforehand holds unless
// "latest" replaces it. After an error the filter may be partly filled.
std::string ProductionFilterOf(const IProductionQuery::Params& params, SRecordFilter& filter) {
    for (const auto& [name, value] : params) {
        // An empty value, as from a form field left blank, sets no condition.
        if (value.empty()) {
            continue;
        }
        if (name == "from" || name == "to") {
            const auto time = ParseUtcText(value);
            if (!time) {
                return name + "=" + value + ": not a UTC time like 2024-05-01 or 2024-05-01T12:00";
            }
            (name == "from" ? filter.fromUtcMs : filter.toUtcMs) = *time;
        } else if (name == "card") {
            filter.card = value;
        } else if (name == "document") {
            filter.document = value;
        } else if (name == "result") {
            filter.result = ResultFromWord(value);
            if (!filter.result) {
                return "result=" + value + ": finished, stopped or error";
            }
        } else if (name == "text") {
            filter.text = value;
        } else if (name == "latest") {
            if (!ParseLatest(value, filter.limit)) {
                return "latest=" + value + ": a number of records from 1 to 10000";
            }
        } else {
            return "unknown parameter " + name;
        }
    }
    return {};
}

CStationRecord::~CStationRecord() {
    Stop();
}

std::string CStationRecord::DatabasePath(const std::string& folder) {
    return folder + "/Record/production.db";
}

std::string CStationRecord::Start(const std::string& folder, const std::string& station,
                                  const CIniFile& config, const SRecordOverrides& overrides) {
    if (m_recorder) {
        return "the production record runs already";
    }
    SRecordSettings settings = ReadRecordSettings(config);
    // Bad settings are only a notice, whereas a bad override below makes the start fail.
    if (!settings.problem.empty()) {
        m_notices.push_back("production record settings: " + settings.problem);
    }
    if (!overrides.brokers.empty()) {
        // Cleared first, so the override replaces the configured brokers and isn't added to them.
        settings.brokers.clear();
        if (std::string why = ParseBrokers(overrides.brokers, settings.brokers); !why.empty()) {
            return "--mqtt-broker " + why;
        }
    }
    if (!overrides.authFile.empty()) {
        settings.authFile = overrides.authFile;
    }
    SMqttAuth auth;
    // Without a broker the credentials file isn't read, so a missing one cannot keep the record
    // from starting.
    if (!settings.brokers.empty() && !settings.authFile.empty()) {
        if (std::string why = ReadMqttAuth(InFolder(folder, settings.authFile), auth);
            !why.empty()) {
            return why;
        }
    }
    m_station = station;
    m_path = DatabasePath(folder);
    SRecorderOptions options;
    options.path = m_path;
    options.retention = settings.retention;
    options.outbox = !settings.brokers.empty();
    // Held locally until it has started; after a failure m_recorder is still null and Start can be
    // tried again.
    auto recorder = std::make_unique<CRecorder>(std::move(options));
    if (std::string why = recorder->Start(); !why.empty()) {
        return "the production record cannot be kept: " + why;
    }
    m_recorder = std::move(recorder);
    // The sink is given the recorder itself, so it is made only once m_recorder holds it.
    m_sink = std::make_unique<CRunRecorderSink>(*m_recorder, station);
    if (!settings.brokers.empty()) {
        SPublisherOptions publish;
        publish.dbPath = m_path;
        publish.station = station;
        publish.brokers = settings.brokers;
        publish.auth = auth;
        auto publisher = std::make_unique<CMqttPublisher>(std::move(publish));
        // A publisher that cannot start costs only the publishing; parts are still recorded in the
        // database.
        if (std::string why = publisher->Start(); !why.empty()) {
            m_notices.push_back("the records are not published: " + why);
        } else {
            m_publisher = std::move(publisher);
        }
    }
    return {};
}

void CStationRecord::Stop() {
    // The records queued go to the database first, so the publisher's last look sees them.
    if (m_recorder) {
        m_recorder->Stop();
    }
    if (m_publisher) {
        m_publisher->Stop();
    }
}

std::vector<std::string> CStationRecord::TakeNotices() {
    std::vector<std::string> notices = std::move(m_notices);
    // Leaves the list empty for certain after the move, so a notice is handed out once.
    m_notices.clear();
    if (m_recorder) {
        for (std::string& notice : m_recorder->TakeNotices()) {
            notices.push_back(std::move(notice));
        }
    }
    if (m_publisher) {
        for (std::string& notice : m_publisher->TakeNotices()) {
            notices.push_back(std::move(notice));
        }
    }
    return notices;
}

IProductionQuery::SAnswer CStationRecord::RecordsJson(const Params& params) {
    SRecordFilter filter;
    // Set before the parameters are read, so "latest" can override it; without that the answer
    // stops at 100 records.
    filter.limit = kDefaultLatest;
    if (std::string why = ProductionFilterOf(params, filter); !why.empty()) {
        return {400, why};
    }
    filter.newestFirst = true;
    // A connection per request: server threads share nothing, and readers never wait for the
    // writer (WAL).
    CRecordStore store;
    if (!store.Open(m_path, CRecordStore::Mode::ReadOnly)) {
        return {500, store.LastError()};
    }
    std::string body = "{\"station\":" + JsonString(m_station) + ",\"records\":[";
    bool first = true;
    const std::int64_t visited = store.ForEach(filter, [&](const SPartRecord& record) {
        body += first ? "" : ",";
        body += PartRecordJson(record);
        first = false;
        return true;
    });
    // A failure partway drops the body built so far, so the client gets an error and not a
    // shortened list.
    if (visited < 0) {
        return {500, store.LastError()};
    }
    return {200, body + "]}"};
}

IProductionQuery::SAnswer CStationRecord::RecordsCsv(const Params& params) {
    SRecordFilter filter;
    // No limit is preset here, unlike in RecordsJson.
    if (std::string why = ProductionFilterOf(params, filter); !why.empty()) {
        return {400, why};
    }
    // A log reads oldest first; "latest" asks for the newest, still written oldest first.
    filter.newestFirst = filter.limit > 0;
    CRecordStore store;
    if (!store.Open(m_path, CRecordStore::Mode::ReadOnly)) {
        return {500, store.LastError()};
    }
    std::ostringstream out;
    // With latest=3 and records 1 to 5, the query gives 5, 4, 3 and the reverse walk writes 3, 4,
    // 5.
    if (filter.newestFirst) {
        // The newest N, turned around.
        std::vector<SPartRecord> records = store.Query(filter);
        out << RecordCsvHeader() << "\r\n";
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            out << RecordCsvLine(*it) << "\r\n";
        }
    } else if (ExportRecordCsv(store, filter, out) < 0) {
        // Rows already written to the buffer are dropped, since nothing is sent before the export
        // is complete.
        return {500, store.LastError()};
    }
    return {200, out.str()};
}
