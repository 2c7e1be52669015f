#pragma once
// CFilesMarkEngine: the I/O-triggered marking engine of multi-file marking. While it runs, a
// worker thread (ThreadIOTest) polls the digital inputs of every device of the plan; whenever
// a device's inputs show the condition pattern of one of its items, the engine fills that
// device's job with the item's document and hands every job to the device service's DoMark.
// Items of one device whose patterns match at the same time are settled by the same-port mode:
// the first only, one after the other in turn, or all of them at once.
//
// The multi-file marking dialog owns the engine and drives it from the user-interface thread:
// it builds the jobs, starts the worker and stops it. The worker never touches a window: it
// posts its status texts, its reports (door open, device not ready) and the frame lock before
// each hand-over to the window the setup names. The plan's items are read by the worker
// without a lock, so they must not change between StartWorker and JoinWorker.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "filesmark/PlanModel.h"
#include "host/DevDocs.h"
#include "host/MarkCtlData.h"
#include "host/RunReport.h"
#include "platform/runtime/Messages.h"

class CBaseFrame;
class CBaseMarkMgr;

// A device's last trigger: the inputs then and the tick count of the moment.
struct tagTriggerRecord {
    uint16_t m_wLastState = 0;
    uint32_t m_dwLastTick = 0;
};

// What a run of the worker uses, fixed when it starts.
struct tagEngineSetup {
    int m_nStartPort = -1;  // -1 none, 0..7: the input whose low level starts a mark
    int m_nMode = 1;        // same-port mode: 1 first, 2 in turn, 3 all
    int m_nPulsePattern = 1;
    int m_nTimeInterval = 50;
    int m_nReadyPort = 0;      // entry of the ready-port box: 0 none, n output n - 1
    int m_nReadyLevel = 0;     // level of the ready output while running: 0 low, 1 high
    HWND m_hNotify = nullptr;  // receives the worker's messages; null: none are sent
    CString m_strPlanPath;     // the plan file, for the runs' reports to the host
};

class CFilesMarkEngine {
public:
    static constexpr int kModeFirst = 1;
    static constexpr int kModeInTurn = 2;
    static constexpr int kModeAll = 3;
    // The worker's messages to the notify window. Each text message owns its CString (LPARAM
    // points at it while the handler runs).
    static constexpr UINT kStatusMessage = WM_USER + 601;     // the status line's new text
    static constexpr UINT kReportMessage = WM_USER + 602;     // a refusal to show the operator
    static constexpr UINT kLockFrameMessage = WM_USER + 603;  // lock the frame: a hand-over
    static constexpr UINT kSettledMessage = WM_USER + 604;    // documents took their next values
    static constexpr DWORD kPollSleepMs = 20;
    static constexpr DWORD kStatusPauseMs = 5;
    // The start port's input and inputs 0..7 as a poll reads them.
    static constexpr uint16_t kPolledInputs = 0xFF;

    CFilesMarkEngine();
    // Stops a worker that still runs.
    ~CFilesMarkEngine();
    CFilesMarkEngine(const CFilesMarkEngine&) = delete;
    CFilesMarkEngine& operator=(const CFilesMarkEngine&) = delete;

    // The device service and the frame (its device status table); the frame may be null.
    void SetHost(CBaseMarkMgr* pMarkMgr, CBaseFrame* pFrame);

    // The running flag, the worker's only stop signal.
    bool IsRunning() const { return m_nRunning.load() != 0; }
    void SetRunning(bool bRunning) { m_nRunning.store(bRunning ? 1 : 0); }

    // Builds one job per device of the plan (exact comparison) with one document entry per
    // distinct document path (exact comparison) in plan order, the items' shapes and a copy of
    // their pens; every item's turn counter starts at 0. User-interface thread, while no worker
    // runs.
    void BuildJobs(const std::vector<tagFileItem>& items);
    const std::vector<tagDevDocs>& GetJobs() const { return m_jobs; }
    // The document paths of the job entries that have no shapes, in job order.
    std::vector<CString> EmptyDocuments() const;

    // Starts ThreadIOTest over the items with the setup, when no worker exists. The running
    // flag must be set. False when a worker exists already or the thread cannot start.
    bool StartWorker(const std::vector<tagFileItem>* pItems, const tagEngineSetup& setup);
    bool HasWorker() const { return m_hWorker != nullptr; }
    // Waits for the worker to end, without a time-out, while handling the messages sent to the
    // calling thread; then forgets it. Clear the running flag first.
    void JoinWorker();

    // Settles every document handed over and not settled yet (their devices were stopped):
    // variable text and serial numbers advance by the parts each device marked. User-interface
    // thread, after JoinWorker.
    void SettleHandedOver();
    // Marks the items whose documents were settled since the last call as advanced: their
    // files are behind them. User-interface thread, after JoinWorker.
    void MarkSettledItems(std::vector<tagFileItem>& items);

    // Drives the ready output (entry 1..8 of the ready-port box: output 0..7) of every known
    // device to its active level (the ready level) or to the other, inactive level. Nothing
    // for entry 0.
    static void DriveReadyOutputs(CBaseMarkMgr* pMarkMgr, int nReadyPort, int nReadyLevel,
                                  bool bActive);
    // The distinct device ids of the items in first-appearance order, ignoring case.
    static std::vector<CString> CollectPlanDevices(const std::vector<tagFileItem>& items);

    // The worker; pEngine is the engine. Returns 0.
    static unsigned ThreadIOTest(void* pEngine);

    // The pattern test: false when a start port is set and its input is high; otherwise each
    // condition must hold (1 high, -1 ignored, any other value low; inputs 16 and above read
    // low). True for no conditions. The third value plays no part.
    bool IsMatchIOStatus(const std::vector<tagFileItem::tagCtlPort>& conditions, uint16_t wState,
                         uint16_t wUnused = 0) const;
    // Fills the job of a triggered device from its matching items in the same-port mode.
    void GetDocShapes(int nMode, const CString& strDevID, uint16_t wState, uint16_t wPrevious);
    // Stores the tick and inputs of a device's trigger, under the trigger lock; returns the
    // inputs its record held before (0 for a new record).
    uint16_t RecordTrigger(const CString& strDevID, uint32_t dwTick, uint16_t wState);

private:
    // The documents of one device handed over and not yet settled: their shapes and the
    // device's count when they were handed over.
    struct tagHandedOver {
        CString m_strDevID;
        int m_nCountBefore = 0;
        std::vector<CBaseShape*> m_shapes;
    };
    struct tagPolledDevice {
        CString m_strDevID;
        uint16_t m_wLastWatched = 0;
        bool m_bNoReading = false;  // the last poll got no reading: logged once
    };

    void RunWorker();
    std::vector<tagPolledDevice> BuildPolledDevices(const std::vector<CString>& planDevices,
                                                    uint16_t wStartWatch);
    // One poll of one device; true when it triggered.
    bool PollDevice(tagPolledDevice& device, uint16_t wStartMask, uint32_t dwInterval,
                    std::vector<uint16_t>& states);
    void HandOver(int nMatched, size_t nPlanDevices, const std::vector<uint16_t>& states);
    // Prepares the shapes each job hands over with its device's count and remembers them.
    void PrepareHandOver();
    // Settles the documents of the devices that no longer mark (every one with bAll) and tells
    // the notify window when any did.
    void SettleEnded(bool bAll);
    uint32_t LastTriggerTick(const CString& strDevID);
    void FillJob(const CString& strDevID, const tagFileItem& item);
    tagDevDocs* FindJob(const CString& strDevID);
    void PostText(UINT nMessage, const CString& strText) const;
    void LockTriggers();
    void UnlockTriggers();

    std::atomic<int> m_nRunning{0};
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    CBaseFrame* m_pFrame = nullptr;
    HANDLE m_hWorker = nullptr;
    tagEngineSetup m_setup;

    // Read by the worker while it runs; set before it starts.
    const std::vector<tagFileItem>* m_pItems = nullptr;
    // Filled and handed over by the worker while it runs.
    std::vector<tagDevDocs> m_jobs;
    tagMarkCtlData m_ctlData;
    std::vector<int> m_turnCounts;
    // The worker's while it runs, the user-interface thread's after it ended.
    std::vector<tagHandedOver> m_handedOver;
    // The shapes settled, by the same rule; forgotten by MarkSettledItems.
    std::vector<const CBaseShape*> m_settledShapes;
    CRunReport m_runReport;  // the worker's: the runs handed over and not yet ended

    // Guarded by the trigger lock, an auto-reset event.
    HANDLE m_hTriggerLock = nullptr;
    std::map<std::wstring, tagTriggerRecord> m_triggers;
};
