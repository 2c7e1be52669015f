/*
 * Checks who may talk to the console over HTTP. The guard compares a request's Host, Origin,
 * Sec-Fetch-Site and token with the address it was built for and returns a verdict naming what did
 * not fit. CheckSource judges the source without a token, and tickets stand in for the token when
 * a stream is opened. Tokens and tickets are separate: one is not accepted as the other.
 */
#include "console/ConsoleGuard.h"

#include <gtest/gtest.h>

#include <set>

using Verdict = CConsoleGuard::Verdict;

TEST(ConsoleGuard, DecidesRequestsByHostOriginAndToken) {
    const CConsoleGuard guard("127.0.0.1", 8765, "0123456789abcdef0123456789abcdef");
    const std::string token = guard.Token();
    struct Case {
        const char* host;
        // No value means the header was absent, which is allowed; the text "null" is an origin
        // that was sent and is refused.
        std::optional<std::string_view> origin;
        std::string token;
        Verdict expected;
    };
    const Case cases[] = {
        {"127.0.0.1:8765", std::nullopt, token, Verdict::Allowed},
        {"localhost:8765", "http://localhost:8765", token, Verdict::Allowed},
        {"LOCALHOST:8765", "http://127.0.0.1:8765", token, Verdict::Allowed},
        {"127.0.0.1:8765", std::nullopt, "", Verdict::NoToken},
        {"127.0.0.1:8765", std::nullopt, token.substr(1), Verdict::BadToken},
        {"127.0.0.1:8765", std::nullopt, "1" + token.substr(1), Verdict::BadToken},
        // A rebound name, another port and a missing Host all name someone else.
        {"evil.example:8765", std::nullopt, token, Verdict::ForeignHost},
        {"127.0.0.1:8766", std::nullopt, token, Verdict::ForeignHost},
        {"127.0.0.1", std::nullopt, token, Verdict::ForeignHost},
        {"", std::nullopt, token, Verdict::ForeignHost},
        {"127.0.0.1:8765", "http://evil.example", token, Verdict::ForeignOrigin},
        {"127.0.0.1:8765", "https://127.0.0.1:8765", token, Verdict::ForeignOrigin},
        {"127.0.0.1:8765", "null", token, Verdict::ForeignOrigin},
        {"127.0.0.1:8765", "http://127.0.0.1:8765.evil.example", token, Verdict::ForeignOrigin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(guard.Check(c.host, c.origin, c.token), c.expected)
            << "host " << c.host << " origin " << c.origin.value_or("(none)") << " token "
            << c.token;
    }
}

TEST(ConsoleGuard, WildcardBindAcceptsOnlyNamedHosts) {
    const CConsoleGuard guard("0.0.0.0", 9000, "t0k3n", {"station-7"});
    EXPECT_EQ(guard.Check("station-7:9000", "http://station-7:9000", "t0k3n"), Verdict::Allowed);
    EXPECT_EQ(guard.Check("0.0.0.0:9000", std::nullopt, "t0k3n"), Verdict::ForeignHost);
    // The address to open uses loopback in place of the wildcard. The code follows '#', a part
    // that browsers do not send to the server.
    EXPECT_EQ(guard.Address().rfind("http://127.0.0.1:9000/#code=", 0), 0u) << guard.Address();
}

TEST(ConsoleGuard, Ipv6AddressesStandInBrackets) {
    const CConsoleGuard loopback("::1", 8765, "t0k3n");
    EXPECT_EQ(loopback.Address().rfind("http://[::1]:8765/#code=", 0), 0u);
    EXPECT_EQ(loopback.Check("[::1]:8765", "http://[::1]:8765", "t0k3n"), Verdict::Allowed);
    // Extra hosts are given without brackets, while requests must carry them, because otherwise
    // the colon before the port looks like part of the address. Letter case does not matter.
    const CConsoleGuard any("::", 8765, "t0k3n", {"fe80::1"});
    EXPECT_EQ(any.Address().rfind("http://[::1]:8765/#code=", 0), 0u);
    EXPECT_EQ(any.Check("[fe80::1]:8765", "http://[FE80::1]:8765", "t0k3n"), Verdict::Allowed);
    EXPECT_EQ(any.Check("fe80::1:8765", std::nullopt, "t0k3n"), Verdict::ForeignHost);
}

// Sec-Fetch-Site says which site's page made a request: another port of this machine is the
// same site to a browser, but not the console.
TEST(ConsoleGuard, OnlyThePageItselfOrTheOperatorTypingMayAsk) {
    const CConsoleGuard guard("127.0.0.1", 8765, "t0k3n");
    // An absent header passes, but an empty one is refused like any unknown value.
    const std::pair<std::optional<std::string_view>, Verdict> cases[] = {
        {std::nullopt, Verdict::Allowed},     {"same-origin", Verdict::Allowed},
        {"none", Verdict::Allowed},           {"same-site", Verdict::ForeignSite},
        {"cross-site", Verdict::ForeignSite}, {"", Verdict::ForeignSite},
    };
    for (const auto& [site, verdict] : cases) {
        EXPECT_EQ(guard.Check("127.0.0.1:8765", std::nullopt, "t0k3n", site), verdict)
            << site.value_or("(none)");
    }
    EXPECT_EQ(guard.CheckSource("127.0.0.1:8765", "http://127.0.0.1:8765"), Verdict::Allowed);
    EXPECT_EQ(guard.CheckSource("127.0.0.1:8765", "http://127.0.0.1:9000"), Verdict::ForeignOrigin);
}

TEST(ConsoleGuard, ATicketOpensOneStream) {
    // Not const, unlike the guards above: issuing and redeeming change the set of open tickets.
    CConsoleGuard guard("127.0.0.1", 8765, "t0k3n");
    const std::string first = guard.IssueTicket();
    const std::string second = guard.IssueTicket();
    EXPECT_NE(first, second);
    EXPECT_FALSE(guard.RedeemTicket("t0k3n")) << "the token is no ticket";
    EXPECT_FALSE(guard.RedeemTicket(""));
    // Tickets may be redeemed in any order, and using the second leaves the first valid.
    EXPECT_TRUE(guard.RedeemTicket(second));
    EXPECT_FALSE(guard.RedeemTicket(second)) << "a ticket opens one stream";
    EXPECT_TRUE(guard.RedeemTicket(first));
    // Tickets nobody redeems do not pile up: the oldest go.
    const std::string oldest = guard.IssueTicket();
    // A hundred newer tickets are enough to push out the oldest, so a stream should redeem its
    // ticket soon.
    for (int i = 0; i < 100; ++i) {
        guard.IssueTicket();
    }
    EXPECT_FALSE(guard.RedeemTicket(oldest));
}

TEST(ConsoleGuard, TokensAreFreshHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string token = CConsoleGuard::MakeToken();
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(token);
    }
    // The set drops duplicates, so a size of 20 means that all the tokens differ.
    EXPECT_EQ(seen.size(), 20u);
}
