// The operator's action latency while clients without the token press on the console (a fresh
// connection per action, as a page's new connection; median, 99th percentile and largest over
// 200 actions), and a scrape's latency on the metrics listener under slow connections:
//  - quiet: nobody else;
//  - idle: one idle connection from each of 128 loopback addresses (127.0.0.x);
//  - slow: 1,024 connections from 64 addresses sending their headers a byte every 50 ms;
//  - scrapes: 100 loopback scrapes of /metrics whose connections stay open afterwards;
//  - metrics: a bearer-token scrape while 16 slow connections from 2 addresses press on the
//    4-thread metrics listener.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "console/ConsoleServer.h"
#include "tests/support/LoopbackConnect.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

using markui_test::ConnectFrom;

// Connections from 127.0.0.`first` on, `each` per address: idle, or sending a request's headers
// a byte every 50 ms (reconnecting when the server closes one), or a scrape left open.
class CPressure {
public:
    enum class Kind { Idle, Slow, Scrape };

    CPressure(Kind kind, int port, int first, int addresses, int each)
        : m_kind(kind), m_port(port) {
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < each; ++i) {
                m_from.push_back(first + a);
                m_sockets.push_back(Open(first + a));
            }
        }
        if (kind == Kind::Slow) {
            m_thread = std::thread([this] { Trickle(); });
        }
    }
    ~CPressure() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        for (const int sock : m_sockets) {
            if (sock >= 0) {
                close(sock);
            }
        }
    }

private:
    int Open(int from) {
        const int sock = ConnectFrom(from, m_port);
        if (sock < 0) {
            return sock;
        }
        const std::string host = "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
        const std::string start = m_kind == Kind::Scrape
                                      ? "GET /metrics HTTP/1.1\r\n" + host + "\r\n"
                                  : m_kind == Kind::Slow ? "GET / HTTP/1.1\r\n" + host + "X-Slow: "
                                                         : "";
        send(sock, start.data(), start.size(), MSG_NOSIGNAL);
        return sock;
    }

    void Trickle() {
        while (!m_stop) {
            for (size_t i = 0; i < m_sockets.size(); ++i) {
                char answer[4096];
                const ssize_t got = recv(m_sockets[i], answer, sizeof answer, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN)) {
                    close(m_sockets[i]);
                    m_sockets[i] = Open(m_from[i]);  // pushed out or timed out: once more
                } else {
                    send(m_sockets[i], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    const Kind m_kind;
    const int m_port;
    std::vector<int> m_from;
    std::vector<int> m_sockets;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty()
               ? 0
               : values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

void Report(benchmark::State& state, const std::vector<double>& ms, int failed) {
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["max_ms"] = Percentile(ms, 1.0);
    state.counters["unanswered"] = failed;
}

void BM_ActionUnderPressure(benchmark::State& state) {
    const auto kind = static_cast<int>(state.range(0));
    CChangeHub hub;
    CConsoleServer::SOptions options;
    options.port = 0;
    options.metrics = [] { return std::string("markui_up 1\n"); };
    CConsoleServer server(
        hub,
        [](const json&) {
            return json{{"ok", true}};
        },
        options);
    if (!server.Start()) {
        state.SkipWithError(server.Error().c_str());
        return;
    }
    std::unique_ptr<CPressure> pressure;
    if (kind == 1) {
        pressure = std::make_unique<CPressure>(CPressure::Kind::Idle, server.Port(), 2, 128, 1);
    } else if (kind == 2) {
        pressure = std::make_unique<CPressure>(CPressure::Kind::Slow, server.Port(), 2, 64, 16);
    } else if (kind == 3) {
        pressure = std::make_unique<CPressure>(CPressure::Kind::Scrape, server.Port(), 2, 100, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the pressure settles
    std::vector<double> ms;
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            httplib::Client client("127.0.0.1", server.Port());
            client.set_connection_timeout(10);
            client.set_read_timeout(10);
            const auto start = Clock::now();
            auto res = client.Post("/act", {{"X-Markui-Token", server.Guard().Token()}},
                                   R"({"kind":"input"})", "application/json");
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            failed += res && res->status == 200 ? 0 : 1;
        }
    }
    Report(state, ms, failed);
    pressure.reset();
    server.Stop();
}
BENCHMARK(BM_ActionUnderPressure)
    ->ArgName("quiet0_idle1_slow2_scrapes3")
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ScrapeUnderSlowConnections(benchmark::State& state) {
    CChangeHub hub;
    CConsoleServer::SOptions options;
    options.port = 0;
    options.metrics = [] { return std::string("markui_up 1\n"); };
    options.metricsPort = 0;
    options.metricsToken = "s3cret";
    CConsoleServer server(
        hub,
        [](const json&) {
            return json{{"ok", true}};
        },
        options);
    if (!server.Start()) {
        state.SkipWithError(server.Error().c_str());
        return;
    }
    CPressure slow(CPressure::Kind::Slow, server.MetricsPort(), 2, 2, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<double> ms;
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            httplib::Client client("127.0.0.1", server.MetricsPort());
            client.set_connection_timeout(10);
            client.set_read_timeout(10);
            const auto start = Clock::now();
            auto res = client.Get("/metrics", {{"Authorization", "Bearer s3cret"}});
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            failed += res && res->status == 200 ? 0 : 1;
        }
    }
    Report(state, ms, failed);
}
BENCHMARK(BM_ScrapeUnderSlowConnections)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
