#include "console/ConsoleServer.h"

#include <arpa/inet.h>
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
constexpr const char* kCodeHeader = "X-Markui-Code";

// An unknown name gives the static empty string, so the returned reference does not point at a
// local, and BuildPage inserts nothing for that asset.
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
    {"/production.html", "production.html", "text/html; charset=utf-8"},
    {"/production.js", "production.js", "text/javascript; charset=utf-8"},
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

// The blank line at the end is what makes the browser deliver the event. The data must be a single
// line, since a line break in it would need a "data: " prefix of its own.
std::string SseEvent(const char* name, const std::string& data) {
    return std::string("event: ") + name + "\ndata: " + data + "\n\n";
}

bool IsLoopbackAddress(std::string_view address) {
    if (address.starts_with("::ffff:")) {
        address.remove_prefix(7);  // an IPv4 client of an IPv6 socket
    }
    return address.starts_with("127.") || address == "::1";
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// True when a Host header names the station as a client on the loopback interface does:
// "localhost", "[::1]", an IPv4 address of 127.0.0.0/8 written out in full, or one of `names`,
// each with or without a port. A page that had its own name resolve to 127.0.0.1 sends that
// name instead ("127.0.0.1.evil.example" too), and is refused.
bool IsLoopbackHost(std::string_view host, const std::vector<std::string>& names) {
    std::string name = Lower(host);
    const size_t close = name.find(']');
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        const std::string port = name.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(),
                         [](unsigned char c) { return std::isdigit(c); })) {
            return false;
        }
        name.resize(colon);
    }
    if (name == "localhost" || name == "[::1]" ||
        std::find(names.begin(), names.end(), name) != names.end()) {
        return !name.empty();
    }
    in_addr address{};
    return inet_pton(AF_INET, name.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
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

std::unique_ptr<CConsoleHttp> MakeServer(CConsoleHttp::SLimits limits, size_t workers) {
    limits.workers = workers;
    auto server = std::make_unique<CConsoleHttp>(limits);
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
    // A client that waits to be invited before it sends a body is invited only where a body
    // is taken (and refused there before a byte of it is read, when it is no action).
    server->set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response&) {
        return req.method == "POST" && req.path == "/act" ? 100 : 417;
    });
    return server;
}

// The requests the console answers: anything else is refused before the library would read a
// body for it.
struct SRoute {
    const char* path;
    bool head;  // HEAD is answered as GET
    const char* method;
    bool body;  // the request carries a body
};
constexpr SRoute kRoutes[] = {
    {"/", true, "GET", false},
    {"/console.js", true, "GET", false},
    {"/console.css", true, "GET", false},
    {"/production.html", true, "GET", false},
    {"/production.js", true, "GET", false},
    {"/production", true, "GET", false},
    {"/production.csv", true, "GET", false},
    {"/events", false, "GET", false},
    {"/metrics", true, "GET", false},
    {"/act", false, "POST", true},
    {"/ticket", false, "POST", false},
    {"/login", false, "POST", false},
};

bool IsPageFile(const std::string& path) {
    return std::any_of(std::begin(kServedFiles), std::end(kServedFiles),
                       [&](const SServedFile& file) { return path == file.path; });
}

struct SRefusal {
    int status = 0;  // 0: none
    std::string why;
    const char* allow = nullptr;  // the methods a 405 names
};

// Decides a request's method and path against the routes the listener serves (`metricsOnly`:
// /metrics alone), and its body against what the route takes, from the headers alone.
SRefusal RefuseRequest(const httplib::Request& req, bool metricsOnly, bool metrics) {
    const SRoute* route = nullptr;
    for (const SRoute& candidate : kRoutes) {
        const bool served = metricsOnly ? std::string_view(candidate.path) == "/metrics"
                                        : metrics || std::string_view(candidate.path) != "/metrics";
        if (served && req.path == candidate.path) {
            route = &candidate;
        }
    }
    if (route == nullptr) {
        return {404, "the station serves no such page"};
    }
    if (req.method != route->method && !(route->head && req.method == "HEAD")) {
        return {405, "the station answers " + std::string(route->method) + " here",
                route->head ? "GET, HEAD" : route->method};
    }
    // A compressed body could grow without bound when unpacked, past every size limit.
    if (req.has_header("Content-Encoding")) {
        return {415, "the station takes no compressed requests"};
    }
    const std::string coding = req.get_header_value("Transfer-Encoding");
    const bool chunked = Lower(coding) == "chunked";
    const bool hasLength = req.has_header("Content-Length");
    const std::string length = req.get_header_value("Content-Length");
    if ((!coding.empty() && !chunked) || (chunked && hasLength) ||
        (hasLength && (length.empty() || length.size() > 19 ||
                       !std::all_of(length.begin(), length.end(),
                                    [](unsigned char c) { return std::isdigit(c); })))) {
        return {400, "the request's length cannot be read"};
    }
    const unsigned long long declared = hasLength ? std::strtoull(length.c_str(), nullptr, 10) : 0;
    if (!route->body) {
        if (chunked || declared > 0) {
            return {413, "this request takes no body"};
        }
        return {};
    }
    if (!chunked && !hasLength) {
        return {411, "an action says its length"};  // else it would be read until the client closes
    }
    if (declared > kMaxActionBytes) {
        return {413, "the action is larger than " + std::to_string(kMaxActionBytes / 1024) + " KB"};
    }
    return {};
}

// Answers a refused request (an action in the form of every action's answer). The rest of its
// body is never read, so its connection ends.
httplib::Server::HandlerResponse Refuse(const httplib::Request& req, httplib::Response& res,
                                        const SRefusal& refusal) {
    res.status = refusal.status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Connection", "close");
    if (refusal.allow != nullptr) {
        res.set_header("Allow", refusal.allow);
    }
    if (req.path == "/act") {
        res.set_content(json{{"ok", false}, {"error", refusal.why}}.dump(), "application/json");
    } else {
        res.set_content(refusal.why, "text/plain; charset=utf-8");
    }
    CConsoleHttp::EndCurrentConnection();
    return httplib::Server::HandlerResponse::Handled;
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

// The hub is kept by reference and must outlive the server, whose destructor still stops it.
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
    limits.untrustedWaiting = m_options.untrustedWaiting;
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
    m_loopbackNames.clear();
    for (const std::string& name : m_options.extraHosts) {
        m_loopbackNames.push_back(Lower(
            name.find(':') != std::string::npos && name.front() != '[' ? "[" + name + "]" : name));
    }
    Route();
    StartListening(*m_server, m_listener, m_listenerDone);
    if (separateMetrics) {
        RouteMetrics(*m_metricsServer, true);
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

void CConsoleServer::RouteMetrics(CConsoleHttp& server, bool metricsOnly) {
    if (metricsOnly) {
        server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
            const SRefusal refusal = RefuseRequest(req, true, true);
            return refusal.status != 0 ? Refuse(req, res, refusal)
                                       : httplib::Server::HandlerResponse::Unhandled;
        });
    }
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
        // A scrape is answered, and its connection stays a stranger's: only the console's
        // token makes a connection the station keeps open.
        res.set_content(m_options.metrics(), m_options.metricsContentType);
    });
}

int CConsoleServer::CheckScrape(const httplib::Request& req) const {
    if (!m_options.metricsToken.empty()) {
        const std::string header = req.get_header_value("Authorization");
        return CConsoleGuard::SameSecret(BearerToken(header), m_options.metricsToken) ? 0 : 401;
    }
    return IsLoopbackAddress(req.remote_addr) &&
                   IsLoopbackHost(req.get_header_value("Host"), m_loopbackNames)
               ? 0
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

CConsoleServer::Verdict CConsoleServer::Admit(const httplib::Request& req) {
    std::optional<std::string> origin;
    if (req.has_header("Origin")) {
        origin = req.get_header_value("Origin");
    }
    std::optional<std::string> fetchSite;
    if (req.has_header("Sec-Fetch-Site")) {
        fetchSite = Lower(req.get_header_value("Sec-Fetch-Site"));
    }
    const std::string host = req.get_header_value("Host");
    // The page, its script and its style sheet hold nothing of the station: they are served
    // to whoever names the station, and the page then sends its token with every request.
    const std::string token = req.has_header(kTokenHeader) ? req.get_header_value(kTokenHeader)
                                                           : req.get_param_value("token");
    if (IsPageFile(req.path) && token.empty()) {
        return m_guard->CheckSource(host, origin);
    }
    if (req.path == "/login") {
        return m_guard->CheckSource(host, origin, fetchSite);  // the code is the handler's
    }
    if (req.path == "/events" && token.empty() && req.has_param("ticket")) {
        const Verdict source = m_guard->CheckSource(host, origin, fetchSite);
        if (source != Verdict::Allowed) {
            return source;
        }
        return m_guard->RedeemTicket(req.get_param_value("ticket")) ? Verdict::Allowed
                                                                    : Verdict::BadToken;
    }
    const Verdict verdict = m_guard->Check(host, origin, token, fetchSite);
    if (verdict == Verdict::Allowed) {
        CConsoleHttp::TrustCurrentConnection();
    }
    return verdict;
}

void CConsoleServer::Route() {
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (const SRefusal refusal = RefuseRequest(req, false, !!m_options.metrics);
            refusal.status != 0) {
            return Refuse(req, res, refusal);
        }
        if (req.path == "/metrics") {
            return httplib::Server::HandlerResponse::Unhandled;  // a rule of its own
        }
        const Verdict verdict = Admit(req);
        if (verdict == Verdict::Allowed) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        SetPrivacyHeaders(res);
        return Refuse(req, res, {403, CConsoleGuard::Describe(verdict)});
    });

    for (const SServedFile& file : kServedFiles) {
        m_server->Get(file.path, [file](const httplib::Request&, httplib::Response& res) {
            SetPrivacyHeaders(res);
            res.set_header("Content-Security-Policy", kPagePolicy);
            res.set_content(AssetText(file.asset), file.type);
        });
    }

    if (m_options.metrics) {
        RouteMetrics(*m_server, false);
    }
    RouteProduction(*m_server, m_options.production);

    // The page trades the login code of its address (X-Markui-Code) for the token. The
    // request has no body, and none is read.
    m_server->Post("/login", [this](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader&) {
        SetPrivacyHeaders(res);
        const std::optional<std::string> token = m_guard->Login(req.get_header_value(kCodeHeader));
        if (!token) {
            res.status = 403;
            res.set_header("Connection", "close");
            res.set_content("refused: the address was used already or is not this station's",
                            "text/plain; charset=utf-8");
            return;
        }
        res.set_content(json{{"token", *token}}.dump(), "application/json");
        if (m_options.addressChanged) {
            m_options.addressChanged(m_guard->Address());
        }
    });

    // The page's stream ticket (see CConsoleGuard::IssueTicket); the request has no body, and
    // none is read.
    m_server->Post("/ticket", [this](const httplib::Request&, httplib::Response& res,
                                     const httplib::ContentReader&) {
        SetPrivacyHeaders(res);
        res.set_content(json{{"ticket", m_guard->IssueTicket()}}.dump(), "application/json");
    });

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

json CConsoleServer::Act(const httplib::Request&, const httplib::ContentReader& read, int& status) {
    auto refuse = [&status](int code, const std::string& why) {
        status = code;
        return json{{"ok", false}, {"error", why}};
    };
    // A body that says it is larger than any action was refused before routing; a chunked one
    // is read only up to the limit, and what follows is never read.
    const std::string tooLargeText =
        "the action is larger than " + std::to_string(kMaxActionBytes / 1024) + " KB";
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
