#include "console/ConsoleServer.h"

#include <httplib.h>

#include <cstdlib>

#include "console/ActionLimits.h"
#include "console/ConsoleAssets.h"
#include "console/ConsoleHttp.h"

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
    m_server = std::make_unique<CConsoleHttp>(limits);
    const size_t pool = static_cast<size_t>(std::max(m_options.poolThreads, 4));
    m_server->new_task_queue = [pool] { return new httplib::ThreadPool(pool); };
    // The library's default also sets SO_REUSEPORT, which lets a second station bind the same
    // port and take half of the first one's requests. Reusing an address in TIME_WAIT (a
    // quick restart) is all a station needs.
    m_server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_server->set_read_timeout(5);
    m_server->set_write_timeout(5);
    m_server->set_payload_max_length(kMaxActionBytes);
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port(m_options.listenHost);
    } else {
        m_port = m_server->bind_to_port(m_options.listenHost, m_options.port) ? m_options.port : -1;
    }
    if (m_port <= 0) {
        m_error = "cannot listen on " + m_options.listenHost + ":" +
                  std::to_string(m_options.port) + " (in use or not allowed)";
        m_server.reset();
        return false;
    }
    m_server->WidenBacklog();
    const std::string token =
        m_options.token.empty() ? CConsoleGuard::MakeToken() : m_options.token;
    m_guard =
        std::make_unique<CConsoleGuard>(m_options.listenHost, m_port, token, m_options.extraHosts);
    Route();
    m_listener = std::thread([this] {
        m_server->listen_after_bind();
        m_listenerDone = true;
    });
    // Stopping a server that has not started listening yet would be lost and its listener
    // would never return, so Start returns only once the server runs. The listener sets the
    // running flag first thing, so this hand-shake is short.
    while (!m_server->is_running() && !m_listenerDone) {
        std::this_thread::yield();
    }
    return true;
}

void CConsoleServer::Route() {
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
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

    m_server->Get("/events", [this](const httplib::Request&, httplib::Response& res) {
        SetPrivacyHeaders(res);
        if (m_stopping) {
            res.status = 503;
            res.set_content("the station is stopping", "text/plain; charset=utf-8");
            return;
        }
        if (++m_streams > m_options.maxStreams) {
            --m_streams;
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
            [this](bool) { --m_streams; });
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
}
