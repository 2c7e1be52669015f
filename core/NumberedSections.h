#pragma once
// Numbered sections of an INI-like file: a fixed prefix followed by an entry number ("DEV3",
// "ITEM_1_12"). The device-document scheme and the multi-file plan both keep their entries so;
// this is the one reader of such section names, so that both find the same sections.

#include <string_view>
#include <vector>

#include "platform/text/CString.h"

// The name of entry nEntry's section: prefix followed by nEntry in decimal.
CString NumberedSectionName(std::wstring_view prefix, int nEntry);

// The entry number a section name stands for, or -1 when it names none. Only the spelling
// NumberedSectionName gives names an entry: the prefix (in any case) followed by 1 to 10
// decimal digits, without sign or leading zeros, whose value is at most 2147483647.
int NumberedSectionIndex(const CString& section, std::wstring_view prefix);

// The entry numbers in 0..nCount-1 that one of sectionNames names, ascending and each once;
// empty when nCount <= 0. The time grows with the list, never with the count, so a damaged
// count costs no more than the file's own length.
std::vector<int> NumberedSectionsBelow(const std::vector<CString>& sectionNames,
                                       std::wstring_view prefix, int nCount);
