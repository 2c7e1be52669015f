// Reads arbitrary bytes as a device-document scheme (".mfa"), from memory by the direct store's
// rules, then writes the entries it read back over the same text, as a save over an old scheme
// does, and checks that they read back as written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devdoc/DevDocScheme.h"
#include "fuzz/support/FuzzScratch.h"
#include "platform/text/CodePage.h"
#include "platform/text/Profile.h"

using markui_fuzz::Check;

namespace {

// A value that reads back as it is written: no enclosing quotes (a reader takes one pair off),
// no blank at either end (a reader trims them; a value cut at the read buffer's size may end in
// one), and nothing the code page turns into "?".
bool ReadsBackAsWritten(const CString& value) {
    const std::wstring text(value.GetString());
    const bool quoted = text.size() >= 2 && text.front() == L'"' && text.back() == L'"';
    const auto blank = [](wchar_t ch) { return ch == L' ' || ch == L'\t'; };
    const bool padded = !text.empty() && (blank(text.front()) || blank(text.back()));
    return !quoted && !padded && text.size() == static_cast<size_t>(value.GetLength()) &&
           AnsiToWide(WideToAnsi(text)) == text;
}

bool Plain(const tagDevDocSchemeEntry& entry) {
    return ReadsBackAsWritten(entry.m_strDevID) && ReadsBackAsWritten(entry.m_strMainDev) &&
           ReadsBackAsWritten(entry.m_strAssDocNames) && ReadsBackAsWritten(entry.m_strAlias) &&
           ReadsBackAsWritten(entry.m_strParamName);
}

bool Same(const tagDevDocSchemeEntry& a, const tagDevDocSchemeEntry& b) {
    return a.m_strDevID == b.m_strDevID && a.m_strMainDev == b.m_strMainDev &&
           a.m_strAssDocNames == b.m_strAssDocNames && a.m_strAlias == b.m_strAlias &&
           a.m_strParamName == b.m_strParamName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CProfileText text(std::string(reinterpret_cast<const char*>(data), size));
    const int count = ReadSchemeCount(text);
    std::vector<tagDevDocSchemeEntry> entries;
    int previous = -1;
    for (int number : ReadSchemeEntryNumbers(text, count)) {
        Check(number > previous && number < count);
        previous = number;
        const tagDevDocSchemeEntry entry = ReadSchemeEntry(text, number);
        SplitSchemeDocNames(entry.m_strAssDocNames);
        if (Plain(entry)) {
            entries.push_back(entry);
        }
    }
    text.Apply(SchemeWrites(entries));
    // Read from the text as it stands and as its bytes parse again.
    const CProfileText reread(text.Bytes());
    for (const CProfileText* written : {static_cast<const CProfileText*>(&text), &reread}) {
        Check(ReadSchemeCount(*written) == static_cast<int>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            Check(Same(ReadSchemeEntry(*written, static_cast<int>(i)), entries[i]));
        }
    }
    return 0;
}
