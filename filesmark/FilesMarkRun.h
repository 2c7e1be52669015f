#pragma once
// CFilesMarkRun: a run of the I/O-triggered engine as the multi-file dialog drives it. It
// holds the checks of the plan that a run and an offline download share, starts the engine's
// worker and stops it, shows the dialog's commands as the run stands and takes the worker's
// messages. The dialog keeps the plan and the order of a run's steps and calls these from its
// handlers; each check that fails tells the operator why.

#include <vector>

#include "filesmark/FilesMarkEngine.h"
#include "filesmark/PlanModel.h"

class CBaseFrame;
class CBaseMarkMgr;
class CFilesMarkPlanList;
class CDialog;

class CFilesMarkRun {
public:
    // The dialog's timer that shows the rows' mark states while a run lasts.
    static constexpr UINT_PTR kStateTimer = 1;
    static constexpr UINT kStateTimerMs = 500;

    // The dialog whose commands follow the run and the plan's items and list; all must
    // outlive the object. The engine's worker reads the items while it runs.
    CFilesMarkRun(CDialog& dialog, std::vector<tagFileItem>& items, CFilesMarkPlanList& planList);

    // The device service and the frame, for the run and the engine; either may be null.
    void SetHost(CBaseMarkMgr* pMarkMgr, CBaseFrame* pFrame);
    bool IsRunning() const { return m_engine.IsRunning(); }
    // The engine, for the offline download, which builds on the same jobs.
    CFilesMarkEngine& Engine() { return m_engine; }

    // ---- The checks a run and a download share ----
    // Every row of the plan list names a device.
    bool EveryRowHasDevice() const;
    // Every item's device is still connected; the caller stops on false, so that a device gone
    // since the plan was checked stops the run before anything is handed over.
    bool EveryItemDeviceConnected() const;
    // Every item passed the last plan check; false, the unarmed items named in one message,
    // when one did not (its card or parameter set is unknown).
    bool EveryItemArmed() const;
    // Builds the engine's jobs over the items; false, a message for each, when documents have
    // nothing to mark.
    bool BuildJobs();

    // ---- Start and stop (bPreview: the dialog's preview box, for its show-all box) ----
    // Starts a run of the plan the dialog checked and saved: sets the running flag, shows the
    // commands as refused, takes the list's devices into the items and checks the devices and
    // the documents; then starts the state timer and, when none exists, the worker, after the
    // bar's red light is off. False, the run stopped again, when a check failed.
    bool Start(const tagEngineSetup& setup, bool bPreview);
    // Clears the running flag, frees the frame, stops the service's marking, waits for the
    // worker, settles the documents still marking when it stopped, marks the items whose
    // documents advanced and shows the commands again.
    void Stop(bool bPreview);
    // The operator's stop: Stop, then save-all-files is offered again and every known device's
    // ready output (entry nReadyPort of the box) goes back to its inactive level.
    void StopByOperator(bool bPreview, int nReadyPort, int nReadyLevel);
    // The bar's red light would mark the parts the plan marks: the bar switches it off, with
    // its continuous red light too when bContinuousToo.
    void SwitchOffBarRedLight(bool bContinuousToo) const;

    // ---- The card's work, online or offline ----
    // The switch button, and the download and Mark buttons (refused offline), for a card that
    // works offline or online.
    void ShowCardMode(bool bOffline);
    // Those buttons as the default device's link stands (offline without a marker, unchanged
    // without a link).
    void ShowDefaultCardMode();
    // The mode line and those buttons for the item's card; false, the operator told why, when
    // the item's device has no marker or link.
    bool ShowItemCardMode(const tagFileItem& item);
    // The Mark button's caption is the language's "STOP": a run that Esc stops.
    bool MarkButtonReadsStop() const;

    // ---- The worker's messages (LPARAM points at the text while the handler runs) ----
    void ShowStatus(LPARAM lParam) const;
    // One report at a time: those that come while one waits for the operator are dropped.
    void ShowReport(LPARAM lParam);
    // Locks the frame for a hand-over, unless the run has stopped since it was posted.
    void LockFrame() const;

private:
    void ShowRunState(bool bRunning, bool bPreview);

    CDialog& m_dialog;
    std::vector<tagFileItem>& m_items;
    CFilesMarkPlanList& m_planList;
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    CBaseFrame* m_pFrame = nullptr;
    bool m_bShowingReport = false;
    // Last, so that the worker has ended before anything it reads goes away.
    CFilesMarkEngine m_engine;
};
