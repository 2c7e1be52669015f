/*
 * Drives CRunLog through real files in a temporary module folder and compares the bytes of the
 * run.log in each day's folder. Tests write the configuration first, then create the log and write
 * lines, since level and retention come from that configuration. Where an exact time matters a
 * manual clock replaces the system time, which makes stamps, midnight, clean-up and the lock
 * timeout repeatable.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "core/RunLog.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Sync.h"

namespace {

using coretest::ReadBytes;
using coretest::WriteBytes;

// A run log of the test's own module folder.
class TestRunLog : public CRunLog {
public:
    using CRunLog::GetLock;
};

// The day of the week stays 0, since no caller supplies it.
SYSTEMTIME LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                     WORD milliseconds) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}

class RunLogTest : public coretest::ModuleFolderTest {
protected:
    // Replaces the whole configuration file. An empty argument leaves the section without keys, so
    // the log falls back to its defaults.
    void Configure(const std::string& syspar) {
        WriteBytes(PathOf(L"config\\QorCAD.cfg"), "[SYSPAR]\r\n" + syspar);
    }
    std::string DayFile(const wchar_t* day) const {
        return ReadBytes(PathOf(L"Log\\") + day + L"\\run.log");
    }
};

TEST_F(RunLogTest, LinesAboveTheConfiguredLevelAreDropped) {
    // Without a key the default lets a warning through and drops a trace line. Level 3 admits
    // trace as well, and level 0 drops even a line of level 1.
    const struct {
        const char* syspar;
        int level;
        bool written;
    } cases[] = {
        {"", kRunLogWarning, true},
        {"", kRunLogTrace, false},
        {"ILOGLEVEL=3\r\n", kRunLogTrace, true},
        {"ILOGLEVEL=0\r\n", 1, false},
    };
    platform::ScopedManualClock clock;
    for (const auto& c : cases) {
        Configure(c.syspar);
        // Each case starts without old lines and with a new log, so neither text nor settings
        // carry over from the case before.
        RemoveFolderTree(PathOf(L"Log"));
        TestRunLog log;
        log.Write(c.level, L"line");
        EXPECT_EQ(DayFile(L"20240101"), c.written ? "[2024-01-01 08:00:00.000]line\r\n" : "")
            << c.syspar << " level " << c.level;
    }
}

TEST_F(RunLogTest, LineLayoutFormatAndCut) {
    Configure("ILOGLEVEL=2\r\n");
    platform::ScopedManualClock clock;
    platform::ManualClock::SetLocalTime(LocalTime(2024, 3, 15, 9, 7, 2, 45));
    TestRunLog log;
    // Reading the settings left the main configuration as it was.
    EXPECT_EQ(ReadBytes(PathOf(L"config\\QorCAD.cfg")), "[SYSPAR]\r\nILOGLEVEL=2\r\n");
    log.Write(kRunLogWarning, L"OnRedLight %s %d", L"dev", 3);
    // The message is cut to 2046 characters. The stamp and the line end are not part of that
    // limit, so even a cut line is properly closed.
    log.Write(kRunLogWarning, L"%s", std::wstring(3000, L'x'));
    // A bare line feed becomes a full line end, and the text after it gets no stamp of its own.
    log.Write(kRunLogWarning, L"two\nlines");
    EXPECT_EQ(DayFile(L"20240315"),
              "[2024-03-15 09:07:02.045]OnRedLight dev 3\r\n"
              "[2024-03-15 09:07:02.045]" +
                  std::string(2046, 'x') + "\r\n[2024-03-15 09:07:02.045]two\r\nlines\r\n");
}

TEST_F(RunLogTest, RetentionCodesMapToDaysKept) {
    const struct {
        int code;
        int days;
    } cases[] = {{0, 1}, {1, 7}, {2, 30}, {3, 30}, {4, 99999}, {5, 99999}, {-1, 99999}};
    // Codes 0 to 2 select 1, 7 and 30 days, and 3 gives 30 again. The other codes tried, the
    // negative one included, keep 99999 days, so an unknown setting does not cause early deletion.
    for (const auto& c : cases) {
        EXPECT_EQ(RunLogKeepDays(c.code), c.days) << c.code;
    }
}

TEST_F(RunLogTest, CleanUpKeepsTheNewestDaysAndRunsAgainADayLater) {
    // Code 0 keeps one day. With the clock at 2024-01-01, the first write therefore removes the
    // folders of 29 and 30 December.
    Configure("ILOGLEAVEDAY=0\r\n");
    for (const wchar_t* day : {L"Log\\20231229\\run.log", L"Log\\20231230\\run.log"}) {
        WriteBytes(PathOf(day), "old\r\n");
    }
    WriteBytes(PathOf(L"Log\\20231228\\sub\\keep.txt"), "x");  // a folder with a sub-folder stays
    platform::ScopedManualClock clock;
    TestRunLog log;
    log.Write(kRunLogWarning, L"first");
    EXPECT_FALSE(PathExists(PathOf(L"Log\\20231229")));
    EXPECT_FALSE(PathExists(PathOf(L"Log\\20231230")));
    EXPECT_TRUE(FolderExists(PathOf(L"Log\\20231228\\sub")));
    EXPECT_FALSE(FileExists(PathOf(L"Log\\20231228\\keep.txt")));
    EXPECT_EQ(DayFile(L"20240101"), "[2024-01-01 08:00:00.000]first\r\n");

    // More than a day later: that write only re-arms the clean-up, the next one runs it.
    RemoveFolderTree(PathOf(L"Log\\20231228"));
    // The first write was at 08:00:00 on 1 January, so this is one second past a full day.
    platform::ManualClock::SetLocalTime(LocalTime(2024, 1, 2, 8, 0, 1, 0));
    log.Write(kRunLogWarning, L"second");
    // The old day survives the re-arming write although two day folders now exist; the third line
    // triggers the removal.
    EXPECT_TRUE(FolderExists(PathOf(L"Log\\20240101")));
    log.Write(kRunLogWarning, L"third");
    EXPECT_FALSE(PathExists(PathOf(L"Log\\20240101")));
    EXPECT_EQ(DayFile(L"20240102"),
              "[2024-01-02 08:00:01.000]second\r\n[2024-01-02 08:00:01.000]third\r\n");
}

TEST_F(RunLogTest, FirstLineAfterMidnightOpensANewDayFolder) {
    Configure("");
    platform::ScopedManualClock clock;
    platform::ManualClock::SetLocalTime(LocalTime(2024, 12, 31, 23, 59, 59, 999));
    TestRunLog log;
    log.Write(kRunLogWarning, L"late");
    // One millisecond moves 23:59:59.999 to midnight, so day, month and year all change between
    // two writes of the same log object.
    platform::ManualClock::Advance(1);
    log.Write(kRunLogWarning, L"early");
    EXPECT_EQ(DayFile(L"20241231"), "[2024-12-31 23:59:59.999]late\r\n");
    EXPECT_EQ(DayFile(L"20250101"), "[2025-01-01 00:00:00.000]early\r\n");
}

TEST_F(RunLogTest, ConcurrentWritersProduceWholeLinesInTimeOrder) {
    Configure("");
    // This test runs on the system clock, so the stamps below come from real, competing writes.
    TestRunLog log;
    constexpr int kLines = 300;
    const std::wstring payloads[] = {std::wstring(200, L'a'), std::wstring(200, L'b'),
                                     std::wstring(200, L'c'), std::wstring(200, L'd')};
    std::vector<std::thread> writers;
    for (const std::wstring& payload : payloads) {
        writers.emplace_back([&log, &payload] {
            for (int i = 0; i < kLines; ++i) {
                log.Write(kRunLogWarning, L"%s", payload);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    std::string all;
    // A run across midnight spreads its lines over two day folders, so the text of all of them is
    // joined.
    for (const FolderEntry& day : ListFolder(PathOf(L"Log"))) {
        all += ReadBytes(PathOf(L"Log\\") + day.name + L"\\run.log");
    }
    int count = 0;
    std::string previousStamp;
    for (size_t start = 0; start < all.size(); ++count) {
        const size_t end = all.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "a line without its end";
        const std::string line = all.substr(start, end - start);
        // The stamp with its brackets takes 25 characters and the payload 200. Two writes run
        // together would give another length.
        ASSERT_EQ(line.size(), 25u + 200u) << line;
        const std::string body = line.substr(25);
        // Each writer repeats a single letter, so a body with two different letters would mean
        // that two lines were mixed.
        EXPECT_TRUE(body.find_first_not_of(body[0]) == std::string::npos &&
                    std::string("abcd").find(body[0]) != std::string::npos)
            << line;
        // "[YYYY-MM-DD hh:mm:ss.mmm]" sorts as text in time order.
        const std::string stamp = line.substr(0, 25);
        // Equal stamps are allowed, because several lines can fall into the same millisecond.
        EXPECT_LE(previousStamp, stamp) << "a line out of time order";
        previousStamp = stamp;
        start = end + 2;
    }
    // Four writers with 300 lines each make 1200, so no line may be lost or written twice.
    EXPECT_EQ(count, 4 * kLines);
}

TEST_F(RunLogTest, WriterThatCannotGetTheLockDropsTheLineAndReleasesIt) {
    Configure("");
    platform::ScopedManualClock clock(0, true);
    TestRunLog log;
    // The test takes the lock and never gives it back, so the next write has to wait until its
    // timeout.
    ASSERT_EQ(WaitForSingleObject(log.GetLock(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    const DWORD before = GetTickCount();
    log.Write(kRunLogWarning, L"dropped");
    // The wait is measured on the manual clock and must last exactly 10000 ms.
    EXPECT_EQ(GetTickCount() - before, 10000u);
    // This line gets through only because the write that timed out left the lock free.
    log.Write(kRunLogWarning, L"kept");
    EXPECT_EQ(DayFile(L"20240101").substr(25), "kept\r\n");
}

TEST_F(RunLogTest, UnwritableLogFolderDropsLinesSilently) {
    Configure("");
    // A plain file with the folder's name makes it impossible to create a day folder. The write
    // must neither throw nor touch that file.
    WriteBytes(PathOf(L"Log"), "a file where the folder should be");
    TestRunLog log;
    log.Write(kRunLogWarning, L"nowhere");
    EXPECT_EQ(ReadBytes(PathOf(L"Log")), "a file where the folder should be");
}

TEST_F(RunLogTest, InstanceIsOneLogForEveryThread) {
    Configure("");
    std::vector<CRunLog*> seen(6, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = CRunLog::Instance(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (CRunLog* log : seen) {
        EXPECT_EQ(log, seen[0]);
    }
}

}  // namespace
