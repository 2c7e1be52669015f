#pragma once
// CStationRecord: the station's production record. It keeps the recorder on
// "<station folder>/Record/production.db" (a worker thread writes), the run recorder the
// station installs in its frame, and with a broker set the MQTT publisher of the outbox; it
// also answers the console's production page (IProductionQuery) from the same database.

#include <memory>
#include <string>
#include <vector>

#include "console/ProductionRoutes.h"
#include "record/MqttPublisher.h"
#include "record/RecordSettings.h"
#include "record/Recorder.h"
#include "record/RunRecorderSink.h"

class CIniFile;

// What the command line says over the configuration's [RECORD] section (empty: as configured).
struct SRecordOverrides {
    std::string brokers;   // --mqtt-broker HOST:PORT[,HOST:PORT...]
    std::string authFile;  // --mqtt-auth-file FILE
};

class CStationRecord : public IProductionQuery {
public:
    CStationRecord() = default;
    ~CStationRecord();
    CStationRecord(const CStationRecord&) = delete;
    CStationRecord& operator=(const CStationRecord&) = delete;

    // The database of a station folder.
    static std::string DatabasePath(const std::string& folder);

    // Reads the settings from config and overrides, opens the record in folder (a damaged one
    // is moved aside) and starts the recorder and, with a broker, the publisher. Returns "" or
    // why the record cannot be kept (the station then runs without one); Notices says what the
    // operator should know either way.
    std::string Start(const std::string& folder, const std::string& station, const CIniFile& config,
                      const SRecordOverrides& overrides);
    // Stores what is queued and stops the publisher and the recorder. Safe to call more than
    // once.
    void Stop();

    // The run recorder to install in the host's frame; null when the record did not start.
    CRunRecorder* Recorder() { return m_sink.get(); }
    CRecorder* Records() { return m_recorder.get(); }
    CMqttPublisher* Publisher() { return m_publisher.get(); }
    // What the recorder and the publisher have to tell, each once.
    std::vector<std::string> TakeNotices();

    SAnswer RecordsJson(const Params& params) override;
    SAnswer RecordsCsv(const Params& params) override;

private:
    std::string m_station;
    std::string m_path;
    std::vector<std::string> m_notices;
    std::unique_ptr<CRecorder> m_recorder;
    std::unique_ptr<CRunRecorderSink> m_sink;
    std::unique_ptr<CMqttPublisher> m_publisher;
};

// Reads the production page's filter parameters into filter. Returns "" or what is wrong.
std::string ProductionFilterOf(const IProductionQuery::Params& params, SRecordFilter& filter);
