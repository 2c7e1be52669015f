/*
 * Runs a real CConsoleServer on a free loopback port and checks it from outside, through httplib
 * clients and, where timing or partial requests matter, raw sockets. The fixture's handler counts
 * and echoes actions, so a test can tell whether a request reached the station or was stopped
 * before it. State published to the hub comes back on /events as a snapshot followed by deltas.
 * The later tests cover slow clients, socket settings, stopping with connections open and a port
 * already in use; they rely on the server running inside the test process.
 */
#include "console/ConsoleServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using nlohmann::json;

namespace {

// Waits for `condition` for at most `ms` milliseconds; true when it came true.
template <class Condition>
bool WaitFor(Condition condition, int ms) {
    // The steady clock does not jump when the system time is set, so the limit holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Connections that send a request's headers a byte at a time, for as long as the server keeps
// them open: clients slow on purpose.
class CSlowClients {
public:
    // The X-Slow line is left open and gets one more "a" per round, so the server does not see the
    // end of the headers.
    CSlowClients(int port, int count) {
        const std::string start =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ";
        for (int i = 0; i < count; ++i) {
            const int sock = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // EXPECT and not ASSERT, because googletest's ASSERT macros return from the function
            // and cannot be used in a constructor.
            EXPECT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            send(sock, start.data(), start.size(), MSG_NOSIGNAL);
            m_sockets.push_back(sock);
        }
        // Needs one flag per socket before the thread starts, since Trickle uses the same index
        // for both vectors.
        m_closed.assign(m_sockets.size(), false);
        m_thread = std::thread([this] { Trickle(); });
    }
    // Stop, join, then close: the thread uses the descriptors until it has ended.
    ~CSlowClients() {
        m_stop = true;
        m_thread.join();
        for (const int sock : m_sockets) {
            close(sock);
        }
    }
    // How many of them the server has closed.
    int Closed() const { return m_closedCount; }

private:
    void Trickle() {
        while (!m_stop) {
            for (size_t i = 0; i < m_sockets.size(); ++i) {
                char answer[4096];  // whatever the server said before it closed
                // With MSG_DONTWAIT, an open connection with nothing to read gives -1 and EAGAIN.
                // 0 is an orderly close, and another error, such as a reset, counts as closed too.
                const ssize_t got = recv(m_sockets[i], answer, sizeof answer, MSG_DONTWAIT);
                // A closed socket reports its close again in each round, so the flag keeps it from
                // being counted twice.
                if (!m_closed[i] && (got == 0 || (got < 0 && errno != EAGAIN))) {
                    m_closed[i] = true;
                    ++m_closedCount;
                } else if (!m_closed[i]) {
                    send(m_sockets[i], "a", 1, MSG_NOSIGNAL);
                }
            }
            // Paces the trickle (a byte per connection every 50 ms), well inside any read
            // timeout: it waits for nothing.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::vector<int> m_sockets;
    // Used by the thread alone once it runs; the test reads the atomic count instead.
    std::vector<bool> m_closed;
    std::atomic<int> m_closedCount{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A running server on a free port, whose actions are echoed back.
class ConsoleServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CConsoleServer::SOptions options;
        options.port = 0;
        options.heartbeatMs = 50;
        // Short, so that slow clients are dropped quickly.
        // ARequestBegunBeforeTheHeaderDeadlineIsAnsweredWhole has its pauses set around this value
        // and must change with it.
        options.headerDeadlineMs = 500;
        m_server = std::make_unique<CConsoleServer>(
            m_hub,
            [this](const json& action) {
                // Stays at 0 as long as requests are refused before they reach the handler.
                ++m_acted;
                return json{{"ok", true}, {"echo", action}};
            },
            options);
        ASSERT_TRUE(m_server->Start()) << m_server->Error();
        m_token = m_server->Guard().Token();
    }

    httplib::Client Client() {
        httplib::Client client("127.0.0.1", m_server->Port());
        client.set_read_timeout(10);
        return client;
    }

    // The origin the console's own page would send; the server accepts it along with the token.
    std::string Own() const { return "http://127.0.0.1:" + std::to_string(m_server->Port()); }
    std::string Cookie(const std::string& token) const {
        return "markui-token-" + std::to_string(m_server->Port()) + "=" + token;
    }

    // Has to outlive the server that is built on it, so it is declared first.
    CChangeHub m_hub;
    std::unique_ptr<CConsoleServer> m_server;
    std::string m_token;
    std::atomic<int> m_acted{0};
};

}  // namespace

TEST_F(ConsoleServerTest, RefusesRequestsWithoutTokenOrFromForeignPages) {
    httplib::Client client = Client();
    // The page opens without a token, yet a wrong token on it is refused: "/" gives 200 and
    // "/?token=wrong" gives 403. A right token does not make up for a foreign Host or Origin.
    struct Case {
        std::string path;
        httplib::Headers headers;
        int status;
    };
    // The page's own files hold nothing of the station: they need a Host naming the station,
    // not the token.
    const Case cases[] = {
        {"/", {}, 200},
        {"/console.js", {}, 200},
        {"/", {{"Host", "evil.example"}}, 403},
        {"/", {{"Origin", "http://evil.example"}}, 403},
        {"/?token=wrong", {}, 403},
        {"/?token=" + m_token, {{"Origin", "http://evil.example"}}, 403},
        {"/?token=" + m_token, {{"Host", "evil.example"}}, 403},
        {"/events", {}, 403},
        {"/events", {{"Cookie", Cookie(m_token)}}, 403},
        {"/events?token=wrong", {}, 403},
        {"/?token=" + m_token, {}, 200},
        {"/", {{"X-Markui-Token", m_token}, {"Origin", Own()}}, 200},
    };
    for (const Case& c : cases) {
        auto res = client.Get(c.path.c_str(), c.headers);
        // Checks that an answer arrived at all; the status can be read only after that.
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
    }
    // The token is valid here, so the foreign Origin is the one reason for the refusal.
    auto posted =
        client.Post("/act", {{"Origin", "http://evil.example"}, {"X-Markui-Token", m_token}},
                    R"({"kind":"input"})", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 403);
    EXPECT_EQ(m_acted.load(), 0) << "a refused action must never reach the station";
}

TEST_F(ConsoleServerTest, ServesThePageAndCarriesActions) {
    httplib::Client client = Client();
    auto html = client.Get("/");
    ASSERT_TRUE(html);
    EXPECT_FALSE(html->has_header("Set-Cookie"));
    // The policy allows scripts from the server itself and no inline ones, so the page has to load
    // its code with this tag; a bare script tag would not run.
    EXPECT_NE(html->body.find("<script src=\"/console.js\"></script>"), std::string::npos);
    EXPECT_EQ(html->body.find("<script>"), std::string::npos) << "no inline script";
    const std::string policy = html->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    EXPECT_EQ(html->get_header_value("X-Frame-Options"), "DENY");
    auto script = client.Get("/console.js");
    ASSERT_TRUE(script);
    EXPECT_NE(script->body.find("EventSource"), std::string::npos);

    const httplib::Headers headers = {{"X-Markui-Token", m_token}, {"Origin", Own()}};
    auto done =
        client.Post("/act", headers, R"({"kind":"input","control":1001})", "application/json");
    ASSERT_TRUE(done);
    // The control number makes the whole trip: parsed by the server, handed to the handler and
    // returned in its echo.
    EXPECT_EQ(json::parse(done->body)["echo"]["control"], 1001);
    // Broken JSON is answered with 400 and does not reach the handler, so the count below stays at
    // the 1 from the good action.
    auto bad = client.Post("/act", headers, "[1,", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(m_acted.load(), 1);
}

TEST_F(ConsoleServerTest, RefusesActionsTooDeepOrTooLargeBeforeReadingThem) {
    httplib::Client client = Client();
    const httplib::Headers headers = {{"X-Markui-Token", m_token}};
    // 200 KiB of "[" and then 200 KiB of "]". The case below takes the first 100 KiB and the last
    // 100 KiB, which gives 200 KiB of balanced brackets: small enough not to be refused for its
    // size, so the depth is what decides.
    const std::string deep = std::string(200 * 1024, '[') + std::string(200 * 1024, ']');
    // Valid and flat, but over 300 KiB, so its size is the one thing wrong with it.
    const std::string large = R"({"kind":"input","text":")" + std::string(300 * 1024, 'x') + "\"}";
    struct Case {
        const char* what;
        std::string body;
        bool chunked;
        int status;
    };
    const Case cases[] = {
        {"nested arrays", deep.substr(0, 100 * 1024) + deep.substr(300 * 1024), false, 400},
        {"nested objects", R"({"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":1}}}}}}}}})", false,
         400},
        {"a large body", large, false, 413},
        {"a large body without its length", large, true, 413},
    };
    for (const Case& c : cases) {
        // Given a content provider without a length, httplib sends the body in chunks, so the
        // server has to notice the size while it reads.
        httplib::Result res =
            c.chunked ? client.Post(
                            "/act", headers,
                            [&](size_t offset, httplib::DataSink& sink) {
                                // Sends 16 KiB at a time and whatever is left at the end: the
                                // 307226 bytes go out as 18 full pieces and one of 12314.
                                const size_t n = std::min<size_t>(16384, c.body.size() - offset);
                                sink.write(c.body.data() + offset, n);
                                if (offset + n == c.body.size()) {
                                    sink.done();
                                }
                                return true;
                            },
                            "application/json")
                      : client.Post("/act", headers, c.body, "application/json");
        // Applies to the 413 cases alone; a body refused for its depth must still get its answer.
        if (!res && c.status == 413) {
            continue;  // the server may close the connection while the client still sends
        }
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        // The default of true makes an answer that lacks "ok" fail, so a refusal has to say false
        // itself.
        EXPECT_EQ(json::parse(res->body, nullptr, false).value("ok", true), false) << c.what;
    }
    EXPECT_EQ(m_acted.load(), 0) << "no refused action reaches the station";
    // One object holding three nested arrays is four levels deep and passes, where the nine nested
    // objects above were refused.
    auto flat = client.Post("/act", headers, R"({"kind":"input","a":[[[1]]]})", "application/json");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->status, 200);
}

TEST_F(ConsoleServerTest, StreamStartsWithSnapshotThenSendsDeltas) {
    // Published before the stream opens, so this state can arrive only as the snapshot, with
    // sequence number 1.
    m_hub.Publish(json{{"count", 1}});
    std::string received;
    std::thread publisher;
    httplib::Client client = Client();
    auto res =
        client.Get(("/events?token=" + m_token).c_str(), [&](const char* data, size_t length) {
            received.append(data, length);
            // The second state waits for the snapshot, so it has to come as a delta. The callback
            // may run for several pieces of the stream; joinable() keeps it to one publication.
            if (!publisher.joinable() && received.find("event: snapshot") != std::string::npos) {
                publisher = std::thread([&] { m_hub.Publish(json{{"count", 2}}); });
            }
            // Returning false ends the request; without it Get would go on reading heartbeats.
            return received.find("event: delta") == std::string::npos;
        });
    // Not joinable when no snapshot came. A running thread has to be joined, since destroying it
    // unjoined would end the process.
    if (publisher.joinable()) {
        publisher.join();
    }
    // The JSON library writes keys in alphabetical order, which is why "patch" comes before "seq"
    // in the delta below.
    EXPECT_NE(received.find("event: snapshot\ndata: {\"seq\":1,\"state\":{\"count\":1}}\n\n"),
              std::string::npos)
        << received;
    EXPECT_NE(received.find("event: delta\ndata: {\"patch\":{\"count\":2},\"seq\":2}\n\n"),
              std::string::npos)
        << received;
}

TEST_F(ConsoleServerTest, StopEndsOpenStreams) {
    std::atomic<bool> streaming{false};
    std::thread stream([&] {
        httplib::Client client = Client();
        client.Get(("/events?token=" + m_token).c_str(), [&](const char*, size_t) {
            streaming = true;
            return true;  // keeps reading until the server ends the stream
        });
    });
    // Stop must meet a stream that is really open, or the test would show nothing.
    ASSERT_TRUE(WaitFor([&] { return streaming.load(); }, 10000)) << "the stream never started";
    m_server->Stop();  // must not wait for the stream's heartbeat or its client
    // The client's callback never ends the request itself, so this join returns because the server
    // ended the stream.
    stream.join();
    EXPECT_TRUE(m_hub.IsStopped());
}

// A browser's connection opened ahead of use whose request begins just before the header
// deadline: its headers, arriving in two pieces across the deadline, are answered whole.
TEST_F(ConsoleServerTest, ARequestBegunBeforeTheHeaderDeadlineIsAnsweredWhole) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_server->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Stops in the middle of the Host line, with no line end, so the server holds an incomplete
    // request when its deadline passes.
    const std::string first =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server->Port());
    // Asking for the close lets the reading loop below end as soon as the answer is complete.
    const std::string rest = "\r\nX-Markui-Token: " + m_token + "\r\nConnection: close\r\n\r\n";
    // The fixture's deadline is 500 ms from accepting: begin at 400, finish at 600.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    send(sock, first.data(), first.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    send(sock, rest.data(), rest.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(sock, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(sock);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 80);
}

TEST_F(ConsoleServerTest, SlowClientsNeitherHoldTheServerNorLockOutTheTokenHolder) {
    // More slow connections than the server has threads, all from the token holder's address.
    CSlowClients slow(m_server->Port(), 40);
    httplib::Client client = Client();
    // Sent while the slow connections are still trickling, so it has to be served alongside them.
    auto page = client.Get("/", {{"X-Markui-Token", m_token}});
    ASSERT_TRUE(page) << "the token holder's request was not served";
    EXPECT_EQ(page->status, 200);
    // The 500 ms header deadline is what closes them; 20 s is an upper bound that leaves room for
    // a busy machine.
    EXPECT_TRUE(WaitFor([&] { return slow.Closed() == 40; }, 20000))
        << "the server still holds " << 40 - slow.Closed() << " slow connections";
}

// The TCP_NODELAY setting of every connection this process accepted on `port` (the server runs
// in the test's own process, so its sockets are among the test's descriptors).
std::vector<int> AcceptedNoDelay(int port) {
    std::vector<int> settings;
    DIR* fds = opendir("/proc/self/fd");
    // If the folder could not be opened, entry is null at once and the result is an empty list.
    while (const dirent* entry = fds != nullptr ? readdir(fds) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        struct stat info;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t length = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Keeps the server's side of established IPv4 connections. The client's end has the
        // server's port as its peer and not as its local port, and the listening socket has no
        // peer, so getpeername fails on it. The order matters: local is filled in by getsockname
        // before it is compared.
        if (entry->d_name[0] == '.' || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            continue;
        }
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size);
        settings.push_back(noDelay);
    }
    if (fds != nullptr) {
        closedir(fds);
    }
    return settings;
}

TEST_F(ConsoleServerTest, AnswersAreNotHeldBackForAcknowledgements) {
    httplib::Client client = Client();
    // The server keeps a trusted connection open for the next request, so no connection is
    // closing while the test looks at the descriptors (the address form's redirect would be).
    client.set_keep_alive(true);
    auto page = client.Get("/", {{"X-Markui-Token", m_token}});
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    // The client is still connected, so the accepted socket is still among the process's
    // descriptors.
    const std::vector<int> settings = AcceptedNoDelay(m_server->Port());
    // Without this, an empty list would equal the empty list expected below and the test would
    // pass without having checked a socket.
    ASSERT_FALSE(settings.empty()) << "no accepted connection found";
    EXPECT_EQ(settings, std::vector<int>(settings.size(), 1));
    // The server closes the connection on this thread, after the look at its descriptor,
    // rather than when the client goes.
    m_server->Stop();
}

TEST(ConsoleServer, StopClosesEveryConnectionAtOnce) {
    CChangeHub hub;
    CConsoleServer::SOptions options;
    options.port = 0;
    options.headerDeadlineMs = 600000;  // only stopping can end the slow connections in time
    CConsoleServer server(
        hub,
        [](const json&) {
            return json{{"ok", true}};
        },
        options);
    ASSERT_TRUE(server.Start());
    // Two kinds of connection are open when Stop is called: three in the middle of their headers,
    // and one idle after a complete request.
    CSlowClients slow(server.Port(), 3);
    httplib::Client idle("127.0.0.1", server.Port());
    idle.set_keep_alive(true);
    ASSERT_TRUE(idle.Get(("/?token=" + server.Guard().Token()).c_str()));

    std::atomic<bool> stopped{false};
    // Stop runs on its own thread so that the test can put a limit on how long it takes.
    std::thread stopping([&] {
        server.Stop();
        stopped = true;
    });
    const bool inTime = WaitFor([&] { return stopped.load(); }, 20000);
    // A failed EXPECT goes on to the join, which must happen before the thread object is
    // destroyed.
    EXPECT_TRUE(inTime) << "Stop waited for its clients";
    stopping.join();
    // Stop returning is not enough: the clients must also see their connections closed.
    EXPECT_TRUE(WaitFor([&] { return slow.Closed() == 3; }, 20000));
}

TEST(ConsoleServer, PortInUseIsReported) {
    CChangeHub hub;
    CConsoleServer::SOptions options;
    options.port = 0;
    CConsoleServer first(
        hub,
        [](const json&) {
            return json{{"ok", true}};
        },
        options);
    ASSERT_TRUE(first.Start());
    // The first server is still listening, so its port is known to be taken when the second one
    // tries it.
    options.port = first.Port();
    CChangeHub other;
    CConsoleServer second(
        other,
        [](const json&) {
            return json{{"ok", true}};
        },
        options);
    EXPECT_FALSE(second.Start());
    // A failed Start returns false and leaves the reason in Error().
    EXPECT_NE(second.Error().find("cannot listen"), std::string::npos);
}
