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

// True when entry has the hashed form ("$A2$..."), well formed or not.
bool IsHashedEntry(const std::wstring& entry);

// Checks a password at a login against an "ENTRY" of either form: a hash, or the clear text
// that configurations from before hashing still hold. A clear entry is accepted once: when it
// matches, upgraded receives the hash that is to replace it (empty when hashing failed);
// otherwise upgraded is emptied.
bool CheckLoginPassword(const std::wstring& entry, const std::wstring& password,
                        std::wstring& upgraded);

}  // namespace sim
