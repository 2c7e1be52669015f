#pragma once
// The device-document scheme file (".mfa"): a whole association saved as settings text.
// Section "DEVCOUNT" holds "COUNT", the number of device entries; sections "DEV0" to
// "DEV<COUNT-1>" hold one device each: "DEVID", "MainDev" ("YES" for the main card, otherwise
// empty), "AssDocNames" (the associated documents' full paths joined by ";"), "DevAliasName"
// and "ParamName". The file is read and written through a configuration store in direct mode:
// a scheme is written in one atomic replace, and keys keep their place in an existing file.

#include <vector>

#include "core/IniFile.h"
#include "platform/text/CString.h"
#include "platform/text/Profile.h"

inline constexpr const wchar_t* kSchemeMainDevYes = L"YES";

// One "DEV%d" section.
struct tagDevDocSchemeEntry {
    CString m_strDevID;
    CString m_strMainDev;
    CString m_strAssDocNames;
    CString m_strAlias;
    CString m_strParamName;
};

// Why the file at path cannot be read as a scheme, as the end of a sentence ("is empty"); empty
// when it can, or when there is no file (a missing scheme reads as none). A file that is empty,
// binary or not ANSI text (NUL bytes, as UTF-16 has), or larger than 16 MiB, would read as a
// scheme without devices: a load refuses it and says why.
CString SchemeFileProblem(const CString& path);

// The name of entry k's section: "DEV%d".
CString SchemeEntrySection(int nEntry);

// Each reader comes twice: for the scheme's store (direct mode, the file itself) and for a
// scheme's bytes parsed in memory by the same rules (CProfileText), which give the same answers.

// "DEVCOUNT"/"COUNT" read as _wtoi reads it; 0 when the file or the key is missing.
int ReadSchemeCount(const CIniFile& store);
int ReadSchemeCount(const CProfileText& text);

// The entry numbers below nCount, ascending, whose section the file holds. Entries without a
// section read as empty entries, which match no device, so a reader need not visit them; this
// keeps a damaged count from costing more than the file's own length.
std::vector<int> ReadSchemeEntryNumbers(const CIniFile& store, int nCount);
std::vector<int> ReadSchemeEntryNumbers(const CProfileText& text, int nCount);

// Entry k's values, each read with an empty default.
tagDevDocSchemeEntry ReadSchemeEntry(const CIniFile& store, int nEntry);
tagDevDocSchemeEntry ReadSchemeEntry(const CProfileText& text, int nEntry);

// The writes of a scheme: "COUNT" and then every entry's keys in the order above.
std::vector<ProfileWrite> SchemeWrites(const std::vector<tagDevDocSchemeEntry>& entries);
// Writes the scheme into the store in one atomic replace. Sections of earlier, longer schemes
// beyond the new count stay in the file; readers never look at them. True when the file took
// every value; false when it could not be written.
bool WriteScheme(CIniFile& store, const std::vector<tagDevDocSchemeEntry>& entries);

// Joins document paths with ";" (no separator after the last); SplitSchemeDocNames gives back
// the non-empty, trimmed pieces.
CString JoinSchemeDocNames(const std::vector<CString>& paths);
std::vector<CString> SplitSchemeDocNames(const CString& names);
