#pragma once
// The console drives a laser, so every request must prove it comes from the page the station
// printed: it carries the station's random token (or a stream ticket the token bought), and its
// Host (and Origin, and Sec-Fetch-Site, when a browser sends them) names the station itself.
// Anything else is refused before it reaches a handler. No credential ever goes into a cookie:
// cookies do not tell the ports of a machine apart, so every web server on the same host name
// would receive it.

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CConsoleGuard {
public:
    enum class Verdict { Allowed, NoToken, BadToken, ForeignHost, ForeignOrigin, ForeignSite };

    // listenHost: the address the server is bound to; port: its port; token: the secret
    // every request must carry (see MakeToken). extraHosts: further host names a setting
    // allows (for a station served beyond the loopback interface).
    CConsoleGuard(std::string listenHost, int port, std::string token,
                  std::vector<std::string> extraHosts = {});

    // A fresh 128-bit token as 32 lower-case hex digits, from the system's random source.
    static std::string MakeToken();

    const std::string& Token() const { return m_token; }
    int Port() const { return m_port; }
    // The address to print: "http://HOST:PORT/#code=CODE" (an IPv6 HOST in brackets). A
    // browser keeps every address it opens in its history and session files, so the address
    // holds no lasting credential: CODE is a login code good for one page (see Login), in the
    // fragment, which the browser never sends.
    std::string Address() const;
    // The page trades the login code of the address for the token. Returns the token when
    // `code` is the current login code, which is then spent: the next Address() names a new
    // one.
    std::optional<std::string> Login(std::string_view code);

    // Decides where a request comes from. host: its Host header (empty when missing); origin:
    // its Origin header when present; fetchSite: its Sec-Fetch-Site header when present
    // (a browser's word on which site made the request: only the page itself, or the operator
    // typing the address, may).
    Verdict CheckSource(std::string_view host, std::optional<std::string_view> origin,
                        std::optional<std::string_view> fetchSite = std::nullopt) const;
    // Decides one request: where it comes from, then the token it carries (empty when none).
    // Returns Allowed, or why the request is refused.
    Verdict Check(std::string_view host, std::optional<std::string_view> origin,
                  std::string_view token,
                  std::optional<std::string_view> fetchSite = std::nullopt) const;

    // A browser's event stream cannot send a header: the page buys a ticket with its token and
    // names it in the stream's address. A ticket opens one stream, within kTicketSeconds.
    static constexpr int kTicketSeconds = 30;
    std::string IssueTicket();
    // True (once) for a ticket IssueTicket gave and that has not expired.
    bool RedeemTicket(std::string_view ticket);

    // True when `host` (a Host header) names this station: one of its names with this port.
    bool IsOwnHost(std::string_view host) const;

    // True when the texts are equal, in a time that does not depend on where they differ, so
    // that a secret cannot be guessed one character at a time from response times.
    static bool SameSecret(std::string_view a, std::string_view b);

    // The refusal text sent back for a verdict ("" for Allowed).
    static const char* Describe(Verdict verdict);

private:
    bool IsOwnOrigin(std::string_view origin) const;

    std::string m_listenHost;
    int m_port;
    std::string m_token;
    std::vector<std::string> m_hosts;  // "name:port" forms that name this station
    mutable std::mutex m_codeLock;
    std::string m_code;  // the current login code, guarded by m_codeLock
    struct STicket {
        std::string ticket;
        std::chrono::steady_clock::time_point expires;
    };
    std::mutex m_ticketLock;
    std::deque<STicket> m_tickets;  // guarded by m_ticketLock, oldest first
};
