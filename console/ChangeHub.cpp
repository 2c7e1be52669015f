#include "console/ChangeHub.h"

#include <chrono>

#include "console/StateDiff.h"

using nlohmann::json;

namespace {

// Whether the merge patch `next` can be merged into `into` (see Merge). A member one patch
// removes or sets to a plain value and the next one makes an object again cannot be said in one
// merge patch: it would merge into what the page had before the first.
bool CanMerge(const json& into, const json& next) {
    for (auto it = next.begin(); it != next.end(); ++it) {
        const auto at = into.find(it.key());
        if (at == into.end() || !it->is_object()) {
            continue;
        }
        if (!at->is_object() || !CanMerge(*at, *it)) {
            return false;
        }
    }
    return true;
}

// Merges the merge patch `next` into `into`, so that applying `into` does what applying both in
// turn did: the latest value of each member, removals kept as nulls.
void Merge(json& into, const json& next) {
    for (auto it = next.begin(); it != next.end(); ++it) {
        const auto at = into.find(it.key());
        if (at != into.end() && it->is_object()) {
            Merge(*at, *it);
        } else {
            into[it.key()] = *it;
        }
    }
}

}  // namespace

CChangeHub::CChangeHub(size_t keep, size_t keepBytes)
    : m_keep(keep == 0 ? 1 : keep), m_keepBytes(keepBytes) {}

uint64_t CChangeHub::Publish(json state) {
    // Only the UI thread writes m_state, so reading it here without the lock is safe; the diff,
    // the expensive part, runs outside the lock and never delays a stream.
    return PublishPatch(StateDiff(m_state, state), [&] { m_state = std::move(state); });
}

uint64_t CChangeHub::PublishParts(json parts, std::vector<SStateEntry> entries) {
    json patch = StateDiffOfMembers(m_state, parts);
    patch.update(StateDiffOfEntries(m_state, entries));
    return PublishPatch(std::move(patch), [&] {
        for (auto it = parts.begin(); it != parts.end(); ++it) {
            m_state[it.key()] = std::move(*it);
        }
        ApplyStateEntries(m_state, entries);
    });
}

uint64_t CChangeHub::PublishPatch(json patch, const std::function<void()>& apply) {
    if (IsEmptyDiff(patch)) {
        return 0;
    }
    std::string text;
    uint64_t seq = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        seq = m_seq + 1;
        auto kept = std::make_shared<const json>(std::move(patch));
        text = json{{"seq", seq}, {"patch", *kept}}.dump();
        apply();
        m_snapshotText.clear();
        m_deltaBytes += text.size();
        m_deltas.push_back(SDelta{std::move(text), std::move(kept)});
        while (m_deltas.size() > m_keep || (m_deltas.size() > 1 && m_deltaBytes > m_keepBytes)) {
            m_deltaBytes -= m_deltas.front().text.size();
            m_deltas.pop_front();
        }
        m_seq = seq;
    }
    m_changed.notify_all();
    return seq;
}

CChangeHub::Event CChangeHub::SnapshotLocked() {
    if (m_snapshotText.empty()) {
        m_snapshotText = json{{"seq", m_seq}, {"state", m_state}}.dump();
    }
    return Event{Event::Kind::Snapshot, m_seq, m_snapshotText};
}

CChangeHub::Event CChangeHub::Snapshot() {
    std::lock_guard<std::mutex> hold(m_lock);
    return SnapshotLocked();
}

CChangeHub::Event CChangeHub::Merged(uint64_t seq,
                                     const std::vector<std::shared_ptr<const json>>& patches) {
    json patch = *patches.front();
    size_t taken = 1;
    for (; taken < patches.size() && CanMerge(patch, *patches[taken]); ++taken) {
        Merge(patch, *patches[taken]);
    }
    const uint64_t to = seq + taken;
    return Event{Event::Kind::Delta, to,
                 json{{"seq", to}, {"from", seq}, {"patch", std::move(patch)}}.dump()};
}

CChangeHub::Event CChangeHub::Next(uint64_t seq, int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_stopped || m_seq != seq; });
    if (m_stopped) {
        return Event{Event::Kind::Stopped, m_seq, {}};
    }
    if (m_seq == seq) {
        return Event{Event::Kind::Idle, seq, {}};
    }
    const uint64_t oldest = m_seq - m_deltas.size() + 1;
    if (seq > m_seq || seq + 1 < oldest) {
        return SnapshotLocked();
    }
    if (seq + 1 == m_seq) {
        return Event{Event::Kind::Delta, seq + 1, m_deltas[seq + 1 - oldest].text};
    }
    // Behind by several: what the page has not taken yet goes as one patch, merged outside the
    // lock so that publishing never waits for it.
    std::vector<std::shared_ptr<const json>> patches;
    for (size_t i = seq + 1 - oldest; i < m_deltas.size(); ++i) {
        patches.push_back(m_deltas[i].patch);
    }
    hold.unlock();
    return Merged(seq, patches);
}

void CChangeHub::Stop() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool CChangeHub::IsStopped() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stopped;
}

uint64_t CChangeHub::Seq() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seq;
}
