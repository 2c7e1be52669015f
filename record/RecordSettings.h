#pragma once
// The production record's settings, section "RECORD" of the station's configuration
// ("config\QorCAD.cfg"), named like the run log's, and the broker's credentials file.
//
//   IRECLEAVEDAY  days a record is kept (default 365; 0 keeps every record)
//   IRECMAXMB     megabytes the records may take (default 2048; 0: no limit)
//   MQTTBROKER    "host:port" or a list "host:port,host:port" tried in turn (empty: the records
//                 are not published)
//   MQTTAUTHFILE  the credentials file (RecordSettings.h: SMqttAuth), relative to the station
//                 folder or absolute; empty: none

#include <string>
#include <vector>

#include "record/RecordStore.h"

class CIniFile;

struct SBrokerAddress {
    std::string host;
    int port = 1883;
};

struct SRecordSettings {
    SRecordRetention retention{365, 2048LL * 1024 * 1024};
    std::vector<SBrokerAddress> brokers;
    std::string authFile;
    std::string problem;  // what was wrong with a value (the default was taken); empty: none
};

// Reads the settings from the station's configuration store.
SRecordSettings ReadRecordSettings(const CIniFile& config);
// The same from values already read (a negative number takes the default).
SRecordSettings RecordSettingsOf(int leaveDays, int maxMegabytes, const std::string& brokers,
                                 const std::string& authFile);

// Reads "host:port[,host:port...]" (a port left out is 1883; "[v6addr]:port" for IPv6).
// Returns "" when valid, otherwise what is wrong.
std::string ParseBrokers(const std::string& text, std::vector<SBrokerAddress>& brokers);

// The broker's credentials, from a file only ("key=value" lines; "#" starts a comment):
//   user=NAME  password=SECRET  tls=on  cafile=PATH  certfile=PATH  keyfile=PATH
// tls=on (or a cafile) connects with TLS, checking the broker's certificate against cafile.
struct SMqttAuth {
    std::string user;
    std::string password;
    bool tls = false;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
};

// Reads the credentials file at path. Returns "" when read, otherwise why not; the message
// names the file and the line, never a value.
std::string ReadMqttAuth(const std::string& path, SMqttAuth& auth);
