/*
 * Decides whether a request may be served, by where it comes from and by the secret it carries.
 * The constructor builds the list of host names that the Host and Origin checks compare against;
 * that list and the token are not changed here afterwards, so those checks take no lock.
 * Credentials form a chain: Address hands out a login code, Login trades it for the token, and a
 * ticket from IssueTicket stands in for the token once. The login code and the ticket queue do
 * change, each under its own mutex, and no method here holds both.
 */
#include "console/ConsoleGuard.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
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
    // A differing byte leaves bits in diff that no later byte can clear, so the loop runs to the
    // end without branching on the contents. Only a length mismatch returns early.
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

namespace {

// A host as it stands in a URL or a Host header: an IPv6 address in brackets.
std::string UrlHost(const std::string& host) {
    // "::1" becomes "[::1]"; a bracketed address or a plain name passes unchanged. front() is
    // reached only after a colon was found, so never on an empty string.
    return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

}  // namespace

CConsoleGuard::CConsoleGuard(std::string listenHost, int port, std::string token,
                             std::vector<std::string> extraHosts)
    : m_listenHost(std::move(listenHost)),
      m_port(port),
      m_token(std::move(token)),
      m_code(MakeToken()) {
    // Entries are whole "name:port" texts: with port 8080, listenHost "::1" is stored as
    // "[::1]:8080". Extra hosts are therefore given without a port. A name listed twice does no
    // harm, as the list is only searched.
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
        // Each 32-bit word yields eight digits, lowest four bits first: 0x1234ABCD is written
        // "dcba4321".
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
    // A wildcard bind address cannot be opened in a browser, so the loopback address of the same
    // family is printed instead.
    if (host.empty() || host == "0.0.0.0") {
        host = "127.0.0.1";
    } else if (host == "::") {
        host = "::1";
    }
    std::lock_guard<std::mutex> hold(m_codeLock);
    return "http://" + UrlHost(host) + ":" + std::to_string(m_port) + "/#code=" + m_code;
}

std::optional<std::string> CConsoleGuard::Login(std::string_view code) {
    // Comparing and replacing under one lock lets only one of two simultaneous requests spend the
    // same code. A wrong code leaves the current one valid.
    std::lock_guard<std::mutex> hold(m_codeLock);
    if (code.empty() || !SameSecret(code, m_code)) {
        return std::nullopt;
    }
    m_code = MakeToken();
    return m_token;
}

std::string CConsoleGuard::IssueTicket() {
    // At most a few waiting tickets: a page takes one per stream it opens (six at most).
    constexpr size_t kMaxTickets = 16;
    const auto now = std::chrono::steady_clock::now();
    std::string ticket = MakeToken();
    std::lock_guard<std::mutex> hold(m_ticketLock);
    // Drops expired tickets from the front, and at 16 held also the oldest one even if still
    // valid, so the queue never exceeds 16 after the push.
    while (!m_tickets.empty() &&
           (m_tickets.size() >= kMaxTickets || m_tickets.front().expires <= now)) {
        m_tickets.pop_front();
    }
    m_tickets.push_back({ticket, now + std::chrono::seconds(kTicketSeconds)});
    return ticket;
}

bool CConsoleGuard::RedeemTicket(std::string_view ticket) {
    if (ticket.empty()) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> hold(m_ticketLock);
    for (auto it = m_tickets.begin(); it != m_tickets.end(); ++it) {
        if (SameSecret(ticket, it->ticket)) {
            // Read before erase invalidates the iterator. An expired ticket that matches is
            // removed too, but refused.
            const bool valid = it->expires > now;
            m_tickets.erase(it);
            return valid;
        }
    }
    return false;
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

// Host is mandatory, since an empty one matches no entry; the other two headers count only when
// present, so a client that sends neither can pass.
CConsoleGuard::Verdict CConsoleGuard::CheckSource(std::string_view host,
                                                  std::optional<std::string_view> origin,
                                                  std::optional<std::string_view> fetchSite) const {
    if (!IsOwnHost(host)) {
        return Verdict::ForeignHost;
    }
    if (origin && !IsOwnOrigin(*origin)) {
        return Verdict::ForeignOrigin;
    }
    // "same-site" is another port of this machine: another server's page, not the console's.
    if (fetchSite && *fetchSite != "same-origin" && *fetchSite != "none") {
        return Verdict::ForeignSite;
    }
    return Verdict::Allowed;
}

CConsoleGuard::Verdict CConsoleGuard::Check(std::string_view host,
                                            std::optional<std::string_view> origin,
                                            std::string_view token,
                                            std::optional<std::string_view> fetchSite) const {
    // The source first: a page of another site reaching us through a rebinding name never
    // learns whether its token guess was right.
    if (const Verdict source = CheckSource(host, origin, fetchSite); source != Verdict::Allowed) {
        return source;
    }
    // Stops an empty token before the comparison, which would call two empty texts equal.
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
        case Verdict::ForeignSite:
            return "refused: the request comes from another site's page (Sec-Fetch-Site)";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new verdict lacks its text.
    return "refused";
}
