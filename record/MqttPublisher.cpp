#include "record/MqttPublisher.h"

#include <mosquitto.h>

#include <chrono>
#include <mutex>
#include <utility>

namespace {

constexpr int kQos = 1;
constexpr int kLoopTimeoutMs = 50;
constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string TopicName(const std::string& name) {
    std::string out = name.empty() ? "_" : name;
    for (char& c : out) {
        if (c == '/' || c == '+' || c == '#' || c == '\0') {
            c = '_';
        }
    }
    return out;
}

}  // namespace

CMqttPublisher::CMqttPublisher(SPublisherOptions options) : m_options(std::move(options)) {
    if (m_options.clientId.empty()) {
        m_options.clientId = "markui-" + TopicName(m_options.station);
    }
    if (m_options.window == 0) {
        m_options.window = 1;
    }
}

CMqttPublisher::~CMqttPublisher() {
    Stop();
}

std::string CMqttPublisher::StateTopic(const std::string& station) {
    return "markui/" + TopicName(station) + "/state";
}

std::string CMqttPublisher::PartTopic(const std::string& station, const std::string& card) {
    return "markui/" + TopicName(station) + "/" + TopicName(card) + "/part";
}

std::string CMqttPublisher::Start() {
    if (m_thread.joinable()) {
        return "the publisher runs already";
    }
    if (m_options.brokers.empty()) {
        return "no broker is set";
    }
    if (!m_store.Open(m_options.dbPath, CRecordStore::Mode::Shared)) {
        return m_store.LastError();
    }
    InitLibrary();
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
    return {};
}

void CMqttPublisher::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_store.Close();
}

std::vector<std::string> CMqttPublisher::TakeNotices() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_notices, {});
}

void CMqttPublisher::Notify(const std::string& notice) {
    // A broker that stays away is said once, not on every try.
    if (notice == m_lastNotice) {
        return;
    }
    m_lastNotice = notice;
    const std::lock_guard lock(m_mutex);
    m_notices.push_back(notice);
}

void CMqttPublisher::Run() {
    std::size_t broker = 0;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping) {
                break;
            }
        }
        if (!m_client && !Connect(broker)) {
            broker = (broker + 1) % m_options.brokers.size();
            if (!WaitRetry()) {
                break;
            }
            continue;
        }
        const int code = mosquitto_loop(m_client, kLoopTimeoutMs, 1);
        if (code != MOSQ_ERR_SUCCESS || m_lost) {
            const SBrokerAddress& address = m_options.brokers[broker];
            Notify("the broker " + address.host + ":" + std::to_string(address.port) +
                   " was lost: " +
                   (code != MOSQ_ERR_SUCCESS ? mosquitto_strerror(code) : "disconnected"));
            Disconnect();
            broker = (broker + 1) % m_options.brokers.size();
            if (!WaitRetry()) {
                break;
            }
            continue;
        }
        if (m_sayOnline) {
            m_sayOnline = false;
            mosquitto_publish(m_client, nullptr, StateTopic(m_options.station).c_str(),
                              static_cast<int>(std::char_traits<char>::length(kOnline)), kOnline,
                              kQos, true);
        }
        if (m_connected.load()) {
            SendWaiting();
        }
    }
    if (m_client && m_connected.load()) {
        // Said before leaving, so the plant sees a stop, not a loss.
        mosquitto_publish(m_client, nullptr, StateTopic(m_options.station).c_str(),
                          static_cast<int>(std::char_traits<char>::length(kOffline)), kOffline,
                          kQos, true);
        mosquitto_disconnect(m_client);
        for (int i = 0; i < 20 && mosquitto_loop(m_client, kLoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS;
             ++i) {
        }
    }
    Disconnect();
}

bool CMqttPublisher::WaitRetry() {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(m_options.retryMs),
                            [this] { return m_stopping; });
}

bool CMqttPublisher::Connect(std::size_t broker) {
    const SBrokerAddress& address = m_options.brokers[broker];
    const std::string where = address.host + ":" + std::to_string(address.port);
    // A new client for every connection: nothing of a lost one is sent again behind the
    // outbox's back, so the outbox alone decides the order.
    m_client = mosquitto_new(m_options.clientId.c_str(), true, this);
    if (!m_client) {
        Notify("cannot make an MQTT client");
        return false;
    }
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_client, &CMqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(m_client, &CMqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(m_client, &CMqttPublisher::OnPublish);
    const std::string state = StateTopic(m_options.station);
    mosquitto_will_set(m_client, state.c_str(),
                       static_cast<int>(std::char_traits<char>::length(kOffline)), kOffline, kQos,
                       true);
    const SMqttAuth& auth = m_options.auth;
    if (!auth.user.empty()) {
        mosquitto_username_pw_set(m_client, auth.user.c_str(),
                                  auth.password.empty() ? nullptr : auth.password.c_str());
    }
    if (auth.tls) {
        const int tls =
            mosquitto_tls_set(m_client, auth.caFile.c_str(), nullptr,
                              auth.certFile.empty() ? nullptr : auth.certFile.c_str(),
                              auth.keyFile.empty() ? nullptr : auth.keyFile.c_str(), nullptr);
        if (tls != MOSQ_ERR_SUCCESS) {
            Notify("cannot use the TLS files for " + where + ": " + mosquitto_strerror(tls));
            Disconnect();
            return false;
        }
    }
    const int code =
        mosquitto_connect(m_client, address.host.c_str(), address.port, m_options.keepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS) {
        Notify("cannot reach the broker " + where + ": " + mosquitto_strerror(code));
        Disconnect();
        return false;
    }
    return true;
}

void CMqttPublisher::Disconnect() {
    if (m_client) {
        mosquitto_destroy(m_client);
        m_client = nullptr;
    }
    m_connected = false;
    m_lost = false;
    m_sayOnline = false;
    m_inFlight.clear();
    m_lastSent = 0;
}

void CMqttPublisher::SendWaiting() {
    if (m_inFlight.size() >= m_options.window) {
        return;
    }
    const std::vector<SPartRecord> waiting =
        m_store.Outbox(m_options.window - m_inFlight.size(), m_lastSent);
    for (const SPartRecord& record : waiting) {
        const std::string topic = PartTopic(record.station, record.cardId);
        const std::string payload = PartRecordJson(record);
        int mid = 0;
        const int code =
            mosquitto_publish(m_client, &mid, topic.c_str(), static_cast<int>(payload.size()),
                              payload.data(), kQos, false);
        if (code != MOSQ_ERR_SUCCESS) {
            m_lost = true;
            return;
        }
        m_inFlight[mid] = record.seq;
        m_lastSent = record.seq;
    }
}

void CMqttPublisher::OnConnect(mosquitto*, void* self, int code) {
    auto* publisher = static_cast<CMqttPublisher*>(self);
    if (code != 0) {
        publisher->Notify(std::string("the broker refused the station: ") +
                          mosquitto_connack_string(code));
        publisher->m_lost = true;
        return;
    }
    publisher->m_lastNotice.clear();
    publisher->m_connected = true;
    // Said after the loop returns: publishing inside the library's callback takes its locks in
    // another order than the loop does.
    publisher->m_sayOnline = true;
}

void CMqttPublisher::OnDisconnect(mosquitto*, void* self, int) {
    auto* publisher = static_cast<CMqttPublisher*>(self);
    publisher->m_lost = true;
    publisher->m_connected = false;
}

void CMqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* publisher = static_cast<CMqttPublisher*>(self);
    const auto found = publisher->m_inFlight.find(mid);
    if (found == publisher->m_inFlight.end()) {
        return;  // the state message
    }
    if (publisher->m_store.MarkDelivered(found->second, NowUtcMs())) {
        ++publisher->m_delivered;
    }
    publisher->m_inFlight.erase(found);
}
