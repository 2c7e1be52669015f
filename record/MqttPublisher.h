#pragma once
// CMqttPublisher: delivers the production record's outbox to the plant's MQTT broker. Each
// record goes as JSON to "markui/<station>/<card>/part" at QoS 1, oldest first, and leaves the
// outbox only when the broker acknowledged it (PUBACK). The station's state is a retained
// "markui/<station>/state": "online" once connected, "offline" when it stops, and the same as
// its last will when it vanishes. A lost broker is tried again, each address in turn; what was
// not acknowledged is sent again from the outbox, so a record may arrive twice (its id tells),
// never not at all. One thread of its own, with its own connection to the database.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record/RecordSettings.h"
#include "record/RecordStore.h"

struct mosquitto;

struct SPublisherOptions {
    std::string dbPath;  // the production record the recorder keeps
    std::string station;
    std::vector<SBrokerAddress> brokers;
    SMqttAuth auth;
    std::string clientId;  // empty: "markui-<station>"
    int keepAliveSeconds = 30;
    int retryMs = 1000;       // between two tries of a lost broker
    std::size_t window = 20;  // records sent and not yet acknowledged, at most
};

class CMqttPublisher {
public:
    explicit CMqttPublisher(SPublisherOptions options);
    // Stops as Stop does.
    ~CMqttPublisher();
    CMqttPublisher(const CMqttPublisher&) = delete;
    CMqttPublisher& operator=(const CMqttPublisher&) = delete;

    // Starts the thread. Returns "" or why not (no broker, the database not there).
    std::string Start();
    // Tells the broker the station goes offline, disconnects and joins the thread; what was not
    // acknowledged stays in the outbox. Safe to call more than once.
    void Stop();

    bool IsConnected() const { return m_connected.load(); }
    std::int64_t DeliveredCount() const { return m_delivered.load(); }
    // What the station should tell its operator (a broker lost or refused), each once. Never
    // a credential.
    std::vector<std::string> TakeNotices();

    // The topics of a station and of a card's parts. '/', '+' and '#' in a name become '_'.
    static std::string StateTopic(const std::string& station);
    static std::string PartTopic(const std::string& station, const std::string& card);

private:
    void Run();
    bool Connect(std::size_t broker);
    void Disconnect();
    void SendWaiting();
    bool WaitRetry();
    void Notify(const std::string& notice);

    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnDisconnect(mosquitto* client, void* self, int code);
    static void OnPublish(mosquitto* client, void* self, int mid);

    SPublisherOptions m_options;
    CRecordStore m_store;  // the thread's
    mosquitto* m_client = nullptr;
    std::map<int, std::int64_t> m_inFlight;  // message id -> record seq
    std::int64_t m_lastSent = 0;             // the newest seq sent on this connection
    bool m_lost = false;                     // the connection ended (thread's)
    bool m_sayOnline = false;                // connected: the state goes out next (thread's)
    std::string m_lastNotice;

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::string> m_notices;
    bool m_stopping = false;
    std::atomic<bool> m_connected{false};
    std::atomic<std::int64_t> m_delivered{0};
};
