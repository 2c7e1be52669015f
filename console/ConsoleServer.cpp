#include "console/ConsoleServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "console/ActionLimits.h"
#include "console/ConsoleAssets.h"
#include "console/ConsoleHttp.h"
#include "console/ProductionRoutes.h"
#include "platform/runtime/Metrics.h"

using nlohmann::json;

namespace {

constexpr const char* kTokenHeader = "X-Markui-Token";

const std::string& AssetText(const std::string& name) {
    static const std::string kNone;
    for (const SConsoleAsset& asset : ConsoleAssets()) {
        if (asset.name == name) {
            return asset.content;
        }
    }
    return kNone;
}

// The page and the files it loads. The script and the style sheet come from the station itself,
// so the page's security policy can forbid every inline script.
struct SServedFile {
    const char* path;
    const char* asset;
    const char* type;
};
constexpr SServedFile kServedFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/console.js", "console.js", "text/javascript; charset=utf-8"},
    {"/console.css", "console.css", "text/css; charset=utf-8"},
};

constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src data:; connect-src 'self'; "
    "form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

// The page keeps nothing of the station in the browser's caches or history, and may not be
// framed by another page (a framed laser console could be clicked blind).
void SetPrivacyHeaders(httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
}

std::string SseEvent(const char* name, const std::string& data) {
    return std::string("event: ") + name + "\ndata: " + data + "\n\n";
}

bool IsLoopbackAddress(std::string_view address) {
    if (address.starts_with("::ffff:")) {
        address.remove_prefix(7);  // an IPv4 client of an IPv6 socket
    }
    return address.starts_with("127.") || address == "::1";
}

// The name in a Host header, without its port: what a client that reaches the station through
// the loopback interface sends. A page that had its own name resolve to 127.0.0.1 sends that
// name instead, and is refused.
bool IsLoopbackHost(std::string_view host) {
    if (host.starts_with('[')) {
        const size_t end = host.find(']');
        host = host.substr(1, end == std::string_view::npos ? host.size() : end - 1);
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    std::string name(host);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "localhost" || IsLoopbackAddress(name);
}

// The token of an "Authorization: Bearer TOKEN" header, "" when it has none.
std::string_view BearerToken(std::string_view header) {
    constexpr std::string_view kScheme = "bearer ";
    if (header.size() <= kScheme.size()) {
        return {};
    }
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) {
            return {};
        }
    }
    header.remove_prefix(kScheme.size());
    while (!header.empty() && header.front() == ' ') {
        header.remove_prefix(1);
    }
    return header;
}

std::unique_ptr<CConsoleHttp> MakeServer(const CConsoleHttp::SLimits& limits, size_t pool) {
    auto server = std::make_unique<CConsoleHttp>(limits);
    server->new_task_queue = [pool] { return new httplib::ThreadPool(pool); };
    // The library's default also sets SO_REUSEPORT, which lets a second station bind the same
    // port and take half of the first one's requests. Reusing an address in TIME_WAIT (a
    // quick restart) is all a station needs.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server->set_read_timeout(5);
    server->set_write_timeout(5);
    server->set_payload_max_length(kMaxActionBytes);
    return server;
}

// Serves on a thread of its own. Stopping a server that has not started listening yet would be
// lost and its listener would never return, so this returns only once the server runs. The
// listener sets the running flag first thing, so this hand-shake is short.
void StartListening(CConsoleHttp& server, std::thread& listener, std::atomic<bool>& done) {
    listener = std::thread([&server, &done] {
        server.listen_after_bind();
        done = true;
    });
    while (!server.is_running() && !done) {
        std::this_thread::yield();
    }
}

}  // namespace

CConsoleServer::CConsoleServer(CChangeHub& hub, ActHandler act, SOptions options)
    : m_hub(hub), m_act(std::move(act)), m_options(std::move(options)) {}

CConsoleServer::~CConsoleServer() {
    Stop();
}

std::string CConsoleServer::Address() const {
    return m_guard ? m_guard->Address() : "";
}

bool CConsoleServer::Start() {
    if (m_server) {
        return true;
    }
    // The server's constructor ignores SIGPIPE for the whole process: a browser closing a
    // stream mid-write must not end the station.
    CConsoleHttp::SLimits limits;
    limits.headerDeadlineMs = m_options.headerDeadlineMs;
    limits.untrustedPerAddress = m_options.untrustedPerAddress;
    m_server = MakeServer(limits, static_cast<size_t>(std::max(m_options.poolThreads, 4)));
    m_port = Bind(*m_server, m_options.listenHost, m_options.port);
    if (m_port <= 0) {
        m_server.reset();
        return false;
    }
    const bool separateMetrics = m_options.metrics && m_options.metricsPort >= 0;
    if (separateMetrics) {
        m_metricsServer = MakeServer(limits, 4);
        m_metricsPort = Bind(*m_metricsServer, m_options.metricsHost, m_options.metricsPort);
        if (m_metricsPort <= 0) {
            m_error += " for /metrics";
            m_metricsServer.reset();
            m_server.reset();
            return false;
        }
    }
    const std::string token =
        m_options.token.empty() ? CConsoleGuard::MakeToken() : m_options.token;
    m_guard =
        std::make_unique<CConsoleGuard>(m_options.listenHost, m_port, token, m_options.extraHosts);
    Route();
    StartListening(*m_server, m_listener, m_listenerDone);
    if (separateMetrics) {
        RouteMetrics(*m_metricsServer);
        StartListening(*m_metricsServer, m_metricsListener, m_metricsListenerDone);
    }
    return true;
}

int CConsoleServer::Bind(CConsoleHttp& server, const std::string& host, int port) {
    int bound = -1;
    if (port == 0) {
        bound = server.bind_to_any_port(host);
    } else {
        bound = server.bind_to_port(host, port) ? port : -1;
    }
    if (bound <= 0) {
        m_error =
            "cannot listen on " + host + ":" + std::to_string(port) + " (in use or not allowed)";
        return -1;
    }
    server.WidenBacklog();
    return bound;
}

void CConsoleServer::RouteMetrics(CConsoleHttp& server) {
    server.Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        if (const int refused = CheckScrape(req); refused != 0) {
            res.status = refused;
            res.set_header("Connection", "close");
            if (refused == 401) {
                res.set_header("WWW-Authenticate", "Bearer");
                res.set_content("/metrics needs the station's bearer token",
                                "text/plain; charset=utf-8");
            } else {
                res.set_content("/metrics answers clients on this machine only",
                                "text/plain; charset=utf-8");
            }
            return;
        }
        CConsoleHttp::TrustCurrentConnection();
        res.set_content(m_options.metrics(), m_options.metricsContentType);
    });
}

int CConsoleServer::CheckScrape(const httplib::Request& req) const {
    if (!m_options.metricsToken.empty()) {
        const std::string header = req.get_header_value("Authorization");
        return CConsoleGuard::SameSecret(BearerToken(header), m_options.metricsToken) ? 0 : 401;
    }
    return IsLoopbackAddress(req.remote_addr) && IsLoopbackHost(req.get_header_value("Host")) ? 0
                                                                                              : 403;
}

bool CConsoleServer::CountStreams(int change) {
    std::lock_guard<std::mutex> lock(m_streamCount);
    if (change > 0 && m_streams + change > m_options.maxStreams) {
        return false;
    }
    m_streams += change;
    platform::Metrics().SetConsoleClients(m_streams);
    return true;
}

void CConsoleServer::Route() {
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (m_options.metrics && req.path == "/metrics") {
            return httplib::Server::HandlerResponse::Unhandled;  // a rule of its own
        }
        std::optional<std::string> origin;
        if (req.has_header("Origin")) {
            origin = req.get_header_value("Origin");
        }
        // Scripts send the token in the header or the query; the page, once loaded, in its
        // cookie.
        std::string token = req.get_header_value(kTokenHeader);
        if (token.empty()) {
            token = req.get_param_value("token");
        }
        if (token.empty()) {
            token = m_guard->CookieToken(req.get_header_value("Cookie"));
        }
        const CConsoleGuard::Verdict verdict =
            m_guard->Check(req.get_header_value("Host"), origin, token);
        if (verdict == CConsoleGuard::Verdict::Allowed) {
            CConsoleHttp::TrustCurrentConnection();
            return httplib::Server::HandlerResponse::Unhandled;
        }
        SetPrivacyHeaders(res);
        res.set_header("Connection", "close");
        res.status = 403;
        res.set_content(CConsoleGuard::Describe(verdict), "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });

    for (const SServedFile& file : kServedFiles) {
        m_server->Get(file.path, [this, file](const httplib::Request& req, httplib::Response& res) {
            SetPrivacyHeaders(res);
            res.set_header("Content-Security-Policy", kPagePolicy);
            if (std::string_view(file.path) == "/" && req.has_param("token")) {
                // The printed address carries the token: trade it for a cookie the page's
                // script cannot read, and show the bare address, so that the token stays out
                // of the address bar and the browser's history.
                res.status = 303;
                res.set_header("Set-Cookie", m_guard->SessionCookie());
                res.set_header("Location", "/");
                return;
            }
            res.set_content(AssetText(file.asset), file.type);
        });
    }

    if (m_options.metrics) {
        RouteMetrics(*m_server);
    }
    RouteProduction(*m_server, m_options.production);

    m_server->Get("/events", [this](const httplib::Request&, httplib::Response& res) {
        SetPrivacyHeaders(res);
        if (m_stopping) {
            res.status = 503;
            res.set_content("the station is stopping", "text/plain; charset=utf-8");
            return;
        }
        if (!CountStreams(+1)) {
            res.status = 503;
            res.set_content("too many console pages are open", "text/plain; charset=utf-8");
            return;
        }
        struct SStream {
            bool started = false;
            uint64_t seq = 0;
        };
        auto stream = std::make_shared<SStream>();
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, stream](size_t, httplib::DataSink& sink) {
                const CChangeHub::Event event = stream->started
                                                    ? m_hub.Next(stream->seq, m_options.heartbeatMs)
                                                    : m_hub.Snapshot();
                stream->started = true;
                std::string text;
                switch (event.kind) {
                    case CChangeHub::Event::Kind::Snapshot:
                        text = SseEvent("snapshot", event.data);
                        break;
                    case CChangeHub::Event::Kind::Delta:
                        text = SseEvent("delta", event.data);
                        break;
                    case CChangeHub::Event::Kind::Idle:
                        text = ": ping\n\n";
                        break;
                    case CChangeHub::Event::Kind::Stopped:
                        sink.done();
                        return true;
                }
                stream->seq = event.seq;
                return sink.write(text.data(), text.size());
            },
            [this](bool) { CountStreams(-1); });
    });

    m_server->Post("/act", [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& read) {
        SetPrivacyHeaders(res);
        json result = Act(req, read, res.status);
        if (res.status >= 400) {
            // What is left of a refused body is not read: the connection cannot be reused.
            res.set_header("Connection", "close");
        }
        res.set_content(result.dump(), "application/json");
    });
}

json CConsoleServer::Act(const httplib::Request& req, const httplib::ContentReader& read,
                         int& status) {
    auto refuse = [&status](int code, const std::string& why) {
        status = code;
        return json{{"ok", false}, {"error", why}};
    };
    // A body larger than any action is refused before a byte of it is read; one that does
    // not say its length is read only up to the limit.
    const std::string declared = req.get_header_value("Content-Length");
    const std::string tooLargeText =
        "the action is larger than " + std::to_string(kMaxActionBytes / 1024) + " KB";
    if (!declared.empty() && std::strtoull(declared.c_str(), nullptr, 10) > kMaxActionBytes) {
        return refuse(413, tooLargeText);
    }
    std::string body;
    bool tooLarge = false;
    const bool whole = read([&](const char* data, size_t length) {
        tooLarge = body.size() + length > kMaxActionBytes;
        if (!tooLarge) {
            body.append(data, length);
        }
        return !tooLarge;
    });
    if (tooLarge) {
        return refuse(413, tooLargeText);
    }
    if (!whole) {
        return refuse(400, "the action did not arrive whole");
    }
    json action;
    if (std::string why = ParseAction(body, action); !why.empty()) {
        return refuse(400, why);
    }
    if (m_stopping) {
        return refuse(503, "the station is stopping");
    }
    return m_act(action);
}

void CConsoleServer::Stop() {
    if (!m_server) {
        return;
    }
    m_stopping = true;
    // Streams wait in the hub: stop it first so every pool thread comes free; then no thread
    // waits for a client either.
    m_hub.Stop();
    m_server->CloseAll();
    m_server->stop();
    if (m_listener.joinable()) {
        m_listener.join();
    }
    m_server.reset();
    if (m_metricsServer) {
        m_metricsServer->CloseAll();
        m_metricsServer->stop();
        if (m_metricsListener.joinable()) {
            m_metricsListener.join();
        }
        m_metricsServer.reset();
    }
}
