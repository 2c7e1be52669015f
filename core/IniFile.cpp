#include "core/IniFile.h"

#include <algorithm>
#include <cstdint>

#include "core/RunLog.h"
#include "core/SplitString.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Sync.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/text/Profile.h"

namespace {

constexpr DWORD kLockWaitMs = 5000;
// The buffer of the direct-mode reads: values longer than 259 characters come back cut.
constexpr DWORD kDirectBufferChars = 260;
constexpr std::wstring_view kLineEnd = L"\r\n";
constexpr std::wstring_view kFileBegin = L"[FileBegin]\r\n";
constexpr std::wstring_view kFileEnd = L"[FileEnd]\r\n";
constexpr std::wstring_view kFileEndName = L"fileend";
constexpr std::wstring_view kBackupFolder = L"AutoSave\\";
// Files whose stores keep changes only when their users call Save.
constexpr const wchar_t* kNotSavedOnDestroy[] = {L"config\\DlgPar.cfg", L"config\\CardPar.cfg",
                                                 L"config\\QorCustom.cfg"};

wchar_t LowerChar(wchar_t ch) {
    if (ch < 0x80) {
        return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
    }
    return FoldCase(ch);
}

// Writes the lower-cased name at out. An ASCII name, as names nearly always are, needs only the
// first loop, which has no calls and so compiles to vector code.
void LowerInto(std::wstring_view name, wchar_t* out) {
    uint32_t bits = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const wchar_t ch = name[i];
        bits |= static_cast<uint32_t>(ch);
        out[i] = (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
    }
    if (bits >= 0x80) {
        for (size_t i = 0; i < name.size(); ++i) {
            out[i] = LowerChar(name[i]);
        }
    }
}

std::wstring Lower(std::wstring_view name) {
    std::wstring lower(name.size(), L'\0');
    LowerInto(name, lower.data());
    return lower;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerChar(a[i]) != LowerChar(b[i])) {
            return false;
        }
    }
    return true;
}

// Calls use(lower-cased name) without a heap copy for the short names lookups see.
template <class Use>
auto WithLower(std::wstring_view name, Use&& use) {
    constexpr size_t kShort = 96;
    if (name.size() > kShort) {
        const std::wstring lower = Lower(name);
        return use(std::wstring_view(lower));
    }
    wchar_t buffer[kShort];
    LowerInto(name, buffer);
    return use(std::wstring_view(buffer, name.size()));
}

// Inserts the lower-cased key unless it is there already. Saved files list keys in ascending
// order, so the end of the map is tried first.
template <class Map, class Make>
typename Map::iterator InsertFirstWins(Map& map, std::wstring_view key, Make&& make) {
    if (map.empty() || map.rbegin()->first < key) {
        return map.emplace_hint(map.end(), key, make());
    }
    auto found = map.lower_bound(key);
    if (found != map.end() && found->first == key) {
        return found;
    }
    return map.emplace_hint(found, key, make());
}

bool IsAscii(wchar_t ch) {
    return static_cast<char32_t>(ch) < 0x80;
}

// True when the ANSI code page writes ASCII as it is, as every Windows ANSI code page does; then
// only the other runs of a text need the converter, and a configuration is almost all ASCII.
bool AnsiKeepsAscii() {
    std::wstring probe;
    std::string expected;
    for (int ch = 1; ch < 0x80; ++ch) {
        probe.push_back(static_cast<wchar_t>(ch));
        expected.push_back(static_cast<char>(ch));
    }
    return WideToAnsi(probe) == expected;
}

// Appends ASCII text as its bytes.
void AppendAscii(std::string& bytes, std::wstring_view text) {
    const size_t start = bytes.size();
    bytes.resize(start + text.size());
    std::transform(text.begin(), text.end(), bytes.begin() + static_cast<ptrdiff_t>(start),
                   [](wchar_t ch) { return static_cast<char>(ch); });
}

// Appends text in the ANSI code page.
void AppendAnsi(std::string& bytes, std::wstring_view text, bool keepsAscii) {
    if (!keepsAscii) {
        bytes.append(WideToAnsi(text));
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && IsAscii(text[end])) {
            ++end;
        }
        AppendAscii(bytes, text.substr(i, end - i));
        i = end;
        while (end < text.size() && !IsAscii(text[end])) {
            ++end;
        }
        if (end > i) {
            bytes.append(WideToAnsi(text.substr(i, end - i)));
            i = end;
        }
    }
}

// Appends one entry line "key=value" CR LF: as its bytes, in one piece, when it is all ASCII,
// as it nearly always is, otherwise through AppendAnsi.
void AppendEntryLine(std::string& bytes, std::wstring_view key, std::wstring_view value,
                     bool keepsAscii) {
    if (keepsAscii) {
        const size_t start = bytes.size();
        bytes.resize(start + key.size() + value.size() + 3);
        char* out = bytes.data() + start;
        // The copy also collects the bits of every code unit: above 0x7F, the line was not ASCII.
        uint32_t bits = 0;
        for (const wchar_t ch : key) {
            bits |= static_cast<uint32_t>(ch);
            *out++ = static_cast<char>(ch);
        }
        *out++ = '=';
        for (const wchar_t ch : value) {
            bits |= static_cast<uint32_t>(ch);
            *out++ = static_cast<char>(ch);
        }
        *out++ = '\r';
        *out = '\n';
        if (bits < 0x80) {
            return;
        }
        bytes.resize(start);
    }
    AppendAnsi(bytes, key, keepsAscii);
    AppendAnsi(bytes, L"=", keepsAscii);
    AppendAnsi(bytes, value, keepsAscii);
    AppendAnsi(bytes, kLineEnd, keepsAscii);
}

// Lines of the run log about what a store did not write.
void Report(const CString& text) {
    CRunLog::Instance()->Write(kRunLogWarning, L"%s", text);
}

bool IsAnsiText(std::string_view bytes) {
    return !bytes.starts_with(kUtf8Bom) && !bytes.starts_with(kUtf16LeBom) &&
           bytes.find('\0') == std::string_view::npos;
}

// Why text, decoded from bytes and parsed with the given result, is not the file's content
// whole and exactly; empty when it is. Save always starts a file with "[FileBegin]" and ends it
// with "[FileEnd]": a file that has the first and not the last was cut short.
CString ReadProblemOf(std::string_view bytes, std::wstring_view text, int result) {
    if (!IsAnsiText(bytes)) {
        return L"is not text in the ANSI code page (it has a byte-order mark or NUL bytes)";
    }
    if (text.find(kReplacementChar) != std::wstring_view::npos && WideToAnsi(text) != bytes) {
        return L"holds bytes that the ANSI code page cannot decode";
    }
    if (result != 1 && TrimView(text).starts_with(kFileBegin.substr(0, kFileBegin.size() - 2))) {
        return L"is cut short (it has no [FileEnd] line)";
    }
    return CString();
}

CString DirectRead(const CString& section, const CString& key, const CString& def,
                   const CString& path, bool& found) {
    wchar_t buffer[kDirectBufferChars];
    const DWORD length =
        GetPrivateProfileStringW(section, key, def, buffer, kDirectBufferChars, path);
    found = length != 0;
    return found ? CString(buffer, static_cast<int>(length)) : CString();
}

// The files TakeLostChanges answers. Never destroyed: stores may be destroyed during static
// destruction.
struct LostFiles {
    std::mutex mutex;
    std::vector<CString> files;
};

LostFiles& LostChanges() {
    static LostFiles* lost = new LostFiles;
    return *lost;
}

}  // namespace

CIniFile::CIniFile(const CString& name, bool bAbsolute, Access access) : m_access(access) {
    if (bAbsolute) {
        m_strPath = name;
        return;
    }
    m_strAppFolder = GetModuleFolder();
    m_strPath = m_strAppFolder + name;
    if (Load() != 1) {
        RecoverFromBackup();
    }
}

CIniFile::~CIniFile() {
    bool saveOnDestroy = true;
    for (const wchar_t* exempt : kNotSavedOnDestroy) {
        if (m_strPath.Find(exempt) >= 0) {
            saveOnDestroy = false;
        }
    }
    if (saveOnDestroy && m_bChanged && m_access == Access::Normal && m_strReadProblem.IsEmpty() &&
        !Save()) {
        ReportLost();
    } else if (saveOnDestroy && m_bChanged && !m_strReadProblem.IsEmpty()) {
        Save();  // refuses, and says why
    }
    if (!m_heldWrites.empty() && !CommitWrites()) {
        ReportLost();
    }
    if (m_hLock != nullptr) {
        CloseHandle(m_hLock);
    }
}

void CIniFile::ReportLost() const {
    const std::string refusal = WriteRefusal(m_strPath);
    Report(L"configuration: the changes to " + m_strPath + L" are lost: the file " +
           (refusal.empty() ? CString(L"cannot be written") : CString(Utf8ToWide(refusal))));
    const std::lock_guard lock(LostChanges().mutex);
    LostChanges().files.push_back(m_strPath);
}

std::vector<CString> CIniFile::TakeLostChanges() {
    std::vector<CString> files;
    const std::lock_guard lock(LostChanges().mutex);
    files.swap(LostChanges().files);
    return files;
}

void CIniFile::RecoverFromBackup() {
    const CString mainPath = m_strPath;
    const int lastSeparator = std::max(mainPath.ReverseFind(L'\\'), mainPath.ReverseFind(L'/'));
    const CString backupPath =
        mainPath.Left(lastSeparator + 1) + kBackupFolder.data() + mainPath.Mid(lastSeparator + 1);
    m_strPath = backupPath;
    if (Load() == 1 && m_access == Access::Normal) {
        CopyFileTo(backupPath, mainPath);
    }
    m_strPath = mainPath;
}

int CIniFile::Load() {
    std::string bytes;
    if (!ReadBytes(m_strPath, bytes)) {
        return -1;
    }
    // Nothing thrown leaves the store: a file there is no memory to hold reads as unreadable.
    try {
        const std::wstring text = AnsiToWide(bytes);
        if (text.empty()) {
            return -1;
        }
        const int result = LoadText(text);
        m_strReadProblem = ReadProblemOf(bytes, text, result);
        return result;
    } catch (const std::bad_alloc&) {
        m_index.Clear();
        m_bIndexed = false;
        m_mapSections.clear();
        m_bLoaded = false;
        m_strReadProblem = L"cannot be read: there is not enough memory";
        return -1;
    }
}

bool CIniFile::ReadBytes(const CString& path, std::string& bytes) {
    FileStatus status;
    if (GetFileStatus(path, status) && status.size > kMaxProfileFileBytes) {
        m_strReadProblem = L"is larger than 16 MiB, more than any configuration holds";
        return false;
    }
    WaitLock();
    bool read = false;
    try {
        read = ReadFileBytes(path, bytes) && !bytes.empty() && bytes.size() <= kMaxProfileFileBytes;
    } catch (const std::bad_alloc&) {
        bytes.clear();
    }
    ReleaseLock();
    return read;
}

int CIniFile::LoadText(std::wstring_view text) {
    m_index.Clear();
    m_bIndexed = false;
    m_mapSections.clear();
    m_bChanged = false;
    int result = 0;
    tagIniSection current = NewSection(CString());
    auto commit = [this](tagIniSection&& section) {
        WithLower(section.strName.View(), [&](std::wstring_view lowerName) {
            InsertFirstWins(m_mapSections, lowerName, [&section] { return std::move(section); });
        });
    };
    ForEachSplitPiece(text, kLineEnd, [&](std::wstring_view line) {
        const size_t equals = line.find(L'=');
        if (equals != std::wstring_view::npos) {
            const std::wstring_view key = TrimView(line.substr(0, equals));
            if (key.empty()) {
                return;
            }
            const std::wstring_view value = TrimView(line.substr(equals + 1));
            WithLower(key, [&](std::wstring_view lowerKey) {
                InsertFirstWins(current.mapEntries, lowerKey, [key, value] {
                    return tagIniEntry{CString(key), CString(value)};
                });
            });
            return;
        }
        if (line.front() != L'[' || line.find(L']') != line.size() - 1) {
            return;
        }
        const std::wstring_view name = line.substr(1, line.size() - 2);
        if (!EqualNoCase(name, current.strName.View())) {
            if (current.strName.IsEmpty()) {
                // Entries before the first header belong to the first section.
                current.strName = CString(name);
            } else {
                commit(std::move(current));
                current = NewSection(CString(name));
            }
        }
        if (EqualNoCase(name, kFileEndName)) {
            result = 1;
        }
    });
    if (!current.mapEntries.empty()) {
        commit(std::move(current));
    }
    m_bLoaded = true;
    return result;
}

tagIniSection CIniFile::NewSection(const CString& name) {
    return tagIniSection{name, IniEntryMap(&m_memory)};
}

void CIniFile::IndexEntries() const {
    size_t count = 0;
    for (const auto& [lowerName, section] : m_mapSections) {
        count += section.mapEntries.size();
    }
    m_index.Clear();
    m_index.Reserve(count);
    for (const auto& [lowerName, section] : m_mapSections) {
        for (const auto& item : section.mapEntries) {
            m_index.Add(lowerName, item);
        }
    }
}

void CIniFile::EntryIndex::Clear() {
    m_slots.clear();
    m_count = 0;
}

void CIniFile::EntryIndex::Reserve(size_t count) {
    size_t size = 16;
    while (size < 2 * count) {
        size *= 2;
    }
    if (size <= m_slots.size()) {
        return;
    }
    std::vector<Slot> old(size);
    old.swap(m_slots);
    for (const Slot& slot : old) {
        if (slot.item != nullptr) {
            Place(slot);
        }
    }
}

void CIniFile::EntryIndex::Add(const std::wstring& section, const IniEntryMap::value_type& item) {
    Reserve(m_count + 1);
    Place(Slot{Hash(section, item.first), &section, &item});
    ++m_count;
}

const tagIniEntry* CIniFile::EntryIndex::Find(std::wstring_view section,
                                              std::wstring_view key) const {
    if (m_slots.empty()) {
        return nullptr;
    }
    const uint64_t hash = Hash(section, key);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask; m_slots[at].item != nullptr; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.hash == hash && slot.item->first == key && *slot.section == section) {
            return &slot.item->second;
        }
    }
    return nullptr;
}

uint64_t CIniFile::EntryIndex::Hash(std::wstring_view section, std::wstring_view key) {
    // FNV-1a over the code units of both names, which are short.
    constexpr uint64_t kPrime = 0x100000001b3ull;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::wstring_view part : {section, key}) {
        for (const wchar_t ch : part) {
            hash = (hash ^ static_cast<uint32_t>(ch)) * kPrime;
        }
        hash = (hash ^ 0xFFFFFFFFu) * kPrime;  // ends the part: ("ab", "c") is not ("a", "bc")
    }
    return hash;
}

void CIniFile::EntryIndex::Place(const Slot& slot) {
    const size_t mask = m_slots.size() - 1;
    size_t at = slot.hash & mask;
    while (m_slots[at].item != nullptr) {
        at = (at + 1) & mask;
    }
    m_slots[at] = slot;
}

std::string CIniFile::BuildBytes() const {
    std::string bytes;
    if (m_mapSections.empty()) {
        return bytes;
    }
    const bool keepsAscii = AnsiKeepsAscii();
    AppendAnsi(bytes, kFileBegin, keepsAscii);
    for (const auto& [lowerName, section] : m_mapSections) {
        if (section.mapEntries.empty()) {
            continue;
        }
        AppendAnsi(bytes, L"[", keepsAscii);
        AppendAnsi(bytes, section.strName.View(), keepsAscii);
        AppendAnsi(bytes, L"]", keepsAscii);
        AppendAnsi(bytes, kLineEnd, keepsAscii);
        for (const auto& [lowerKey, entry] : section.mapEntries) {
            AppendEntryLine(bytes, entry.strKey.View(), entry.strValue.View(), keepsAscii);
        }
    }
    AppendAnsi(bytes, kFileEnd, keepsAscii);
    return bytes;
}

std::wstring CIniFile::BuildText() const {
    return AnsiToWide(BuildBytes());
}

bool CIniFile::Save() {
    if (!m_bLoaded || m_access == Access::ReadOnly) {
        return false;
    }
    if (!m_strReadProblem.IsEmpty()) {
        Report(L"configuration: " + m_strPath + L" is not written back: it " + m_strReadProblem);
        platform::Metrics().CountConfigSave(false);
        return false;
    }
    WaitLock();
    const std::string bytes = BuildBytes();
    const bool written = WriteFileAtomic(m_strPath, bytes);
    // Released on the failure path too: a store whose file cannot be written must not keep the
    // next reader or writer waiting for the lock.
    ReleaseLock();
    platform::Metrics().CountConfigSave(written);
    if (written) {
        m_bChanged = false;
    }
    return written;
}

void CIniFile::HoldWrites() {
    m_bHoldWrites = true;
}

bool CIniFile::CommitWrites() {
    m_bHoldWrites = false;
    std::vector<ProfileWrite> writes;
    writes.swap(m_heldWrites);
    return writes.empty() ||
           (m_access == Access::Normal && WritePrivateProfileStrings(writes, m_strPath) != 0);
}

const tagIniEntry* CIniFile::FindEntry(std::wstring_view section, std::wstring_view key) const {
    if (!m_bIndexed.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_indexMutex);
        if (!m_bIndexed.load(std::memory_order_relaxed)) {
            try {
                IndexEntries();
                m_bIndexed.store(true, std::memory_order_release);
            } catch (const std::bad_alloc&) {
                // No memory for the index: this lookup walks the maps, the next one tries again.
                m_index.Clear();
                return FindInMaps(section, key);
            }
        }
    }
    return WithLower(section, [&](std::wstring_view lowerSection) {
        return WithLower(
            key, [&](std::wstring_view lowerKey) { return m_index.Find(lowerSection, lowerKey); });
    });
}

const tagIniEntry* CIniFile::FindInMaps(std::wstring_view section, std::wstring_view key) const {
    const auto foundSection =
        WithLower(section, [this](std::wstring_view lower) { return m_mapSections.find(lower); });
    if (foundSection == m_mapSections.end()) {
        return nullptr;
    }
    const auto& entries = foundSection->second.mapEntries;
    const auto foundEntry =
        WithLower(key, [&entries](std::wstring_view lower) { return entries.find(lower); });
    return foundEntry == entries.end() ? nullptr : &foundEntry->second;
}

CString CIniFile::GetString(const CString& section, const CString& key, const CString& def) const {
    if (!m_bLoaded) {
        bool found = false;
        CString value = DirectRead(section, key, def, m_strPath, found);
        return found ? value : def;
    }
    const tagIniEntry* entry = FindEntry(section.View(), key.View());
    return entry ? entry->strValue : def;
}

int CIniFile::GetInt(const CString& section, const CString& key, int def) const {
    if (!m_bLoaded) {
        return static_cast<int>(GetPrivateProfileIntW(section, key, def, m_strPath));
    }
    const tagIniEntry* entry = FindEntry(section.View(), key.View());
    return entry ? _wtoi(entry->strValue) : def;
}

float CIniFile::GetFloat(const CString& section, const CString& key, float def) const {
    if (!m_bLoaded) {
        bool found = false;
        const CString value = DirectRead(section, key, L"", m_strPath, found);
        return found ? static_cast<float>(_wtof(value)) : def;
    }
    const tagIniEntry* entry = FindEntry(section.View(), key.View());
    return entry ? static_cast<float>(_wtof(entry->strValue)) : def;
}

bool CIniFile::SetString(const CString& section, const CString& key, const CString& value) {
    if (!m_bLoaded) {
        if (m_bHoldWrites) {
            m_heldWrites.push_back({section, key, value});
            return true;
        }
        return m_access == Access::Normal &&
               WritePrivateProfileStringW(section, key, value, m_strPath) != 0;
    }
    const auto foundSection = WithLower(section.View(), [&](std::wstring_view lowerName) {
        return InsertFirstWins(m_mapSections, lowerName, [&] { return NewSection(section); });
    });
    auto& entries = foundSection->second.mapEntries;
    const size_t countBefore = entries.size();
    const auto foundEntry = WithLower(key.View(), [&](std::wstring_view lowerKey) {
        return InsertFirstWins(entries, lowerKey, [&key] { return tagIniEntry{key, CString()}; });
    });
    CString& stored = foundEntry->second.strValue;
    if (entries.size() != countBefore && m_bIndexed.load(std::memory_order_relaxed)) {
        m_index.Add(foundSection->first, *foundEntry);
    }
    if (entries.size() != countBefore || stored != value) {
        stored = value;
        m_bChanged = true;
    }
    return true;
}

bool CIniFile::SetInt(const CString& section, const CString& key, int value) {
    return SetString(section, key, CString(WinFormat(L"%d", value)));
}

bool CIniFile::SetFloat(const CString& section, const CString& key, float value) {
    return SetString(section, key, CString(WinFormat(L"%e", static_cast<double>(value))));
}

void CIniFile::AttachLock(HANDLE hLock) {
    if (m_hLock != nullptr) {
        CloseHandle(m_hLock);
    }
    m_hLock = hLock;
}

void CIniFile::WaitLock() const {
    // A failed or timed-out wait does not stop the read or the write.
    if (m_hLock != nullptr) {
        WaitForSingleObject(m_hLock, kLockWaitMs);
    }
}

void CIniFile::ReleaseLock() const {
    if (m_hLock != nullptr) {
        SetEvent(m_hLock);
    }
}
