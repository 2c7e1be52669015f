#pragma once
// The hand-over between the UI thread, which alone reads the window tree, and the server's
// stream threads. The UI thread publishes the whole console state; the hub numbers the
// changes as deltas (merge patches, see StateDiff.h) and keeps the most recent ones. A stream
// starts with a full snapshot and then waits, with a bound, for the deltas after the last
// number it sent. A stream that fell behind by several deltas is sent them as one patch holding
// the latest value of each member they touch, so a slow page gets less to do the slower it is;
// one that fell behind the kept deltas starts over with a snapshot.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/StateDiff.h"

class CChangeHub {
public:
    // keep: how many deltas a slow stream may lag behind before it is sent a new snapshot;
    // keepBytes: how much text those deltas may take together (the newest is always kept), so
    // that a run of large changes cannot fill the memory.
    explicit CChangeHub(size_t keep = 512, size_t keepBytes = 16 * 1024 * 1024);

    // UI thread: the new whole state (no nulls). Returns the new change number, or 0 when the
    // state did not change (nothing is published then).
    uint64_t Publish(nlohmann::json state);
    // UI thread: new values of some members of the state (no nulls), and of members deeper in
    // it (`entries`, which may remove one); the others stay as they were. Only these are
    // compared and kept, so a publisher that knows which parts may have moved neither copies
    // nor compares the rest. No entry may lie within a member of `parts`. Returns as Publish.
    uint64_t PublishParts(nlohmann::json parts, std::vector<SStateEntry> entries = {});

    struct Event {
        enum class Kind { Snapshot, Delta, Idle, Stopped };
        Kind kind = Kind::Idle;
        uint64_t seq = 0;  // the change number the event brings the stream to
        // JSON text: {"seq":N,"state":{...}}, {"seq":N,"patch":{...}} or, for the deltas after
        // change M up to N as one, {"seq":N,"from":M,"patch":{...}}
        std::string data;
    };

    // The full state and its number: a stream's first event.
    Event Snapshot();

    // Waits up to timeoutMs for the delta after change `seq`. Returns that Delta (the deltas
    // after `seq` merged into one when there are several), a Snapshot
    // when `seq` is no longer kept (or unknown), Idle when nothing changed in time (the
    // stream sends a heartbeat then), or Stopped once Stop was called.
    Event Next(uint64_t seq, int timeoutMs);

    // Ends every waiting and future Next with Stopped. Call before the server stops.
    void Stop();
    bool IsStopped() const;

    // The current change number.
    uint64_t Seq() const;

private:
    Event SnapshotLocked();
    // Numbers `patch` as the next delta and lets `apply` bring m_state up to date, under the
    // lock; 0 when the patch changes nothing.
    uint64_t PublishPatch(nlohmann::json patch, const std::function<void()>& apply);

    struct SDelta {
        std::string text;                             // {"seq":N,"patch":{...}}
        std::shared_ptr<const nlohmann::json> patch;  // the same patch, to merge with others
    };
    // The deltas after `seq`, as many as merge into one patch, as one event (outside the lock).
    static Event Merged(uint64_t seq,
                        const std::vector<std::shared_ptr<const nlohmann::json>>& patches);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    const size_t m_keep;
    const size_t m_keepBytes;
    nlohmann::json m_state = nlohmann::json::object();  // written by Publish under m_lock
    std::string m_snapshotText;                         // cache of m_state's text, "" if stale
    uint64_t m_seq = 0;
    std::deque<SDelta> m_deltas;  // deltas m_seq-size()+1 .. m_seq
    size_t m_deltaBytes = 0;      // their sizes together
    bool m_stopped = false;
};
