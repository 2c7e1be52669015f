#pragma once
// A simulated controller card: identity, connection, online/offline mode, digital inputs and
// outputs, door and ready flags, laser power, its documents, the marking run that the device
// service hands it and the offline download. The card is its own controller link. All state
// sits behind one lock, so every member function may be called from any thread; time is the
// platform clock, read on every call, so a manual clock drives the card as well as a real one.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "host/CtlLink.h"
#include "host/DevPar.h"
#include "host/DevStatus.h"
#include "host/MarkCtlData.h"
#include "host/MarkerState.h"
#include "platform/text/CString.h"

// How a card is set up.
struct SimCardConfig {
    CString m_strDevID;
    int m_nCardType = 8;
    CString m_strAlias;
    CString m_strFpgaType = L"SIM-FPGA";
    std::array<uint16_t, 3> m_version{1, 0, 0};
    CString m_strParName;
    int m_nMainDev = 0;
    bool m_bRestricted = false;  // no offline marking, whatever the card type
};

// Operations whose failure a test can inject.
enum class SimCardOp {
    Run,  // a marking run: the Nth run ends in state 10 at its first mark
    EnterOffline,
    LeaveOffline,
    ReInit,
    Reset,
    ApplyPorts,
    SetOutPort,
    PrepareDownload,
    StartDownload,
    Download,  // the Nth download stops at the configured failure code
    // The Nth loss of the link during a run (SetConnected(false)) leaves the run as it was: the
    // card goes on reporting its state ("marking") and its run no longer moves while the link is
    // gone, as a card whose link dropped in the middle of a run looks to the host.
    LinkLossKeepsRun,
    Count,
};

// "Fail the Nth call, once or from then on". Nth 0 never fails.
struct SimFault {
    int m_nNth = 0;
    bool m_bPersistent = false;
    int m_nCalls = 0;

    // Counts one call; true when this call fails.
    bool Hit();
};

// One document of a run and the time one mark of it takes.
struct SimRunDoc {
    CString m_strPath;
    uint32_t m_dwMarkMs = 1;
};

// What the device service hands a card for one run.
struct SimRunPlan {
    std::vector<SimRunDoc> m_docs;
    tagMarkCtlData m_ctlData;
    uint32_t m_dwWaitMs = 0;  // time in state 1 before marking starts
};

// One write to an output port, in call order.
struct SimOutputWrite {
    int m_nPort = 0;
    int m_nLevel = 0;
    int m_nArg = 0;
};

class CSimCard : public CCtlLink {
public:
    // Time of one percent of a download, before the time scale.
    static constexpr uint32_t kDownloadStepMs = 20;
    // A started download whose data does not come within this time (before the time scale)
    // fails with -4, as does one whose data holds no document.
    static constexpr uint32_t kDownloadDataWaitMs = 5000;

    explicit CSimCard(SimCardConfig config);

    // ---- Identity and association ----
    const CString& GetDevID() const { return m_strDevID; }
    tagDevPar GetDevPar(bool bWithDocs) const;
    int GetCardType() const { return m_nCardType; }
    bool IsRestricted() const { return m_bRestricted; }
    CString GetAlias() const;
    void SetAlias(const CString& strAlias);
    CString GetParName() const;
    void SetParName(const CString& strName);
    void SetMainDev(int nMainDev);
    void GetDocPaths(std::vector<CString>& paths) const;
    bool HasDoc(const CString& strPath) const;
    // Adds a document (no duplicates, case-insensitive).
    void AssocDoc(const CString& strPath);
    void ClearDocs();
    void SetDocs(const std::vector<CString>& paths);

    // ---- Connection, status, power ----
    bool IsConnected() const;
    // Losing the link ends a run in state 10 (unless SimCardOp::LinkLossKeepsRun hits) and a
    // download at -4. A run kept that way moves on again once the link is back.
    void SetConnected(bool bConnected);
    tagDevStatus GetStatus() const;
    void SetDoorClosed(bool bClosed);
    void SetReady(bool bReady, const CString& strMessage);
    void SetPower(bool bOn);
    bool GetPower() const;

    // ---- Ports ----
    // The 16 input bits; -1 when the link is lost.
    int GetInputs() const;
    void SetInputs(uint16_t wBits);
    void SetInput(int nBit, bool bHigh);
    // Drives an output (0..15); false for another port or when the link is lost.
    bool SetOutput(int nPort, int nLevel, int nArg);
    uint16_t GetOutputs() const;
    std::vector<SimOutputWrite> GetOutputWrites() const;

    // ---- Marking ----
    // True while a run is in state 1, 2 or 3.
    bool IsBusy();
    // Starts a run; false when busy, offline, disconnected, door open or not ready.
    bool StartRun(const SimRunPlan& plan);
    // A red-light trace (MarkPaths): starts a red-light run, or replaces the paths of the one
    // that runs. False when a marking run is busy or the card cannot mark.
    bool TracePaths(int nPaths, const tagMarkCtlData& ctlData);
    // Ends a red-light run in state 4; true when one ran.
    bool EndRedLight();
    // Stops a run in state 5; true when one was busy.
    bool Stop();
    // Completes a busy marking run at once, every mark made (a run without real time).
    void CompleteRun();
    bool Pause();
    bool Continue();
    tagMarkerState GetState();
    std::vector<tagDocMarkState> GetDocStates();
    // How much of each run document's mark the current pass has done, 0 to 1, in run order
    // (what a console shows over the drawing while the card marks).
    std::vector<double> GetDocPassShares();
    // Forgets the documents of the last run (ignored while a run is busy).
    void ClearDocStates();
    // True when the card has documents of a current or last run to report.
    bool HasRunRecord() const;
    int GetMarkCount();
    void ClearMarkCount();
    int GetTracedPathCount() const;
    // Milliseconds until the card's next change of state, or UINT32_MAX when none is due.
    uint32_t AdvanceAndGetNextDue();
    // Scales every duration the card computes itself (state 1, download steps).
    void SetTimeScale(double dScale);

    // ---- Faults ----
    void SetFault(SimCardOp op, int nNth, bool bPersistent);
    // Code (-1..-4) and percent at which a failing download stops. kDownloadStalls instead
    // leaves its progress at that percent for ever, as a card that stopped answering would.
    static constexpr int kDownloadStalls = 0;
    void SetDownloadFailure(int nCode, int nAtPercent);

    // ---- Controller link ----
    bool IsOfflineMode(int nQuery) override;
    bool EnterOfflineMode() override;
    bool LeaveOfflineMode() override;
    bool ReInit() override;
    bool Reset() override;
    bool SetOutPort(int nPort, int nLevel, int nReserved) override;
    bool ApplyPorts(int nApply) override;
    bool PrepareDownload(int nMode) override;
    bool StartDownload() override;
    int GetDownloadProgress() override;
    // The marking data of a download run (DoMark with m_nDownload 1); false when refused. Once
    // the download reached 100, the card marks on its own in offline mode: each time its
    // inputs come to match its trigger condition (the control data's tagCtlPort for this
    // device) it adds one mark.
    bool TakeDownloadData(int nDocs, const tagMarkCtlData& ctlData);
    int GetReInitCount() const;

    // ---- Watching ----
    // Called whenever what the card reports (connection, mode, status, ports, state, count,
    // download) changed, by a call or as time passed, on the thread that saw it, with the
    // card's lock held: it must only take note. nullptr for none.
    void SetChangeListener(std::function<void()> onChange);

private:
    // What the card reports, as far as it compares cheaply (a counter stands for the texts).
    struct SReported {
        bool connected, offline, door, ready, power, runActive, runPaused;
        uint16_t inputs, outputs;
        int markCount, state, passes, progress, download;
        uint32_t textEdits;
        bool operator==(const SReported&) const = default;
    };
    // The card's lock, which tells the listener when what the card reports moved meanwhile.
    class CChangeLock;
    SReported ReportedLocked() const;

    enum class DownloadPhase { None, Prepared, Started, Done };

    struct RunDoc {
        tagDocMarkState m_state;
        uint32_t m_dwMarkMs = 1;
    };

    void AdvanceLocked(uint32_t dwNow);
    void AdvanceRunLocked(uint32_t dwElapsed, uint32_t dwNow);
    void UpdateRunDocsLocked(uint32_t dwNow);
    void FinishRunLocked(int nState, uint32_t dwNow);
    void AdvanceDownloadLocked(uint32_t dwElapsed);
    void FailDownloadLocked();
    void SetInputsLocked(uint16_t wBits);
    bool TriggerMatchesLocked(uint16_t wBits) const;
    bool CanMarkLocked() const;
    bool FaultLocked(SimCardOp op);
    uint32_t PassMsLocked() const;
    uint32_t ScaledLocked(uint32_t dwMs) const;

    // Immutable after construction.
    const CString m_strDevID;
    const int m_nCardType;
    const CString m_strFpgaType;
    const std::array<uint16_t, 3> m_version;
    const bool m_bRestricted;

    mutable std::mutex m_mutex;
    uint32_t m_dwLastTick = 0;
    double m_dTimeScale = 1.0;
    CString m_strAlias;
    CString m_strParName;
    int m_nMainDev = 0;
    std::vector<CString> m_docPaths;
    bool m_bConnected = true;
    bool m_bOffline = false;
    tagDevStatus m_status;
    bool m_bPower = false;
    uint16_t m_wInputs = 0;
    uint16_t m_wOutputs = 0;
    std::vector<SimOutputWrite> m_outputWrites;
    int m_nMarkCount = 0;
    int m_nReInits = 0;
    int m_nTracedPaths = 0;

    // The current or last run.
    bool m_bRunActive = false;
    bool m_bRunPaused = false;
    bool m_bRedLight = false;
    bool m_bContinuous = false;
    int m_nState = StateCode(MarkState::Invalid);
    int m_nMarksTarget = 1;
    int m_nPassesDone = 0;
    int m_nFailAtPass = 0;  // pass that ends in state 10; 0 = none
    uint32_t m_dwWaitLeft = 0;
    uint64_t m_qwMarkedMs = 0;  // marking time of the run, pauses excluded
    bool m_bHasCtlData = false;
    tagMarkCtlData m_ctlData;
    std::vector<RunDoc> m_runDocs;

    // Offline download.
    DownloadPhase m_download = DownloadPhase::None;
    bool m_bDownloadData = false;
    int m_nProgress = 0;
    uint32_t m_dwProgressMs = 0;
    int m_nFailCode = CCtlLink::kProgressWriteError;
    int m_nFailAtPercent = 50;
    bool m_bDownloadFails = false;
    bool m_bDownloadStalled = false;  // a stalling download reached its percent
    bool m_bHasOfflineData = false;   // a download reached 100
    bool m_bHasTrigger = false;
    tagCtlPort m_trigger;  // the downloaded trigger condition

    std::array<SimFault, static_cast<size_t>(SimCardOp::Count)> m_faults{};

    std::function<void()> m_onChange;
    uint32_t m_nTextEdits = 0;  // changes of the alias and the status message
};
