#pragma once
// CDlgMarkMcd: the marking control bar the host docks along the top of its frame. The operator
// marks from here: the bar checks a request (devices, online state, confirmation, door and
// ready state, field size, pens), hands one run of the selected device to the device service,
// follows it in the modal status window (CDlgMarkStatus) and keeps the counters and the
// per-parameter-set statistics. It also runs the red light (one run and the continuous red-light
// cycle; the automatic red light is CAutoRedLight's, which the bar owns), starts the multi-card
// runs (CMultiCardRun) and remembers its settings in section "MARKMCD" of "config\DlgPar.cfg".
//
// Every operation runs on the user-interface thread; the automatic red-light thread reads the
// bar's flag of a run in progress, an atomic, and reaches the bar's window by sending to it.

#include <atomic>
#include <functional>
#include <vector>

#include "host/CardPar.h"
#include "host/DevDocs.h"
#include "host/DlgRTSBase.h"
#include "host/MarkCtlData.h"
#include "markbar/AutoRedLight.h"
#include "markbar/MultiCardRun.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"

class CBaseDoc;
class CBaseFrame;
class CDlgMarkMcdTestApi;
class CDlgMarkMulStatus;

// The bar takes kMsgDoMark, kMsgRedLight and kMsgLoadMultiScheme and sends the main frame
// kMsgSelectedDeviceChanged (host/FrameMessages.h).
class CDlgMarkMcd : public CDlgRTSBase, private IMultiCardRunHost {
public:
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
    // The checks of a request, then DoMark(bSetIdle). Refused silently without kRightMarking.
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
    // The continuous box as it shows now (the member only follows it at a data exchange).
    void GetContinuousMark(int& nContinuous) const;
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
    // cycle. Refused silently without kRightMarking.
    void OnRedLight(CDlgRTSBase* pOwner, CWnd* pReserved, bool bPreviewOnly);
    // Starts the automatic red-light thread when none runs.
    void StartAutoRedLightThread();
    // For the host: switches the automatic red light off (the thread then ends by itself).
    void EndAutoRedLightThread();
    // Ends the automatic red light for good: its thread ends (its run flag cleared, what it
    // sends meanwhile handled, its red light stopped) and its box is unticked with its member;
    // with bContinuousToo the continuous red-light mode as well. No other control is read.
    void EndAutoRedLight(bool bContinuousToo) override;
    // Switches the continuous red-light mode off; safe from the automatic red-light thread,
    // which reaches the bar's window with a sent message.
    void EndAutoRedContinueMode() { m_autoRed.EndContinuousRed(); }
    // For the host: the continuous red-light cycle does not restart the red light after its
    // next mark.
    void SetStopRedLightCycle(bool bStop) { m_bStopRedCycle = bStop; }
    int IsAutoRedLight() const { return m_nAutoRedLight; }
    // Sets only check box 1179; the member follows at the next data exchange.
    void SetAutoRedLight(int nOn);

    // ---- Multi-card marking: every connected card at once, followed in the task window ----
    // The multi-card member, for the host (the setter leaves check box 30032 alone).
    void bSetMulMark(bool bMulti) { m_nMulMark = bMulti ? 1 : 0; }
    bool bGetMulMark() const { return m_nMulMark != 0; }
    // Check box 30032: the bar's layout and captions for several cards or for one. Box 30044
    // shows "MarkAct" throughout; switching to one card sets "MarkAct" (one device marks the
    // active document).
    void OnBnClickedChkMulti();
    // The Mark and Red light buttons with the box on: one run of every device with its
    // documents, handed over in one call and followed in CDlgMarkMulStatus until it closes.
    // A device with its door open or not ready is left out of a mark run after its message.
    void DoMulMark();
    void DoMulRedlightMark();
    // kMsgLoadMultiScheme: with the multi-card member set, devices known and a "DEVDOCSCHEME"
    // path, the device service takes that association scheme ("AUTOASS" is cleared) and the
    // device list is refilled. Returns 0.
    LRESULT loadMutiScheme(WPARAM wParam, LPARAM lParam);
    HANDLE GetMarkEvent() const override { return m_multiRun.GetEvent(); }
    // The task window of the multi-card run in progress; null between runs.
    CDlgMarkMulStatus* GetMulStatusDlg() const { return m_multiRun.GetStatusDlg(); }

private:
    // ---- What a multi-card run asks of the bar ----
    CDlgRTSBase& RunOwner() override { return *this; }
    bool SwitchOnline(const CString& strDevID) override { return EnsureOnline(strDevID, false); }
    bool OfferAssociation(CBaseDoc* pDoc) override;
    // Ends the automatic red light for good, the frame's side of it too, before a multi-card
    // request looks for busy cards.
    void EndAutoRedLightForRun() override;
    // Ends the continuous red-light mode before the hand-over of a multi-card run; false when
    // the data exchange or the pen check refuses the run.
    bool QuietRedLight() override;
    tagMultiCardSettings MultiCardSettings() const;

    // ---- Auxiliary commands ----
    // Card parameters of the selected device in the host's dialog (kRightParameters, the password
    // when one is set); the frame's timer 113 runs again with 1000 ms after OK, 60000 ms otherwise.
    void OnBnClickedBtnParam();
    // The host's parameter-set manager (kRightParameters).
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
    // The active document of a single-device run, associated with the selected device, which
    // may mark; null (after the message that says why) when there is none or a run is on.
    CBaseDoc* SingleRunDoc();
    // With "MarkAct" on for the run (restored after it): validation, then the run.
    void ValidateAndRun(int nPartsBefore);
    // The hand-over of a validated single-device run, the status window until it ends, and the
    // bookkeeping after it.
    void RunSingleDevice(std::vector<tagDevDocs>& devDocs, int nPartsBefore);
    // Hands the run over and follows it in the status window until the run ends; handedOver
    // is called once the device service took the run.
    void FollowSingleDevice(std::vector<tagDevDocs>& devDocs,
                            const std::function<void()>& handedOver);
    void RepaintDocs();
    void AddStatistics(const std::vector<tagDevDocs>& devDocs, bool bCountShown, int nShownParts,
                       int nPartsBefore);
    int ShowPartCount();
    int PartEditNumber();
    void ShowStatusText(const CString& strText);
    void ClearDocMarkStates(const CString& strDevID);

    // ---- Red light ----
    RedLightEnd RedLightOnce(CDlgRTSBase* pOwner, bool bPreviewOnly);
    // The hand-over of a validated red-light run and its status window; the window's result.
    INT_PTR ShowRedLight(CDlgRTSBase* pOwner, std::vector<tagDevDocs>& devDocs,
                         tagCardPar* pCardPar, bool bPreviewOnly);
    RedLightEnd MarkAndCycle();
    // Unticks the automatic red-light box and clears its member.
    void ClearAutoRedLightBox();
    // Unticks the continuous red-light box and clears its member, when it is on.
    void EndContinuousRedMode();

    // The controls that show for several cards or for one, and the captions that name them.
    void ShowMultiCardLayout();

    // ---- Auxiliary commands ----
    // kRightOffline and a first card with offline mode: the offline button is shown and works.
    bool OfflineCommandAllowed();

    // The active document's parameter set, published to the automatic red light as well.
    tagCardPar* RefreshCardPar();
    void PublishCardPar(tagCardPar* pCardPar);
    // Stops the host's second worker thread of the bar, if one runs.
    void StopSecondThread();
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
    CBaseFrame* m_pMainFrame = nullptr;
    tagCardPar* m_pCardPar = nullptr;  // the active document's, at the last refresh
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

    // A run is handed over and not over yet; the automatic red-light thread reads it, and the
    // host may ask from any thread (GetStartMark).
    std::atomic<bool> m_bMarking{false};
    std::atomic<bool> m_bStopRedCycle{false};
    // Declared after m_bMarking, which its thread reads: it ends first.
    CAutoRedLight m_autoRed{m_bMarking};
    CMultiCardRun m_multiRun{*this};

    // The second worker thread a host may start for the bar; the bar only stops it.
    HANDLE m_hSecondThread = nullptr;
    std::atomic<bool> m_bSecondThreadRun{false};
};
