#include "console/ChangeHub.h"

#include <chrono>

#include "console/StateDiff.h"

using nlohmann::json;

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
        text = json{{"seq", seq}, {"patch", std::move(patch)}}.dump();
        apply();
        m_snapshotText.clear();
        m_deltaBytes += text.size();
        m_deltas.push_back(std::move(text));
        while (m_deltas.size() > m_keep || (m_deltas.size() > 1 && m_deltaBytes > m_keepBytes)) {
            m_deltaBytes -= m_deltas.front().size();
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
    return Event{Event::Kind::Delta, seq + 1, m_deltas[seq + 1 - oldest]};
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
