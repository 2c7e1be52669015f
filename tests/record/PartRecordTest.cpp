// The record's words, times, JSON and the settings it is kept and published by.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "record/MqttPublisher.h"
#include "record/PartRecord.h"
#include "record/RecordSettings.h"
#include "record/RunRecorderSink.h"
#include "tests/record/RecordFixture.h"

namespace {

// Covers accepted forms from a bare date to milliseconds, and the way back from a number to text.
TEST(PartRecordTest, UtcTextsReadAndWrite) {
    struct Case {
        const char* text;
        // Failure needs a value of its own, because 0 is a valid time, the start of 1970.
        std::optional<std::int64_t> ms;
    };
    // A bare date means midnight UTC: adding 12 h, or 43200000 ms, to 1714521600000 gives the
    // second case. The rejected ones include impossible dates, an unpadded month, a space in place
    // of the T and a one-digit fraction.
    const Case cases[] = {
        {"2024-05-01", 1714521600000},
        {"2024-05-01T12:00", 1714564800000},
        {"2024-05-01T12:00:30Z", 1714564830000},
        {"2024-05-01T12:00:30.250Z", 1714564830250},
        {"1970-01-01T00:00:00.000Z", 0},
        {"2024-02-30", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-5-1", std::nullopt},
        {"2024-05-01T25:00", std::nullopt},
        {"2024-05-01 12:00", std::nullopt},
        {"2024-05-01T12:00:30.2", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseUtcText(c.text), c.ms) << c.text;
    }
    EXPECT_EQ(UtcText(1714564830250), "2024-05-01T12:00:30.250Z");
    EXPECT_EQ(ParseUtcText(UtcText(1714564830250)), 1714564830250);
}

TEST(PartRecordTest, IdsAreVersionFourUuidsAndDiffer) {
    const std::string a = NewRecordId();
    const std::string b = NewRecordId();
    EXPECT_NE(a, b);
    // Asserted rather than expected, because the lines below index into the string.
    ASSERT_EQ(a.size(), 36u);
    // In the 8-4-4-4-12 layout, index 14 is the version digit and index 19 the variant digit,
    // which is 8, 9, a or b.
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos) << a;
}

TEST(PartRecordTest, JsonCarriesEveryField) {
    SPartRecord record = MadeRecord("LOT-0042", 1714564800000);
    record.seq = 7;
    record.origin = RunOrigin::MultiFileItem;
    record.plan = "/p/day.mfa";
    record.planItem = 2;
    const auto json = nlohmann::json::parse(PartRecordJson(record));
    EXPECT_EQ(json["id"], record.id);
    EXPECT_EQ(json["seq"], 7);
    EXPECT_EQ(json["station"], "line-3");
    EXPECT_EQ(json["card"]["id"], "SIM-CARD-1");
    EXPECT_EQ(json["card"]["alias"], "Head A");
    EXPECT_EQ(json["paramSet"], "Steel 20W");
    EXPECT_EQ(json["document"]["title"], "plate.orz");
    EXPECT_EQ(json["texts"][0]["text"], "LOT-0042");
    EXPECT_EQ(json["parts"], 1);
    // The time given to MadeRecord is the end, 12:00:00.000; the start lies 1500 ms earlier, which
    // matches durationMs below.
    EXPECT_EQ(json["start"], "2024-05-01T11:59:58.500Z");
    EXPECT_EQ(json["end"], "2024-05-01T12:00:00.000Z");
    EXPECT_EQ(json["durationMs"], 1500);
    EXPECT_EQ(json["result"], "finished");
    EXPECT_EQ(json["errorCode"], 0);
    EXPECT_EQ(json["origin"]["kind"], "multi-file");
    EXPECT_EQ(json["origin"]["plan"], "/p/day.mfa");
    EXPECT_EQ(json["origin"]["item"], 2);
    // Bad UTF-8 out of a document is replaced, not a reason to drop the record.
    record.texts[0].text = "\xff\xfe";
    // Neither byte can occur in UTF-8, so each is replaced separately and two replacement
    // characters result.
    EXPECT_EQ(nlohmann::json::parse(PartRecordJson(record))["texts"][0]["text"], "\uFFFD\uFFFD");
}

// Checks the conversion from the host's wide strings to UTF-8 and which fields are dropped when
// they do not apply to the run.
TEST(PartRecordTest, TheSinkTurnsAHostRunIntoARecord) {
    tagMarkRunEnd end;
    end.run.strCardId = L"SIM-CARD-2";
    end.run.strCardAlias = L"头 B";
    end.run.strDocTitle = L"plate.orz";
    // A control bar run belongs to no plan, so the plan name and item 4 set below must come out as
    // an empty string and -1.
    end.run.origin = RunOrigin::ControlBar;
    end.run.strPlan = L"ignored outside a plan";
    end.run.nPlanItem = 4;
    end.run.tStartUtcMs = 1000;
    end.tEndUtcMs = 4000;
    end.texts = {{L"serial", L"LOT-0042"}};
    end.nParts = 2;
    end.result = RunResult::Stopped;
    end.nErrorCode = 99;
    const SPartRecord record = PartRecordOfRun(end, "line-3");
    EXPECT_EQ(record.cardAlias, "头 B");
    EXPECT_EQ(record.texts[0].text, "LOT-0042");
    EXPECT_EQ(record.DurationMs(), 3000);
    EXPECT_EQ(record.result, RunResult::Stopped);
    EXPECT_EQ(record.errorCode, 0);  // only an error has a code
    EXPECT_TRUE(record.plan.empty());
    EXPECT_EQ(record.planItem, -1);
    EXPECT_EQ(record.station, "line-3");
}

// In MQTT a slash separates topic levels, and + and # are wildcards. Each such character in a name
// becomes one underscore, so "c+#" gives "c__", and an empty station gives "_" instead of an empty
// level.
TEST(PartRecordTest, TopicsAreSafeForAnyName) {
    EXPECT_EQ(CMqttPublisher::PartTopic("line-3", "SIM-CARD-1"), "markui/line-3/SIM-CARD-1/part");
    EXPECT_EQ(CMqttPublisher::PartTopic("a/b", "c+#"), "markui/a_b/c__/part");
    EXPECT_EQ(CMqttPublisher::StateTopic(""), "markui/_/state");
}

TEST(RecordSettingsTest, BrokerListsParse) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, int>> brokers;
        bool ok;
    };
    // A missing port means 1883, and spaces around an entry are dropped. Brackets keep the colons
    // of an IPv6 address apart from the one before the port. Ports 0 and 99999 are out of range,
    // and a failed parse must leave the list empty.
    const Case cases[] = {
        {"", {}, true},
        {"mqtt.plant", {{"mqtt.plant", 1883}}, true},
        {"10.0.0.5:8883", {{"10.0.0.5", 8883}}, true},
        {"a:1883, b:1884 ,c", {{"a", 1883}, {"b", 1884}, {"c", 1883}}, true},
        {"[::1]:1999", {{"::1", 1999}}, true},
        {"a:0", {}, false},
        {"a:99999", {}, false},
        {"a:x", {}, false},
        {":1883", {}, false},
        {"[::1", {}, false},
    };
    for (const Case& c : cases) {
        std::vector<SBrokerAddress> brokers;
        // ParseBrokers returns the problem as text, so an empty result means success.
        EXPECT_EQ(ParseBrokers(c.text, brokers).empty(), c.ok) << c.text;
        std::vector<std::pair<std::string, int>> got;
        for (const auto& b : brokers) {
            got.emplace_back(b.host, b.port);
        }
        EXPECT_EQ(got, c.brokers) << c.text;
    }
    // Negative limits fall back to 365 days and 2048 MiB. A bad broker list yields no brokers and
    // a problem that names the setting.
    const SRecordSettings bad = RecordSettingsOf(-1, -5, "a:x", "");
    EXPECT_TRUE(bad.brokers.empty());
    EXPECT_NE(bad.problem.find("MQTTBROKER"), std::string::npos);
    EXPECT_EQ(bad.retention.keepDays, 365);
    EXPECT_EQ(bad.retention.maxBytes, 2048LL * 1024 * 1024);
    // Zero is a value in its own right and is not replaced by the default as a negative one is.
    EXPECT_EQ(RecordSettingsOf(0, 0, "", "").retention.maxBytes, 0);
}

class MqttAuthTest : public RecordFolderTest {
protected:
    // Each call replaces the same file. The temporary stream closes at the end of its statement,
    // so the text is complete before the path is returned.
    std::string Write(const std::string& text) {
        const std::string path = (m_folder / "mqtt.auth").string();
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(MqttAuthTest, CredentialsComeFromTheFileAndNeverIntoAMessage) {
    SMqttAuth auth;
    // The comment line is skipped, spaces around the equals sign are dropped, and only the first
    // equals sign splits a line, so the password may contain another. Naming a cafile is enough to
    // turn TLS on.
    EXPECT_EQ(
        ReadMqttAuth(Write("# plant broker\nuser=line3\npassword = s3cret=x\ncafile=/etc/ca.pem\n"),
                     auth),
        "");
    EXPECT_EQ(auth.user, "line3");
    EXPECT_EQ(auth.password, "s3cret=x");
    EXPECT_TRUE(auth.tls);

    // Each text puts a valid password line before the faulty one, so the password has already been
    // seen when the problem is worded.
    const char* bad[] = {"password=s3cret\nbogus line\n", "password=s3cret\ncolour=red\n",
                         "password=s3cret\ntls=on\n", "password=s3cret\ncertfile=/c.pem\n",
                         "password=s3cret\ntls=maybe\n"};
    for (const char* text : bad) {
        const std::string problem = ReadMqttAuth(Write(text), auth);
        EXPECT_FALSE(problem.empty()) << text;
        EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
    }
    // This file was never written, so reading it must fail with a message containing "missing",
    // which is also the file's name.
    EXPECT_NE(ReadMqttAuth((m_folder / "missing").string(), auth).find("missing"),
              std::string::npos);
}

}  // namespace
