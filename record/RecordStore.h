#pragma once
// CRecordStore: the production record's SQLite database (WAL): the records, an index of the
// words of their marked texts, and the outbox of records the broker has not acknowledged yet.
// One connection, used by one thread at a time; several stores (a writer and a publisher, an
// export beside a running station) may be open on one file at once.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "record/PartRecord.h"

struct sqlite3;
struct sqlite3_stmt;

// Which records a query returns. Empty members do not filter.
struct SRecordFilter {
    std::optional<std::int64_t> fromUtcMs;  // end time at or after
    std::optional<std::int64_t> toUtcMs;    // end time before
    std::string card;                       // the card's id, exactly
    std::string document;                   // the document's full path, exactly
    std::optional<RunResult> result;
    // Words separated by spaces; a record matches when each begins a word of one of its
    // marked texts, in any case ("lot-0042" finds "SN LOT-0042").
    std::string text;
    std::size_t limit = 0;  // at most this many; 0: all
    // Newest first, else oldest first: by storing order, or by end time when the filter has
    // a time range and no text.
    bool newestFirst = true;
};

// How long records are kept: records older than keepDays days go (0: kept however old), then
// the oldest go until the records take at most maxBytes (0: no limit). Records still waiting
// in the outbox are never removed.
struct SRecordRetention {
    int keepDays = 0;
    std::int64_t maxBytes = 0;
};

class CRecordStore {
public:
    // ReadWrite: the station's writer, which creates the database and moves a damaged one
    // aside. Shared: reads and writes a database the writer made (the publisher), never
    // creating or moving one. ReadOnly: reads only (the export).
    enum class Mode { ReadWrite, Shared, ReadOnly };
    static constexpr int kSchemaVersion = 1;

    CRecordStore() = default;
    ~CRecordStore();
    CRecordStore(const CRecordStore&) = delete;
    CRecordStore& operator=(const CRecordStore&) = delete;

    // Opens the database at path, creating it (and its folder) in ReadWrite mode. A file that
    // cannot be opened as a production record is never deleted: in ReadWrite mode it is moved
    // aside (MovedAsideName) with its journal files, Notice says so, and a new database starts.
    // False when no database could be opened (LastError says why); Shared and ReadOnly fail on
    // a missing or unreadable file.
    bool Open(const std::string& path, Mode mode);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }

    // What the station should tell its operator about the open ("... was moved aside to ...");
    // empty when there is nothing to tell.
    const std::string& Notice() const { return m_notice; }
    // Why the last call failed, in a sentence.
    const std::string& LastError() const { return m_error; }
    // True when the last failure says the file itself is damaged (reopen to move it aside).
    bool LastErrorIsDamage() const { return m_damaged; }

    // Stores the records in one transaction, durable when it returns true, and gives each its
    // seq; with outbox true they also join the outbox. False: nothing was stored.
    bool Add(std::vector<SPartRecord>& records, bool outbox);

    // The records the filter picks.
    std::vector<SPartRecord> Query(const SRecordFilter& filter);
    // Gives each record the filter picks to visit, in order, until it answers false. The number
    // visited, or -1 on a failure.
    std::int64_t ForEach(const SRecordFilter& filter,
                         const std::function<bool(const SPartRecord&)>& visit);
    std::int64_t Count();

    // Up to max records of the outbox with seq above afterSeq, oldest first.
    std::vector<SPartRecord> Outbox(std::size_t max, std::int64_t afterSeq = 0);
    std::int64_t OutboxCount();
    // The broker acknowledged the record: it leaves the outbox, delivered at utcMs.
    bool MarkDelivered(std::int64_t seq, std::int64_t utcMs);

    // Removes what the retention no longer keeps and gives the space back. The number of
    // records removed, or -1 on a failure.
    std::int64_t ApplyRetention(const SRecordRetention& retention, std::int64_t nowUtcMs);
    // The bytes the database's pages in use take.
    std::int64_t UsedBytes();

    // The name a damaged file at path gets at utcMs: "<path>.broken-20240501T120000Z".
    static std::string MovedAsideName(const std::string& path, std::int64_t utcMs);

private:
    bool OpenFile(Mode mode);
    bool Prepare(Mode mode);
    bool CreateSchema();
    bool MoveAside();
    bool Exec(const char* sql);
    bool Fail(const char* what);
    sqlite3_stmt* Statement(const std::string& sql);
    bool AddOne(SPartRecord& record, bool outbox);
    std::int64_t DeleteRecords(const std::string& where, std::int64_t bound, std::int64_t limit);
    std::int64_t ScalarInt(const char* sql);

    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;  // prepared once per connection
    std::string m_path;
    std::string m_notice;
    std::string m_error;
    bool m_damaged = false;
};

// The words of a marked text as the index keeps them: split at white space, ASCII lower-cased.
std::vector<std::string> RecordWords(const std::string& text);
