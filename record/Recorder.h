#pragma once
// CRecorder: keeps the production record. Any thread adds records (a move into a queue); one
// worker thread of its own stores them in the database, applies the retention, and wakes a
// publisher. A record that cannot be stored stays queued and is tried again; a database that
// turns out damaged is moved aside and a new one started.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record/RecordStore.h"

struct SRecorderOptions {
    std::string path;  // the database file
    SRecordRetention retention;
    bool outbox = false;  // records join the outbox (a broker is set)
    // Called on the worker after records were stored (e.g. to wake a publisher).
    std::function<void()> onStored;
};

class CRecorder {
public:
    // Records stored between two retention passes.
    static constexpr std::int64_t kRetentionEvery = 1000;

    explicit CRecorder(SRecorderOptions options);
    // Stores what was added, then stops the worker.
    ~CRecorder();
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // Opens the database on the calling thread (Notices says when it moved a damaged one
    // aside), applies the retention and starts the worker. Returns "" or why not.
    std::string Start();
    // Stores what was added and stops the worker; safe to call more than once.
    void Stop();

    // Queues the record to be stored. Any thread; never waits for the disk.
    void Add(SPartRecord record);
    // Waits until every record added before the call was stored, at most timeoutMs. True when
    // they were.
    bool Flush(int timeoutMs);

    // What the station should tell its operator (a database moved aside, a write that failed),
    // each once.
    std::vector<std::string> TakeNotices();
    std::int64_t StoredCount() const;

private:
    void Work();
    bool StoreBatch(std::vector<SPartRecord>& batch);
    void Notify(const std::string& notice);

    SRecorderOptions m_options;
    CRecordStore m_store;  // the worker's once started
    std::thread m_worker;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SPartRecord> m_queue;
    std::vector<std::string> m_notices;
    std::int64_t m_added = 0;
    std::int64_t m_stored = 0;
    bool m_stopping = false;
    bool m_started = false;
};
