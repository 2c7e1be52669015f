#include "record/RunRecorderSink.h"

CRunRecorderSink::CRunRecorderSink(CRecorder& recorder, std::string station)
    : m_recorder(recorder), m_station(std::move(station)) {}

void CRunRecorderSink::OnRunStarted(const tagMarkRun&) {
    ++m_running;
}

void CRunRecorderSink::OnRunEnded(const tagMarkRunEnd& end) {
    // An end without its start (a recorder attached mid-run) must not count below zero.
    int running = m_running.load();
    while (running > 0 && !m_running.compare_exchange_weak(running, running - 1)) {
    }
    m_recorder.Add(PartRecordOfRun(end, m_station));
}
