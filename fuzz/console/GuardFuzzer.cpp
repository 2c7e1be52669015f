// Feeds arbitrary Host, Origin, token, Sec-Fetch-Site and login-code or ticket texts to the
// console's request guard: a request is allowed only with the station's own token, and only a
// code or ticket the guard itself gave out opens anything.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/ConsoleGuard.h"
#include "fuzz/support/FuzzScratch.h"

using markui_fuzz::Check;

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// The input's parts, split at NUL bytes: host, origin (absent when the part is missing), token,
// Sec-Fetch-Site (absent when missing), a login code or stream ticket.
std::string_view Part(std::string_view input, int index, bool* present = nullptr) {
    for (int i = 0; i < index; ++i) {
        const size_t end = input.find('\0');
        if (end == std::string_view::npos) {
            if (present != nullptr) {
                *present = false;
            }
            return {};
        }
        input.remove_prefix(end + 1);
    }
    if (present != nullptr) {
        *present = true;
    }
    return input.substr(0, input.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static CConsoleGuard loopback("127.0.0.1", 8765, kToken, {"station.local"});
    static CConsoleGuard wildcard("::", 0, kToken);
    bool hasOrigin = false;
    bool hasFetchSite = false;
    const std::string_view host = Part(input, 0);
    const std::string_view origin = Part(input, 1, &hasOrigin);
    const std::string_view token = Part(input, 2);
    const std::string_view fetchSite = Part(input, 3, &hasFetchSite);
    const std::string_view secret = Part(input, 4);
    const std::optional<std::string_view> originHeader =
        hasOrigin ? std::optional<std::string_view>(origin) : std::nullopt;
    const std::optional<std::string_view> fetchSiteHeader =
        hasFetchSite ? std::optional<std::string_view>(fetchSite) : std::nullopt;

    for (CConsoleGuard* guard : {&loopback, &wildcard}) {
        const CConsoleGuard::Verdict verdict =
            guard->Check(host, originHeader, token, fetchSiteHeader);
        Check(verdict != CConsoleGuard::Verdict::Allowed || token == kToken);
        Check(verdict == CConsoleGuard::Verdict::Allowed ||
              *CConsoleGuard::Describe(verdict) != '\0');
        // A code or ticket that was never given out opens nothing (a guessed 128-bit secret
        // cannot come from the fuzzer).
        Check(!guard->Login(secret).has_value());
        Check(!guard->RedeemTicket(secret));
    }
    Check(CConsoleGuard::SameSecret(token, token));
    Check(CConsoleGuard::SameSecret(token, kToken) == (token == kToken));
    return 0;
}
