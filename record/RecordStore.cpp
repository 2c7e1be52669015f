/*
 * Keeps produced records in one SQLite file, with a word index over their marked texts and a queue
 * of those awaiting acknowledgement. Opening comes first: it checks the schema version and, for
 * the writer alone, creates the tables or replaces a damaged file. Adding writes a record, its
 * words and its queue entry in one transaction, and retention deletes a record together with its
 * words, so the tables stay in step. Searches turn a filter into SQL whose prepared statement is
 * cached by its text until the connection closes. Failures leave their reason in m_error and the
 * kind of failure in m_damaged, which decides whether a reopen moves the file.
 */
#include "record/RecordStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

// How long SQLite keeps trying for a lock that another connection holds before a statement fails
// as busy; writers on the same file take turns within this time.
constexpr int kBusyTimeoutMs = 5000;
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
// The most records one retention transaction removes. It bounds the list held in memory and the
// time the write lock is held, so other connections get a turn between batches.
constexpr std::int64_t kRetentionBatch = 2000;

// Built for a plant's questions: by time, card, document, result, and by a marked text.
constexpr const char* kSchema = R"sql(
CREATE TABLE record(
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  station TEXT NOT NULL,
  card_id TEXT NOT NULL,
  card_alias TEXT NOT NULL,
  param_set TEXT NOT NULL,
  doc_path TEXT NOT NULL,
  doc_title TEXT NOT NULL,
  texts TEXT NOT NULL,
  parts INTEGER NOT NULL,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  duration_ms INTEGER NOT NULL,
  result TEXT NOT NULL,
  error_code INTEGER NOT NULL,
  origin TEXT NOT NULL,
  plan TEXT NOT NULL,
  plan_item INTEGER NOT NULL,
  delivered_ms INTEGER
);
CREATE INDEX record_end ON record(end_ms);
CREATE INDEX record_card ON record(card_id);
CREATE INDEX record_doc ON record(doc_path);
CREATE TABLE record_word(word TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(word, seq))
  WITHOUT ROWID;
CREATE TABLE outbox(seq INTEGER PRIMARY KEY);
)sql";

// ReadRecord reads these by position, so the order here and the indexes there must change
// together; seq is column 0 and delivered_ms is column 17.
constexpr const char* kColumns =
    "seq, id, station, card_id, card_alias, param_set, doc_path, doc_title, texts, parts, "
    "start_ms, end_ms, result, error_code, origin, plan, plan_item, delivered_ms";

// Extended result codes carry the primary code in their low byte, so it is masked out before the
// comparison. SQLITE_CORRUPT_VTAB, for one, is 267, and 267 & 0xFF is 11, SQLITE_CORRUPT. Busy,
// full or unreadable disks do not count as damage.
bool IsDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite gives a null pointer for a NULL column, which becomes an empty string here. The text is
// copied, since SQLite's buffer lasts only until the next step or reset.
std::string Column(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

SPartRecord ReadRecord(sqlite3_stmt* statement) {
    SPartRecord record;
    record.seq = sqlite3_column_int64(statement, 0);
    record.id = Column(statement, 1);
    record.station = Column(statement, 2);
    record.cardId = Column(statement, 3);
    record.cardAlias = Column(statement, 4);
    record.paramSet = Column(statement, 5);
    record.docPath = Column(statement, 6);
    record.docTitle = Column(statement, 7);
    record.texts = TextsFromJson(Column(statement, 8));
    record.parts = sqlite3_column_int(statement, 9);
    record.startUtcMs = sqlite3_column_int64(statement, 10);
    record.endUtcMs = sqlite3_column_int64(statement, 11);
    // A stored word that no longer maps to a value does not fail the read: an unknown result reads
    // as Error, and an unknown origin, below, as ControlBar.
    record.result = ResultFromWord(Column(statement, 12)).value_or(RunResult::Error);
    record.errorCode = sqlite3_column_int(statement, 13);
    record.origin = OriginFromWord(Column(statement, 14)).value_or(RunOrigin::ControlBar);
    record.plan = Column(statement, 15);
    record.planItem = sqlite3_column_int(statement, 16);
    if (sqlite3_column_type(statement, 17) != SQLITE_NULL) {
        record.deliveredUtcMs = sqlite3_column_int64(statement, 17);
    }
    return record;
}

// The end of the range of words that begin with prefix: the prefix with its last byte raised.
std::string PrefixEnd(std::string prefix) {
    // A byte of 0xFF cannot be raised, so it is dropped and the one before it is raised instead.
    // "lot-0042" gives "lot-0043": every word from the first up to, but not including, the second
    // begins with "lot-0042", "lot-00421" among them.
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) {
        prefix.pop_back();
    }
    if (!prefix.empty()) {
        prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    }
    return prefix;
}

// A filter as SQL with the values it binds, in order.
struct SFilterSql {
    std::string sql;
    std::vector<std::string> texts;  // bound as text, in order, before the numbers
    std::vector<std::int64_t> numbers;
};

// Builds the text of the query and collects its values in the order of their placeholders. Text
// "lot" with a start time of 1000 gives ?1 = "lot", ?2 = "lou" and ?3 = 1000. A new text condition
// must therefore be added before the time conditions, or ForEach binds the values to the wrong
// placeholders.
SFilterSql FilterSql(const SRecordFilter& filter) {
    SFilterSql out;
    std::string where;
    auto add = [&where](const std::string& condition) {
        where += where.empty() ? " WHERE " : " AND ";
        where += condition;
    };
    std::string sql = std::string("SELECT ") + kColumns + " FROM record";
    int parameter = 0;
    auto next = [&parameter]() { return "?" + std::to_string(++parameter); };
    // Texts first, numbers after: each kind is bound by its own numbers.
    for (const std::string& word : RecordWords(filter.text)) {
        // Named one at a time because C++ does not fix the order in which two next() calls inside
        // one expression would run, and low must take the smaller number.
        const std::string low = next();
        const std::string high = next();
        add("seq IN (SELECT seq FROM record_word WHERE word >= " + low + " AND word < " + high +
            ")");
        out.texts.push_back(word);
        out.texts.push_back(PrefixEnd(word));
    }
    // The planner is steered, since it knows nothing of the data: a text search looks its
    // words up and sorts the few records found; a time range walks the end-time index; a card
    // or a document alone walks its own index, which is in storing order already.
    const bool byWords = !RecordWords(filter.text).empty();
    // A text of white space alone yields no words, so it neither filters nor counts as a text
    // search, and a time range beside it still decides the order.
    const bool byTime = !byWords && (filter.fromUtcMs || filter.toUtcMs);
    // In SQLite a unary plus leaves the value as it is but keeps the column's index from being
    // used for that condition. The result condition needs none, as that column has no index.
    const std::string plain = byWords || byTime ? "+" : "";
    if (!filter.card.empty()) {
        add(plain + "card_id = " + next());
        out.texts.push_back(filter.card);
    }
    if (!filter.document.empty()) {
        add(plain + "doc_path = " + next());
        out.texts.push_back(filter.document);
    }
    if (filter.result) {
        add("result = " + next());
        out.texts.push_back(ResultWord(*filter.result));
    }
    const std::string end = byWords ? "+end_ms" : "end_ms";
    if (filter.fromUtcMs) {
        add(end + " >= " + next());
        out.numbers.push_back(*filter.fromUtcMs);
    }
    if (filter.toUtcMs) {
        add(end + " < " + next());
        out.numbers.push_back(*filter.toUtcMs);
    }
    sql += where;
    const char* direction = filter.newestFirst ? " DESC" : "";
    // Records that ended in the same millisecond fall back to seq, which keeps their order stable.
    // Both keys run in the same direction, and an index entry ends with the row's seq, so walking
    // record_end gives this order without a sort.
    sql += byTime ? std::string(" ORDER BY end_ms") + direction + ", seq" + direction
                  : std::string(" ORDER BY seq") + direction;
    // The limit is part of the SQL text, not a bound value, so each different limit gets its own
    // entry in the statement cache.
    if (filter.limit > 0) {
        sql += " LIMIT " + std::to_string(filter.limit);
    }
    out.sql = sql;
    return out;
}

}  // namespace

// Indexing, searching and deleting all split texts here and must agree. If the rule changes, words
// already stored under the old one may no longer be found, nor removed along with their record. "
// SN  LOT-0042" gives "sn" and "lot-0042"; runs of white space give no empty words.
std::vector<std::string> RecordWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' ||
            byte == '\v') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
            continue;
        }
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are kept as they are;
        // lowering them singly could break a character, so letters outside ASCII match only in
        // their own case.
        word += byte < 0x80 ? static_cast<char>(std::tolower(byte)) : c;
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

CRecordStore::~CRecordStore() {
    Close();
}

// Statements are finalized before the connection closes, because sqlite3_close_v2 would otherwise
// keep it alive until the last one goes. m_path stays set, as MoveAside needs it after this.
// Calling it on a closed store does nothing.
void CRecordStore::Close() {
    for (auto& [sql, statement] : m_statements) {
        sqlite3_finalize(statement);
    }
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

std::string CRecordStore::MovedAsideName(const std::string& path, std::int64_t utcMs) {
    const std::time_t time = static_cast<std::time_t>(utcMs / 1000);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
    return path + ".broken-" + stamp;
}

// Starts with Close, so a store already open can be opened again; the recorder does so after
// damage. The file is replaced at most once per call: if the new one fails too, the call gives up.
bool CRecordStore::Open(const std::string& path, Mode mode) {
    Close();
    m_path = path;
    m_notice.clear();
    m_error.clear();
    m_damaged = false;
    if (OpenFile(mode) && Prepare(mode)) {
        return true;
    }
    // Only the writer may replace the file, and only for damage. A lock, a missing permission or a
    // full disk ends the call with the file left where it is.
    if (mode != Mode::ReadWrite || !m_damaged) {
        Close();
        return false;
    }
    const std::string why = m_error;
    // The connection has to be gone before the rename, or it would keep hold of the file under its
    // new name.
    Close();
    if (!MoveAside()) {
        return false;
    }
    m_notice += " (" + why + ")";
    m_damaged = false;
    if (OpenFile(mode) && Prepare(mode)) {
        return true;
    }
    Close();
    return false;
}

bool CRecordStore::OpenFile(Mode mode) {
    int flags = SQLITE_OPEN_FULLMUTEX;
    if (mode == Mode::ReadWrite) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
        if (!folder.empty()) {
            // A failure here is not reported by itself; the open below then fails and gives the
            // reason.
            std::filesystem::create_directories(folder, error);
        }
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    } else if (mode == Mode::Shared) {
        flags |= SQLITE_OPEN_READWRITE;
    } else {
        flags |= SQLITE_OPEN_READONLY;
    }
    const int code = sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr);
    // SQLite usually hands back a connection even when opening fails, and it must still be closed,
    // which Open does. It is null only when there was no memory for it, and then the message comes
    // from the code.
    if (code != SQLITE_OK) {
        m_error =
            "cannot open " + m_path + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
        m_damaged = IsDamage(code);
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return true;
}

bool CRecordStore::Prepare(Mode mode) {
    // Reading the schema is the first real read: a file that is not a database fails here.
    const std::int64_t version = ScalarInt("PRAGMA user_version");
    if (version < 0) {
        return false;
    }
    const std::int64_t tables = ScalarInt("SELECT count(*) FROM sqlite_master");
    if (tables < 0) {
        return false;
    }
    const bool readOnly = mode == Mode::ReadOnly;
    // Version 0 with no tables is a file just created, or one whose schema was never committed.
    // Version 0 with tables belongs to something else and falls through to the version check, so
    // nothing is ever created inside a foreign database.
    if (version == 0 && tables == 0 && mode == Mode::ReadWrite) {
        if (!CreateSchema()) {
            return false;
        }
    } else if (version != kSchemaVersion) {
        m_error = m_path + " is not a production record of this station (schema " +
                  std::to_string(version) + ")";
        // Another schema version counts as damage so that Open moves the file aside in ReadWrite
        // mode instead of writing to it.
        m_damaged = true;
        return false;
    }
    // The file remembers WAL, but the synchronous setting belongs to the connection, so every
    // writing open sets it again.
    if (!readOnly) {
        // WAL: readers never wait for the writer. FULL: a commit is on the disk when Add
        // returns, so neither a kill nor a power cut takes a stored record back.
        if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL")) {
            return false;
        }
    }
    return true;
}

// The chain stops at the first failure. Tables and version number are committed together, so an
// interruption leaves either the whole schema or an empty file of version 0, which Prepare fills
// at the next ReadWrite open.
bool CRecordStore::CreateSchema() {
    // Incremental vacuum only works when chosen before the first table.
    return Exec("PRAGMA auto_vacuum=INCREMENTAL") && Exec("BEGIN") && Exec(kSchema) &&
           Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()) &&
           Exec("COMMIT");
}

bool CRecordStore::MoveAside() {
    const std::string aside = MovedAsideName(m_path, NowUtcMs());
    std::error_code error;
    std::filesystem::rename(m_path, aside, error);
    if (error) {
        m_error = "cannot move the damaged " + m_path + " aside: " + error.message();
        return false;
    }
    // The journal files take the same new stem, because SQLite finds them by the database's name:
    // the moved file keeps its unmerged commits, and the new database does not meet a journal that
    // is not its own.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(m_path + suffix, ignored)) {
            std::filesystem::rename(m_path + suffix, aside + suffix, ignored);
        }
    }
    m_notice = "the production record " + m_path + " could not be opened; it was moved aside to " +
               aside + " and a new one was started";
    return true;
}

bool CRecordStore::Exec(const char* sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (code == SQLITE_OK) {
        return true;
    }
    m_error = std::string(message ? message : sqlite3_errstr(code)) + " in " + m_path;
    sqlite3_free(message);
    m_damaged = IsDamage(code);
    return false;
}

// Must follow the failed call directly, since SQLite keeps only the latest error of a connection.
// Resetting the failed statement first does no harm, as the reset reports the same error again.
// The result is always false, so callers can return it.
bool CRecordStore::Fail(const char* what) {
    const int code = sqlite3_extended_errcode(m_db);
    m_error = std::string(what) + ": " + sqlite3_errmsg(m_db) + " in " + m_path;
    m_damaged = IsDamage(code);
    return false;
}

// Gives the one statement cached for this SQL text, reset and with its bindings cleared. The map
// owns it, so callers must not finalize it, and asking for the same text again restarts a read
// still under way. Null means that preparing failed and the error is already noted.
sqlite3_stmt* CRecordStore::Statement(const std::string& sql) {
    const auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        Fail("cannot prepare a query");
        return nullptr;
    }
    m_statements.emplace(sql, statement);
    return statement;
}

// Reads the first column of the first row. As -1 stands for failure, it suits only queries whose
// value cannot be negative. The reset after reading matters: an unfinished statement would keep
// its read transaction open.
std::int64_t CRecordStore::ScalarInt(const char* sql) {
    sqlite3_stmt* statement = Statement(sql);
    if (!statement) {
        return -1;
    }
    const int code = sqlite3_step(statement);
    if (code != SQLITE_ROW) {
        Fail("cannot read the database");
        sqlite3_reset(statement);
        return -1;
    }
    const std::int64_t value = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    return value;
}

bool CRecordStore::Add(std::vector<SPartRecord>& records, bool outbox) {
    if (!m_db) {
        m_error = "the production record is not open";
        return false;
    }
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through the inserts.
    if (!Exec("BEGIN IMMEDIATE")) {
        return false;
    }
    for (SPartRecord& record : records) {
        if (!AddOne(record, outbox)) {
            // The rollback goes through Exec, which may overwrite both fields if it fails; the
            // caller needs the first cause, and LastErrorIsDamage must still describe it.
            const std::string error = m_error;
            const bool damaged = m_damaged;
            Exec("ROLLBACK");
            m_error = error;
            m_damaged = damaged;
            // Records before the failed one already carry a seq from rows that the rollback took
            // back.
            for (SPartRecord& unstored : records) {
                unstored.seq = 0;
            }
            return false;
        }
    }
    return Exec("COMMIT");
}

// Runs inside the transaction that Add opened and leaves the rollback to it. The id is unique in
// the table, so a record with an id already stored fails here and takes its whole batch with it.
// delivered_ms is not set and stays NULL until MarkDelivered.
bool CRecordStore::AddOne(SPartRecord& record, bool outbox) {
    sqlite3_stmt* insert = Statement(
        "INSERT INTO record(id, station, card_id, card_alias, param_set, doc_path, doc_title, "
        "texts, parts, start_ms, end_ms, duration_ms, result, error_code, origin, plan, "
        "plan_item) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
        "?16, ?17)");
    if (!insert) {
        return false;
    }
    const std::string texts = TextsJson(record.texts);
    const std::string* strings[] = {
        &record.id,       &record.station, &record.cardId,   &record.cardAlias,
        &record.paramSet, &record.docPath, &record.docTitle, &texts};
    int parameter = 1;
    for (const std::string* text : strings) {
        // SQLITE_STATIC makes SQLite read the caller's memory without a copy. That holds here
        // because record and texts outlive the step, and Statement clears the old bindings before
        // the insert is used again.
        sqlite3_bind_text(insert, parameter++, text->data(), static_cast<int>(text->size()),
                          SQLITE_STATIC);
    }
    sqlite3_bind_int(insert, 9, record.parts);
    sqlite3_bind_int64(insert, 10, record.startUtcMs);
    sqlite3_bind_int64(insert, 11, record.endUtcMs);
    sqlite3_bind_int64(insert, 12, record.DurationMs());
    sqlite3_bind_text(insert, 13, ResultWord(record.result), -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 14, record.errorCode);
    sqlite3_bind_text(insert, 15, OriginWord(record.origin), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 16, record.plan.data(), static_cast<int>(record.plan.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(insert, 17, record.planItem);
    if (sqlite3_step(insert) != SQLITE_DONE) {
        sqlite3_reset(insert);
        return Fail("cannot store a record");
    }
    sqlite3_reset(insert);
    record.seq = sqlite3_last_insert_rowid(m_db);

    // A word that occurs twice in a record's texts meets the (word, seq) key the second time; OR
    // IGNORE skips it instead of failing the record.
    sqlite3_stmt* word = Statement("INSERT OR IGNORE INTO record_word(word, seq) VALUES (?1, ?2)");
    if (!word) {
        return false;
    }
    for (const SPartText& text : record.texts) {
        for (const std::string& each : RecordWords(text.text)) {
            sqlite3_reset(word);
            sqlite3_bind_text(word, 1, each.data(), static_cast<int>(each.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(word, 2, record.seq);
            if (sqlite3_step(word) != SQLITE_DONE) {
                sqlite3_reset(word);
                return Fail("cannot index a marked text");
            }
        }
    }
    sqlite3_reset(word);
    if (outbox) {
        sqlite3_stmt* queue = Statement("INSERT INTO outbox(seq) VALUES (?1)");
        if (!queue) {
            return false;
        }
        sqlite3_bind_int64(queue, 1, record.seq);
        const int code = sqlite3_step(queue);
        sqlite3_reset(queue);
        if (code != SQLITE_DONE) {
            return Fail("cannot queue a record for the broker");
        }
    }
    return true;
}

// The statement stays open while visit runs, so visit must neither close the store nor run the
// same filter again, which would reset the read. The record is a temporary: visit has to copy what
// it wants to keep. The count includes the record at which visit answered false.
std::int64_t CRecordStore::ForEach(const SRecordFilter& filter,
                                   const std::function<bool(const SPartRecord&)>& visit) {
    if (!m_db) {
        m_error = "the production record is not open";
        return -1;
    }
    const SFilterSql query = FilterSql(filter);
    sqlite3_stmt* statement = Statement(query.sql);
    if (!statement) {
        return -1;
    }
    int parameter = 1;
    for (const std::string& text : query.texts) {
        sqlite3_bind_text(statement, parameter++, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    for (const std::int64_t number : query.numbers) {
        sqlite3_bind_int64(statement, parameter++, number);
    }
    std::int64_t visited = 0;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        ++visited;
        if (!visit(ReadRecord(statement))) {
            // Stopping early is no failure; without this the code would still be SQLITE_ROW and be
            // taken for one below.
            code = SQLITE_DONE;
            break;
        }
    }
    sqlite3_reset(statement);
    if (code != SQLITE_DONE) {
        Fail("cannot read the records");
        return -1;
    }
    return visited;
}

// The -1 of ForEach is not passed on: after a failure the list holds the records read until then,
// so a caller that must tell a failure from a short list uses ForEach.
std::vector<SPartRecord> CRecordStore::Query(const SRecordFilter& filter) {
    std::vector<SPartRecord> records;
    ForEach(filter, [&records](const SPartRecord& record) {
        records.push_back(record);
        return true;
    });
    return records;
}

std::int64_t CRecordStore::Count() {
    return ScalarInt("SELECT count(*) FROM record");
}

// Reading takes nothing out of the outbox; records leave it through MarkDelivered. Passing the
// last seq received as afterSeq gives the next page. The inner ORDER BY makes the limit pick the
// oldest, and the outer one puts the rows in order, which IN does not promise.
std::vector<SPartRecord> CRecordStore::Outbox(std::size_t max, std::int64_t afterSeq) {
    std::vector<SPartRecord> records;
    if (!m_db) {
        return records;
    }
    sqlite3_stmt* statement = Statement(
        std::string("SELECT ") + kColumns +
        " FROM record WHERE seq IN (SELECT seq FROM outbox WHERE seq > ?1 ORDER BY seq LIMIT ?2) "
        "ORDER BY seq");
    if (!statement) {
        return records;
    }
    sqlite3_bind_int64(statement, 1, afterSeq);
    sqlite3_bind_int64(statement, 2, static_cast<std::int64_t>(max));
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        records.push_back(ReadRecord(statement));
    }
    sqlite3_reset(statement);
    if (code != SQLITE_DONE) {
        Fail("cannot read the outbox");
    }
    return records;
}

std::int64_t CRecordStore::OutboxCount() {
    return ScalarInt("SELECT count(*) FROM outbox");
}

// Both changes commit together, so a record cannot leave the outbox without its delivery time. A
// seq that matches no row still succeeds, and a repeated call only overwrites the time.
bool CRecordStore::MarkDelivered(std::int64_t seq, std::int64_t utcMs) {
    if (!m_db || !Exec("BEGIN IMMEDIATE")) {
        return false;
    }
    sqlite3_stmt* remove = Statement("DELETE FROM outbox WHERE seq = ?1");
    sqlite3_stmt* mark = Statement("UPDATE record SET delivered_ms = ?2 WHERE seq = ?1");
    bool ok = remove && mark;
    if (ok) {
        sqlite3_bind_int64(remove, 1, seq);
        ok = sqlite3_step(remove) == SQLITE_DONE;
        sqlite3_reset(remove);
    }
    if (ok) {
        sqlite3_bind_int64(mark, 1, seq);
        sqlite3_bind_int64(mark, 2, utcMs);
        ok = sqlite3_step(mark) == SQLITE_DONE;
        sqlite3_reset(mark);
    }
    if (!ok) {
        Fail("cannot mark a record delivered");
        const std::string error = m_error;
        Exec("ROLLBACK");
        m_error = error;
        return false;
    }
    return Exec("COMMIT");
}

std::int64_t CRecordStore::UsedBytes() {
    const std::int64_t pages = ScalarInt("PRAGMA page_count");
    const std::int64_t free = ScalarInt("PRAGMA freelist_count");
    const std::int64_t size = ScalarInt("PRAGMA page_size");
    if (pages < 0 || free < 0 || size < 0) {
        return -1;
    }
    // Deleting moves pages to the free list before the file shrinks, so they are subtracted: 1000
    // pages of 4096 bytes with 100 free count as 3,686,400 bytes.
    return (pages - free) * size;
}

// Removes up to limit records, lowest seq first, in one transaction and gives their number; 0
// tells the caller's loop that nothing is left to remove. The condition becomes part of the SQL,
// so it must be a fixed text that uses ?1 for bound. Queued records are passed over here, which
// keeps them from both retention rules.
std::int64_t CRecordStore::DeleteRecords(const std::string& where, std::int64_t bound,
                                         std::int64_t limit) {
    // The words go by their own key, from the texts of the records that go: the word index
    // needs no second index by record.
    sqlite3_stmt* pick =
        Statement("SELECT seq, texts FROM record WHERE " + where +
                  " AND seq NOT IN (SELECT seq FROM outbox) ORDER BY seq LIMIT ?2");
    if (!pick) {
        return -1;
    }
    std::vector<std::pair<std::int64_t, std::string>> doomed;
    sqlite3_bind_int64(pick, 1, bound);
    sqlite3_bind_int64(pick, 2, limit);
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(pick)) == SQLITE_ROW) {
        doomed.emplace_back(sqlite3_column_int64(pick, 0), Column(pick, 1));
    }
    sqlite3_reset(pick);
    if (code != SQLITE_DONE) {
        Fail("cannot pick old records");
        return -1;
    }
    if (doomed.empty()) {
        return 0;
    }
    sqlite3_stmt* word = Statement("DELETE FROM record_word WHERE word = ?1 AND seq = ?2");
    sqlite3_stmt* record = Statement("DELETE FROM record WHERE seq = ?1");
    if (!word || !record || !Exec("BEGIN IMMEDIATE")) {
        return -1;
    }
    bool ok = true;
    for (const auto& [seq, texts] : doomed) {
        for (const SPartText& text : TextsFromJson(texts)) {
            for (const std::string& each : RecordWords(text.text)) {
                sqlite3_bind_text(word, 1, each.data(), static_cast<int>(each.size()),
                                  SQLITE_TRANSIENT);
                sqlite3_bind_int64(word, 2, seq);
                // A word repeated in the texts was already deleted the first time round; a DELETE
                // that matches no row still ends in SQLITE_DONE.
                ok = ok && sqlite3_step(word) == SQLITE_DONE;
                sqlite3_reset(word);
            }
        }
        sqlite3_bind_int64(record, 1, seq);
        ok = ok && sqlite3_step(record) == SQLITE_DONE;
        sqlite3_reset(record);
        if (!ok) {
            break;
        }
    }
    if (!ok) {
        Fail("cannot remove old records");
        const std::string error = m_error;
        Exec("ROLLBACK");
        m_error = error;
        return -1;
    }
    return Exec("COMMIT") ? static_cast<std::int64_t>(doomed.size()) : -1;
}

// Age goes first, so the size rule only deals with what is left. Each batch commits by itself:
// after a -1, the batches before the failure stay removed.
std::int64_t CRecordStore::ApplyRetention(const SRecordRetention& retention,
                                          std::int64_t nowUtcMs) {
    if (!m_db) {
        m_error = "the production record is not open";
        return -1;
    }
    std::int64_t removed = 0;
    if (retention.keepDays > 0) {
        // The product is computed in 64 bits, since 30 days are already 2,592,000,000 ms, more
        // than a 32-bit int holds. A record that ended exactly at the cutoff is kept.
        const std::int64_t cutoff = nowUtcMs - retention.keepDays * kDayMs;
        std::int64_t batch = 0;
        while ((batch = DeleteRecords("end_ms < ?1", cutoff, kRetentionBatch)) > 0) {
            removed += batch;
        }
        if (batch < 0) {
            return -1;
        }
    }
    if (retention.maxBytes > 0) {
        // Removes the oldest by the bytes a record takes on average, a batch at a time, down to
        // nine tenths of the limit, so that the next records do not start it again at once.
        for (;;) {
            const std::int64_t used = UsedBytes();
            const std::int64_t count = Count();
            if (used < 0 || count < 0) {
                return -1;
            }
            if (used <= retention.maxBytes || count == 0) {
                break;
            }
            // With 1,100,000 bytes used by 1100 records and a limit of 1,000,000, the excess over
            // 900,000 is 200,000; at 1000 bytes a record, 201 go. The average is only an estimate,
            // so the loop measures again after each batch and stops once the limit itself is met.
            const std::int64_t excess = used - retention.maxBytes * 9 / 10;
            const std::int64_t perRecord = std::max<std::int64_t>(1, used / count);
            const std::int64_t want =
                std::clamp<std::int64_t>(excess / perRecord + 1, 1, kRetentionBatch);
            // The condition is true for every row; it is there so that ?1 still exists for the
            // bound value and the limit stays ?2.
            const std::int64_t batch = DeleteRecords("?1 = ?1", 0, want);
            if (batch < 0) {
                return -1;
            }
            if (batch == 0) {
                break;  // only records waiting for the broker are left
            }
            removed += batch;
        }
    }
    // The freed pages are handed back once, after the last batch. The result is not checked,
    // because the records are gone whether or not the file shrinks.
    if (removed > 0) {
        Exec("PRAGMA incremental_vacuum");
    }
    return removed;
}
