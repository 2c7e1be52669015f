#pragma once
// CAutoRedLight: the control bar's automatic red light, a thread that traces the active
// document's selection with the red light every cycle while it is switched on, and keeps quiet
// while a run of the bar marks. The bar owns it, switches it on and off, and asks it to pause
// before a hand-over.
//
// The thread shares with the bar's user-interface thread only the atomics below (and the bar's
// flag of a run in progress, read through a reference); it reaches the bar's window by sending
// it kEndContinuousRedMsg. Every other member function runs on the bar's thread.

#include <atomic>

#include "platform/runtime/Messages.h"
#include "platform/text/CString.h"

class CBaseFrame;
class CBaseMarkMgr;
class CDlgMarkMcdTestApi;
struct tagCardPar;

class CAutoRedLight {
public:
    // The thread's cycle.
    static constexpr DWORD kCycleMs = 80;
    // Thread → bar's window (sent, never posted): switch the continuous red-light mode off, on
    // the bar's own thread. Both parameters 0. Private to the control bar.
    static constexpr UINT kEndContinuousRedMsg = WM_USER + 231;

    // bRunHandedOver is the bar's flag of a run handed to the device service and not over yet;
    // the thread traces nothing while it is set. It must outlive this object.
    explicit CAutoRedLight(const std::atomic<bool>& bRunHandedOver);
    // Stops a thread that still runs, as Stop(true) does.
    ~CAutoRedLight();
    CAutoRedLight(const CAutoRedLight&) = delete;
    CAutoRedLight& operator=(const CAutoRedLight&) = delete;

    // What the thread reads of the bar, published by the bar: the active document's parameter
    // set (null makes a running thread end at its next cycle) and whether a trace follows the
    // shapes' outlines (else their rectangles).
    void SetCardPar(tagCardPar* pCardPar) { m_pCardPar = pCardPar; }
    void SetTraceOutline(bool bOutline) { m_bTraceOutline = bOutline; }

    // The run flag: the thread runs while it is set and ends by itself once it is cleared.
    void SetOn(bool bOn) { m_bRun = bOn; }
    bool IsOn() const { return m_bRun; }
    // Starts the thread for the frame and the bar's window, unless one runs.
    void Start(CBaseFrame* pFrame, HWND hBarWnd);
    // True while the thread runs; the handle of a thread that has ended by itself is let go.
    bool IsRunning();
    // Clears the run flag and waits for the thread to end, handling what it sends meanwhile.
    // bPauseFirst also asks it to show no further red light while it ends (for the bar's own
    // end); without it the wait begins with a short pause.
    void Stop(bool bPauseFirst);
    // Asks the thread to keep quiet for a run and waits until it has ended its red light and
    // seen the request (at most about two seconds), or has ended. Resume lifts the request.
    void Pause();
    void Resume() { m_bPause = false; }
    // Sends kEndContinuousRedMsg to the bar's window: from the bar's thread a direct call, from
    // the thread one the bar's thread handles while it waits. Nothing once the bar is detached.
    void EndContinuousRed() const;
    // The bar's window is going away: nothing more is sent to it.
    void DetachBar() { m_hBarWnd = nullptr; }

    // A card busy with a marking run (it takes no new work and its run is no red light) cannot
    // show the automatic red light: false for such a device's card, true otherwise (also for a
    // device without a card or without a state record).
    static bool CardTakesIt(CBaseMarkMgr& markMgr, const CString& strDevID);
    // Ends the red light on the device for the active document, when that document's parameter
    // set names a red-light output (0 to 7). For the bar's box being unticked.
    static void EndActiveDocRedLight(CBaseFrame& frame, const CString& strDevID);

private:
    friend class CDlgMarkMcdTestApi;

    static DWORD ThreadProc(LPVOID pAutoRedLight);
    // The thread's body; it ends once the run flag is clear or the parameter set is gone.
    void Loop();
    // One trace of the selection; true when the card was given paths to trace.
    bool TraceSelection();
    // Ends the red light the thread has shown (once, while the thread is meant to run).
    void EndShownRedLight(bool& bShown);
    // At the thread's end: stops the card of the active document, if the thread still shows a
    // red light on it.
    void StopShownRedLight(bool bShown);
    // True when the thread has answered the last pause asked for.
    bool PauseAnswered() const { return m_nPauseSeen == m_nPauseAsked; }

    const std::atomic<bool>& m_bRunHandedOver;
    CBaseFrame* m_pFrame = nullptr;  // set before the thread starts
    HANDLE m_hThread = nullptr;      // the bar's thread only

    std::atomic<tagCardPar*> m_pCardPar{nullptr};
    std::atomic<bool> m_bTraceOutline{false};
    std::atomic<bool> m_bRun{false};
    std::atomic<bool> m_bPause{false};
    std::atomic<unsigned> m_nPauseAsked{0};  // pause requests made
    std::atomic<unsigned> m_nPauseSeen{0};   // the last request the thread answered
    std::atomic<HWND> m_hBarWnd{nullptr};
};
