// Publication against a real broker: Debian's mosquitto, started by the test on a free loopback
// port, and a subscriber of the test's own that collects what the plant would receive.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "record/MqttPublisher.h"
#include "record/Recorder.h"
#include "tests/record/RecordFixture.h"

extern char** environ;

namespace {

constexpr const char* kStation = "line-3";

// Waits for a condition, at most 30 s; false when it never held.
bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// A mosquitto on loopback with persistence, so that the subscriber's session (and what waits
// for it) outlives a restart of the broker, as a plant's broker keeps it.
class CBroker {
public:
    CBroker(const std::filesystem::path& folder) : m_folder(folder), m_port(FreePort()) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "mosquitto.conf")
            << "listener " << m_port << " 127.0.0.1\n"
            << "allow_anonymous true\n"
            // Run as root, the broker would switch to a user that cannot write the test's folder.
            << "user " << getpwuid(geteuid())->pw_name << "\n"
            << "persistence true\n"
            << "persistence_location " << folder.string() << "/\n"
            << "log_dest file " << (folder / "mosquitto.log").string() << "\n";
    }
    ~CBroker() { Stop(); }

    bool Start() {
        const std::string config = (m_folder / "mosquitto.conf").string();
        const char* argv[] = {MOSQUITTO_BROKER, "-c", config.c_str(), nullptr};
        // Its output goes to its log, and it holds none of the test's pipes open.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string output = (m_folder / "mosquitto.out").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = posix_spawn(&m_pid, MOSQUITTO_BROKER, &actions, nullptr,
                                        const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            m_pid = 0;
            return false;
        }
        return WaitFor([this] { return Accepts(m_port); });
    }
    void Stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }
    int Port() const { return m_port; }

private:
    std::filesystem::path m_folder;
    int m_port;
    pid_t m_pid = 0;
};

// The plant's side: subscribes to every station's topics at QoS 1 in a session that survives
// a broker's restart, and keeps what arrives.
class CSubscriber {
public:
    struct SMessage {
        std::string topic;
        std::string payload;
        bool retained;
    };

    explicit CSubscriber(int port) {
        mosquitto_lib_init();
        m_client = mosquitto_new("plant-mes", false, this);
        mosquitto_connect_callback_set(m_client, [](mosquitto* client, void*, int code) {
            if (code == 0) {
                mosquitto_subscribe(client, nullptr, "markui/#", 1);
            }
        });
        mosquitto_message_callback_set(
            m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto* subscriber = static_cast<CSubscriber*>(self);
                const std::lock_guard lock(subscriber->m_mutex);
                subscriber->m_messages.push_back(
                    {message->topic,
                     std::string(static_cast<const char*>(message->payload), message->payloadlen),
                     message->retain});
            });
        mosquitto_reconnect_delay_set(m_client, 1, 1, false);
        mosquitto_connect(m_client, "127.0.0.1", port, 30);
        mosquitto_loop_start(m_client);
    }
    ~CSubscriber() {
        // A disconnect ends the loop thread by itself; cancelling it instead could leave one
        // of the client's own locks held when the client is destroyed.
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, false);
        mosquitto_destroy(m_client);
    }
    std::vector<SMessage> Messages() {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // The ids of the part messages in order of arrival, duplicates dropped.
    std::vector<std::string> PartIds() {
        std::vector<std::string> ids;
        std::set<std::string> seen;
        for (const SMessage& message : Messages()) {
            if (message.topic.ends_with("/part")) {
                const std::string id = nlohmann::json::parse(message.payload)["id"];
                if (seen.insert(id).second) {
                    ids.push_back(id);
                }
            }
        }
        return ids;
    }
    bool SawState(const std::string& state) {
        for (const SMessage& message : Messages()) {
            if (message.topic == CMqttPublisher::StateTopic(kStation) && message.payload == state) {
                return true;
            }
        }
        return false;
    }

private:
    mosquitto* m_client = nullptr;
    std::mutex m_mutex;
    std::vector<SMessage> m_messages;
};

class MqttBrokerTest : public RecordFolderTest {
protected:
    void SetUp() override {
        if (access(MOSQUITTO_BROKER, X_OK) != 0) {
            GTEST_SKIP() << MOSQUITTO_BROKER << " is missing: install Debian's mosquitto "
                         << "(scripts/setup.sh) to run the broker tests";
        }
        RecordFolderTest::SetUp();
        m_broker = std::make_unique<CBroker>(m_folder / "broker");
        ASSERT_TRUE(m_broker->Start()) << "mosquitto did not start";
        m_subscriber = std::make_unique<CSubscriber>(m_broker->Port());
    }
    void TearDown() override {
        m_publisher.reset();
        m_recorder.reset();
        m_subscriber.reset();
        m_broker.reset();
        RecordFolderTest::TearDown();
    }
    void StartStation() {
        m_recorder = std::make_unique<CRecorder>(
            SRecorderOptions{.path = DbPath(), .retention = {}, .outbox = true, .onStored = {}});
        ASSERT_EQ(m_recorder->Start(), "");
        StartPublisher();
    }
    void StartPublisher() {
        m_publisher = std::make_unique<CMqttPublisher>(
            SPublisherOptions{.dbPath = DbPath(),
                              .station = kStation,
                              .brokers = {{"127.0.0.1", m_broker->Port()}},
                              .retryMs = 100});
        ASSERT_EQ(m_publisher->Start(), "");
    }
    std::vector<std::string> Mark(int count, int first) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            SPartRecord record = MadeRecord("LOT-" + std::to_string(first + i), NowUtcMs());
            ids.push_back(record.id);
            m_recorder->Add(std::move(record));
        }
        EXPECT_TRUE(m_recorder->Flush(10000));
        return ids;
    }
    std::int64_t OutboxCount() {
        CRecordStore reader;
        return reader.Open(DbPath(), CRecordStore::Mode::ReadOnly) ? reader.OutboxCount() : -1;
    }

    std::unique_ptr<CBroker> m_broker;
    std::unique_ptr<CSubscriber> m_subscriber;
    std::unique_ptr<CRecorder> m_recorder;
    std::unique_ptr<CMqttPublisher> m_publisher;
};

TEST_F(MqttBrokerTest, FivePartsGiveFiveMessages) {
    StartStation();
    const std::vector<std::string> ids = Mark(5, 1);
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->PartIds().size() >= 5; }))
        << m_subscriber->PartIds().size() << " of 5 arrived";
    ASSERT_TRUE(WaitFor([&] { return OutboxCount() == 0; }));
    EXPECT_EQ(m_subscriber->PartIds(), ids);
    int parts = 0;
    for (const auto& message : m_subscriber->Messages()) {
        if (message.topic.ends_with("/part")) {
            ++parts;
            EXPECT_EQ(message.topic, "markui/line-3/SIM-CARD-1/part");
            EXPECT_FALSE(message.retained);
        }
    }
    EXPECT_EQ(parts, 5);
    EXPECT_TRUE(m_subscriber->SawState("online"));
    EXPECT_EQ(m_publisher->DeliveredCount(), 5);

    m_publisher->Stop();
    EXPECT_TRUE(WaitFor([&] { return m_subscriber->SawState("offline"); }));
}

TEST_F(MqttBrokerTest, PartsMadeWhileTheBrokerIsAwayArriveInOrder) {
    StartStation();
    std::vector<std::string> ids = Mark(5, 1);
    ASSERT_TRUE(WaitFor([&] { return OutboxCount() == 0; }));

    m_broker->Stop();
    ASSERT_TRUE(WaitFor([&] { return !m_publisher->IsConnected(); }));
    for (const std::string& id : Mark(10, 6)) {
        ids.push_back(id);
    }
    EXPECT_EQ(OutboxCount(), 10);

    ASSERT_TRUE(m_broker->Start());
    for (const std::string& id : Mark(5, 16)) {
        ids.push_back(id);
    }
    ASSERT_TRUE(WaitFor([&] { return OutboxCount() == 0; }));
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->PartIds().size() >= 20; }))
        << m_subscriber->PartIds().size() << " of 20 arrived";
    EXPECT_EQ(m_subscriber->PartIds(), ids);
}

TEST_F(MqttBrokerTest, ARecordStoredJustBeforeAKillIsDeliveredAfterTheRestart) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string db = DbPath();
    const char* argv[] = {RECORD_STATION_HELPER, db.c_str(), kStation, "LOT-KILLED", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, RECORD_STATION_HELPER, &actions, nullptr, const_cast<char**>(argv),
                          environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[64] = {};
    const ssize_t got = read(out[0], line, sizeof line - 1);
    close(out[0]);
    // Killed the moment it said the record is stored: no destructor, no orderly close.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GT(got, 0);
    ASSERT_EQ(std::string(line).rfind("stored 1", 0), 0u) << line;
    ASSERT_TRUE(WIFSIGNALED(status));

    StartStation();
    {
        CRecordStore reader;
        ASSERT_TRUE(reader.Open(DbPath(), CRecordStore::Mode::ReadOnly));
        const auto found = reader.Query({.text = "LOT-KILLED"});
        ASSERT_EQ(found.size(), 1u);
    }
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->PartIds().size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return OutboxCount() == 0; }));
    const auto messages = m_subscriber->Messages();
    bool found = false;
    for (const auto& message : messages) {
        found = found || message.payload.find("LOT-KILLED") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

}  // namespace
