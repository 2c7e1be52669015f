/*
 * Reads and writes device-document schemes and checks a file before it is read as one. Two small
 * reader classes give a configuration store and a text in memory the same calls, and the templates
 * CountOf, EntryNumbersOf and EntryOf do the reading for both. A caller reads the count first,
 * passes it on to get the entry numbers, and then reads each entry by its number. Writing goes
 * through one list of key writes, which WriteScheme applies to a store in a single commit.
 */
#include "devdoc/DevDocScheme.h"

#include "core/NumberedSections.h"
#include "core/SplitString.h"
#include "platform/text/FileSystem.h"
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
constexpr const wchar_t* kEntrySectionPrefix = L"DEV";

}  // namespace

CString SchemeEntrySection(int nEntry) {
    return NumberedSectionName(kEntrySectionPrefix, nEntry);
}

namespace {

// A scheme's bytes in memory, read as the scheme's direct store reads its file: values cut at
// 259 characters, an empty value read as the default.
class TextReader {
public:
    explicit TextReader(const CProfileText& text) : m_text(text) {}
    CString GetString(const CString& section, const CString& key, const CString& def) const {
        const CString value = m_text.GetValue(section, key, def, kDirectBufferChars);
        return value.IsEmpty() ? def : value;
    }
    std::vector<CString> SectionNames() const { return m_text.GetSectionNames(); }

private:
    static constexpr uint32_t kDirectBufferChars = 260;
    // A reference, so a reader must not outlive its text; the functions below build one as a
    // temporary for a single call.
    const CProfileText& m_text;
};

// Offers the same two members as TextReader, which is all the templates below ask of a reader. A
// change to one class's signatures needs the same change in the other.
class StoreReader {
public:
    explicit StoreReader(const CIniFile& store) : m_store(store) {}
    CString GetString(const CString& section, const CString& key, const CString& def) const {
        return m_store.GetString(section, key, def);
    }
    // The names are read from the file at the store's path, not asked of the store, so values held
    // back in the store and not yet written add no section here.
    std::vector<CString> SectionNames() const { return GetProfileSectionNames(m_store.GetPath()); }

private:
    const CIniFile& m_store;
};

template <class Reader>
int CountOf(const Reader& reader) {
    // _wtoi gives 0 for text that does not start with a number and can give a negative count;
    // NumberedSectionsBelow answers both with an empty list.
    return _wtoi(reader.GetString(kCountSection, kCountKey, L"0"));
}

template <class Reader>
std::vector<int> EntryNumbersOf(const Reader& reader, int nCount) {
    // Only the spelling SchemeEntrySection gives names an entry, since readers look the
    // sections up by that spelling.
    return NumberedSectionsBelow(reader.SectionNames(), kEntrySectionPrefix, nCount);
}

template <class Reader>
tagDevDocSchemeEntry EntryOf(const Reader& reader, int nEntry) {
    const CString section = SchemeEntrySection(nEntry);
    tagDevDocSchemeEntry entry;
    entry.m_strDevID = reader.GetString(section, kDevIdKey, L"");
    entry.m_strMainDev = reader.GetString(section, kMainDevKey, L"");
    entry.m_strAssDocNames = reader.GetString(section, kDocNamesKey, L"");
    entry.m_strAlias = reader.GetString(section, kAliasKey, L"");
    entry.m_strParamName = reader.GetString(section, kParamKey, L"");
    return entry;
}

}  // namespace

int ReadSchemeCount(const CIniFile& store) {
    return CountOf(StoreReader(store));
}

int ReadSchemeCount(const CProfileText& text) {
    return CountOf(TextReader(text));
}

std::vector<int> ReadSchemeEntryNumbers(const CIniFile& store, int nCount) {
    return EntryNumbersOf(StoreReader(store), nCount);
}

std::vector<int> ReadSchemeEntryNumbers(const CProfileText& text, int nCount) {
    return EntryNumbersOf(TextReader(text), nCount);
}

tagDevDocSchemeEntry ReadSchemeEntry(const CIniFile& store, int nEntry) {
    return EntryOf(StoreReader(store), nEntry);
}

tagDevDocSchemeEntry ReadSchemeEntry(const CProfileText& text, int nEntry) {
    return EntryOf(TextReader(text), nEntry);
}

// An entry's place in the vector becomes its section number, so the sections run from DEV0 without
// gaps. Two entries give 11 writes: COUNT as "2", then five keys each for DEV0 and DEV1. Empty
// values are written too, so that they replace what an earlier scheme left under the same key.
std::vector<ProfileWrite> SchemeWrites(const std::vector<tagDevDocSchemeEntry>& entries) {
    std::vector<ProfileWrite> writes;
    writes.push_back({kCountSection, CString(kCountKey),
                      CString(WinFormat(L"%d", static_cast<int>(entries.size())))});
    for (size_t i = 0; i < entries.size(); ++i) {
        const tagDevDocSchemeEntry& entry = entries[i];
        const CString section = SchemeEntrySection(static_cast<int>(i));
        writes.push_back({section, CString(kDevIdKey), entry.m_strDevID});
        writes.push_back({section, CString(kMainDevKey), entry.m_strMainDev});
        writes.push_back({section, CString(kDocNamesKey), entry.m_strAssDocNames});
        writes.push_back({section, CString(kAliasKey), entry.m_strAlias});
        writes.push_back({section, CString(kParamKey), entry.m_strParamName});
    }
    return writes;
}

bool WriteScheme(CIniFile& store, const std::vector<tagDevDocSchemeEntry>& entries) {
    // One replace of the file for the whole scheme: a kill never leaves old and new entries
    // mixed.
    store.HoldWrites();
    // SchemeWrites fills key and value in every write it makes, so both can be dereferenced
    // without a test.
    for (const ProfileWrite& write : SchemeWrites(entries)) {
        store.SetString(write.section, *write.key, *write.value);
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

CString SchemeFileProblem(const CString& path) {
    if (!PathExists(path)) {
        return CString();
    }
    std::string bytes;
    bool tooLarge = false;
    // tooLarge tells the two failures apart: the size limit was passed, or the file could not be
    // read at all.
    if (!ReadFileBytesAtMost(path, bytes, kMaxProfileFileBytes, &tooLarge)) {
        return tooLarge ? L"is larger than 16 MiB, more than any scheme holds"
                        : L"cannot be read (it is not a regular file, or not readable)";
    }
    if (bytes.empty()) {
        return L"is empty";
    }
    // NUL would also fail the control-character test below; testing it first gives UTF-16 text a
    // message of its own.
    if (bytes.find('\0') != std::string::npos) {
        return L"is not a scheme: it holds NUL bytes (binary data or UTF-16 text)";
    }
    // The cast to unsigned char matters: where char is signed, ANSI letters from 0x80 up would be
    // negative, fall below 0x20 and make a good scheme look binary.
    const bool control = std::any_of(bytes.begin(), bytes.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
    });
    return control ? L"is not a scheme: it is binary data" : CString();
}
