// The configuration password of the simulated host. "ENTRY" of section "SYSPAR" never holds
// the password itself: it holds a salted Argon2id hash (libsodium's crypto_pwhash), written
// compactly so that it fits the record's 63-character field:
//   $A2$<opslimit>$<memlimit in KiB>$<salt, base64>$<hash, base64>
// An empty "ENTRY" means no password.
#pragma once

#include <string>

namespace sim {

// The "ENTRY" text for a password; empty when hashing failed (out of memory).
std::wstring HashPassword(const std::wstring& password);

// True when the password matches the stored entry. A malformed entry matches nothing.
bool VerifyPassword(const std::wstring& entry, const std::wstring& password);

}  // namespace sim
