#include "sim/frame/SimPassword.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/unicode/Utf8.h"

namespace sim {
namespace {

constexpr unsigned long long kOpsLimit = 3;
constexpr size_t kMemLimitKiB = 8192;
constexpr size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr size_t kHashBytes = 16;
constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr std::wstring_view kHashPrefix = L"$A2$";

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string ToBase64(const unsigned char* bytes, size_t size) {
    std::vector<char> text(sodium_base64_encoded_len(size, kVariant));
    sodium_bin2base64(text.data(), text.size(), bytes, size, kVariant);
    return text.data();
}

bool FromBase64(const std::string& text, unsigned char* bytes, size_t size) {
    size_t written = 0;
    return sodium_base642bin(bytes, size, text.data(), text.size(), nullptr, &written, nullptr,
                             kVariant) == 0 &&
           written == size;
}

// Derives the hash; the password's UTF-8 bytes are wiped afterwards.
bool Derive(const std::wstring& password, const unsigned char* salt, unsigned long long ops,
            size_t memKiB, unsigned char* hash) {
    std::string utf8 = WideToUtf8(password);
    const bool ok = crypto_pwhash(hash, kHashBytes, utf8.data(), utf8.size(), salt, ops,
                                  memKiB * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
    sodium_memzero(utf8.data(), utf8.size());
    return ok;
}

}  // namespace

std::wstring HashPassword(const std::wstring& password) {
    if (!SodiumReady())
        return L"";
    unsigned char salt[kSaltBytes];
    unsigned char hash[kHashBytes];
    randombytes_buf(salt, sizeof salt);
    if (!Derive(password, salt, kOpsLimit, kMemLimitKiB, hash))
        return L"";
    const std::string entry = "$A2$" + std::to_string(kOpsLimit) + "$" +
                              std::to_string(kMemLimitKiB) + "$" + ToBase64(salt, sizeof salt) +
                              "$" + ToBase64(hash, sizeof hash);
    sodium_memzero(hash, sizeof hash);
    return Utf8ToWide(entry);
}

bool VerifyPassword(const std::wstring& entry, const std::wstring& password) {
    if (!SodiumReady())
        return false;
    const std::string text = WideToUtf8(entry);
    unsigned long long ops = 0;
    size_t memKiB = 0;
    char saltText[64] = {0};
    char hashText[64] = {0};
    int consumed = 0;
    if (std::sscanf(text.c_str(), "$A2$%llu$%zu$%63[A-Za-z0-9_-]$%63[A-Za-z0-9_-]%n", &ops, &memKiB,
                    saltText, hashText, &consumed) != 4 ||
        consumed != static_cast<int>(text.size())) {
        return false;
    }
    // Bounds keep a tampered entry from asking for absurd time or memory.
    if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > 10 || memKiB < 8 || memKiB > 262144)
        return false;
    unsigned char salt[kSaltBytes];
    unsigned char stored[kHashBytes];
    unsigned char computed[kHashBytes];
    if (!FromBase64(saltText, salt, sizeof salt) || !FromBase64(hashText, stored, sizeof stored)) {
        return false;
    }
    if (!Derive(password, salt, ops, memKiB, computed))
        return false;
    const bool match = sodium_memcmp(stored, computed, kHashBytes) == 0;
    sodium_memzero(computed, sizeof computed);
    return match;
}

bool IsHashedEntry(const std::wstring& entry) {
    return entry.starts_with(kHashPrefix);
}

bool CheckLoginPassword(const std::wstring& entry, const std::wstring& password,
                        std::wstring& upgraded) {
    upgraded.clear();
    if (IsHashedEntry(entry)) {
        return VerifyPassword(entry, password);
    }
    if (entry.empty() || !SodiumReady()) {
        return false;
    }
    // Compared in constant time over the longer length, so that the time taken tells nothing
    // about how much of the password was right.
    std::string stored = WideToUtf8(entry);
    std::string typed = WideToUtf8(password);
    const size_t length = std::max(stored.size(), typed.size());
    std::string left(length, '\0');
    std::string right(length, '\0');
    std::copy(stored.begin(), stored.end(), left.begin());
    std::copy(typed.begin(), typed.end(), right.begin());
    const bool match =
        stored.size() == typed.size() && sodium_memcmp(left.data(), right.data(), length) == 0;
    for (std::string* text : {&stored, &typed, &left, &right}) {
        sodium_memzero(text->data(), text->size());
    }
    if (match) {
        upgraded = HashPassword(password);
    }
    return match;
}

}  // namespace sim
