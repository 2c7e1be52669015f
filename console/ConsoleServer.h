#pragma once
// The console's HTTP server: serves the page, streams the console state to it as Server-Sent
// Events (a full snapshot, then numbered deltas, with a heartbeat when nothing changes), and
// takes the operator's actions as POST requests. Its handler threads never touch the window
// tree: state comes from the hub, and actions go to the `act` function, which hands them to
// the UI thread. Every request passes the guard (token, Host, Origin, Sec-Fetch-Site) first,
// except the page's own files, which need no token, and /metrics,
// the station's figures for a plant's Prometheus, which has a rule of its own: a bearer token
// when one is set, otherwise loopback clients only. /metrics may also be served on an address of
// its own (a second listener of the same server that answers nothing else).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/ChangeHub.h"
#include "console/ConsoleGuard.h"

namespace httplib {
class ContentReader;
struct Request;
}  // namespace httplib
class CConsoleHttp;
class IProductionQuery;

class CConsoleServer {
public:
    struct SOptions {
        std::string listenHost = "127.0.0.1";  // loopback only unless a setting says otherwise
        int port = 8765;                       // 0: any free port
        std::vector<std::string> extraHosts;   // further Host names accepted (see CConsoleGuard)
        std::string token;                     // empty: a fresh random token
        int heartbeatMs = 5000;                // a stream sends ": ping" after this much quiet
        int maxStreams = 6;                    // each stream holds a pool thread
        int poolThreads = 24;                  // streams plus requests
        // A connection without the token must have sent its first request's headers this
        // soon; one address, and all addresses together, keep at most so many of them
        // waiting (see CConsoleHttp).
        int headerDeadlineMs = 2000;
        int untrustedPerAddress = 8;
        int untrustedWaiting = 256;  // over all addresses
        // The figures /metrics serves, in the Prometheus text format; empty: no /metrics.
        // Called on server threads.
        std::function<std::string()> metrics;
        std::string metricsContentType = "text/plain; version=0.0.4; charset=utf-8";
        // A second listener for /metrics only: its address and port (0: any free port);
        // metricsPort -1: none.
        std::string metricsHost = "127.0.0.1";
        int metricsPort = -1;
        // The token a scrape must send as "Authorization: Bearer TOKEN"; empty: none, and
        // only clients on the loopback interface may scrape.
        std::string metricsToken;
        // Called with the next address to open once a page spent the login code of the last
        // one (see CConsoleGuard::Address), on a server thread; null: nobody is told.
        std::function<void(const std::string& address)> addressChanged;
        // The production record the production page shows (console/ProductionRoutes.h); null:
        // none. Not owned; it outlives the server.
        IProductionQuery* production = nullptr;
    };

    // Carries out one action from the page and returns its result ({"ok":true,...} or
    // {"ok":false,"error":"..."}). Called on server threads.
    using ActHandler = std::function<nlohmann::json(const nlohmann::json& action)>;

    CConsoleServer(CChangeHub& hub, ActHandler act, SOptions options);
    ~CConsoleServer();

    CConsoleServer(const CConsoleServer&) = delete;
    CConsoleServer& operator=(const CConsoleServer&) = delete;

    // Binds the port and serves on a thread of its own. Returns false when the port cannot be
    // bound (Error() says why); the server is then not running.
    bool Start();

    // Stops the hub (which ends every stream), closes every connection at once, stops the
    // server and joins its thread. Safe to call more than once and when Start failed.
    void Stop();

    int Port() const { return m_port; }
    // The port of the /metrics listener, 0 when there is none.
    int MetricsPort() const { return m_metricsPort; }
    const std::string& Error() const { return m_error; }
    // The address to open, with the token: valid after Start.
    std::string Address() const;
    const CConsoleGuard& Guard() const { return *m_guard; }

private:
    void Route();
    // Binds a server to host:port (0: any free port); returns the port, or -1.
    int Bind(CConsoleHttp& server, const std::string& host, int port);
    // metricsOnly: the server is the listener for /metrics alone.
    void RouteMetrics(CConsoleHttp& server, bool metricsOnly);
    using Verdict = CConsoleGuard::Verdict;
    // Decides a console request by its source and credential; trusts its connection when it
    // carries the token.
    Verdict Admit(const httplib::Request& req);
    // Decides a request for /metrics: 0 when it may scrape, otherwise the status to refuse it.
    int CheckScrape(const httplib::Request& req) const;
    // Opens (change +1) or closes (-1) a stream; the console-clients figure follows. False
    // when opening one more would pass maxStreams.
    bool CountStreams(int change);
    // Reads, checks and carries out the action a POST carries; sets `status` when refused.
    nlohmann::json Act(const httplib::Request& req, const httplib::ContentReader& read,
                       int& status);

    CChangeHub& m_hub;
    ActHandler m_act;
    SOptions m_options;
    std::unique_ptr<CConsoleHttp> m_server;
    std::unique_ptr<CConsoleHttp> m_metricsServer;
    std::thread m_metricsListener;
    int m_metricsPort = 0;
    std::mutex m_streamCount;  // keeps the figure in step with m_streams
    std::unique_ptr<CConsoleGuard> m_guard;
    std::vector<std::string> m_loopbackNames;  // further Host names of a loopback scrape
    std::thread m_listener;
    int m_streams = 0;  // guarded by m_streamCount
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_listenerDone{false};
    std::atomic<bool> m_metricsListenerDone{false};
    int m_port = 0;
    std::string m_error;
};
