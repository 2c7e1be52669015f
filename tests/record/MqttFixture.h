#pragma once
// A real broker for the tests: Debian's mosquitto, started on a free loopback port, and a
// subscriber of the test's own that collects what the plant would receive.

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
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "record/MqttPublisher.h"

extern char** environ;

namespace record_test {

// Waits for a condition, at most 30 s; false when it never held.
inline bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline int FreePort() {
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

inline bool Accepts(int port) {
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
    bool SawState(const std::string& state, const std::string& station = "line-3") {
        for (const SMessage& message : Messages()) {
            if (message.topic == CMqttPublisher::StateTopic(station) && message.payload == state) {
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

}  // namespace record_test
