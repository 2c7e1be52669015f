/*
 * Checks how a JSON state becomes numbered changes that a stream can follow. StateDiff compares
 * two states and yields a merge patch, and CChangeHub publishes such patches under rising numbers.
 * A stream passes Next the last number it took and gets a patch, a full snapshot when the kept
 * patches no longer reach back that far, or word that nothing is new or the hub has stopped. Most
 * tests pass a wait bound of 0 so Next answers at once; the last two use real threads and a long
 * bound.
 */
#include "console/ChangeHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console/StateDiff.h"

using nlohmann::json;
using Kind = CChangeHub::Event::Kind;

TEST(StateDiff, PatchTurnsBeforeIntoAfter) {
    const json before = json::parse(R"({
        "windows": {"7": {"caption": "Mark", "controls": {"1001": {"text": "0", "order": 0},
                                                           "1002": {"text": "a", "order": 1}}},
                    "9": {"caption": "Pens"}},
        "questions": {}
    })");
    const json after = json::parse(R"({
        "windows": {"7": {"caption": "Mark", "controls": {"1001": {"text": "1", "order": 0}}},
                    "11": {"caption": "Status", "items": [1, 2]}},
        "questions": {}
    })");
    // Unchanged members are left out, here "order" and the empty "questions". Whatever is gone
    // becomes null, as control 1002 and window 9 do, and whatever is new is carried whole, as
    // window 11 is.
    const json patch = StateDiff(before, after);
    EXPECT_EQ(patch, json::parse(R"({"windows": {"7": {"controls": {"1001": {"text": "1"},
                                                                  "1002": null}},
                                                 "9": null,
                                                 "11": {"caption": "Status", "items": [1, 2]}}})"));
    json patched = before;
    // In a JSON merge patch null removes a member, so applying the patch to the old state must
    // give exactly the new one.
    patched.merge_patch(patch);
    EXPECT_EQ(patched, after);
    EXPECT_TRUE(IsEmptyDiff(StateDiff(after, after)));
}

TEST(StateDiff, KeyedListsKeepOrderAndDropNulls) {
    json list = json::parse(R"([{"hwnd": 5, "x": null, "kids": [null, 1]}, {"hwnd": "a"}, 3])");
    // Nulls have to go before a state is diffed, since a merge patch would read them as removals.
    // They also go from inside arrays: [null, 1] becomes [1].
    DropNulls(list);
    // An object's members have no list order, so each keyed entry stores its old position in
    // "order". The number 5 becomes the key "5"; the plain 3 has no "hwnd" and goes under its
    // position, 2.
    const json keyed = KeyedByMember(list, "hwnd");
    EXPECT_EQ(keyed, json::parse(R"({"5": {"hwnd": 5, "kids": [1], "order": 0},
                                     "a": {"hwnd": "a", "order": 1}, "2": 3})"));
}

TEST(ChangeHub, StreamsGetSnapshotThenNumberedDeltas) {
    CChangeHub hub(2);
    // Numbers start at 1, which leaves 0 free to mean that nothing was published.
    EXPECT_EQ(hub.Publish(json{{"a", 1}}), 1u);
    EXPECT_EQ(hub.Publish(json{{"a", 1}}), 0u) << "an unchanged state publishes nothing";

    const CChangeHub::Event first = hub.Snapshot();
    EXPECT_EQ(first.kind, Kind::Snapshot);
    EXPECT_EQ(json::parse(first.data), json::parse(R"({"seq": 1, "state": {"a": 1}})"));

    hub.Publish(json{{"a", 2}});
    hub.Publish(json{{"a", 2}, {"b", 3}});
    // The stream holds number 2, where "a" was already 2, so change 3 brings it just "b". A single
    // delta carries no "from".
    CChangeHub::Event next = hub.Next(2, 0);
    EXPECT_EQ(next.kind, Kind::Delta);
    EXPECT_EQ(json::parse(next.data), json::parse(R"({"seq": 3, "patch": {"b": 3}})"));
    EXPECT_EQ(hub.Next(3, 0).kind, Kind::Idle);

    // Only two deltas are kept: a stream at 0 lags too far and starts over; so does one
    // that claims a number the hub never gave.
    EXPECT_EQ(hub.Next(0, 0).kind, Kind::Snapshot);
    EXPECT_EQ(hub.Next(0, 0).seq, 3u);
    EXPECT_EQ(hub.Next(99, 0).kind, Kind::Snapshot);
}

// A stream behind by several deltas gets them as one patch, from the number it had: the latest
// value of each member, removals kept; a member removed and then made again ends the merge
// there, since one merge patch would mix the new object into the old one.
TEST(ChangeHub, AStreamBehindGetsWhatItHasNotTakenAsOnePatch) {
    CChangeHub hub;
    hub.Publish(json::parse(R"({"w": {"1": {"t": "a", "n": 0}, "2": {"t": "b"}}})"));
    // These fifty publishes take numbers 2 to 51, and the removal of window 2 below takes 52.
    for (int n = 1; n <= 50; ++n) {
        hub.Publish(json::parse(R"({"w": {"1": {"t": "a", "n": )" + std::to_string(n) +
                                R"(}, "2": {"t": "b"}}})"));
    }
    hub.Publish(json::parse(R"({"w": {"1": {"t": "a", "n": 50}}})"));
    // All 51 patches fold into one: the last "n" wins, and window 2 stays as null so that the
    // stream drops it.
    EXPECT_EQ(
        json::parse(hub.Next(1, 0).data),
        json::parse(R"({"seq": 52, "from": 1, "patch": {"w": {"1": {"n": 50}, "2": null}}})"));

    // Number 53 makes window 2 again without "t". Folded into the earlier null, the patch would be
    // {"2": {"x": 1}}, and a stream still holding {"t": "b"} would end with both members.
    hub.Publish(json::parse(R"({"w": {"1": {"t": "a", "n": 50}, "2": {"x": 1}}})"));
    hub.Publish(json::parse(R"({"w": {"1": {"t": "c", "n": 50}, "2": {"x": 1}}})"));
    const CChangeHub::Event merged = hub.Next(1, 0);
    EXPECT_EQ(merged.seq, 52u) << "the merge stops before the window that came back";
    // The stream goes on from the number it was given, not from the newest one, and so picks up 53
    // and 54 in a second patch.
    const CChangeHub::Event rest = hub.Next(merged.seq, 0);
    EXPECT_EQ(json::parse(rest.data),
              json::parse(R"({"seq": 54, "from": 52, "patch": {"w": {"1": {"t": "c"},
                                                                    "2": {"x": 1}}}})"));
}

TEST(ChangeHub, PartsReplaceOnlyTheMembersTheyName) {
    CChangeHub hub;
    hub.Publish(json::parse(R"({"windows": {"7": {"text": "0"}, "9": {"text": "a"}},
                                "panels": {"sim": {"count": 1}}, "station": {"title": "S"}})"));
    EXPECT_EQ(hub.PublishParts(json::parse(R"({"panels": {"sim": {"count": 1}}})")), 0u)
        << "an unchanged part publishes nothing";
    // A named part replaces the old one whole: window 9 is missing from the new "windows", so it
    // is removed. "station" is not named and stays.
    EXPECT_EQ(hub.PublishParts(json::parse(R"({"windows": {"7": {"text": "1"}},
                                               "panels": {"sim": {"count": 1}}})")),
              2u);
    EXPECT_EQ(json::parse(hub.Next(1, 0).data),
              json::parse(R"({"seq": 2, "patch": {"windows": {"7": {"text": "1"}, "9": null}}})"));
    EXPECT_EQ(json::parse(hub.Snapshot().data),
              json::parse(R"({"seq": 2, "state": {"windows": {"7": {"text": "1"}},
                                                  "panels": {"sim": {"count": 1}},
                                                  "station": {"title": "S"}}})"))
        << "the members the parts do not name stay";
    // A part may also name a member that the state did not have yet.
    hub.PublishParts(json::parse(R"({"questions": {"3": {"text": "Save?"}}})"));
    EXPECT_EQ(json::parse(hub.Next(2, 0).data),
              json::parse(R"({"seq": 3, "patch": {"questions": {"3": {"text": "Save?"}}}})"));
}

TEST(ChangeHub, EntriesReplaceOrRemoveSingleMembersDeepInTheState) {
    CChangeHub hub;
    hub.Publish(json::parse(R"({"windows": {"7": {"children": {"40": {"text": "0"},
                                                               "41": {"text": "a"}}},
                                            "9": {"text": "b"}}})"));
    // An entry is a path and a value, with null meaning removal. Removing below the absent window
    // 4 must not create that window on the way, or the call would publish a change.
    EXPECT_EQ(hub.PublishParts(json::object(), {{{"windows", "7", "children", "41"},
                                                 json::parse(R"({"text": "a"})")},
                                                {{"windows", "4"}, nullptr},
                                                {{"windows", "4", "children", "1"}, nullptr}}),
              0u)
        << "an unchanged entry and the removal of what is not there publish nothing";
    // Parts and entries given in one call go out together under one number. The path to "sim"
    // creates its absent parent "panels".
    EXPECT_EQ(
        hub.PublishParts(json::parse(R"({"modal": 9})"),
                         {{{"windows", "7", "children", "40"}, json::parse(R"({"text": "1"})")},
                          {{"windows", "9"}, nullptr},
                          {{"panels", "sim"}, json::parse(R"({"count": 1})")}}),
        2u);
    EXPECT_EQ(json::parse(hub.Next(1, 0).data), json::parse(R"({"seq": 2, "patch": {
                  "modal": 9, "panels": {"sim": {"count": 1}},
                  "windows": {"7": {"children": {"40": {"text": "1"}}}, "9": null}}})"));
    EXPECT_EQ(json::parse(hub.Snapshot().data), json::parse(R"({"seq": 2, "state": {
                  "modal": 9, "panels": {"sim": {"count": 1}},
                  "windows": {"7": {"children": {"40": {"text": "1"}, "41": {"text": "a"}}}}}})"));
}

TEST(ChangeHub, KeepsDeltasUpToItsByteBound) {
    // Each delta carries a 1000-character text: four of them fit in 4500 bytes.
    CChangeHub hub(512, 4500);
    // The letter runs from 'b' to 'k', so no two neighbouring states are equal and each round
    // publishes a delta.
    for (int i = 1; i <= 10; ++i) {
        hub.Publish(json{{"text", std::string(1000, static_cast<char>('a' + i))}});
    }
    EXPECT_EQ(hub.Next(9, 0).kind, Kind::Delta);
    // A stream at 6 needs deltas 7 to 10, about 4000 bytes. One at 5 needs five of them, over 5000
    // bytes, which is more than the bound.
    EXPECT_EQ(hub.Next(6, 0).kind, Kind::Delta);
    EXPECT_EQ(hub.Next(5, 0).kind, Kind::Snapshot) << "older deltas are let go";

    // A single delta beyond the bound is still kept, so a stream just behind needs no snapshot.
    CChangeHub tight(512, 10);
    tight.Publish(json{{"text", "first"}});
    tight.Publish(json{{"text", std::string(100, 'x')}});
    EXPECT_EQ(tight.Next(1, 0).kind, Kind::Delta);
}

TEST(ChangeHub, StopWakesWaitingStreams) {
    CChangeHub hub;
    std::atomic<int> stopped{0};
    std::vector<std::thread> streams;
    for (int i = 0; i < 3; ++i) {
        streams.emplace_back([&] {
            // Bound far beyond the test's run: only Stop can end this wait in time.
            if (hub.Next(hub.Seq(), 600000).kind == Kind::Stopped) {
                ++stopped;
            }
        });
    }
    // The threads need not be waiting yet: one that reaches Next after Stop is told Stopped as
    // well, which the last check confirms.
    hub.Stop();
    for (std::thread& t : streams) {
        t.join();
    }
    EXPECT_EQ(stopped.load(), 3);
    EXPECT_EQ(hub.Next(0, 0).kind, Kind::Stopped);
}

TEST(ChangeHub, WaitingStreamSeesEveryChangeFromPublisher) {
    // Room for 4096 deltas is more than the 500 changes made here, so the count limit does not
    // push the stream back to a snapshot.
    CChangeHub hub(4096);
    constexpr int kChanges = 500;
    std::thread stream([&] {
        uint64_t seq = hub.Snapshot().seq;
        json state = json::parse(hub.Snapshot().data)["state"];
        // Each publish changes "count" and so takes one number, which makes number 500 the state
        // with count 500.
        while (seq < kChanges) {
            const CChangeHub::Event event = hub.Next(seq, 600000);
            ASSERT_NE(event.kind, Kind::Stopped);
            const json data = json::parse(event.data);
            if (event.kind == Kind::Snapshot) {
                // A snapshot replaces the local copy; merging it would keep members that have
                // since been removed.
                state = data["state"];
            } else {
                // One delta, or the ones the stream had not taken yet merged into one.
                ASSERT_EQ(data.value("from", data["seq"].get<uint64_t>() - 1), seq);
                state.merge_patch(data["patch"]);
            }
            // One event may cover several changes, so the stream takes over the event's number
            // instead of adding one.
            seq = event.seq;
        }
        EXPECT_EQ(state, (json{{"count", kChanges}}));
    });
    for (int i = 1; i <= kChanges; ++i) {
        hub.Publish(json{{"count", i}});
    }
    stream.join();
}
