// Publication against a real broker: Debian's mosquitto, started by the test on a free loopback
// port, and a subscriber of the test's own that collects what the plant would receive.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <set>

#include <nlohmann/json.hpp>

#include "record/MqttPublisher.h"
#include "record/Recorder.h"
#include "tests/record/MqttFixture.h"
#include "tests/record/RecordFixture.h"

using record_test::CBroker;
using record_test::CSubscriber;
using record_test::WaitFor;

namespace {

// Equal to the default station of CSubscriber::SawState and to the station level in the topic
// expected below.
constexpr const char* kStation = "line-3";

// Gives each test its own broker and subscriber, plus a recorder and publisher started on demand.
// The recorder and the publisher are joined only by the database at DbPath().
class MqttBrokerTest : public RecordFolderTest {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once with the pointers still null, which the resets in TearDown
        // accept.
        if (access(MOSQUITTO_BROKER, X_OK) != 0) {
            GTEST_SKIP() << MOSQUITTO_BROKER << " is missing: install Debian's mosquitto "
                         << "(scripts/setup.sh) to run the broker tests";
        }
        RecordFolderTest::SetUp();
        m_broker = std::make_unique<CBroker>(m_folder / "broker");
        ASSERT_TRUE(m_broker->Start()) << "mosquitto did not start";
        m_subscriber = std::make_unique<CSubscriber>(m_broker->Port());
    }
    // The clients go before the broker, so they can still disconnect from it, and the base class
    // cleans up only after the broker has stopped using its folder.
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
    // Kept apart from the recorder's start. The 100 ms retry lets a reconnect happen many times
    // within the 30 s that WaitFor allows.
    void StartPublisher() {
        m_publisher = std::make_unique<CMqttPublisher>(
            SPublisherOptions{.dbPath = DbPath(),
                              .station = kStation,
                              .brokers = {{"127.0.0.1", m_broker->Port()}},
                              .retryMs = 100});
        ASSERT_EQ(m_publisher->Start(), "");
    }
    // Stores count records with consecutive lot numbers, so Mark(5, 16) makes LOT-16 to LOT-20,
    // and returns their ids in that order for comparison with the order of arrival.
    std::vector<std::string> Mark(int count, int first) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            SPartRecord record = MadeRecord("LOT-" + std::to_string(first + i), NowUtcMs());
            // The id is copied first because the record is moved away on the next line.
            ids.push_back(record.id);
            m_recorder->Add(std::move(record));
        }
        // ASSERT_TRUE cannot be used here, since it needs a function that returns void.
        EXPECT_TRUE(m_recorder->Flush(10000));
        return ids;
    }
    // Opens a fresh read-only store on each call. A failed open gives -1, so a wait for 0 keeps
    // polling instead of ending early.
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
    // Arrival at the subscriber and the emptying of the outbox are separate events, so each has
    // its own wait.
    ASSERT_TRUE(WaitFor([&] { return OutboxCount() == 0; }));
    EXPECT_EQ(m_subscriber->PartIds(), ids);
    // Counts the raw messages, because PartIds drops duplicates and would hide a part that was
    // sent twice.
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

    // Stopped by hand, while the broker and subscriber are still there to show the "offline"
    // state.
    m_publisher->Stop();
    EXPECT_TRUE(WaitFor([&] { return m_subscriber->SawState("offline"); }));
}

TEST_F(MqttBrokerTest, PartsMadeWhileTheBrokerIsAwayArriveInOrder) {
    StartStation();
    std::vector<std::string> ids = Mark(5, 1);
    // Starts the outage with an empty outbox, so the 10 counted later are exactly LOT-6 to LOT-15.
    ASSERT_TRUE(WaitFor([&] { return OutboxCount() == 0; }));

    m_broker->Stop();
    ASSERT_TRUE(WaitFor([&] { return !m_publisher->IsConnected(); }));
    for (const std::string& id : Mark(10, 6)) {
        ids.push_back(id);
    }
    EXPECT_EQ(OutboxCount(), 10);

    // The same object restarts on the same port and persistence folder, so the subscriber's
    // session carries on.
    ASSERT_TRUE(m_broker->Start());
    // These five may be stored while the backlog is still being sent, and they must not overtake
    // it: 5 + 10 + 5 makes the 20 awaited.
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
    // While the test held its own write end, read would block forever if the helper ended without
    // printing.
    close(out[1]);
    char line[64] = {};
    // At most 63 bytes are read, which leaves the last zero of the array as the terminator.
    const ssize_t got = read(out[0], line, sizeof line - 1);
    close(out[0]);
    // Killed the moment it said the record is stored: no destructor, no orderly close.
    kill(pid, SIGKILL);
    int status = 0;
    // Reaping the helper before the assertions leaves no zombie when one fails, and ensures that
    // the process is gone before the station opens its database.
    waitpid(pid, &status, 0);
    ASSERT_GT(got, 0);
    ASSERT_EQ(std::string(line).rfind("stored 1", 0), 0u) << line;
    // Shows that the helper died by a signal and had not already exited by itself.
    ASSERT_TRUE(WIFSIGNALED(status));

    StartStation();
    {
        // Confirms that the record itself survived, apart from its delivery; the scope closes the
        // reader before the waits begin.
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
