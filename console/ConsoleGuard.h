#pragma once
// The console drives a laser, so every request must prove it comes from the page the station
// printed: it carries the station's random token, and its Host (and Origin, when a browser
// sends one) names the station itself. Anything else is refused before it reaches a handler.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CConsoleGuard {
public:
    enum class Verdict { Allowed, NoToken, BadToken, ForeignHost, ForeignOrigin };

    // listenHost: the address the server is bound to; port: its port; token: the secret
    // every request must carry (see MakeToken). extraHosts: further host names a setting
    // allows (for a station served beyond the loopback interface).
    CConsoleGuard(std::string listenHost, int port, std::string token,
                  std::vector<std::string> extraHosts = {});

    // A fresh 128-bit token as 32 lower-case hex digits, from the system's random source.
    static std::string MakeToken();

    const std::string& Token() const { return m_token; }
    int Port() const { return m_port; }
    // The address to print: "http://HOST:PORT/?token=TOKEN" (an IPv6 HOST in brackets).
    std::string Address() const;

    // The page's cookie: the token, for this station's port only (cookies do not tell ports
    // apart, so two stations on one machine each need their own name), out of the script's
    // reach and never sent by another site: the Set-Cookie value.
    std::string SessionCookie() const;
    // The token of this station's cookie in a Cookie header, "" when it has none.
    std::string CookieToken(std::string_view cookies) const;

    // Decides one request. host: its Host header (empty when missing); origin: its Origin
    // header when present; token: the token it carries (empty when none).
    // Returns Allowed, or why the request is refused.
    Verdict Check(std::string_view host, std::optional<std::string_view> origin,
                  std::string_view token) const;

    // True when the texts are equal, in a time that does not depend on where they differ, so
    // that a secret cannot be guessed one character at a time from response times.
    static bool SameSecret(std::string_view a, std::string_view b);

    // The refusal text sent back for a verdict ("" for Allowed).
    static const char* Describe(Verdict verdict);

private:
    bool IsOwnHost(std::string_view host) const;
    bool IsOwnOrigin(std::string_view origin) const;
    std::string CookieName() const;

    std::string m_listenHost;
    int m_port;
    std::string m_token;
    std::vector<std::string> m_hosts;  // "name:port" forms that name this station
};
