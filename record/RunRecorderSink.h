#pragma once
// CRunRecorderSink: the host's run recorder of a station: each run's end on a card becomes a
// record of the station's production record. The calls come on the library's threads (the UI
// thread among them): they only convert and queue.

#include <atomic>
#include <string>

#include "host/RunRecorder.h"
#include "record/Recorder.h"

class CRunRecorderSink : public CRunRecorder {
public:
    CRunRecorderSink(CRecorder& recorder, std::string station);

    void OnRunStarted(const tagMarkRun& run) override;
    void OnRunEnded(const tagMarkRunEnd& end) override;

    // Runs started and not ended yet, over all cards.
    int RunsInProgress() const { return m_running.load(); }

private:
    CRecorder& m_recorder;
    const std::string m_station;
    std::atomic<int> m_running{0};
};
