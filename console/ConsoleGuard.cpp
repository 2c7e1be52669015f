#include "console/ConsoleGuard.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

bool CConsoleGuard::SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

namespace {

// A host as it stands in a URL or a Host header: an IPv6 address in brackets.
std::string UrlHost(const std::string& host) {
    return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

}  // namespace

CConsoleGuard::CConsoleGuard(std::string listenHost, int port, std::string token,
                             std::vector<std::string> extraHosts)
    : m_listenHost(std::move(listenHost)), m_port(port), m_token(std::move(token)) {
    const std::string suffix = ":" + std::to_string(port);
    std::vector<std::string> names = {m_listenHost, "127.0.0.1", "localhost", "[::1]"};
    names.insert(names.end(), extraHosts.begin(), extraHosts.end());
    for (const std::string& name : names) {
        if (name.empty() || name == "0.0.0.0" || name == "::") {
            continue;  // a wildcard bind address is no name a browser can use
        }
        m_hosts.push_back(Lower(UrlHost(name)) + suffix);
    }
}

std::string CConsoleGuard::MakeToken() {
    std::random_device source;
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (int word = 0; word < 4; ++word) {
        uint32_t bits = source();
        for (int nibble = 0; nibble < 8; ++nibble) {
            token += kHex[bits & 0xF];
            bits >>= 4;
        }
    }
    return token;
}

std::string CConsoleGuard::Address() const {
    std::string host = m_listenHost;
    if (host.empty() || host == "0.0.0.0") {
        host = "127.0.0.1";
    } else if (host == "::") {
        host = "::1";
    }
    return "http://" + UrlHost(host) + ":" + std::to_string(m_port) + "/?token=" + m_token;
}

std::string CConsoleGuard::CookieName() const {
    return "markui-token-" + std::to_string(m_port);
}

std::string CConsoleGuard::SessionCookie() const {
    return CookieName() + "=" + m_token + "; HttpOnly; SameSite=Strict; Path=/";
}

std::string CConsoleGuard::CookieToken(std::string_view cookies) const {
    const std::string name = CookieName() + "=";
    size_t start = 0;
    while (start < cookies.size()) {
        size_t end = cookies.find(';', start);
        if (end == std::string_view::npos) {
            end = cookies.size();
        }
        std::string_view one = cookies.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') {
            one.remove_prefix(1);
        }
        if (one.substr(0, name.size()) == name) {
            return std::string(one.substr(name.size()));
        }
        start = end + 1;
    }
    return "";
}

bool CConsoleGuard::IsOwnHost(std::string_view host) const {
    const std::string name = Lower(host);
    return std::find(m_hosts.begin(), m_hosts.end(), name) != m_hosts.end();
}

bool CConsoleGuard::IsOwnOrigin(std::string_view origin) const {
    constexpr std::string_view kScheme = "http://";
    const std::string lower = Lower(origin);
    if (lower.compare(0, kScheme.size(), kScheme) != 0) {
        return false;
    }
    return IsOwnHost(std::string_view(lower).substr(kScheme.size()));
}

CConsoleGuard::Verdict CConsoleGuard::Check(std::string_view host,
                                            std::optional<std::string_view> origin,
                                            std::string_view token) const {
    // Host first: a page of another site reaching us through a rebinding name never learns
    // whether its token guess was right.
    if (!IsOwnHost(host)) {
        return Verdict::ForeignHost;
    }
    if (origin && !IsOwnOrigin(*origin)) {
        return Verdict::ForeignOrigin;
    }
    if (token.empty()) {
        return Verdict::NoToken;
    }
    if (!SameSecret(token, m_token)) {
        return Verdict::BadToken;
    }
    return Verdict::Allowed;
}

const char* CConsoleGuard::Describe(Verdict verdict) {
    switch (verdict) {
        case Verdict::Allowed:
            return "";
        case Verdict::NoToken:
            return "refused: the request carries no station token";
        case Verdict::BadToken:
            return "refused: wrong station token";
        case Verdict::ForeignHost:
            return "refused: the Host header does not name this station";
        case Verdict::ForeignOrigin:
            return "refused: the request comes from a foreign page (Origin)";
    }
    return "refused";
}
