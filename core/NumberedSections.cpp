/*
 * Builds section names from a prefix and an entry number and reads them back, refusing spellings
 * that would give one entry two names.
 */
#include "core/NumberedSections.h"

#include <algorithm>

namespace {

constexpr size_t kMaxDigits = 10;
constexpr long long kMaxEntry = 0x7FFFFFFF;

}  // namespace

CString NumberedSectionName(std::wstring_view prefix, int nEntry) {
    CString name;
    name.Format(L"%s%d", CString(prefix).GetString(), nEntry);
    return name;
}

int NumberedSectionIndex(const CString& section, std::wstring_view prefix) {
    const std::wstring_view name = section.View();
    // At least one digit must follow the prefix. The cap of ten digits also keeps number at
    // 9999999999 or less, far inside long long, so the range test can wait until the end.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + kMaxDigits) {
        return -1;
    }
    if (CString(name.substr(0, prefix.size())).CompareNoCase(CString(prefix).GetString()) != 0) {
        return -1;
    }
    const std::wstring_view digits = name.substr(prefix.size());
    // "DEV0" passes, while "DEV03" gives -1 instead of standing for the same entry as "DEV3".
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
    return number > kMaxEntry ? -1 : static_cast<int>(number);
}

std::vector<int> NumberedSectionsBelow(const std::vector<CString>& sectionNames,
                                       std::wstring_view prefix, int nCount) {
    std::vector<int> numbers;
    if (nCount <= 0) {
        return numbers;
    }
    for (const CString& section : sectionNames) {
        const int number = NumberedSectionIndex(section, prefix);
        if (number >= 0 && number < nCount) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    // "DEV3" and "dev3" both give 3; unique drops only neighbours, so the sort must come first.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}
