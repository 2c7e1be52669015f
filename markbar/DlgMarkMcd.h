#pragma once
// CDlgMarkMcd: the marking control bar the host docks along the top of its frame. The operator
// marks from here: the bar checks a request (devices, online state, confirmation, door and
// ready state, field size, pens), hands one run of the selected device to the device service,
// follows it in the modal status window (CDlgMarkStatus) and keeps the counters and the
// per-parameter-set statistics. It also runs the red light (one run, the continuous red-light
// cycle, and the automatic red light on a thread of its own) and remembers its settings in
// section "MARKMCD" of "config\DlgPar.cfg".
//
// Every operation runs on the user-interface thread, except the automatic red-light thread,
// which shares with it only the atomic flags below and reaches the bar's window by sending it
// a message.

#include <atomic>
#include <vector>

#include "host/CardPar.h"
#include "host/DevDocs.h"
#include "host/DlgRTSBase.h"
#include "host/MarkCtlData.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"

class CBaseDoc;
class CBaseFrame;
class CDlgMarkMcdTestApi;
class CDlgMarkMulStatus;

class CDlgMarkMcd : public CDlgRTSBase {
public:
    // Messages the bar takes: mark, red light (WPARAM: the window of the CDlgRTSBase that owns
    // the run), load a multi-card scheme.
    static constexpr UINT kDoMarkMsg = WM_USER + 226;
    static constexpr UINT kRedLightMsg = WM_USER + 229;
    static constexpr UINT kLoadMulSchemeMsg = WM_USER + 1029;
    // What the bar sends the main frame's window when the selected device changes (LPARAM:
    // the address of the identifier, a CString valid during the call).
    static constexpr UINT kDeviceChangedMsg = WM_USER + 500;
    // The automatic red-light thread's cycle.
    static constexpr DWORD kAutoRedLightCycleMs = 80;
    // The largest total count the total edit takes.
    static constexpr int kMaxTotalCount = 999999999;

    explicit CDlgMarkMcd(CWnd* pParent);
    ~CDlgMarkMcd() override;

    // ---- The window (layout, state, settings) ----
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    // Sets every caption from the language service (again after a language change).
    void InitUILang();
    // Part count display, the buttons the user's rights allow, the multi-card layout.
    void InitUI();
    // Section "MARKMCD" of "config\DlgPar.cfg": read (missing keys give the defaults) and
    // written (saved at once).
    void LoadUIParam();
    void SaveUIParam();
    // Refills the device combo box from the device service, under the named mutex
    // "mtxDevList", and selects the first device.
    void ResetDeviceList();
    // The power button and the outline check box from the active parameter set.
    void SetCtlState();
    // Consumes Enter and Esc so that they neither close nor trigger the bar.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The identifier of the device selected in the combo box: its text up to the first "["
    // found after the first character. Empty when the bar has no window or nothing is chosen.
    CString GetCurDevID();
    // The data exchange of the bar; it also publishes what the automatic red-light thread reads.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE) override;

    // ---- The Mark command ----
    // The Mark button: the multi-card run with the multi-card check box on, else
    // OnBnClickedButtonMark(true).
    void OnBnClickedButtonMark();
    // The checks of a request, then DoMark(bSetIdle). Refused silently without right 6.
    void OnBnClickedButtonMark(bool bSetIdle);
    // One single-device run from validation to bookkeeping; bSetIdle sets the idle flag at the
    // end.
    void DoMark(bool bSetIdle);
    // Builds the device-document list and fills the control data; true when the run may go
    // ahead (false after the message that says why).
    bool ValidationBeforeMark(std::vector<tagDevDocs>& devDocs, tagMarkCtlData& ctlData);
    // True when the document is associated with a device.
    bool CheckAssociation(CBaseDoc* pDoc);
    // The association dialog: 1 when the operator confirmed it, 2 otherwise.
    int ShowAssociateDlg();
    // True when the device's card can work offline (card types 6, 8 to 13).
    bool DevSupportOffline(const wchar_t* pDevID);
    // One poll of the run (the status window calls it every 30 ms); true when the run is over.
    bool UpdateStatus() override;
    // Stops a running mark on request of the host; does nothing while idle.
    void StopMark(const wchar_t* pDevID, CString strReserved);
    void SetMarkStatus(int nMarking);
    void SetStartMark(bool bMarking);
    void GetStartMark(bool& bMarking) const { bMarking = m_bMarking.load(); }
    void GetContinuousMark(int& nContinuous) const { nContinuous = m_nContinuousMark; }
    // Adds the selected device's count to the part base and shows it.
    void SaveCurrentMarkCount();
    // The state the bar offers the host: idle once a run's caller asked for it, busy from the
    // hand-over of a single-device run to its end.
    bool IsMarkIdle() const { return m_bIdle; }
    bool IsMarkBusy() const { return m_bBusy; }
    // The view rectangle stored at the last hand-over.
    CRect GetDlgMarkStatusRect() const { return m_rcView; }

    // ---- Red light ----
    // The Red light button: the multi-card red light with the multi-card check box on, else
    // one red-light run.
    void OnBnClickedMultiRedlight();
    // One red-light run with the bar as owner (the continuous cycle's next run).
    void OnBnClickedButtonRedlight();
    // One red-light run followed by the status window; previewOnly suppresses the continuous
    // cycle. Refused silently without right 6.
    void OnRedLight(CDlgRTSBase* pOwner, CWnd* pReserved, bool bPreviewOnly);
    // Starts the automatic red-light thread when none runs.
    void StartAutoRedLightThread();
    // For the host: switches the automatic red light off (the thread then ends by itself).
    void EndAutoRedLightThread();
    // Switches the continuous red-light mode off; safe from the automatic red-light thread,
    // which reaches the bar's window with a sent message.
    void EndAutoRedContinueMode();
    // For the host: the continuous red-light cycle does not restart the red light after its
    // next mark.
    void SetStopRedLightCycle(bool bStop) { m_bStopRedCycle = bStop; }
    int IsAutoRedLight() const { return m_nAutoRedLight; }
    // Sets only check box 1179; the member follows at the next data exchange.
    void SetAutoRedLight(int nOn);
    static DWORD ThreadAutoRedLight(LPVOID pBar);

    // ---- Multi-card marking: every connected card at once, followed in the task window ----
    // The multi-card member, for the host (the setter leaves check box 30032 alone).
    void bSetMulMark(bool bMulti) { m_nMulMark = bMulti ? 1 : 0; }
    bool bGetMulMark() const { return m_nMulMark != 0; }
    // Check box 30032: the bar's layout and captions for several cards or for one.
    void OnBnClickedChkMulti();
    // The Mark and Red light buttons with the box on: one run of every device with its
    // documents, handed over in one call and followed in CDlgMarkMulStatus until it closes.
    // A device with its door open or not ready is left out of a mark run after its message.
    void DoMulMark();
    void DoMulRedlightMark();
    // WM_USER+1029: with the multi-card member set, devices known and a "DEVDOCSCHEME" path,
    // the device service takes that association scheme ("AUTOASS" is cleared). Returns 0.
    LRESULT loadMutiScheme(WPARAM wParam, LPARAM lParam);
    HANDLE GetMarkEvent() const override { return m_hMulEvent; }
    // The task window of the multi-card run in progress; null between runs.
    CDlgMarkMulStatus* GetMulStatusDlg() const { return m_pMulStatus; }

private:
    // Every known card online without asking; false after "IDC_SWITCH_MODE_FAIL".
    bool SwitchCardsOnline();
    // Stops the automatic red light and the continuous red-light mode before a multi-card
    // run; false when the pen check refuses the run.
    bool QuietRedLightForMulRun();
    void RunMulStatus(bool bRedLight);
    CDlgMarkMulStatus* m_pMulStatus = nullptr;

    // ---- Auxiliary commands ----
    // Card parameters of the selected device in the host's dialog (right 5, the password when
    // one is set); the frame's timer 113 runs again with 1000 ms after OK, 60000 ms otherwise.
    void OnBnClickedBtnParam();
    // The host's parameter-set manager (right 5).
    void OnBnClickedBtnMultiParam();
    // The association dialog; the device list is refilled and the main view repainted after it.
    void OnBnClickedBtnDevdoc();
    // The offline dialog for the selected device, once the card can go offline from here.
    void OnBnClickedButtonOffline();
    // Switches the selected device's laser power; the caption names the next click's action.
    void OnBnClickedButtonPoweron2();
    // Every open document's selected shapes take their next variable text.
    void OnBnClickedBtnRefresh();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT OnReceiveDoMark(WPARAM wParam, LPARAM lParam);
    LRESULT OnReceiveRedLight(WPARAM wParam, LPARAM lParam);
    LRESULT OnEndRedContinueMessage(WPARAM wParam, LPARAM lParam);
    void OnCbnSelchangeCmbDevice();
    void OnBnClickedBtnChkSelect();
    void OnBnClickedCheckAutoRedlight();
    void OnBnClickedCheckRedlightoutline();
    void OnBnClickedChkMarkactdoc();
    void OnBnClickedCheckPausenet();
    void OnBnClickedButtonClearcount();
    void OnBnClickedButtonReset();
    void OnEnChangeEditTotal();
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    friend class CDlgMarkMcdTestApi;

    // How a red-light run ended, for the continuous cycle.
    enum class RedLightEnd { Done, CycleAgain };

    // ---- Mark command steps ----
    bool HasMarkRight();
    // The offline guard: when the device's card is offline, asks (bAsk) whether to switch it
    // online and tries. True when the request may go on.
    bool EnsureOnline(const CString& strDevID, bool bAsk);
    // The device status table entry: door open or not ready shows the message; true when the
    // device may mark.
    bool CheckDeviceStatus(int nDevIdx);
    bool FieldFits(CBaseDoc* pDoc, const tagCardPar& cardPar);
    bool PenParametersUsable();
    void MarkVariableTextDocs();
    void CleanupAndSave(const std::vector<tagDevDocs>& devDocs, const std::vector<int>& counts);
    void RepaintDocs();
    void AddStatistics(const std::vector<tagDevDocs>& devDocs, bool bCountShown, int nShownParts,
                       int nPartsBefore);
    std::vector<CBaseDoc*> DocsInScope();
    int ShowPartCount();
    int PartEditNumber();
    void ShowStatusText(const CString& strText);
    void ClearDocMarkStates(const CString& strDevID);

    // ---- Red light ----
    RedLightEnd RedLightOnce(CDlgRTSBase* pOwner, bool bPreviewOnly);
    // Clears the thread's run flag and waits for it to end, handling the messages it sends.
    void StopAutoRedLightThread(bool bPauseFirst);
    // Asks the automatic red-light thread to stay quiet for a run and waits until it has ended
    // its red light and seen the request (or has ended).
    void PauseAutoRedLight();
    bool AutoRedLightThreadRunning();
    void AutoRedLightLoop();
    void EndShownRedLight(bool& bShown);
    bool CardTakesAutoRedLight(const CString& strDevID);

    // ---- Auxiliary commands ----
    // Right 7 and a first card with offline mode: the offline button is shown and works.
    bool OfflineCommandAllowed();

    tagCardPar* RefreshCardPar();
    CString Text(const wchar_t* key) const;
    int CheckOf(int nID) const;

    // Check boxes and edits (dialog data exchange).
    int m_nRedOutline = 0;      // 12034: the red light traces outlines
    int m_nAutoRedLight = 0;    // 1179
    int m_nContinuousRed = 0;   // 1180
    int m_nContinuousMark = 0;  // 1093
    int m_nSelectMark = 0;      // 1094
    int m_nTotalCount = 1;      // 1088
    int m_nMulMark = 0;         // 30032
    int m_nMarkActDoc = 1;      // 30044, mirrors "MarkAct"
    int m_nPauseNet = 0;        // 30039
    int m_nPowerState = 1;      // the power button offers to switch on
    int m_nMarkedCount = 0;     // "m_nMarkedCount"

    HANDLE m_hDevListMutex = nullptr;  // "mtxDevList"
    HANDLE m_hMulEvent = nullptr;      // manual-reset, handed to multi-card runs
    CBaseFrame* m_pMainFrame = nullptr;
    CMFCButton m_btnMark;
    CMFCButton m_btnRedLight;
    CComboBox m_cmbDevice;

    // One run (user-interface thread only).
    tagMarkCtlData m_ctlData;
    bool m_bIdle = true;
    bool m_bBusy = false;
    int m_nPartBase = 0;
    int m_nLastShownCount = -1;
    DWORD m_dwStartTick = 0;
    DWORD m_dwElapsed = 0;  // ms; unsigned so that a run longer than 24 days stays positive
    CRect m_rcView{0, 0, 0, 0};

    // Shared with the automatic red-light thread.
    std::atomic<tagCardPar*> m_pCardPar{nullptr};
    std::atomic<bool> m_bMarking{false};            // a run is handed over and not over yet
    std::atomic<bool> m_bAutoRedRun{false};         // the thread runs while set
    std::atomic<bool> m_bAutoRedPause{false};       // a run wants the thread to stay quiet
    std::atomic<unsigned> m_nAutoRedPauseAsked{0};  // pause requests made
    std::atomic<unsigned> m_nAutoRedPauseSeen{0};   // the last request the thread answered
    std::atomic<bool> m_bTraceOutline{false};       // published copy of the outline check
    std::atomic<bool> m_bStopRedCycle{false};
    std::atomic<HWND> m_hBarWnd{nullptr};  // where the thread sends
    HANDLE m_hAutoRedThread = nullptr;     // user-interface thread only

    // The second worker thread a host may start for the bar; the bar only stops it.
    HANDLE m_hSecondThread = nullptr;
    std::atomic<bool> m_bSecondThreadRun{false};
};
