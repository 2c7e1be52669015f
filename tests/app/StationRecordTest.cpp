// The station's production record end to end: parts marked from the control bar become
// records in the station folder, published to a real broker (Debian's mosquitto on loopback)
// and found by the console's production queries.

#include "app/markui-station/StationRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "app/markui-station/Station.h"
#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "host/FrameMessages.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/Input.h"
#include "tests/record/MqttFixture.h"
#include "tests/support/TestFolder.h"

using nlohmann::json;

namespace {

// Given to the record at its start, and expected back in the stored records and in the broker's
// online state.
constexpr const char* kStation = "line-3";

// Gives each test a running station in a fresh folder. A test calls StartRecord first, so that the
// frame has a recorder, then marks parts, flushes, and only then queries.
class StationRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = ToNativePath(markui_test::MakeTestFolder("station-record").View()) + "home";
        ASSERT_EQ(CStation::PrepareHome(m_home), "");
        ASSERT_EQ(m_station.Start(m_home, {}, "en", 0.01), "");
    }
    // The station goes first because its frame reports to the recorder; the record can stop once
    // nothing reports to it. The folder is removed last, when neither uses it.
    void TearDown() override {
        m_station.Stop();
        m_record.Stop();
        RemoveFolderTree(CString(Utf8ToWide(m_home)));
    }

    // Returns the reason the record could not start, or an empty string. The station must already
    // run, as its folder and its frame are both used here.
    std::string StartRecord(const SRecordOverrides& overrides) {
        const std::string why =
            m_record.Start(m_station.Folder(), kStation,
                           *CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0), overrides);
        m_station.Sim().GetFrame().SetRunRecorder(m_record.Recorder());
        return why;
    }
    // One run of the control bar, as the host's mark command starts it; returns after it.
    void MarkFromTheBar() {
        CDlgRTSBase* bar = m_station.Sim().GetFrame().GetMarkControlBar();
        ASSERT_NE(bar, nullptr);
        markui::InputResult sent = markui::input::Send(markui::WindowRef::Of(*bar), kMsgDoMark);
        // The task is posted behind the mark command on the same thread, so the flag turns true
        // only when the queue has got that far. Sharing the flag keeps it valid if the wait times
        // out and the task runs later.
        auto done = std::make_shared<bool>(false);
        platform::PostThreadTask(GetCurrentThreadId(), [done] { *done = true; });
        ASSERT_TRUE(markui::WaitFor([done] { return *done; }, 60000));
        EXPECT_TRUE(sent->Delivered()) << sent->Reason();
    }
    // Parsing with exceptions off turns a malformed body into a discarded value, so a bad answer
    // fails the caller's checks instead of throwing.
    json Records(const IProductionQuery::Params& params) {
        const IProductionQuery::SAnswer answer = m_record.RecordsJson(params);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body, nullptr, false);
    }

    std::string m_home;
    // Members are destroyed in reverse order, so the operator and the stall report outlast the
    // record and the station.
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
    // Declared before the station: the frame reports to it until the station has stopped.
    CStationRecord m_record;
    CStation m_station;
};

}  // namespace

TEST_F(StationRecordTest, FivePartsMarkedAreFiveRecordsAndFiveMessages) {
    // A machine without the broker skips this test instead of failing it.
    if (access(MOSQUITTO_BROKER, X_OK) != 0)
        GTEST_SKIP() << MOSQUITTO_BROKER << " is missing: install Debian's mosquitto";
    // The broker's files lie under the station's home, so TearDown removes them too.
    record_test::CBroker broker(std::filesystem::path(m_home) / "broker");
    ASSERT_TRUE(broker.Start());
    // Created before the record starts and before the first part is marked, so that it is there
    // for the online state and all five messages.
    record_test::CSubscriber subscriber(broker.Port());
    ASSERT_EQ(StartRecord({"127.0.0.1:" + std::to_string(broker.Port()), ""}), "");
    ASSERT_NE(m_record.Publisher(), nullptr);

    for (int i = 0; i < 5; ++i)
        MarkFromTheBar();
    // Flushing first keeps the count below from depending on how far storing has got.
    ASSERT_TRUE(m_record.Records()->Flush(10000));
    // Waits for at least five, so that a surplus message that has arrived by then fails the exact
    // count that follows.
    ASSERT_TRUE(record_test::WaitFor([&] { return subscriber.PartIds().size() >= 5; }))
        << subscriber.PartIds().size() << " messages";
    EXPECT_EQ(subscriber.PartIds().size(), 5u);
    EXPECT_TRUE(subscriber.SawState("online", kStation));

    const json all = Records({});
    ASSERT_EQ(all["records"].size(), 5u);
    EXPECT_EQ(all["station"], kStation);
    // Sets make the comparison with the published ids independent of the order in which messages
    // arrived.
    std::set<std::string> ids;
    for (const json& record : all["records"]) {
        ids.insert(record["id"].get<std::string>());
        EXPECT_EQ(record["station"], kStation);
        EXPECT_EQ(record["origin"]["kind"], "control-bar");
        EXPECT_EQ(record["result"], "finished");
    }
    const std::vector<std::string> published = subscriber.PartIds();
    EXPECT_EQ(ids, std::set<std::string>(published.begin(), published.end()))
        << "the broker carried the records as stored";
}

TEST_F(StationRecordTest, TheConsoleQueriesFilterSearchAndExportTheRecords) {
    ASSERT_EQ(StartRecord({}), "");
    // A null publisher is normal here: records are still stored and found without a broker.
    EXPECT_EQ(m_record.Publisher(), nullptr) << "no broker set";
    for (int i = 0; i < 3; ++i)
        MarkFromTheBar();
    ASSERT_TRUE(m_record.Records()->Flush(10000));

    const json all = Records({});
    ASSERT_EQ(all["records"].size(), 3u);
    // Newest first; each run marked the next texts.
    const json& newest = all["records"][0];
    ASSERT_FALSE(newest["texts"].empty());
    // Each run marks new texts, so the newest record's first text should match that record alone.
    const std::string marked = newest["texts"][0]["text"];
    const json found = Records({{"text", marked}});
    ASSERT_EQ(found["records"].size(), 1u) << marked;
    EXPECT_EQ(found["records"][0]["id"], newest["id"]);

    // All three runs finished on the same card, so the card filter keeps three and "stopped" keeps
    // none; "latest" cuts three down to two.
    EXPECT_EQ(Records({{"latest", "2"}})["records"].size(), 2u);
    EXPECT_EQ(Records({{"result", "stopped"}})["records"].size(), 0u);
    EXPECT_EQ(Records({{"card", newest["card"]["id"]}})["records"].size(), 3u);
    EXPECT_EQ(Records({{"to", "2000-01-01"}})["records"].size(), 0u);

    const IProductionQuery::SAnswer csv = m_record.RecordsCsv({{"text", marked}});
    ASSERT_EQ(csv.status, 200);
    // Two line ends: the heading and the one matching record.
    EXPECT_EQ(std::count(csv.body.begin(), csv.body.end(), '\n'), 2) << csv.body;
    EXPECT_NE(csv.body.find(marked), std::string::npos);

    // An unknown name or an unusable value is refused, so a mistyped filter can't pass for one
    // that was applied. Zero for "latest" counts as unusable.
    const struct {
        IProductionQuery::Params params;
        const char* says;
    } bad[] = {{{{"from", "yesterday"}}, "from=yesterday"},
               {{{"result", "lost"}}, "result=lost"},
               {{{"latest", "0"}}, "latest=0"},
               {{{"colour", "red"}}, "unknown parameter colour"}};
    for (const auto& c : bad) {
        // Asked directly, because Records() expects status 200.
        const IProductionQuery::SAnswer answer = m_record.RecordsJson(c.params);
        EXPECT_EQ(answer.status, 400);
        EXPECT_NE(answer.body.find(c.says), std::string::npos) << answer.body;
    }
}
