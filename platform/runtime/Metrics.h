#pragma once
// The metrics seam: the figures a plant's monitoring reads from a station (marks, runs, card
// states, errors, downloads, triggers, saves, log lines, console clients, message-loop lag). The
// library and the host report them here where they happen; with nothing installed every report
// is dropped. A station installs an exporter (app/markui-station/StationMetrics.h); a real host may
// install its own. Every report may come from any thread, and the UI thread makes some of them, so
// an implementation must return at once: atomics, never a lock that a reader of the figures holds.
//
// Cards are named by their identifier, UTF-8. Error codes are the state codes of MarkState
// (host/), download failure codes CCtlLink::kProgress*.

#include <cstdint>
#include <string_view>

#include "platform/runtime/Messages.h"

namespace platform {

// A card's state as its operator reads it; every card's report names one.
inline constexpr std::string_view kCardStates[] = {
    "idle",       // no run yet
    "waiting",    // a run waits for its start
    "marking",    // a run marks (a code a host reports that has no name counts here)
    "red_light",  // a red-light run traces its shapes
    "paused",     //
    "finished",   // the last run ended, or a red light was stopped
    "cancelled",  // the last marking run was stopped before its end
    "error",      //
};

// What a card shows now.
struct SCardReport {
    std::string_view alias;
    std::string_view state = kCardStates[0];  // one of kCardStates
    bool doorClosed = true;
    bool ready = true;
    // False once the device service lost the card's link or no longer lists the card.
    bool connected = true;
};

class IMetrics {
public:
    virtual ~IMetrics() = default;

    // A card completed `marks` further marks.
    virtual void CountMarks(std::string_view card, std::int64_t marks) { (void)card, (void)marks; }
    // A card ended a marking run that took `seconds` from its first mark's start to its end.
    virtual void ObserveRun(std::string_view card, double seconds) { (void)card, (void)seconds; }
    // A card ended a red-light run (it traced, marked nothing) that took `seconds`.
    virtual void ObserveRedLight(std::string_view card, double seconds) {
        (void)card, (void)seconds;
    }
    // What a card shows now.
    virtual void SetCardState(std::string_view card, const SCardReport& report) {
        (void)card, (void)report;
    }
    // A card's door was opened while it was running (waiting, marking or paused).
    virtual void CountDoorOpenedDuringRun(std::string_view card) { (void)card; }
    // A card went into an error state with this state code.
    virtual void CountCardError(std::string_view card, int code) { (void)card, (void)code; }
    // An offline download into a card ended with this reading: 100 done, below 0 the failure
    // code (CCtlLink::kProgress*).
    virtual void CountOfflineDownload(std::string_view card, int reading) {
        (void)card, (void)reading;
    }
    // The multi-file engine's inputs triggered an item of a card.
    virtual void CountIoTrigger(std::string_view card) { (void)card; }
    // A poll of the multi-file engine triggered some but not all of its plan's cards.
    virtual void CountMissedTrigger() {}
    // A configuration store wrote its file back (saved) or failed to.
    virtual void CountConfigSave(bool saved) { (void)saved; }
    // The run log wrote a line of this level.
    virtual void CountRunLogLine(int level) { (void)level; }
    // How many console pages follow the station now.
    virtual void SetConsoleClients(int clients) { (void)clients; }
    // A message posted to the watched thread (see WatchMessageLag) waited this long before its
    // loop took it.
    virtual void ObserveMessageLag(double seconds) { (void)seconds; }
};

// The installed metrics, or a sink that drops every report. Never null.
IMetrics& Metrics();
// Installs `metrics` (nullptr: none) and returns the previous one. The installed object must
// outlive every thread that may still report.
IMetrics* SetMetrics(IMetrics* metrics);

// Makes the loops of thread `threadId` report how long each posted message waited (0: no
// thread). The station names its UI thread.
void WatchMessageLag(DWORD threadId);
// The watched thread, 0 when none.
DWORD WatchedLagThread();

}  // namespace platform
