#pragma once
// The private-profile (INI file) functions, with the results Windows gives:
//
// - Files are read in the ANSI code page, or as UTF-16LE (UTF-8) when they start with that
//   byte-order mark, and written back in the encoding they were read in; a new file is ANSI
//   with CR LF line ends. Every line a write does not touch keeps its bytes.
// - Section and key names ignore case; the names a caller passes are trimmed at both ends, and
//   so are names and values in the file. Lines before the first "[section]" belong to the
//   section "". The first block of a section and the first line of a key win; later ones are
//   invisible to lookups. A header's name runs to its last "]" ("[a]b]" is "a]b"); lines
//   starting with ";" are comments; the first "=" of a line ends the key; a line without "="
//   is a key without a value. One pair of double quotes around a whole value is removed.
// - Parsed files are cached per path and re-read only when the file's size, times or identity
//   change (a file changed within the last two seconds is compared byte for byte, since its
//   times may not yet tell two versions apart). All functions are thread-safe.
//
// File names are logical names (platform/text/Paths.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/CString.h"

// Copies the value of key in section to buffer (at most size - 1 characters, zero-terminated)
// and returns the number of characters copied. An empty value copies "" and returns 0; a
// missing file, section or key copies the default (trailing blanks and one pair of enclosing
// quotes removed; null reads as ""). With key null, buffer receives the section's key names,
// with section null the file's section names, each zero-terminated, followed by one more zero;
// when they do not fit, the list is cut, ends in two zeros and the result is size - 2.
uint32_t GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key,
                                  const wchar_t* defaultValue, wchar_t* buffer, uint32_t size,
                                  const wchar_t* fileName);

// The value of key as an integer: optional sign, decimal digits (or hexadecimal after "0x")
// up to the first other character, wrapping at 32 bits; a value without digits gives 0. A
// missing key or an empty value gives defaultValue. The result is the 32-bit pattern, to be
// read as int by callers that allow negative values.
unsigned GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue,
                               const wchar_t* fileName);

// Files above this size are refused: they read as missing and are never written. A real
// configuration is far smaller (one with 256 pens is 0.3 MB), and a file this size already
// takes some hundred megabytes to hold parsed.
constexpr uint64_t kMaxProfileFileBytes = 16ull << 20;

// Sets key in section to value and writes the file at once. An existing key keeps its spelling
// and position; a new key goes after the last key line of its section; a new section goes at
// the end of the file. A null value removes the key line, a null key removes every block of
// the section. Returns nonzero (TRUE) on success; 0 (FALSE) when the file cannot be read or
// written (for example when its folder is missing), leaving the file as it was. The
// read-modify-write holds the lock beside the file (CFileLock::BesidePath), so that writers in
// other processes that take it lose none of each other's changes.
int WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const wchar_t* fileName);

// The arguments of one WritePrivateProfileStringW call.
struct ProfileWrite {
    CString section;
    std::optional<CString> key;    // none: remove the section
    std::optional<CString> value;  // none: remove the key
};
// Applies the writes in order, as that many WritePrivateProfileStringW calls would, and writes
// the file once, atomically: afterwards it holds exactly the bytes the calls would have left,
// or, when the result is 0 (FALSE), what it held before.
int WritePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const wchar_t* fileName);

namespace profile_internal {
struct Document;
}

// CProfileText: the bytes of a profile file parsed in memory, read and changed by the same rules
// as the functions above, without a file: for parsers that take their input from memory.
class CProfileText {
public:
    explicit CProfileText(std::string_view bytes);
    ~CProfileText();
    CProfileText(CProfileText&&) noexcept;
    CProfileText& operator=(CProfileText&&) noexcept;

    // What GetPrivateProfileStringW copies into a buffer of size characters.
    CString GetValue(const CString& section, const CString& key, const CString& def,
                     uint32_t size) const;
    // As GetProfileSectionNames and GetProfileKeyNames.
    std::vector<CString> GetSectionNames() const;
    std::vector<CString> GetKeyNames(const CString& section) const;
    // As WritePrivateProfileStrings, on memory.
    void Apply(const std::vector<ProfileWrite>& writes);
    // The bytes of the file as the writes left it.
    std::string Bytes() const;

private:
    std::unique_ptr<profile_internal::Document> m_document;
};

// The section names of a file, in file order, each once (first spelling). Empty for a missing
// file.
std::vector<CString> GetProfileSectionNames(const CString& fileName);
// The key names of a section (first block), in file order, each once (first spelling).
std::vector<CString> GetProfileKeyNames(const CString& fileName, const CString& section);
// Forgets every cached file, so that the next read parses from disk.
void FlushProfileCache();
