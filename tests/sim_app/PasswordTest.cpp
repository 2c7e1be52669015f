/*
 * Checks how a configuration password is stored and compared. HashPassword makes the entry to be
 * stored, VerifyPassword accepts only such hashed entries, and CheckLoginPassword also takes a
 * clear entry and then hands back its hash through the last argument.
 */
#include <gtest/gtest.h>

#include "sim/frame/SimPassword.h"

namespace {

TEST(Password, StoresASaltedHashThatFitsTheRecordAndChecksIt) {
    const std::wstring entry = sim::HashPassword(L"\u5BC6\u7801-1234");
    ASSERT_FALSE(entry.empty());
    // 63 characters leave room for the terminating zero.
    EXPECT_LE(entry.size(), 63u);  // "ENTRY" is a 64-character field
    EXPECT_EQ(entry.find(L"1234"), std::wstring::npos);
    EXPECT_NE(sim::HashPassword(L"\u5BC6\u7801-1234"), entry);  // salted

    EXPECT_TRUE(sim::VerifyPassword(entry, L"\u5BC6\u7801-1234"));
    EXPECT_FALSE(sim::VerifyPassword(entry, L"\u5BC6\u7801-1235"));
    EXPECT_FALSE(sim::VerifyPassword(entry, L""));
}

TEST(Password, MalformedOrTamperedEntriesMatchNothing) {
    const std::wstring entry = sim::HashPassword(L"secret");
    std::wstring tampered = entry;
    // Swapping in 'B' for 'A', and 'A' for anything else, guarantees that the last character
    // really changes.
    tampered.back() = tampered.back() == L'A' ? L'B' : L'A';
    // The clear text "secret" equals the password and must still be refused here.
    for (const std::wstring& bad :
         {std::wstring(L""), std::wstring(L"secret"), tampered, entry + L"x",
          std::wstring(L"$A2$99$8192$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAA"),
          entry.substr(0, entry.size() - 3)}) {
        EXPECT_FALSE(sim::VerifyPassword(bad, L"secret")) << std::string(bad.begin(), bad.end());
    }
}

TEST(Password, ALoginAcceptsAClearEntryOnlyForItsOwnTextAndHashesIt) {
    // Starting from "stale" shows that a refused login empties the argument instead of leaving it
    // untouched.
    std::wstring upgraded = L"stale";
    EXPECT_FALSE(sim::CheckLoginPassword(L"4711", L"4712", upgraded));
    EXPECT_TRUE(upgraded.empty());
    EXPECT_FALSE(sim::CheckLoginPassword(L"4711", L"47110", upgraded));
    EXPECT_FALSE(sim::CheckLoginPassword(L"", L"", upgraded));
    ASSERT_TRUE(sim::CheckLoginPassword(L"4711", L"4711", upgraded));
    EXPECT_TRUE(sim::VerifyPassword(upgraded, L"4711"));
    // A hashed entry is never compared as text, and needs no upgrade.
    std::wstring again = L"stale";
    EXPECT_FALSE(sim::CheckLoginPassword(upgraded, upgraded, again));
    ASSERT_TRUE(sim::CheckLoginPassword(upgraded, L"4711", again));
    EXPECT_TRUE(again.empty());
}

}  // namespace
