/*
 * Takes finished records from callers without making them wait for the disk: Add only queues, and
 * one worker thread stores whatever has gathered as a batch. The mutex guards the queue, counters,
 * notices and the stopping flag, but not the store, which Start uses before the thread exists, the
 * worker while it runs, and Stop after joining it. Failed batches are kept and retried, and what
 * an operator should know collects as notices.
 */
#include "record/Recorder.h"

#include <chrono>
#include <utility>

namespace {
// How long the worker waits before it tries a failed write again.
constexpr auto kRetryDelay = std::chrono::milliseconds(1000);
}  // namespace

CRecorder::CRecorder(SRecorderOptions options) : m_options(std::move(options)) {}

CRecorder::~CRecorder() {
    Stop();
}

std::string CRecorder::Start() {
    if (m_started) {
        return "the recorder runs already";
    }
    if (!m_store.Open(m_options.path, CRecordStore::Mode::ReadWrite)) {
        return m_store.LastError();
    }
    if (!m_store.Notice().empty()) {
        Notify(m_store.Notice());
    }
    // Failed retention does not keep the recorder from starting; storing new records matters more
    // than removing old ones.
    if (m_store.ApplyRetention(m_options.retention, NowUtcMs()) < 0) {
        Notify("the production record's retention failed: " + m_store.LastError());
    }
    m_started = true;
    m_worker = std::thread([this] { Work(); });
    return {};
}

// The lock is released before the join, because the worker needs the same mutex to finish. The
// store closes only after the join, when nothing uses it any more. A second call returns at once,
// so the destructor may follow an explicit Stop.
void CRecorder::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_started) {
            return;
        }
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
    m_store.Close();
    const std::lock_guard lock(m_mutex);
    m_started = false;
}

void CRecorder::Add(SPartRecord record) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(record));
        ++m_added;
    }
    m_changed.notify_one();
}

// Waits only for records added before the call: with 5 added and 3 stored it returns once 5 are
// stored, even if a sixth arrives meanwhile. Counting is enough because records are stored in the
// order they were queued. False means the time ran out.
bool CRecorder::Flush(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    const std::int64_t target = m_added;
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_stored >= target; });
}

std::vector<std::string> CRecorder::TakeNotices() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_notices, {});
}

std::int64_t CRecorder::StoredCount() const {
    const std::lock_guard lock(m_mutex);
    return m_stored;
}

void CRecorder::Notify(const std::string& notice) {
    const std::lock_guard lock(m_mutex);
    m_notices.push_back(notice);
}

void CRecorder::Work() {
    std::int64_t sinceRetention = 0;
    std::vector<SPartRecord> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // A batch left from a failed write is tried again before anything newer is taken,
            // which keeps the storing order.
            if (batch.empty()) {
                m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty()) {
                    return;  // stopping with nothing left
                }
                // Every record queued so far goes in one transaction: one sync for a burst.
                batch.assign(std::make_move_iterator(m_queue.begin()),
                             std::make_move_iterator(m_queue.end()));
                m_queue.clear();
            }
        }
        if (!StoreBatch(batch)) {
            std::unique_lock lock(m_mutex);
            // Kept and tried again; a stop waits for no disk that keeps failing.
            if (m_changed.wait_for(lock, kRetryDelay, [this] { return m_stopping; })) {
                return;
            }
            continue;
        }
        const auto stored = static_cast<std::int64_t>(batch.size());
        batch.clear();
        {
            const std::lock_guard lock(m_mutex);
            m_stored += stored;
        }
        m_changed.notify_all();
        // Runs on the worker thread with no lock held, so it may call Add or StoredCount, but not
        // Stop, which would make the thread join itself.
        if (m_options.onStored) {
            m_options.onStored();
        }
        sinceRetention += stored;
        if (sinceRetention >= kRetentionEvery) {
            sinceRetention = 0;
            if (m_store.ApplyRetention(m_options.retention, NowUtcMs()) < 0) {
                Notify("the production record's retention failed: " + m_store.LastError());
            }
        }
    }
}

// Runs without the mutex, so callers can go on queueing during a slow write. False leaves the
// batch with Work, which waits kRetryDelay before trying again.
bool CRecorder::StoreBatch(std::vector<SPartRecord>& batch) {
    if (m_store.Add(batch, m_options.outbox)) {
        return true;
    }
    if (!m_store.LastErrorIsDamage()) {
        Notify("a production record could not be stored (tried again): " + m_store.LastError());
        return false;
    }
    // The file went bad under us: the next open moves it aside and starts a new one.
    if (!m_store.Open(m_options.path, CRecordStore::Mode::ReadWrite)) {
        Notify("the production record cannot be opened again: " + m_store.LastError());
        return false;
    }
    Notify(m_store.Notice());
    return m_store.Add(batch, m_options.outbox);
}
