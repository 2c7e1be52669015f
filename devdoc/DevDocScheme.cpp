#include "devdoc/DevDocScheme.h"

#include <algorithm>

#include "core/SplitString.h"
#include "platform/text/Profile.h"
#include "platform/text/WinFormat.h"

namespace {

constexpr const wchar_t* kCountSection = L"DEVCOUNT";
constexpr const wchar_t* kCountKey = L"COUNT";
constexpr const wchar_t* kDevIdKey = L"DEVID";
constexpr const wchar_t* kMainDevKey = L"MainDev";
constexpr const wchar_t* kDocNamesKey = L"AssDocNames";
constexpr const wchar_t* kAliasKey = L"DevAliasName";
constexpr const wchar_t* kParamKey = L"ParamName";
constexpr const wchar_t* kDocSeparator = L";";

// The entry number a section name stands for ("DEV12" -> 12), or -1. Only the spelling
// SchemeEntrySection gives (no sign, no leading zeros) names an entry, since readers look the
// sections up by that spelling.
int EntryNumberOf(const CString& section) {
    const std::wstring_view name = section.View();
    if (name.size() < 4 || name.size() > 13) {
        return -1;
    }
    CString prefix(name.substr(0, 3));
    if (prefix.CompareNoCase(L"DEV") != 0) {
        return -1;
    }
    const std::wstring_view digits = name.substr(3);
    if (digits.size() > 1 && digits.front() == L'0') {
        return -1;
    }
    long long number = 0;
    for (wchar_t ch : digits) {
        if (ch < L'0' || ch > L'9') {
            return -1;
        }
        number = number * 10 + (ch - L'0');
    }
    return number > 0x7FFFFFFF ? -1 : static_cast<int>(number);
}

}  // namespace

CString SchemeEntrySection(int nEntry) {
    CString section;
    section.Format(L"DEV%d", nEntry);
    return section;
}

int ReadSchemeCount(const CIniFile& store) {
    return _wtoi(store.GetString(kCountSection, kCountKey, L"0"));
}

std::vector<int> ReadSchemeEntryNumbers(const CIniFile& store, int nCount) {
    std::vector<int> numbers;
    if (nCount <= 0) {
        return numbers;
    }
    for (const CString& section : GetProfileSectionNames(store.GetPath())) {
        const int number = EntryNumberOf(section);
        if (number >= 0 && number < nCount) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

tagDevDocSchemeEntry ReadSchemeEntry(const CIniFile& store, int nEntry) {
    const CString section = SchemeEntrySection(nEntry);
    tagDevDocSchemeEntry entry;
    entry.m_strDevID = store.GetString(section, kDevIdKey, L"");
    entry.m_strMainDev = store.GetString(section, kMainDevKey, L"");
    entry.m_strAssDocNames = store.GetString(section, kDocNamesKey, L"");
    entry.m_strAlias = store.GetString(section, kAliasKey, L"");
    entry.m_strParamName = store.GetString(section, kParamKey, L"");
    return entry;
}

bool WriteScheme(CIniFile& store, const std::vector<tagDevDocSchemeEntry>& entries) {
    // One replace of the file for the whole scheme: a kill never leaves old and new entries
    // mixed.
    store.HoldWrites();
    store.SetInt(kCountSection, kCountKey, static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const tagDevDocSchemeEntry& entry = entries[i];
        const CString section = SchemeEntrySection(static_cast<int>(i));
        store.SetString(section, kDevIdKey, entry.m_strDevID);
        store.SetString(section, kMainDevKey, entry.m_strMainDev);
        store.SetString(section, kDocNamesKey, entry.m_strAssDocNames);
        store.SetString(section, kAliasKey, entry.m_strAlias);
        store.SetString(section, kParamKey, entry.m_strParamName);
    }
    return store.CommitWrites();
}

CString JoinSchemeDocNames(const std::vector<CString>& paths) {
    CString joined;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) {
            joined += kDocSeparator;
        }
        joined += paths[i];
    }
    return joined;
}

std::vector<CString> SplitSchemeDocNames(const CString& names) {
    return SplitString(names, kDocSeparator);
}
