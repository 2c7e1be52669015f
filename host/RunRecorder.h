#pragma once
// CRunRecorder: what a host may learn of each marking run, for a production record of its own.
// The library tells the host when a run starts on a card and when it ends, with what the card
// marked; it stores nothing itself. Optional: a host without a recorder loses nothing. Red-light
// runs are not parts and are never reported.

#include <cstdint>
#include <vector>

#include "platform/text/CString.h"

// What started a run.
enum class RunOrigin : int {
    ControlBar = 0,     // the control bar's mark command (or its start input)
    MultiCard = 1,      // the multi-card window
    MultiFileItem = 2,  // an item of a multi-file plan
    Offline = 3,        // a card marking offline from its own memory
};

// How a run ended.
enum class RunResult : int {
    Finished = 0,  // every part asked for was marked
    Stopped = 1,   // stopped by the operator
    Error = 2,     // the card reported an error (nErrorCode)
};

// One variable text as the card marked it: the shape's name and the text it carried.
struct tagRunText {
    CString strName;  // the text shape's name; may be empty
    CString strText;  // the text marked ("LOT-0042", "2024-05-01")
};

// A run as it starts on one card. Times are UTC milliseconds since 1970-01-01.
struct tagMarkRun {
    CString strCardId;     // the card's identifier
    CString strCardAlias;  // its alias; may be empty
    CString strParamSet;   // the card parameter set the run used
    CString strDocPath;    // the document's full path
    CString strDocTitle;   // the document's title as the host shows it
    RunOrigin origin = RunOrigin::ControlBar;
    CString strPlan;     // MultiFileItem: the plan file's path; empty otherwise
    int nPlanItem = -1;  // MultiFileItem: the item's index in the plan (0-based); -1 otherwise
    std::int64_t tStartUtcMs = 0;
};

// The same run as it ended on that card, with what it marked.
struct tagMarkRunEnd {
    tagMarkRun run;
    std::vector<tagRunText> texts;  // the variable texts as marked, in document order
    int nParts = 0;                 // parts marked in this run
    std::int64_t tEndUtcMs = 0;
    RunResult result = RunResult::Finished;
    int nErrorCode = 0;  // RunResult::Error: the card's code; 0 otherwise
};

class CRunRecorder {
public:
    virtual ~CRunRecorder() = default;

    // A run started on a card. Called on the thread that saw the start (often the UI thread):
    // an implementation only notes or queues, never waits for a disk or a network.
    virtual void OnRunStarted(const tagMarkRun& run) = 0;
    // The run ended on that card (once per card and run, for each result). Same rules as
    // OnRunStarted; the record is the implementation's to keep.
    virtual void OnRunEnded(const tagMarkRunEnd& end) = 0;
};
