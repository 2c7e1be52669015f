// The console server against clients without the token: bodies it must not read, connections
// from many loopback addresses that only wait, Host names that merely start like the station's,
// credentials other servers of the machine could see, streams opened by foreign pages.
#include "console/ConsoleServer.h"
#include "tests/support/LoopbackConnect.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

using nlohmann::json;

namespace {

using markui_test::ConnectFrom;

// Sends `request` (headers, maybe part of a body: never the rest) and returns what the server
// answers within `waitMs`, up to its close.
std::string Exchange(int port, const std::string& request, int waitMs = 4000) {
    const int sock = ConnectFrom(1, port);
    // A failed connect gives an empty answer, which StatusOf turns into 0, so the failure shows up
    // in the caller's status check.
    if (sock < 0) {
        return "";
    }
    // The server may close while the request is still being sent; without MSG_NOSIGNAL that could
    // raise SIGPIPE and end the whole test process.
    send(sock, request.data(), request.size(), MSG_NOSIGNAL);
    // timeval takes seconds and microseconds: 4000 ms becomes {4, 0} and 1500 ms would become {1,
    // 500000}. The limit applies to each recv, not to the exchange as a whole.
    timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    char buffer[4096];
    // Ends on 0 when the server closes and on -1 at the timeout. Either way, what has arrived so
    // far is returned.
    for (ssize_t got; (got = recv(sock, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<size_t>(got));
        // The blank line ends the headers. Without a "Connection: close" among what has arrived,
        // waiting for the close would just use up the timeout; body bytes that come in a later
        // piece are then not collected.
        if (answer.find("\r\n\r\n") != std::string::npos &&
            answer.find("Connection: close") == std::string::npos) {
            break;  // an answer that keeps its connection: nothing more comes
        }
    }
    close(sock);
    return answer;
}

int StatusOf(const std::string& answer) {
    // The prefix is 9 characters, so atoi starts at the status and stops at the space after it:
    // "HTTP/1.1 405 ..." gives 405. An empty or malformed answer gives 0, which no test expects.
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// Connections that sit idle (send nothing) from addresses 127.0.0.`first` on, `each` per address.
class CIdleClients {
public:
    CIdleClients(int port, int first, int addresses, int each) {
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < each; ++i) {
                const int sock = ConnectFrom(first + a, port);
                if (sock >= 0) {
                    m_sockets.push_back(sock);
                }
            }
        }
    }
    ~CIdleClients() {
        for (const int sock : m_sockets) {
            close(sock);
        }
    }
    size_t Count() const { return m_sockets.size(); }

private:
    std::vector<int> m_sockets;
};

// Connections from several addresses that send a request's headers a byte every 50 ms.
class CTricklingClients {
public:
    // The headers end inside the value of X-Slow and the thread adds nothing but "a", so the
    // request stays incomplete however long the server waits.
    CTricklingClients(int port, int first, int addresses, int each) {
        const std::string start =
            "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ";
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < each; ++i) {
                const int sock = ConnectFrom(first + a, port);
                if (sock >= 0) {
                    send(sock, start.data(), start.size(), MSG_NOSIGNAL);
                    m_sockets.push_back(sock);
                }
            }
        }
        // Started once m_sockets is complete. The vector does not change after that, so the thread
        // can read it without a lock.
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const int sock : m_sockets) {
                    // MSG_DONTWAIT keeps one connection with a full send buffer from stalling the
                    // others. The result is ignored because the server may have closed the
                    // connection already.
                    send(sock, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    // The thread must end before the sockets are closed. Otherwise it could write to a descriptor
    // number that has since been given to another connection.
    ~CTricklingClients() {
        m_stop = true;
        m_thread.join();
        for (const int sock : m_sockets) {
            close(sock);
        }
    }

private:
    std::vector<int> m_sockets;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Starts a server with a known action handler and metrics text. Tests call Start themselves, since
// they need different deadlines and metrics settings, and must do so before using HostLine or Act,
// which read the server's port.
class ConsoleServerAttackTest : public ::testing::Test {
protected:
    // headerDeadlineMs is long in the tests of waiting connections: only a server that does
    // not let them hold it answers the token holder in time.
    void Start(int headerDeadlineMs = 2000, std::string metricsToken = "", int metricsPort = -1) {
        CConsoleServer::SOptions options;
        // Port 0 lets the system pick a free port, so the tests read the real one from Port()
        // after starting.
        options.port = 0;
        options.heartbeatMs = 50;
        options.headerDeadlineMs = headerDeadlineMs;
        options.metrics = [] { return std::string("markui_up 1\n"); };
        options.metricsToken = std::move(metricsToken);
        options.metricsPort = metricsPort;
        m_server = std::make_unique<CConsoleServer>(
            m_hub,
            [this](const json& action) {
                // Counts the actions that get through the server's checks, so a test can show that
                // a refused one had no effect.
                ++m_acted;
                return json{{"ok", true}, {"echo", action}};
            },
            options);
        ASSERT_TRUE(m_server->Start()) << m_server->Error();
        m_token = m_server->Guard().Token();
    }

    std::string HostLine() const {
        return "Host: 127.0.0.1:" + std::to_string(m_server->Port()) + "\r\n";
    }

    // An action from the token holder, with a client that waits at most 3 s for the answer.
    httplib::Result Act() {
        // A new client for each call means a new connection, which the server has to accept and
        // serve while the others are waiting.
        httplib::Client client("127.0.0.1", m_server->Port());
        client.set_connection_timeout(3);
        client.set_read_timeout(3);
        return client.Post("/act", {{"X-Markui-Token", m_token}}, R"({"kind":"input"})",
                           "application/json");
    }

    // Declared before the server that is built on it, so it is destroyed after the server.
    CChangeHub m_hub;
    std::unique_ptr<CConsoleServer> m_server;
    std::string m_token;
    std::atomic<int> m_acted{0};
};

}  // namespace

// Each request announces a body it never sends: a server that began to read it would not
// answer at all.
TEST_F(ConsoleServerAttackTest, BodiesAreRefusedBeforeAByteOfThemIsRead) {
    // The 0 asks for a separate metrics listener on a free port, and the empty token leaves
    // scrapes without a credential.
    Start(2000, "", 0);
    const std::string host = HostLine();
    const std::string token = "X-Markui-Token: " + m_token + "\r\n";
    // A server that waited for these 100 MB would send nothing until Exchange gave up after 4 s,
    // and the status would then be 0.
    const std::string huge = "Content-Length: 100000000\r\n";
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    const std::string gzip = "Content-Encoding: gzip\r\n";
    struct Case {
        const char* what;
        bool metricsListener;
        std::string request;
        int status;
    };
    // The requests to the pages, the stream and /act carry the right token, so the body is the
    // reason for their refusal. A wrong method or path is reported ahead of the body: the POST to
    // /metrics gets 405 and not 413. Compression is reported ahead of a missing length: the
    // chunked gzip action gets 415. The stream's chunk size is hexadecimal, so 10000000 announces
    // 256 MiB.
    const Case cases[] = {
        {"a body to /metrics", false, "POST /metrics HTTP/1.1\r\n" + host + huge + "\r\n", 405},
        {"a chunked gzip body to /metrics", false,
         "POST /metrics HTTP/1.1\r\n" + host + chunked + gzip + "\r\n", 405},
        {"a body to a page", false, "GET / HTTP/1.1\r\n" + host + token + huge + "\r\n", 413},
        {"a chunked body to the stream", false,
         "GET /events HTTP/1.1\r\n" + host + token + chunked + "\r\n10000000\r\n", 413},
        {"a compressed action", false,
         "POST /act HTTP/1.1\r\n" + host + token + gzip + "Content-Length: 100\r\n\r\n", 415},
        {"a chunked compressed action", false,
         "POST /act HTTP/1.1\r\n" + host + token + chunked + gzip + "\r\n", 415},
        {"an action that does not say its length", false,
         "POST /act HTTP/1.1\r\n" + host + token + "\r\n{", 411},
        {"an action larger than any", false,
         "POST /act HTTP/1.1\r\n" + host + token + huge + "\r\n", 413},
        {"a chunked action with a length too", false,
         "POST /act HTTP/1.1\r\n" + host + token + chunked + "Content-Length: 5\r\n\r\n", 400},
        {"a POST to the metrics listener", true,
         "POST /metrics HTTP/1.1\r\n" + host + huge + "\r\n", 405},
        {"any other path on the metrics listener", true,
         "POST /act HTTP/1.1\r\n" + host + chunked + "\r\n", 404},
        {"a body with a scrape", true, "GET /metrics HTTP/1.1\r\n" + host + huge + "\r\n", 413},
        {"a compressed scrape", true,
         "GET /metrics HTTP/1.1\r\n" + host + gzip + "Content-Length: 10\r\n\r\n", 415},
    };
    for (const Case& c : cases) {
        const int port = c.metricsListener ? m_server->MetricsPort() : m_server->Port();
        const std::string answer = Exchange(port, c.request);
        EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer.substr(0, 60);
    }
    // HEAD is accepted where POST was refused. The request asks for the close, so Exchange does
    // not have to wait for its timeout.
    const std::string head = Exchange(
        m_server->MetricsPort(), "HEAD /metrics HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(head), 200) << head;
    EXPECT_EQ(m_acted.load(), 0);
}

TEST_F(ConsoleServerAttackTest, AScrapeWithoutTheConsoleTokenLeavesItsConnectionUntrusted) {
    Start();
    const int sock = ConnectFrom(1, m_server->Port());
    ASSERT_GE(sock, 0);
    // The request does not ask for the connection to be closed, so a close is the server's own
    // decision.
    const std::string scrape = "GET /metrics HTTP/1.1\r\n" + HostLine() + "\r\n";
    send(sock, scrape.data(), scrape.size(), MSG_NOSIGNAL);
    // The answer, then the server's close: a connection it kept for a next request (as it
    // keeps the token holder's, 5 s) would still be open after 2 s.
    timeval timeout{2, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    char buffer[4096];
    ssize_t got;
    while ((got = recv(sock, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    // recv returns 0 for an orderly close and -1 for the timeout, so the last value of got tells a
    // closed connection from one left open.
    const bool closedByServer = got == 0;
    close(sock);
    EXPECT_EQ(StatusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_TRUE(closedByServer) << "the scrape's connection stayed open";
}

TEST_F(ConsoleServerAttackTest, IdleConnectionsFromManyAddressesDoNotDelayTheTokenHolder) {
    // The header deadline of 20 s is far beyond the 3 s that Act waits, so the waiting connections
    // cannot simply expire in time for the answer.
    Start(20000);
    // One idle connection from each of 128 addresses, four from each of 64 more, and slow ones
    // from 16 others: far more than the server has threads, each kept the whole deadline.
    CIdleClients single(m_server->Port(), 2, 128, 1);
    CIdleClients several(m_server->Port(), 130, 64, 4);
    CTricklingClients slow(m_server->Port(), 200, 16, 4);
    // 128 * 1 + 64 * 4 = 384. Without this check, a machine that refuses these source addresses
    // would pass the test with hardly any load on the server.
    ASSERT_EQ(single.Count() + several.Count(), 384u) << "cannot use 127.0.0.x source addresses";
    for (int i = 0; i < 3; ++i) {
        auto res = Act();
        ASSERT_TRUE(res) << "action " << i << " was not answered";
        EXPECT_EQ(res->status, 200);
    }
    EXPECT_EQ(m_acted.load(), 3);
}

TEST_F(ConsoleServerAttackTest, SlowConnectionsDoNotKeepAScrapeWithItsTokenOut) {
    // Here the metrics have a token and a listener of their own, and the load goes to that
    // listener: 8 * 4 = 32 idle connections and 2 * 8 = 16 slow ones.
    Start(20000, "s3cret", 0);
    CIdleClients idle(m_server->MetricsPort(), 2, 8, 4);
    CTricklingClients slow(m_server->MetricsPort(), 20, 2, 8);
    for (int i = 0; i < 3; ++i) {
        httplib::Client client("127.0.0.1", m_server->MetricsPort());
        client.set_connection_timeout(3);
        client.set_read_timeout(3);
        // The credential is in the headers, so the server cannot know this client from the slow
        // ones until it has read them.
        auto res = client.Get("/metrics", {{"Authorization", "Bearer s3cret"}});
        ASSERT_TRUE(res) << "scrape " << i << " was not answered";
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "markui_up 1\n");
    }
}

TEST_F(ConsoleServerAttackTest, AScrapeWithoutTokenFileNamesTheStationExactly) {
    Start();
    const std::string port = std::to_string(m_server->Port());
    const struct {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost", 200},
        {"LOCALHOST:" + port, 200},
        {"[::1]:" + port, 200},
        {"127.0.0.2", 200},
        {"127.0.0.1.evil.example:" + port, 403},
        {"127.attacker.example", 403},
        {"[::1]evil.example", 403},
        {"localhost.evil.example:" + port, 403},
        {"127.0.0.1:" + port + "x", 403},
        {"127.1:" + port, 403},
        {"", 403},
    };
    for (const auto& c : cases) {
        const std::string answer =
            Exchange(m_server->Port(),
                     "GET /metrics HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(StatusOf(answer), c.status) << "Host: " << c.host;
        // The metrics text must appear exactly when the status is 200, so a 403 that still carried
        // it would fail here.
        EXPECT_EQ(answer.find("markui_up") != std::string::npos, c.status == 200) << c.host;
    }
}

// Cookies do not tell the ports of a machine apart: any server on 127.0.0.1 the browser visits
// would receive a console cookie. The credential is the page's own, sent as a header.
TEST_F(ConsoleServerAttackTest, NoAnswerSetsACookieAndNoCookieIsACredential) {
    Start();
    const std::string address = m_server->Address();
    EXPECT_EQ(address.find(m_token), std::string::npos) << address;
    httplib::Client client("127.0.0.1", m_server->Port());
    for (const char* path : {"/", "/?token=", "/console.js", "/console.css"}) {
        // The token is known only at run time, so it is added to the one path that has a query.
        // For "/" the index 1 reads the string's terminating zero, which is still within the
        // literal.
        const std::string target = std::string(path) + (path[1] == '?' ? m_token : "");
        auto res = client.Get(target.c_str());
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_FALSE(res->has_header("Set-Cookie")) << path;
    }
    // Holds the correct token, so the 403s below can come only from its being sent as a cookie.
    const std::string cookie = "markui-token-" + std::to_string(m_server->Port()) + "=" + m_token;
    for (const char* path : {"/events", "/ticket"}) {
        // The character after the slash picks the method: 't' gives POST /ticket, 'e' gives GET
        // /events. The zero length keeps the POST from being refused for not stating one.
        const std::string answer =
            Exchange(m_server->Port(), std::string(path[1] == 't' ? "POST " : "GET ") + path +
                                           " HTTP/1.1\r\n" + HostLine() + "Cookie: " + cookie +
                                           "\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(StatusOf(answer), 403) << path << ": " << answer.substr(0, 60);
    }
}

// A browser keeps every address it opens in its history: the printed one holds a login code
// good for one page, which the page trades for the token; the next page opens the next address.
TEST_F(ConsoleServerAttackTest, ThePrintedAddressHoldsACodeGoodForOnePage) {
    std::vector<std::string> printed;
    std::mutex lock;
    // This test builds its own server because the fixture's Start does not set addressChanged.
    CConsoleServer::SOptions options;
    options.port = 0;
    options.addressChanged = [&](const std::string& address) {
        // The server may report a new address from a thread of its own while it handles a login,
        // so the list is used under the lock.
        std::lock_guard<std::mutex> hold(lock);
        printed.push_back(address);
    };
    CConsoleServer server(
        m_hub,
        [](const json&) {
            return json{{"ok", true}};
        },
        options);
    ASSERT_TRUE(server.Start());
    const std::string first = server.Address();
    // 6 is the length of "#code=". If the mark were missing, npos + 6 would wrap round to 5 and
    // cut out a wrong piece, which the comparison below would catch.
    const std::string code = first.substr(first.find("#code=") + 6);
    ASSERT_EQ(first, "http://127.0.0.1:" + std::to_string(server.Port()) + "/#code=" + code);
    httplib::Client client("127.0.0.1", server.Port());
    auto login = [&](const std::string& with, const httplib::Headers& more = {}) {
        httplib::Headers headers = {{"X-Markui-Code", with}};
        headers.insert(more.begin(), more.end());
        return client.Post("/login", headers, "", "text/plain");
    };
    // This comes before the real login on purpose: the same code must still work afterwards, which
    // shows that the refusal did not use it up.
    auto foreign = login(code, {{"Sec-Fetch-Site", "same-site"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403) << "another site's page spends no code";
    auto page = login(code);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_EQ(json::parse(page->body).value("token", ""), server.Guard().Token());
    auto again = login(code);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 403) << "the address in the history is spent";
    // The token is what a login gives out; sent in place of a code it must open nothing.
    EXPECT_EQ(login(server.Guard().Token())->status, 403) << "the token is no code";
    std::lock_guard<std::mutex> hold(lock);
    // Four logins were tried and one succeeded, so one new address is expected. It has to be the
    // current one and differ from the address already used.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], server.Address());
    EXPECT_NE(printed[0], first);
}

// A browser's stream cannot send a header: the page trades its token for a ticket good for one
// stream.
TEST_F(ConsoleServerAttackTest, AStreamTicketOpensOneStream) {
    Start();
    httplib::Client client("127.0.0.1", m_server->Port());
    auto refused = client.Post("/ticket", {{"X-Markui-Token", "wrong"}}, "", "text/plain");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    auto issued = client.Post("/ticket", {{"X-Markui-Token", m_token}}, "", "text/plain");
    ASSERT_TRUE(issued);
    ASSERT_EQ(issued->status, 200);
    const std::string ticket = json::parse(issued->body).value("ticket", "");
    ASSERT_FALSE(ticket.empty());
    // The ticket travels in a URL, so it must not contain the token itself.
    EXPECT_EQ(ticket.find(m_token), std::string::npos);
    // Returns the status of a stream request, or 0 when no answer came. The status is stored by
    // the response handler, because returning false there cancels the request; without that, an
    // accepted stream would keep Get reading.
    auto open = [&](const std::string& query) {
        int status = 0;
        httplib::Client stream("127.0.0.1", m_server->Port());
        stream.Get(("/events?" + query).c_str(), httplib::Headers(),
                   [&](const httplib::Response& res) {
                       status = res.status;
                       return false;
                   },
                   [](const char*, size_t) { return false; });
        return status;
    };
    // The order matters: the first use spends the ticket, so the same query is refused the second
    // time. The token is not accepted in the ticket's place, but does work under its own name.
    EXPECT_EQ(open("ticket=" + ticket), 200);
    EXPECT_EQ(open("ticket=" + ticket), 403) << "a ticket opens one stream";
    EXPECT_EQ(open("ticket=" + m_token), 403);
    EXPECT_EQ(open("token=" + m_token), 200) << "scripts still name the token";
}

TEST_F(ConsoleServerAttackTest, StreamsAndActionsFromOtherSitesAreRefused) {
    Start();
    const std::string own = "http://127.0.0.1:" + std::to_string(m_server->Port());
    const struct {
        const char* site;
        std::string origin;
        int status;
    } cases[] = {
        {"same-site", "", 403},    {"cross-site", "", 403}, {"same-origin", "", 200},
        {"none", "", 200},         {nullptr, "", 200},      {nullptr, "http://127.0.0.1:1", 403},
        {"same-origin", own, 200},
    };
    for (const auto& c : cases) {
        // The token is right in all the cases, so the site and origin headers alone decide the
        // outcome.
        httplib::Headers headers = {{"X-Markui-Token", m_token}};
        if (c.site != nullptr) {
            headers.emplace("Sec-Fetch-Site", c.site);
        }
        if (!c.origin.empty()) {
            headers.emplace("Origin", c.origin);
        }
        httplib::Client client("127.0.0.1", m_server->Port());
        int status = 0;
        client.Get(
            "/events", headers,
            [&](const httplib::Response& res) {
                status = res.status;
                return false;  // the answer's status is enough
            },
            [](const char*, size_t) { return false; });
        EXPECT_EQ(status, c.status) << (c.site ? c.site : "no Sec-Fetch-Site") << " " << c.origin;
        // The same headers must give the same status on /act, so a page that cannot read the
        // stream cannot send actions either.
        auto acted = client.Post("/act", headers, R"({"kind":"input"})", "application/json");
        ASSERT_TRUE(acted);
        EXPECT_EQ(acted->status, c.status) << (c.site ? c.site : "-") << " " << c.origin;
    }
}
