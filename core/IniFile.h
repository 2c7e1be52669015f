#pragma once
// CIniFile: one settings or document file made of "[section]" headers and "key=value" lines.
//
// A store built with a name relative to the module folder parses the file once and then works
// on memory (cached mode); Save writes the whole file back, sorted and normalised. A store built
// with an absolute path, or whose relative file could not be read, reads and writes every value
// straight through the private-profile functions (direct mode). Section and key lookups ignore
// case; a saved file shows the case in which each name was first seen. A store is used from one
// thread at a time; IniRegistry hands out the shared store of a file to any thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/Messages.h"
#include "platform/text/CString.h"
#include "platform/text/Profile.h"

struct tagIniEntry {
    CString strKey;  // as first seen or set
    CString strValue;
};

// Lower-cased key -> entry, in code-unit order of the lower-cased keys. A store's maps take
// their memory from the store, which frees it all at once.
using IniEntryMap = std::pmr::map<std::pmr::wstring, tagIniEntry, std::less<>>;

struct tagIniSection {
    CString strName;  // as first seen or set
    IniEntryMap mapEntries;
};

// Lower-cased section name -> section, in code-unit order of the lower-cased names.
using IniSectionMap = std::map<std::wstring, tagIniSection, std::less<>>;

class CIniFile {
public:
    // How a store may touch its file: Normal as the library uses it; ReadOnly for tools that
    // only look: the store never writes (no backup copy, no save, direct setters refused).
    enum class Access { Normal, ReadOnly };

    // bAbsolute false: name is relative to the module folder; the file (or, when it is missing,
    // damaged or cut short, its "AutoSave\" backup) is loaded into memory. bAbsolute true: name
    // is the file's full path and the store works in direct mode.
    CIniFile(const CString& name, bool bAbsolute, Access access = Access::Normal);
    // Saves a loaded store whose content changed, except the dialog, card and custom settings
    // files, which keep changes only when their users call Save; writes held back by
    // HoldWrites are committed. A save that fails here is reported in the run log and its file
    // is recorded for TakeLostChanges.
    virtual ~CIniFile();

    // The files whose changes stores could not write when they were destroyed, since the last
    // call, in the order they were lost; a program that writes its configuration back when it
    // stops names them. Any thread.
    static std::vector<CString> TakeLostChanges();

    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // The stored value, or def when the section or the key is missing (in direct mode also when
    // the stored value is empty; at most 259 characters are read there).
    CString GetString(const CString& section, const CString& key, const CString& def) const;
    // The stored value read as by _wtoi, or def when missing.
    int GetInt(const CString& section, const CString& key, int def) const;
    // The stored value read as by _wtof, or def when missing or (in direct mode) empty.
    float GetFloat(const CString& section, const CString& key, float def) const;

    // Sets the value, creating the section and the entry when missing. A loaded store changes
    // only its memory (call Save) and answers true; a store in direct mode writes the file at
    // once and answers whether the file took the value.
    bool SetString(const CString& section, const CString& key, const CString& value);
    // As SetString with the value as "%d" text.
    bool SetInt(const CString& section, const CString& key, int value);
    // As SetString with the value widened to double as "%e" text (0.1 gives "1.000000e-01").
    bool SetFloat(const CString& section, const CString& key, float value);

    // Writes a loaded store to its file: the new text goes to a temporary file beside it, is
    // flushed to disk and then replaces the file, so the file is always whole, old or new.
    // True when written; false in direct mode, when the file cannot be written, or when the
    // file could not be read faithfully (GetReadProblem; the file is kept and a line goes to
    // the run log). Memory is kept either way.
    bool Save();

    // Direct mode: the setters that follow are held back until CommitWrites, which puts them
    // in the file in one atomic replace, with exactly the bytes they would have given one by
    // one, so that a kill never leaves half of them. Reads see them after the commit. Cached
    // mode: nothing changes (setters change memory anyway).
    void HoldWrites();
    // Writes what HoldWrites held back; from then on setters write at once again. True when the
    // file took every value (or nothing was held back).
    bool CommitWrites();

    // Why the file could not be read faithfully, as the end of a sentence ("is cut short: ...");
    // empty when it could. Such a file is never written back: a store saves only what it read
    // whole and exactly.
    const CString& GetReadProblem() const { return m_strReadProblem; }
    // True when a loaded store's content differs from what it read or last saved.
    bool IsChanged() const { return m_bChanged; }

    // The parse of construction on text already decoded, for tools and tests: replaces the
    // sections held, marks the store loaded and returns 1 when a "[FileEnd]" header was seen,
    // else 0.
    int LoadText(std::wstring_view text);
    // The bytes Save writes, in the ANSI code page: none for a store without sections,
    // otherwise the marker lines around every section that holds entries.
    std::string BuildBytes() const;
    // The text of those bytes as a reader of the saved file sees it.
    std::wstring BuildText() const;

    // True in cached mode.
    bool IsLoaded() const { return m_bLoaded; }
    // The full (logical) path of the file.
    const CString& GetPath() const { return m_strPath; }
    // The folder relative names were resolved against, ending in "\"; empty for absolute paths.
    const CString& GetAppFolder() const { return m_strAppFolder; }
    // Gives the store an auto-reset event that brackets its file read and write (waited for at
    // most 5000 ms); the store closes it when destroyed.
    void AttachLock(HANDLE hLock);

    // Cached mode: calls use(lowerKey, value), both std::wstring_view, for every entry of the
    // section, in the order they came; the views are valid until the store next changes. Walks
    // the store's own storage, where GetSections builds maps first.
    template <class Use>
    void ForEachEntry(std::wstring_view section, Use&& use) const;

    // The sections held in cached mode, in saved order; empty in direct mode. What it returns
    // stays valid until the store loads again or is destroyed.
    const IniSectionMap& GetSections() const;

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kGone = UINT32_MAX - 1;  // a slot whose record was removed

    // The content lives in flat storage: every name and value is a run of one character pool
    // (the decoded file itself, then what lookups and setters add), entries and sections are
    // plain records in two vectors, and two open-addressed tables of record numbers find them
    // by their lower-cased names. Loading a file of thousands of entries thus costs a few
    // allocations, and a lookup reads one slot and nearly always compares one name.
    struct Run {
        uint32_t at = 0;
        uint32_t size = 0;
    };
    struct FlatEntry {
        Run lowerKey;
        Run key;  // as first seen or set
        Run value;
        uint32_t section = 0;
    };
    struct FlatSection {
        Run lower;
        Run name;                       // as first seen or set
        std::vector<uint32_t> entries;  // record numbers, in the order they came
    };
    // Record numbers by the hash of their lower-cased names. A power of two in size, at most
    // half taken.
    class Slots {
    public:
        void Clear();
        void Reserve(size_t count);
        // The first record of that hash for which matches(record) holds, or kNone.
        template <class Matches>
        uint32_t Find(uint64_t hash, Matches&& matches) const;
        void Add(uint64_t hash, uint32_t record);
        void Remove(uint64_t hash, uint32_t record);

    private:
        struct Slot {
            uint32_t hash = 0;        // the hash's low half: tables stay far below 2^32 slots
            uint32_t record = kNone;  // kNone: the slot is free
        };
        void Place(const Slot& slot);

        std::vector<Slot> m_slots;
        size_t m_count = 0;
    };
    std::wstring_view View(Run run) const { return {m_pool.data() + run.at, run.size}; }
    Run Append(std::wstring_view text);
    // The lower-cased form of a run of the pool: the run itself when it has no upper case.
    Run AppendLower(Run original);
    void ClearContent();
    // The parse of LoadText, on text already in the pool.
    int ParsePool();
    uint32_t FindSection(std::wstring_view lowerName) const;
    uint32_t FindSectionOf(std::wstring_view section) const;
    uint32_t FindEntry(uint32_t section, std::wstring_view lowerKey) const;
    // The entry of the names as the getters are given them, or kNone.
    uint32_t Lookup(std::wstring_view section, std::wstring_view key) const;
    uint32_t AddSection(Run name, Run lower);
    uint32_t AddEntry(uint32_t section, Run key, Run lower, Run value);
    // The sections and entries in saved order: by lower-cased name, code unit by code unit.
    std::vector<uint32_t> SortedSections() const;
    std::vector<uint32_t> SortedEntries(const FlatSection& section) const;
    void BuildSectionView() const;
    void UpdateSectionView(uint32_t entry) const;

    // Reads the file at the store's path and replaces the sections held with its content.
    // -1: the file cannot be read or holds no text (the store is left as it was); 1: loaded and
    // a "[FileEnd]" header was seen; 0: loaded without one. Only construction loads.
    int Load();
    bool ReadBytes(const CString& path, std::string& bytes);
    void RecoverFromBackup();
    void WaitLock() const;
    void ReleaseLock() const;
    void ReportLost() const;

    CString m_strAppFolder;
    CString m_strPath;
    HANDLE m_hLock = nullptr;
    Access m_access = Access::Normal;
    bool m_bLoaded = false;
    bool m_bChanged = false;
    CString m_strReadProblem;
    bool m_bHoldWrites = false;
    std::vector<ProfileWrite> m_heldWrites;
    std::wstring m_pool;
    std::vector<FlatEntry> m_entries;
    std::vector<FlatSection> m_sections;
    Slots m_entrySlots;
    Slots m_sectionSlots;
    // GetSections's maps, built from the flat storage by its first call (few readers walk a
    // store) and kept up to date by the setters from then on, so that what it handed out stays
    // valid. Readers of a store may share it between threads: the first call builds it under
    // a lock.
    mutable std::pmr::monotonic_buffer_resource m_viewMemory;
    mutable IniSectionMap m_mapSections;
    mutable std::atomic<bool> m_bViewBuilt{false};
    mutable std::mutex m_viewMutex;
};

template <class Use>
void CIniFile::ForEachEntry(std::wstring_view section, Use&& use) const {
    const uint32_t found = FindSectionOf(section);
    if (found == kNone) {
        return;
    }
    for (const uint32_t entry : m_sections[found].entries) {
        use(View(m_entries[entry].lowerKey), View(m_entries[entry].value));
    }
}
