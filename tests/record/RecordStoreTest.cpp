// The production record's database: what a record keeps, what the filters pick, what happens
// to a damaged file, and what the retention removes.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <fstream>

#include "record/RecordCsv.h"
#include "record/RecordStore.h"
#include "tests/record/RecordFixture.h"

namespace {

// Drives the record store against a real SQLite file in a fresh folder: records go in through one
// store and are checked by queries, counts or a second store opened read-only. The fixture's store
// starts closed, so a test calls OpenStore before AddAll or Serials, while the tests about opening
// build stores of their own. Times are UTC milliseconds built from these two constants and passed
// in, which keeps ages and ranges independent of the real clock.
constexpr std::int64_t kDay = 24LL * 3600 * 1000;
constexpr std::int64_t kT0 = 1714564800000;  // 2024-05-01T12:00:00Z

class RecordStoreTest : public RecordFolderTest {
protected:
    // ReadWrite has to create the Record folder as well as the database, since the fixture makes
    // only m_folder. A failed ASSERT leaves just this helper; the calling test runs on.
    void OpenStore() {
        ASSERT_TRUE(m_store.Open(DbPath(), CRecordStore::Mode::ReadWrite)) << m_store.LastError();
    }
    // Takes the records by value because Add writes each record's seq into the vector it gets.
    // Callers can pass a braced list, but do not see the numbers. With outbox true the records
    // also wait for delivery.
    void AddAll(std::vector<SPartRecord> records, bool outbox = false) {
        ASSERT_TRUE(m_store.Add(records, outbox)) << m_store.LastError();
    }
    // Reduces a query to the first text of each record, in query order, so that a whole result
    // compares as one list. A record without texts gives an empty string.
    std::vector<std::string> Serials(const SRecordFilter& filter) {
        std::vector<std::string> serials;
        for (const SPartRecord& record : m_store.Query(filter)) {
            serials.push_back(record.texts.empty() ? "" : record.texts[0].text);
        }
        return serials;
    }
    CRecordStore m_store;
};

TEST_F(RecordStoreTest, ARecordComesBackWithEveryField) {
    OpenStore();
    SPartRecord record = MadeRecord("LOT-0042", kT0);
    // A made record is a finished control-bar run with error code 0, so these other values show
    // whether a column is lost or swapped on the way.
    record.result = RunResult::Error;
    record.errorCode = 17;
    record.origin = RunOrigin::MultiFileItem;
    record.plan = "/station/plans/day.mfa";
    record.planItem = 3;
    // Becomes the third text, after serial and date. An empty name, non-ASCII letters and quotes
    // must all come back unchanged.
    record.texts.push_back({"", "标签 ü, \"quoted\""});
    record.parts = 4;
    std::vector<SPartRecord> batch{record};
    ASSERT_TRUE(m_store.Add(batch, true));
    // The number is written into batch, not into record, so later checks of seq compare with
    // batch[0].
    EXPECT_GT(batch[0].seq, 0);

    // The file is read again by a reader of its own, as the export reads it.
    CRecordStore reader;
    // m_store is still open here, so the record has to be visible across two connections to the
    // same file.
    ASSERT_TRUE(reader.Open(DbPath(), CRecordStore::Mode::ReadOnly)) << reader.LastError();
    const auto found = reader.Query({});
    ASSERT_EQ(found.size(), 1u);
    const SPartRecord& got = found[0];
    EXPECT_EQ(got.seq, batch[0].seq);
    EXPECT_EQ(got.id, record.id);
    EXPECT_EQ(got.station, "line-3");
    EXPECT_EQ(got.cardId, "SIM-CARD-1");
    EXPECT_EQ(got.cardAlias, "Head A");
    EXPECT_EQ(got.paramSet, "Steel 20W");
    EXPECT_EQ(got.docPath, record.docPath);
    EXPECT_EQ(got.docTitle, "plate.orz");
    ASSERT_EQ(got.texts.size(), 3u);
    EXPECT_EQ(got.texts[2].text, "标签 ü, \"quoted\"");
    EXPECT_EQ(got.parts, 4);
    EXPECT_EQ(got.startUtcMs, kT0 - 1500);
    EXPECT_EQ(got.endUtcMs, kT0);
    EXPECT_EQ(got.DurationMs(), 1500);
    EXPECT_EQ(got.result, RunResult::Error);
    EXPECT_EQ(got.errorCode, 17);
    EXPECT_EQ(got.origin, RunOrigin::MultiFileItem);
    EXPECT_EQ(got.plan, "/station/plans/day.mfa");
    EXPECT_EQ(got.planItem, 3);
    // Stored with the outbox and not yet sent: no delivery time, and one record waiting.
    // MarkDelivered below sets the first and ends the second.
    EXPECT_FALSE(got.deliveredUtcMs);
    EXPECT_EQ(reader.OutboxCount(), 1);

    ASSERT_TRUE(m_store.MarkDelivered(got.seq, kT0 + 10));
    EXPECT_EQ(m_store.OutboxCount(), 0);
    // The reader was opened before the mark and must see it in a new query. A missing time becomes
    // 0 and fails the comparison instead of throwing.
    EXPECT_EQ(reader.Query({})[0].deliveredUtcMs.value_or(0), kT0 + 10);
}

TEST_F(RecordStoreTest, FiltersPickTheRecordsAsked) {
    OpenStore();
    std::vector<SPartRecord> records;
    for (int i = 0; i < 6; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "LOT-%04d", 40 + i);
        // Record i has serial 40 + i, ends i days after kT0 and is on SIM-CARD-1 when i is even.
        // So i = 3 is LOT-0043 on SIM-CARD-2, three days after kT0.
        records.push_back(MadeRecord(serial, kT0 + i * kDay, i % 2 ? "SIM-CARD-2" : "SIM-CARD-1"));
    }
    records[3].result = RunResult::Stopped;
    records[4].docPath = "/station/docs/lid.orz";
    records[4].docTitle = "lid.orz";
    // Replaces both texts, so LOT-0045 exists nowhere and record 5 has no date to find either.
    records[5].texts = {{"label", "SN lot-0099 B"}};
    AddAll(records);

    // A row sets only the filter members it is about; those left out restrict nothing.
    struct Case {
        const char* name;
        SRecordFilter filter;
        std::vector<std::string> serials;  // newest first unless the filter says otherwise
    };
    // A time range includes its start but not its end: from day 1 to day 3 picks days 1 and 2,
    // LOT-0041 and LOT-0042. In a text search each word asked for must begin some word of the
    // record, in any case and in any of its texts: "LOT-0041 2024-05" finds one in the serial and
    // one in the date. LOT-0042 acts as a single word, hyphen included, so 0042 alone finds
    // nothing. Card and document compare with the id and the full path, not with alias or title.
    const std::vector<Case> cases = {
        {"all", {}, {"SN lot-0099 B", "LOT-0044", "LOT-0043", "LOT-0042", "LOT-0041", "LOT-0040"}},
        {"latest 2", {.limit = 2}, {"SN lot-0099 B", "LOT-0044"}},
        {"oldest first", {.limit = 2, .newestFirst = false}, {"LOT-0040", "LOT-0041"}},
        {"from", {.fromUtcMs = kT0 + 4 * kDay}, {"SN lot-0099 B", "LOT-0044"}},
        {"to (exclusive)", {.toUtcMs = kT0 + kDay}, {"LOT-0040"}},
        {"range", {.fromUtcMs = kT0 + kDay, .toUtcMs = kT0 + 3 * kDay}, {"LOT-0042", "LOT-0041"}},
        {"card id", {.card = "SIM-CARD-2"}, {"SN lot-0099 B", "LOT-0043", "LOT-0041"}},
        {"card alias is not its id", {.card = "Head A"}, {}},
        {"document path", {.document = "/station/docs/lid.orz"}, {"LOT-0044"}},
        {"document title is not its path", {.document = "lid.orz"}, {}},
        {"card in a time range",
         {.fromUtcMs = kT0 + kDay, .toUtcMs = kT0 + 5 * kDay, .card = "SIM-CARD-1"},
         {"LOT-0044", "LOT-0042"}},
        {"result", {.result = RunResult::Stopped}, {"LOT-0043"}},
        {"text exactly", {.text = "LOT-0042"}, {"LOT-0042"}},
        {"text in any case", {.text = "lot-0042"}, {"LOT-0042"}},
        {"text as a word's start",
         {.text = "LOT-004"},
         {"LOT-0044", "LOT-0043", "LOT-0042", "LOT-0041", "LOT-0040"}},
        {"a word inside a text", {.text = "LOT-0099"}, {"SN lot-0099 B"}},
        {"every word must match", {.text = "sn b"}, {"SN lot-0099 B"}},
        {"words of two texts", {.text = "LOT-0041 2024-05"}, {"LOT-0041"}},
        {"text not marked", {.text = "0042"}, {}},
        {"text and card",
         {.card = "SIM-CARD-1", .text = "LOT-004"},
         {"LOT-0044", "LOT-0042", "LOT-0040"}},
        {"nothing matches", {.card = "SIM-CARD-9"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Serials(c.filter), c.serials) << c.name;
    }
}

TEST_F(RecordStoreTest, AFileThatIsNoRecordIsMovedAsideNeverDeleted) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"not a database",
         [](const std::string& path) { std::ofstream(path) << "this is not a database\n"; }},
        {"another program's database",
         [](const std::string& path) {
             // This is a valid SQLite file, so only its contents can tell the store that it is not
             // a production record.
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE other(x); PRAGMA user_version=7;", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        // The round before leaves a database and a moved-aside file here; without the removal the
        // next round would count two of them.
        std::filesystem::remove_all(m_folder / "Record");
        std::filesystem::create_directories(m_folder / "Record");
        c.make(DbPath());
        // Taken before the open, to show later that the moved file kept its length.
        const auto size = std::filesystem::file_size(DbPath());

        CRecordStore store;
        ASSERT_TRUE(store.Open(DbPath(), CRecordStore::Mode::ReadWrite))
            << c.name << ": " << store.LastError();
        EXPECT_NE(store.Notice().find("moved aside to " + DbPath() + ".broken-"), std::string::npos)
            << c.name << ": " << store.Notice();
        std::vector<SPartRecord> one{MadeRecord("LOT-1", kT0)};
        EXPECT_TRUE(store.Add(one, false)) << c.name;
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / "Record")) {
            const std::string name = entry.path().filename().string();
            // SQLite may keep -wal and -shm files beside a database. If they moved along they are
            // not counted, so exactly one main file is expected.
            if (name.rfind("production.db.broken-", 0) == 0 &&
                name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos) {
                ++aside;
                EXPECT_EQ(std::filesystem::file_size(entry.path()), size) << c.name;
            }
        }
        EXPECT_EQ(aside, 1) << c.name;

        // A reader never moves anything.
        store.Close();
        // The store is closed first, so that it no longer holds the file that is overwritten here.
        std::ofstream(DbPath(), std::ios::trunc) << "garbage again";
        CRecordStore reader;
        EXPECT_FALSE(reader.Open(DbPath(), CRecordStore::Mode::ReadOnly)) << c.name;
        EXPECT_FALSE(reader.LastError().empty());
        EXPECT_TRUE(std::filesystem::exists(DbPath())) << c.name;
    }
}

// Only ReadWrite may create a database. ReadOnly and Shared must both fail on a missing one, and
// leave nothing behind that a later reader could take for an empty record.
TEST_F(RecordStoreTest, AReaderOfAMissingRecordSaysSoAndMakesNone) {
    CRecordStore reader;
    EXPECT_FALSE(reader.Open(DbPath(), CRecordStore::Mode::ReadOnly));
    EXPECT_NE(reader.LastError().find(DbPath()), std::string::npos) << reader.LastError();
    EXPECT_FALSE(std::filesystem::exists(DbPath()));
    CRecordStore shared;
    EXPECT_FALSE(shared.Open(DbPath(), CRecordStore::Mode::Shared));
    EXPECT_FALSE(std::filesystem::exists(DbPath()));
}

TEST_F(RecordStoreTest, RetentionByAgeKeepsWhatTheBrokerStillWaitsFor) {
    OpenStore();
    // With keepDays 30 the limit is now minus 30 days: OLD-1 at 40 and OLD-2 at 31 days go, NEW-1
    // at 29 stays. OLD-UNSENT is 35 days old but still in the outbox, which outweighs its age.
    const std::int64_t now = kT0 + 100 * kDay;
    AddAll({MadeRecord("OLD-1", now - 40 * kDay), MadeRecord("OLD-2", now - 31 * kDay)}, false);
    AddAll({MadeRecord("OLD-UNSENT", now - 35 * kDay)}, true);
    AddAll({MadeRecord("NEW-1", now - 29 * kDay), MadeRecord("NEW-2", now)}, false);

    EXPECT_EQ(m_store.ApplyRetention({.keepDays = 30}, now), 2);
    EXPECT_EQ(Serials({}), (std::vector<std::string>{"NEW-2", "NEW-1", "OLD-UNSENT"}));
    // The removed records' words went with them.
    EXPECT_TRUE(Serials({.text = "OLD-1"}).empty());
    // keepDays 0 turns removal by age off; it does not mean that everything is too old.
    EXPECT_EQ(m_store.ApplyRetention({.keepDays = 0}, now + 1000 * kDay), 0);
}

TEST_F(RecordStoreTest, RetentionBySizeRemovesTheOldestFirst) {
    OpenStore();
    std::vector<SPartRecord> records;
    for (int i = 0; i < 3000; ++i) {
        // End times one millisecond apart make the number in the serial the age order, with SER-0
        // the oldest.
        records.push_back(MadeRecord("SER-" + std::to_string(i), kT0 + i));
    }
    AddAll(records);
    const std::int64_t used = m_store.UsedBytes();
    ASSERT_GT(used, 0);

    // The limit is half of the measured size, as the bytes a record takes depend on the database's
    // pages. With kT0 as now, no record lies in the past, so age cannot account for any removal.
    const std::int64_t removed = m_store.ApplyRetention({.maxBytes = used / 2}, kT0);
    EXPECT_GT(removed, 0);
    EXPECT_LE(m_store.UsedBytes(), used / 2);
    const auto left = m_store.Query({.newestFirst = false});
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.back().texts[0].text, "SER-2999");
    // If n records went they must be the n oldest, which leaves SER-n in front. Removing 1600, for
    // example, would leave SER-1600 to SER-2999, 1400 records; the count check below rules out
    // gaps.
    EXPECT_EQ(left.front().texts[0].text, "SER-" + std::to_string(removed));
    EXPECT_EQ(static_cast<std::int64_t>(left.size()), 3000 - removed);
}

TEST_F(RecordStoreTest, CsvQuotesWhatNeedsIt) {
    OpenStore();
    SPartRecord record = MadeRecord("LOT-0042", kT0);
    // The whole output is compared, so the id, otherwise new for each record, has to be fixed.
    record.id = "00000000-0000-4000-8000-000000000001";
    record.docTitle = "plate, \"rev B\"";
    record.texts.push_back({"", "line one\nline two"});
    AddAll({record});
    std::ostringstream out;
    EXPECT_EQ(ExportRecordCsv(m_store, {}, out), 1);
    // A field with a comma, quote or line break is put in quotes and its inner quotes are doubled.
    // All texts share one field, joined by a semicolon and a blank, as name=text or as the bare
    // text when the name is empty. A line feed inside a text stays as it is, while rows end in
    // carriage return and line feed. The start is 12:00:00.000 less 1500 ms, hence 11:59:58.500.
    EXPECT_EQ(out.str(),
              RecordCsvHeader() + "\r\n" +
                  "00000000-0000-4000-8000-000000000001,1,line-3,SIM-CARD-1,Head A,Steel 20W,"
                  "/station/docs/plate.orz,\"plate, \"\"rev B\"\"\",\"serial=LOT-0042; "
                  "date=2024-05-01; line one\nline two\",1,2024-05-01T11:59:58.500Z,"
                  "2024-05-01T12:00:00.000Z,1500,finished,0,control-bar,,,\r\n");
}

}  // namespace
