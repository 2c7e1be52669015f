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
// Also the delimiter of the parse, so a lone LF does not end a line: "a=1", LF, "b=2" loads as the
// single entry "a".
constexpr std::wstring_view kLineEnd = L"\r\n";
constexpr std::wstring_view kFileBegin = L"[FileBegin]\r\n";
constexpr std::wstring_view kFileEnd = L"[FileEnd]\r\n";
constexpr std::wstring_view kFileEndName = L"fileend";
constexpr std::wstring_view kBackupFolder = L"AutoSave\\";
// Files whose stores keep changes only when their users call Save.
constexpr const wchar_t* kNotSavedOnDestroy[] = {L"config\\DlgPar.cfg", L"config\\CardPar.cfg",
                                                 L"config\\QorCustom.cfg"};

// Stored names and looked-up names must go through this same folding, or lookups would miss. One
// character gives exactly one character, which Lower and EqualNoCase rely on. For example, L'Q'
// gives 81 - 65 + 97 = 113, L'q'.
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

// FNV-1a over the code units of a lower-cased name, which is short.
uint64_t HashName(std::wstring_view name) {
    constexpr uint64_t kPrime = 0x100000001b3ull;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const wchar_t ch : name) {
        hash = (hash ^ static_cast<uint32_t>(ch)) * kPrime;
    }
    return hash;
}

// An entry's hash: its lower-cased key's, mixed with its section's record number.
uint64_t EntryHash(uint32_t section, std::wstring_view lowerKey) {
    const uint64_t hash =
        HashName(lowerKey) ^ (static_cast<uint64_t>(section) * 0x9e3779b97f4a7c15ull);
    return hash ^ (hash >> 29);
}

// Calls parse(text) on a NUL-terminated copy of a value held in the pool, where it runs on into
// the next line; short values, as values nearly always are, need no heap copy.
template <class Parse>
auto WithTerminated(std::wstring_view value, Parse&& parse) {
    constexpr size_t kShort = 64;
    if (value.size() >= kShort) {
        const std::wstring copy(value);
        return parse(copy.c_str());
    }
    wchar_t buffer[kShort];
    std::copy(value.begin(), value.end(), buffer);
    buffer[value.size()] = L'\0';
    return parse(buffer);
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

// When the key is missing, the profile function copies def into the buffer, so found can be true
// without a stored value. It is false when no characters come back, as for an empty stored value.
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
        std::wstring text = AnsiToWide(bytes);
        if (text.empty()) {
            return -1;
        }
        const size_t size = text.size();
        ClearContent();
        m_pool = std::move(text);
        const int result = ParsePool();
        // The pool still starts with the decoded text.
        m_strReadProblem = ReadProblemOf(bytes, std::wstring_view(m_pool).substr(0, size), result);
        return result;
    } catch (const std::bad_alloc&) {
        ClearContent();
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
    ClearContent();
    m_pool.assign(text);
    return ParsePool();
}

void CIniFile::ClearContent() {
    m_pool.clear();
    m_entries.clear();
    m_sections.clear();
    m_entrySlots.Clear();
    m_sectionSlots.Clear();
    m_mapSections.clear();
    m_bViewBuilt = false;
    m_bChanged = false;
}

CIniFile::Run CIniFile::Append(std::wstring_view text) {
    const Run run{static_cast<uint32_t>(m_pool.size()), static_cast<uint32_t>(text.size())};
    m_pool.append(text);
    return run;
}

CIniFile::Run CIniFile::AppendLower(Run original) {
    const size_t at = m_pool.size();
    m_pool.resize(at + original.size);
    LowerInto(View(original), m_pool.data() + at);
    if (std::wstring_view(m_pool).substr(at) == View(original)) {
        m_pool.resize(at);  // already lower case: the name is its own lower-cased form
        return original;
    }
    return Run{static_cast<uint32_t>(at), original.size};
}

int CIniFile::ParsePool() {
    // Every lower-cased name fits behind the text without moving it, so that the views of the
    // lines below stay valid while names are added.
    m_pool.reserve(2 * m_pool.size() + 16);
    const size_t textSize = m_pool.size();
    const std::wstring_view text(m_pool.data(), textSize);
    auto runOf = [this](std::wstring_view part) {
        return Run{static_cast<uint32_t>(part.data() - m_pool.data()),
                   static_cast<uint32_t>(part.size())};
    };
    // At most one entry a line: the tables are made once, at their final size.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), L'\n')) + 1;
    m_entries.reserve(lines);
    m_entrySlots.Reserve(lines);
    int result = 0;
    // The section being read is a record of its own at the end, not yet findable by its name:
    // once the next header comes, it is kept unless an earlier section has the same name, in
    // which case it and its entries go, as the first of equal names wins.
    uint32_t current = static_cast<uint32_t>(m_sections.size());
    m_sections.push_back(FlatSection{});
    size_t firstEntry = m_entries.size();
    auto commit = [&] {
        if (FindSection(View(m_sections[current].lower)) == kNone) {
            m_sectionSlots.Add(HashName(View(m_sections[current].lower)), current);
            return true;
        }
        for (size_t entry = firstEntry; entry < m_entries.size(); ++entry) {
            m_entrySlots.Remove(EntryHash(current, View(m_entries[entry].lowerKey)),
                                static_cast<uint32_t>(entry));
        }
        m_entries.resize(firstEntry);
        m_sections[current] = FlatSection{};
        return false;
    };
    ForEachSplitPiece(text, kLineEnd, [&](std::wstring_view line) {
        const size_t equals = line.find(L'=');
        if (equals != std::wstring_view::npos) {
            const std::wstring_view key = TrimView(line.substr(0, equals));
            if (key.empty()) {
                return;
            }
            const Run keyRun = runOf(key);
            const Run lower = AppendLower(keyRun);
            if (FindEntry(current, View(lower)) == kNone) {
                AddEntry(current, keyRun, lower, runOf(TrimView(line.substr(equals + 1))));
            }
            return;
        }
        if (line.front() != L'[' || line.find(L']') != line.size() - 1) {
            return;
        }
        const std::wstring_view name = line.substr(1, line.size() - 2);
        if (!EqualNoCase(name, View(m_sections[current].name))) {
            if (m_sections[current].name.size == 0) {
                // Entries before the first header belong to the first section.
                m_sections[current].name = runOf(name);
                m_sections[current].lower = AppendLower(runOf(name));
            } else {
                if (commit()) {
                    current = static_cast<uint32_t>(m_sections.size());
                    m_sections.push_back(FlatSection{});
                }
                firstEntry = m_entries.size();
                m_sections[current].name = runOf(name);
                m_sections[current].lower = AppendLower(runOf(name));
            }
        }
        if (EqualNoCase(name, kFileEndName)) {
            result = 1;
        }
    });
    if (m_sections[current].entries.empty() || !commit()) {
        m_sections.pop_back();
    }
    m_bLoaded = true;
    return result;
}

uint32_t CIniFile::FindSection(std::wstring_view lowerName) const {
    return m_sectionSlots.Find(HashName(lowerName), [&](uint32_t section) {
        return View(m_sections[section].lower) == lowerName;
    });
}

uint32_t CIniFile::FindSectionOf(std::wstring_view section) const {
    return m_bLoaded
               ? WithLower(section, [this](std::wstring_view lower) { return FindSection(lower); })
               : kNone;
}

uint32_t CIniFile::FindEntry(uint32_t section, std::wstring_view lowerKey) const {
    return m_entrySlots.Find(EntryHash(section, lowerKey), [&](uint32_t entry) {
        const FlatEntry& found = m_entries[entry];
        return found.section == section && View(found.lowerKey) == lowerKey;
    });
}

uint32_t CIniFile::Lookup(std::wstring_view section, std::wstring_view key) const {
    const uint32_t found = FindSectionOf(section);
    if (found == kNone) {
        return kNone;
    }
    return WithLower(key, [&](std::wstring_view lower) { return FindEntry(found, lower); });
}

uint32_t CIniFile::AddSection(Run name, Run lower) {
    const uint32_t section = static_cast<uint32_t>(m_sections.size());
    m_sections.push_back(FlatSection{lower, name, {}});
    m_sectionSlots.Add(HashName(View(lower)), section);
    return section;
}

uint32_t CIniFile::AddEntry(uint32_t section, Run key, Run lower, Run value) {
    const uint32_t entry = static_cast<uint32_t>(m_entries.size());
    m_entries.push_back(FlatEntry{lower, key, value, section});
    m_sections[section].entries.push_back(entry);
    m_entrySlots.Add(EntryHash(section, View(lower)), entry);
    return entry;
}

void CIniFile::Slots::Clear() {
    m_slots.clear();
    m_count = 0;
}

void CIniFile::Slots::Reserve(size_t count) {
    size_t size = 16;
    while (size < 2 * count) {
        size *= 2;
    }
    if (size <= m_slots.size()) {
        return;
    }
    std::vector<Slot> old(size);
    old.swap(m_slots);
    m_count = 0;
    for (const Slot& slot : old) {
        if (slot.record != kNone && slot.record != kGone) {
            Place(slot);
            ++m_count;
        }
    }
}

template <class Matches>
uint32_t CIniFile::Slots::Find(uint64_t hash, Matches&& matches) const {
    if (m_slots.empty()) {
        return kNone;
    }
    const size_t mask = m_slots.size() - 1;
    const uint32_t low = static_cast<uint32_t>(hash);
    for (size_t at = low & mask; m_slots[at].record != kNone; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.hash == low && slot.record != kGone && matches(slot.record)) {
            return slot.record;
        }
    }
    return kNone;
}

void CIniFile::Slots::Add(uint64_t hash, uint32_t record) {
    Reserve(m_count + 1);
    Place(Slot{static_cast<uint32_t>(hash), record});
    ++m_count;
}

void CIniFile::Slots::Remove(uint64_t hash, uint32_t record) {
    // The slot stays taken, so that the records placed past it are still found.
    const size_t mask = m_slots.size() - 1;
    for (size_t at = static_cast<uint32_t>(hash) & mask; m_slots[at].record != kNone;
         at = (at + 1) & mask) {
        if (m_slots[at].record == record) {
            m_slots[at].record = kGone;
            return;
        }
    }
}

void CIniFile::Slots::Place(const Slot& slot) {
    const size_t mask = m_slots.size() - 1;
    size_t at = slot.hash & mask;
    while (m_slots[at].record != kNone) {
        at = (at + 1) & mask;
    }
    m_slots[at] = slot;
}

std::vector<uint32_t> CIniFile::SortedSections() const {
    std::vector<uint32_t> order(m_sections.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return View(m_sections[a].lower) < View(m_sections[b].lower);
    });
    return order;
}

std::vector<uint32_t> CIniFile::SortedEntries(const FlatSection& section) const {
    std::vector<uint32_t> order = section.entries;
    // Saved files list keys in order already, so the sort nearly always only checks.
    if (!std::is_sorted(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            return View(m_entries[a].lowerKey) < View(m_entries[b].lowerKey);
        })) {
        std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            return View(m_entries[a].lowerKey) < View(m_entries[b].lowerKey);
        });
    }
    return order;
}

const IniSectionMap& CIniFile::GetSections() const {
    if (!m_bViewBuilt.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_viewMutex);
        if (!m_bViewBuilt.load(std::memory_order_relaxed)) {
            BuildSectionView();
            m_bViewBuilt.store(true, std::memory_order_release);
        }
    }
    return m_mapSections;
}

void CIniFile::BuildSectionView() const {
    m_mapSections.clear();
    for (const FlatSection& section : m_sections) {
        auto& entries =
            m_mapSections
                .emplace(std::wstring(View(section.lower)),
                         tagIniSection{CString(View(section.name)), IniEntryMap(&m_viewMemory)})
                .first->second.mapEntries;
        for (const uint32_t entry : section.entries) {
            const FlatEntry& flat = m_entries[entry];
            entries.emplace(std::pmr::wstring(View(flat.lowerKey), &m_viewMemory),
                            tagIniEntry{CString(View(flat.key)), CString(View(flat.value))});
        }
    }
}

void CIniFile::UpdateSectionView(uint32_t entry) const {
    const FlatEntry& flat = m_entries[entry];
    const FlatSection& section = m_sections[flat.section];
    auto found = m_mapSections.find(View(section.lower));
    if (found == m_mapSections.end()) {
        found = m_mapSections
                    .emplace(std::wstring(View(section.lower)),
                             tagIniSection{CString(View(section.name)), IniEntryMap(&m_viewMemory)})
                    .first;
    }
    auto& entries = found->second.mapEntries;
    auto item = entries.find(View(flat.lowerKey));
    if (item == entries.end()) {
        entries.emplace(std::pmr::wstring(View(flat.lowerKey), &m_viewMemory),
                        tagIniEntry{CString(View(flat.key)), CString(View(flat.value))});
    } else {
        item->second.strValue = CString(View(flat.value));
    }
}

std::string CIniFile::BuildBytes() const {
    std::string bytes;
    if (m_sections.empty()) {
        return bytes;
    }
    bytes.reserve(m_pool.size() / 2 + 64);
    const bool keepsAscii = AnsiKeepsAscii();
    AppendAnsi(bytes, kFileBegin, keepsAscii);
    for (const uint32_t index : SortedSections()) {
        const FlatSection& section = m_sections[index];
        if (section.entries.empty()) {
            continue;
        }
        AppendAnsi(bytes, L"[", keepsAscii);
        AppendAnsi(bytes, View(section.name), keepsAscii);
        AppendAnsi(bytes, L"]", keepsAscii);
        AppendAnsi(bytes, kLineEnd, keepsAscii);
        for (const uint32_t entry : SortedEntries(section)) {
            AppendEntryLine(bytes, View(m_entries[entry].key), View(m_entries[entry].value),
                            keepsAscii);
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

CString CIniFile::GetString(const CString& section, const CString& key, const CString& def) const {
    if (!m_bLoaded) {
        bool found = false;
        CString value = DirectRead(section, key, def, m_strPath, found);
        return found ? value : def;
    }
    const uint32_t entry = Lookup(section.View(), key.View());
    return entry != kNone ? CString(View(m_entries[entry].value)) : def;
}

int CIniFile::GetInt(const CString& section, const CString& key, int def) const {
    if (!m_bLoaded) {
        return static_cast<int>(GetPrivateProfileIntW(section, key, def, m_strPath));
    }
    const uint32_t entry = Lookup(section.View(), key.View());
    return entry != kNone ? WithTerminated(View(m_entries[entry].value),
                                           [](const wchar_t* text) { return _wtoi(text); })
                          : def;
}

float CIniFile::GetFloat(const CString& section, const CString& key, float def) const {
    if (!m_bLoaded) {
        bool found = false;
        const CString value = DirectRead(section, key, L"", m_strPath, found);
        return found ? static_cast<float>(_wtof(value)) : def;
    }
    const uint32_t entry = Lookup(section.View(), key.View());
    return entry != kNone
               ? static_cast<float>(WithTerminated(View(m_entries[entry].value),
                                                   [](const wchar_t* text) { return _wtof(text); }))
               : def;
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
    uint32_t found =
        WithLower(section.View(), [this](std::wstring_view lower) { return FindSection(lower); });
    if (found == kNone) {
        const Run name = Append(section.View());
        found = AddSection(name, AppendLower(name));
    }
    uint32_t entry =
        WithLower(key.View(), [&](std::wstring_view lower) { return FindEntry(found, lower); });
    const bool added = entry == kNone;
    if (added) {
        const Run name = Append(key.View());
        entry = AddEntry(found, name, AppendLower(name), Run{});
    }
    if (added || View(m_entries[entry].value) != value.View()) {
        m_entries[entry].value = Append(value.View());
        m_bChanged = true;
        if (m_bViewBuilt.load(std::memory_order_relaxed)) {
            UpdateSectionView(entry);
        }
    }
    return true;
}

bool CIniFile::SetInt(const CString& section, const CString& key, int value) {
    return SetString(section, key, CString(WinFormat(L"%d", value)));
}

bool CIniFile::SetFloat(const CString& section, const CString& key, float value) {
    return SetString(section, key, CString(WinFormat(L"%e", static_cast<double>(value))));
}

// The store owns the handle from here on; one attached earlier is closed first.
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

// A successful wait resets the event, so each WaitLock needs this call after it, or the next wait
// would run its full 5000 ms.
void CIniFile::ReleaseLock() const {
    if (m_hLock != nullptr) {
        SetEvent(m_hLock);
    }
}
