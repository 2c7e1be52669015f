// The recorder's worker: records added from any thread are all stored, and survive a restart.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "record/Recorder.h"
#include "record/RunRecorderSink.h"
#include "tests/record/RecordFixture.h"

namespace {

// Adds records through the recorder, which stores them on a worker thread, and reads the database
// back with a separate read-only store. Start must return an empty string before anything is
// added, Flush waits up to the given milliseconds for the queue to be stored, and a stop, called
// or by destruction, stores what is left. One test comes in through the host's interface, where a
// sink turns each run end into a record.
class RecorderTest : public RecordFolderTest {};

TEST_F(RecorderTest, RecordsFromManyThreadsAreAllStored) {
    // Atomic because the callback need not run on the test's thread, and declared outside the
    // block so that it outlives the recorder.
    std::atomic<int> wakes{0};
    {
        CRecorder recorder(
            {.path = DbPath(), .retention = {}, .outbox = true, .onStored = [&wakes] { ++wakes; }});
        ASSERT_EQ(recorder.Start(), "");
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&recorder, t] {
                for (int i = 0; i < 250; ++i) {
                    recorder.Add(MadeRecord("T" + std::to_string(t) + "-" + std::to_string(i), i));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        ASSERT_TRUE(recorder.Flush(30000));
        // Four threads with 250 records each. The callback count is only checked for at least one,
        // as one call may cover a batch.
        EXPECT_EQ(recorder.StoredCount(), 1000);
        EXPECT_GE(wakes.load(), 1);
        // Added after the last flush: stored by the stop.
        recorder.Add(MadeRecord("LAST", 5000));
    }
    CRecordStore store;
    ASSERT_TRUE(store.Open(DbPath(), CRecordStore::Mode::ReadOnly));
    EXPECT_EQ(store.Count(), 1001);
    EXPECT_EQ(store.OutboxCount(), 1001);
    EXPECT_EQ(store.Query({.text = "t3-249"}).size(), 1u);
    // The threads' records end at 0 to 249 ms and LAST at 5000, so the newest-first query puts it
    // in front.
    EXPECT_EQ(store.Query({.limit = 1})[0].texts[0].text, "LAST");
}

TEST_F(RecorderTest, TheHostInterfaceQueuesARecordPerRunEnd) {
    CRecorder recorder({.path = DbPath(), .retention = {}, .outbox = false, .onStored = {}});
    ASSERT_EQ(recorder.Start(), "");
    CRunRecorderSink sink(recorder, "line-3");
    CRunRecorder& host = sink;
    tagMarkRun run;
    run.strCardId = L"SIM-CARD-1";
    run.strParamSet = L"Steel 20W";
    run.tStartUtcMs = 1000;
    host.OnRunStarted(run);
    EXPECT_EQ(sink.RunsInProgress(), 1);
    tagMarkRunEnd end;
    end.run = run;
    end.texts = {{L"serial", L"LOT-0042"}};
    end.nParts = 1;
    end.tEndUtcMs = 2500;
    end.result = RunResult::Error;
    end.nErrorCode = 5;
    host.OnRunEnded(end);
    host.OnRunEnded(end);  // an end without its start still counts as a part
    // The second end has no start to match, and the count must stay at 0 instead of falling to -1.
    EXPECT_EQ(sink.RunsInProgress(), 0);
    ASSERT_TRUE(recorder.Flush(10000));
    recorder.Stop();

    CRecordStore store;
    ASSERT_TRUE(store.Open(DbPath(), CRecordStore::Mode::ReadOnly));
    const auto records = store.Query({.text = "LOT-0042"});
    ASSERT_EQ(records.size(), 2u);
    // The same end reported twice gives two records, so the id is made per report and not derived
    // from the run.
    EXPECT_NE(records[0].id, records[1].id);
    EXPECT_EQ(records[0].station, "line-3");
    EXPECT_EQ(records[0].paramSet, "Steel 20W");
    EXPECT_EQ(records[0].errorCode, 5);
    EXPECT_EQ(store.OutboxCount(), 0);  // no broker: nothing waits for one
}

TEST_F(RecorderTest, ADamagedRecordIsMovedAsideAndTold) {
    std::filesystem::create_directories(m_folder / "Record");
    std::ofstream(DbPath()) << "not a database";
    CRecorder recorder({.path = DbPath(), .retention = {}, .outbox = false, .onStored = {}});
    // A damaged file does not make the start fail: recording goes on in a new database and the
    // user learns of it through a notice.
    ASSERT_EQ(recorder.Start(), "");
    const auto notices = recorder.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("moved aside"), std::string::npos) << notices[0];
    // Taking the notices empties the list, so each is told once.
    EXPECT_TRUE(recorder.TakeNotices().empty());
    recorder.Add(MadeRecord("LOT-1", 1));
    EXPECT_TRUE(recorder.Flush(10000));
}

}  // namespace
