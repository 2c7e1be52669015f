// What /metrics costs: a scrape of a station with 24 cards, as text and over HTTP (goal: under
// 5 ms a scrape), and the UI thread's cost of a posted message with and without scrapes running
// all the while, against the same load from scrapes that touch nothing of the station (goal: no
// measurable difference; the lag it reports is atomics only).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "app/markui-station/StationMetrics.h"
#include "console/ConsoleServer.h"
#include "host/CardMetricsWatch.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Thread.h"
#include "sim/device/SimMarkMgr.h"

namespace {

// 24 simulated cards followed by the card watch, with some history in every kind of figure, and
// the console's server serving their /metrics on a free port.
class CStationFigures {
public:
    CStationFigures() : m_previous(platform::SetMetrics(&m_metrics)) {
        for (int i = 1; i <= 24; ++i) {
            SimCardConfig card;
            card.m_strDevID.Format(L"SIM-CARD-%d", i);
            card.m_strAlias.Format(L"head %d", i);
            m_mgr.AddCard(card);
            const std::string name = "SIM-CARD-" + std::to_string(i);
            m_metrics.CountMarks(name, 1000 + i);
            for (int run = 0; run < 50; ++run) {
                m_metrics.ObserveRun(name, 0.1 * run);
            }
            m_metrics.CountCardError(name, 10);
            m_metrics.CountOfflineDownload(name, 100);
            m_metrics.CountOfflineDownload(name, -3);
            m_metrics.CountIoTrigger(name);
        }
        for (int level = 0; level < 4; ++level) {
            m_metrics.CountRunLogLine(level);
        }
        m_watch.Start();
        CConsoleServer::SOptions options;
        options.port = 0;
        options.metrics = [this] { return m_metrics.Scrape(); };
        m_server = std::make_unique<CConsoleServer>(
            m_hub, [](const nlohmann::json&) { return nlohmann::json(); }, options);
        m_server->Start();
    }

    ~CStationFigures() {
        m_server->Stop();
        m_watch.Stop();
        platform::WatchMessageLag(0);
        platform::SetMetrics(m_previous);
    }

    CStationMetrics& Metrics() { return m_metrics; }
    int Port() const { return m_server->Port(); }

private:
    CStationMetrics m_metrics;
    platform::IMetrics* m_previous;
    CSimMarkMgr m_mgr;
    CCardMetricsWatch m_watch{m_mgr};
    CChangeHub m_hub;
    std::unique_ptr<CConsoleServer> m_server;
};

void BM_ScrapeText24Cards(benchmark::State& state) {
    CStationFigures figures;
    size_t bytes = 0;
    for (auto _ : state) {
        figures.Metrics().CountMarks("SIM-CARD-7", 1);  // something changed since the last one
        bytes = figures.Metrics().Scrape().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScrapeText24Cards)->Unit(benchmark::kMicrosecond);

// As Prometheus scrapes: GET /metrics over a kept-alive connection.
void BM_ScrapeOverHttp24Cards(benchmark::State& state) {
    CStationFigures figures;
    httplib::Client client("127.0.0.1", figures.Port());
    client.set_keep_alive(true);
    for (auto _ : state) {
        auto res = client.Get("/metrics");
        if (!res || res->status != 200) {
            state.SkipWithError("the scrape failed");
            return;
        }
        benchmark::DoNotOptimize(res->body.data());
    }
}
BENCHMARK(BM_ScrapeOverHttp24Cards)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The benchmark's thread is the UI thread: one posted message, taken and dispatched by its
// loop, with its lag reported. Argument 1: another thread scrapes /metrics without a pause
// meanwhile. Argument 2, the control: the same load on the machine, but the scrapes read a
// fixed text of the same size from a server of their own, touching nothing of the station.
void BM_UiMessageWhileScraped(benchmark::State& state) {
    CStationFigures figures;
    platform::WatchMessageLag(GetCurrentThreadId());
    CChangeHub controlHub;
    CConsoleServer::SOptions controlOptions;
    controlOptions.port = 0;
    const std::string fixed = figures.Metrics().Scrape();
    controlOptions.metrics = [&fixed] { return fixed; };
    CConsoleServer control(
        controlHub, [](const nlohmann::json&) { return nlohmann::json(); }, controlOptions);
    control.Start();
    std::atomic<bool> stop{false};
    std::atomic<long> scrapes{0};
    std::thread scraper;
    if (state.range(0) != 0) {
        const int port = state.range(0) == 1 ? figures.Port() : control.Port();
        scraper = std::thread([&, port] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            while (!stop) {
                if (auto res = client.Get("/metrics"); res && res->status == 200) {
                    ++scrapes;
                }
            }
        });
    }
    const DWORD self = GetCurrentThreadId();
    long handled = 0;
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        platform::PostThreadTask(self, [&handled] { ++handled; });
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    stop = true;
    if (scraper.joinable()) {
        scraper.join();
    }
    state.counters["scrapes_per_s"] = static_cast<double>(scrapes) / seconds;
    benchmark::DoNotOptimize(handled);
}
BENCHMARK(BM_UiMessageWhileScraped)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kNanosecond)
    ->UseRealTime();

}  // namespace
