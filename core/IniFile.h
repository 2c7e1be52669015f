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

    // The sections held in cached mode, in saved order; empty in direct mode.
    const IniSectionMap& GetSections() const { return m_mapSections; }

private:
    // Every entry of the store by its lower-cased section name and key, in one open-addressed
    // table of slots: a lookup reads one slot and nearly always compares one name, where a
    // walk down a section's ordered map compares a dozen. The names are the maps' own keys.
    class EntryIndex {
    public:
        void Clear();
        void Reserve(size_t count);
        void Add(const std::wstring& section, const IniEntryMap::value_type& item);
        const tagIniEntry* Find(std::wstring_view section, std::wstring_view key) const;

    private:
        struct Slot {
            uint64_t hash = 0;
            const std::wstring* section = nullptr;
            const IniEntryMap::value_type* item = nullptr;  // null: the slot is free
        };
        static uint64_t Hash(std::wstring_view section, std::wstring_view key);
        void Place(const Slot& slot);

        std::vector<Slot> m_slots;  // a power of two in number, at most half of them taken
        size_t m_count = 0;
    };

    // Reads the file at the store's path and replaces the sections held with its content.
    // -1: the file cannot be read or holds no text (the store is left as it was); 1: loaded and
    // a "[FileEnd]" header was seen; 0: loaded without one. Only construction loads.
    int Load();
    const tagIniEntry* FindEntry(std::wstring_view section, std::wstring_view key) const;
    const tagIniEntry* FindInMaps(std::wstring_view section, std::wstring_view key) const;
    tagIniSection NewSection(const CString& name);
    void IndexEntries() const;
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
    // The memory of the entries. Entries are never removed one by one, so it only grows (a store
    // loaded again keeps the memory of its first content until it is destroyed), and a store of
    // thousands of entries is freed in a few calls.
    std::pmr::monotonic_buffer_resource m_memory;
    IniSectionMap m_mapSections;
    // Built by the first lookup, so that a store that is only saved or walked never needs it.
    // Readers of a store may share it between threads, so the first lookups build it under a
    // lock; changes of the store are one thread's at a time anyway.
    mutable EntryIndex m_index;
    mutable std::atomic<bool> m_bIndexed{false};
    mutable std::mutex m_indexMutex;
};
