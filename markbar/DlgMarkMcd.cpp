/*
 * Runs the window side of the marking control bar: fills and reads its controls, keeps its
 * settings between sessions, lists the devices, and looks after the part base and the end of two
 * worker threads. Control values travel through UpdateData, which also tells the automatic
 * red-light thread how to trace. The active document's parameter set comes in through
 * RefreshCardPar and is passed on to that thread by PublishCardPar. Opening fetches the set before
 * the settings are loaded, since the outline type is stored in it; closing saves the settings
 * before the set is withdrawn.
 */
#include "markbar/DlgMarkMcd.h"

#include "core/IniFile.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "host/UDPServer.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Sync.h"
#include "platform/windows/DataExchange.h"
#include "res/DlgMarkMcd.h"

// The Mark button needs the cast because its handler is overloaded, and the cast picks the one
// without parameters. The selection box and the continuous red-light box share one handler, as
// both need no more than a data exchange.
BEGIN_MESSAGE_MAP(CDlgMarkMcd, CDlgRTSBase)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(kMsgDoMark, &CDlgMarkMcd::OnReceiveDoMark)
ON_MESSAGE(kMsgRedLight, &CDlgMarkMcd::OnReceiveRedLight)
// The automatic red-light thread switches the continuous red-light mode off through this
// message, so that the bar's members and controls change on the bar's own thread.
ON_MESSAGE(CAutoRedLight::kEndContinuousRedMsg, &CDlgMarkMcd::OnEndRedContinueMessage)
ON_MESSAGE(kMsgLoadMultiScheme, &CDlgMarkMcd::loadMutiScheme)
ON_CBN_SELCHANGE(IDC_CMB_DEVICE, &CDlgMarkMcd::OnCbnSelchangeCmbDevice)
ON_BN_CLICKED(IDC_BUTTON_REDLIGHT, &CDlgMarkMcd::OnBnClickedMultiRedlight)
ON_BN_CLICKED(IDC_BUTTON_MARK,
              static_cast<void (CDlgMarkMcd::*)()>(&CDlgMarkMcd::OnBnClickedButtonMark))
ON_BN_CLICKED(IDC_CHECK_SELECT, &CDlgMarkMcd::OnBnClickedBtnChkSelect)
ON_BN_CLICKED(IDC_CHECK_AUTO_REDLIGHT, &CDlgMarkMcd::OnBnClickedCheckAutoRedlight)
ON_BN_CLICKED(IDC_CHECK_CONTINUOUSRED, &CDlgMarkMcd::OnBnClickedBtnChkSelect)
ON_BN_CLICKED(IDC_CHECK_REDLIGHTOUTLINE, &CDlgMarkMcd::OnBnClickedCheckRedlightoutline)
ON_EN_CHANGE(IDC_EDIT_TOTAL, &CDlgMarkMcd::OnEnChangeEditTotal)
ON_BN_CLICKED(IDC_BUTTON_RESET, &CDlgMarkMcd::OnBnClickedButtonReset)
ON_BN_CLICKED(IDC_CHK_MULTIMARK, &CDlgMarkMcd::OnBnClickedChkMulti)
ON_BN_CLICKED(IDC_CHK_MARKACTDOC, &CDlgMarkMcd::OnBnClickedChkMarkactdoc)
ON_BN_CLICKED(IDC_BUTTON_CLEARCOUNT, &CDlgMarkMcd::OnBnClickedButtonClearcount)
ON_BN_CLICKED(IDC_CHECK_PAUSENET, &CDlgMarkMcd::OnBnClickedCheckPausenet)
ON_BN_CLICKED(IDC_BTN_PARAM, &CDlgMarkMcd::OnBnClickedBtnParam)
ON_BN_CLICKED(IDC_BTN_MULTI_PARAM, &CDlgMarkMcd::OnBnClickedBtnMultiParam)
ON_BN_CLICKED(IDC_BTN_DEVDOC, &CDlgMarkMcd::OnBnClickedBtnDevdoc)
ON_BN_CLICKED(IDC_BUTTON_OFFLINE, &CDlgMarkMcd::OnBnClickedButtonOffline)
ON_BN_CLICKED(IDC_BUTTON_POWERON, &CDlgMarkMcd::OnBnClickedButtonPoweron2)
ON_BN_CLICKED(IDC_BTN_REFRESH, &CDlgMarkMcd::OnBnClickedBtnRefresh)
END_MESSAGE_MAP()

namespace {

constexpr const wchar_t* kDialogConfig = L"config\\DlgPar.cfg";
constexpr const wchar_t* kSection = L"MARKMCD";
// These two values are kept in the parameter set's m_nOutlineType and under OUTLINETYPE in the
// settings; the check box is derived from them, ticked for 4 only.
constexpr int kOutlineTraced = 4;
constexpr int kOutlineRectangle = 3;

// The captions that do not depend on the multi-card check box.
constexpr tagCaptionKey kCaptions[] = {
    {IDC_BTN_MULTI_PARAM, L"IDC_BTN_MULTI_PARAM"},
    {IDC_CHECK_CONTINUOUS, L"IDC_CHECK_CONTINUOUS"},
    {IDC_CHECK_SELECT, L"IDC_CHECK_SELECT"},
    {IDC_STATIC_TOTAL, L"IDC_STATIC_TOTAL"},
    {IDC_BTN_DEVDOC, L"IDC_BTN_DEVDOC"},
    {IDC_BUTTON_CLEARCOUNT, L"IDC_BUTTON_CLEARCOUNT"},
    {IDC_STATIC_PART, L"IDC_STATIC_PART"},
    {IDC_BUTTON_POWERON, L"IDC_BUTTON_POWERON"},
    {IDC_CHECK_AUTO_REDLIGHT, L"IDC_CHECK_AUTO_REDLIGHT"},
    {IDC_CHECK_CONTINUOUSRED, L"IDC_CHECK_CONTINUOUSRED"},
    {IDC_CHECK_REDLIGHTOUTLINE, L"IDC_CHECK_REDLIGHTOUTLINE"},
    {IDC_BTN_PARAM, L"DLG_ROT0_BTN_PARA"},
    {IDC_CHK_MULTIMARK, L"IDC_CHK_MULTIMARK"},
    {IDC_CHK_MARKACTDOC, L"IDC_CHK_IOMARKACT"},
};

void EnableItem(const CWnd& window, int id, bool enable) {
    if (CWnd* item = window.GetDlgItem(id))
        item->EnableWindow(enable ? TRUE : FALSE);
}

}  // namespace

// The mutex is created unowned. Because it has a name, a second creator in the session gets the
// same mutex, so the handle closed in the destructor is only this bar's own.
CDlgMarkMcd::CDlgMarkMcd(CWnd* pParent)
    : CDlgRTSBase(IDD_DLG_MARK_MCD, pParent),
      m_hDevListMutex(CreateMutex(nullptr, FALSE, L"mtxDevList")) {}

CDlgMarkMcd::~CDlgMarkMcd() {
    // While the bar is whole: the thread may be sending to it as it ends.
    m_autoRed.Stop(true);
    // Does nothing when OnDestroy has already stopped the thread; it matters for a bar whose
    // window was never created or destroyed.
    StopSecondThread();
    CloseHandle(m_hDevListMutex);
}

void CDlgMarkMcd::DoDataExchange(CDataExchange* pDX) {
    CDlgRTSBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BUTTON_MARK, m_btnMark);
    DDX_Control(pDX, IDC_BUTTON_REDLIGHT, m_btnRedLight);
    DDX_Control(pDX, IDC_CMB_DEVICE, m_cmbDevice);
    DDX_Check(pDX, IDC_CHECK_CONTINUOUS, m_nContinuousMark);
    DDX_Check(pDX, IDC_CHECK_SELECT, m_nSelectMark);
    DDX_Check(pDX, IDC_CHECK_REDLIGHTOUTLINE, m_nRedOutline);
    DDX_Check(pDX, IDC_CHECK_AUTO_REDLIGHT, m_nAutoRedLight);
    DDX_Check(pDX, IDC_CHECK_CONTINUOUSRED, m_nContinuousRed);
    DDX_Check(pDX, IDC_CHK_MULTIMARK, m_nMulMark);
    DDX_Check(pDX, IDC_CHK_MARKACTDOC, m_nMarkActDoc);
    DDX_Check(pDX, IDC_CHECK_PAUSENET, m_nPauseNet);
    DDX_Text(pDX, IDC_EDIT_TOTAL, m_nTotalCount);
    // The range check has to follow the exchange of its own edit directly. It comes last, so when
    // a total beyond 999999999 is refused, the check boxes above have already reached their
    // members.
    DDV_MinMaxInt(pDX, m_nTotalCount, 0, kMaxTotalCount);
}

BOOL CDlgMarkMcd::UpdateData(BOOL bSaveAndValidate) {
    // Box 30044 mirrors "MarkAct", which other windows and the runs change as well: towards the
    // controls it shows the setting as it is now.
    if (!bSaveAndValidate && m_pMainFrame)
        m_nMarkActDoc = m_pMainFrame->GetSysPar().nMarkAct != 0 ? 1 : 0;
    const BOOL bDone = CDlgRTSBase::UpdateData(bSaveAndValidate);
    // Published after the exchange, in both directions, so the thread gets the outline choice just
    // read from the box or just shown in it. Doing it before a read would hand over the previous
    // choice.
    m_autoRed.SetTraceOutline(m_nRedOutline != 0);
    return bDone;
}

BOOL CDlgMarkMcd::OnInitDialog() {
    CDlgRTSBase::OnInitDialog();
    m_pMainFrame = CBaseFrame::GetMainFrame();
    // The parameter set must be known before LoadUIParam, which stores the outline type in it, and
    // before the red-light thread starts, since that thread ends as soon as it finds no set.
    RefreshCardPar();
    if (m_pMainFrame)
        m_nMarkActDoc = m_pMainFrame->GetSysPar().nMarkAct;
    LoadUIParam();
    // Shows the loaded settings before anything below can read the controls back; a read at this
    // point would replace them with the state of the dialog template.
    UpdateData(FALSE);
    InitUILang();
    InitUI();
    ResetDeviceList();
    SetCtlState();
    StartAutoRedLightThread();
    SetDlgItemText(IDC_BUTTON_OFFLINE, Text(L"IDD_DLG_OFFLINE"));
    return TRUE;
}

void CDlgMarkMcd::InitUILang() {
    SetCaptions(*this, kCaptions);
    const bool bMulti = m_nMulMark != 0;
    SetDlgItemText(IDC_BUTTON_MARK, Text(bMulti ? L"IDS_MULTI_MARK" : L"IDC_BUTTON_MARK"));
    SetDlgItemText(IDC_BUTTON_REDLIGHT,
                   Text(bMulti ? L"IDS_MULTI_REDLIGHT" : L"IDC_BUTTON_REDLIGHT"));
}

void CDlgMarkMcd::InitUI() {
    // With the count saved, the parts go on from it: it is the base the device's count adds to.
    const bool bSavedCount = m_pMainFrame && m_pMainFrame->GetSysPar().nSaveMarkedCount != 0;
    // The device's own count is added on top of this base: with 120 saved, the display opens at
    // 120, and without saving it opens at 0.
    m_nPartBase = bSavedCount ? m_nMarkedCount : 0;
    CString strPart;
    strPart.Format(L"%d", m_nPartBase);
    SetDlgItemText(IDC_EDIT_PART, strPart);
    // The rights checks only disable buttons. Calling InitUI again after a user gained a right
    // does not enable them here.
    if (m_pMainFrame && !m_pMainFrame->IsHaveUserPower(kRightParameters)) {
        EnableItem(*this, IDC_BTN_MULTI_PARAM, false);
        EnableItem(*this, IDC_BTN_PARAM, false);
    }
    // The automatic red light is a red light: its box goes with the Red light button, so that
    // the operator sees why it cannot be switched on.
    if (!HasMarkRight()) {
        EnableItem(*this, IDC_BUTTON_MARK, false);
        EnableItem(*this, IDC_BUTTON_REDLIGHT, false);
        EnableItem(*this, IDC_BUTTON_CLEARCOUNT, false);
        EnableItem(*this, IDC_CHECK_AUTO_REDLIGHT, false);
    }
    // The layout only: box 30044 already shows "MarkAct", which opening the bar leaves alone.
    ShowMultiCardLayout();
}

void CDlgMarkMcd::LoadUIParam() {
    CIniFile* pIni = CBaseMarkMgr::InstanceOfIni(kDialogConfig, 0, 0);
    m_nTotalCount = pIni->GetInt(kSection, L"TOTALCOUNT", 1);
    m_nContinuousMark = pIni->GetInt(kSection, L"ContinuousMark", 0);
    m_nSelectMark = pIni->GetInt(kSection, L"SelectMark", 0);
    m_nMulMark = pIni->GetInt(kSection, L"IsMulMark", 0);
    m_nContinuousRed = pIni->GetInt(kSection, L"m_bContinuousRed", 0);
    // The outline type has no member of its own: it goes straight into the parameter set, and
    // SetCtlState derives the box from there. A missing key gives 3, so the box is unticked;
    // without a set the value is dropped.
    const int nOutline = pIni->GetInt(kSection, L"OUTLINETYPE", kOutlineRectangle);
    if (m_pCardPar)
        m_pCardPar->m_nOutlineType = nOutline;
    m_nMarkedCount = pIni->GetInt(kSection, L"m_nMarkedCount", 0);
}

// The automatic red-light box is not among the saved settings, so LoadUIParam never switches it
// on.
void CDlgMarkMcd::SaveUIParam() {
    CIniFile* pIni = CBaseMarkMgr::InstanceOfIni(kDialogConfig, 0, 0);
    pIni->SetInt(kSection, L"TOTALCOUNT", m_nTotalCount);
    pIni->SetInt(kSection, L"ContinuousMark", m_nContinuousMark);
    pIni->SetInt(kSection, L"SelectMark", m_nSelectMark);
    pIni->SetInt(kSection, L"IsMulMark", m_nMulMark);
    if (m_pCardPar)
        pIni->SetInt(kSection, L"OUTLINETYPE", m_pCardPar->m_nOutlineType);
    pIni->SetInt(kSection, L"m_bContinuousRed", m_nContinuousRed);
    m_nMarkedCount = PartEditNumber();
    pIni->SetInt(kSection, L"m_nMarkedCount", m_nMarkedCount);
    pIni->Save();
}

void CDlgMarkMcd::ResetDeviceList() {
    if (!m_pMainFrame || !m_cmbDevice.GetSafeHwnd())
        return;
    // Held while the list is emptied and refilled, so another holder of the mutex does not meet it
    // half built. Nothing between here and the release may return early, or later waiters would
    // block.
    WaitForSingleObject(m_hDevListMutex, INFINITE);
    m_cmbDevice.ResetContent();
    CString strFirstSet;
    if (CParaMgr* pParaMgr = m_pMainFrame->GetParaMgr();
        pParaMgr && !pParaMgr->GetCardParList().empty())
        strFirstSet = pParaMgr->GetCardParList().front().m_strName;
    for (const tagDevPar& device : m_pMainFrame->GetMarkMgr()->GetAllDevices(1, 1)) {
        // A device without a set of its own is listed with the first set's name. Identifier A1
        // with alias Left and set P1 becomes "A1[Left][P1]", without an alias "A1[P1]";
        // GetCurDevID cuts both back to A1, so the identifier must stay in front.
        const CString strSet = device.m_strParName.IsEmpty() ? strFirstSet : device.m_strParName;
        CString strItem = device.m_strDevID;
        if (!device.m_strAlias.IsEmpty())
            strItem += L"[" + device.m_strAlias + L"]";
        strItem += L"[" + strSet + L"]";
        m_cmbDevice.AddString(strItem);
    }
    // Selecting from code raises no selection-change notification, so OnCbnSelchangeCmbDevice does
    // not run and the main frame is not told of this choice.
    if (m_cmbDevice.GetCount() > 0)
        m_cmbDevice.SetCurSel(0);
    ReleaseMutex(m_hDevListMutex);
}

CString CDlgMarkMcd::GetCurDevID() {
    if (!m_cmbDevice.GetSafeHwnd())
        return CString();
    CString strText;
    const int nSel = m_cmbDevice.GetCurSel();
    if (nSel < 0 || m_cmbDevice.GetLBText(nSel, strText) < 0)
        return CString();
    // An identifier that itself begins with "[" is taken whole.
    const int nBracket = strText.Find(L'[');
    return nBracket > 0 ? strText.Left(nBracket) : strText;
}

void CDlgMarkMcd::SetCtlState() {
    // Without a parameter set, the power button and the outline member keep their last state, and
    // the members are still shown. A negative m_nPowerSwitch hides the button; 0 and above shows
    // it.
    if (tagCardPar* pCardPar = RefreshCardPar()) {
        if (CWnd* pPower = GetDlgItem(IDC_BUTTON_POWERON))
            pPower->ShowWindow(pCardPar->m_nPowerSwitch >= 0 ? SW_SHOW : SW_HIDE);
        m_nRedOutline = pCardPar->m_nOutlineType == kOutlineTraced ? 1 : 0;
    }
    UpdateData(FALSE);
}

BOOL CDlgMarkMcd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return TRUE;
    return CDlgRTSBase::PreTranslateMessage(pMsg);
}

void CDlgMarkMcd::OnDestroy() {
    StopSecondThread();
    // Must come before the set is withdrawn, because OUTLINETYPE is written only while there is
    // one, and before the base class handles the destruction, while the part edit can still be
    // read.
    SaveUIParam();
    // Finding no set, a red-light thread in its normal cycle leaves its loop by itself; the
    // destructor does the final wait for it.
    PublishCardPar(nullptr);
    m_autoRed.DetachBar();
    CDlgRTSBase::OnDestroy();
}

void CDlgMarkMcd::StopSecondThread() {
    if (!m_hSecondThread)
        return;
    // The flag is cleared before the wait, as it is the thread's signal to finish. The wait
    // handles sent messages meanwhile; a plain wait would deadlock with a thread that is sending
    // to this one.
    m_bSecondThreadRun = false;
    platform::WaitPumpingSent(m_hSecondThread, INFINITE);
    CloseHandle(m_hSecondThread);
    m_hSecondThread = nullptr;
}

void CDlgMarkMcd::OnTimer(UINT_PTR) {}

// ---- Check boxes and the device combo box ----

void CDlgMarkMcd::OnBnClickedBtnChkSelect() {
    UpdateData(TRUE);
}

void CDlgMarkMcd::OnBnClickedChkMarkactdoc() {
    UpdateData(TRUE);
    // The setting has to take the new tick at once: the next UpdateData(FALSE) copies the setting
    // back into the box and would otherwise undo the click.
    if (m_pMainFrame)
        m_pMainFrame->GetSysPar().nMarkAct = m_nMarkActDoc;
}

void CDlgMarkMcd::OnBnClickedCheckPausenet() {
    UpdateData(TRUE);
    CUDPServer::GetInstance()->SetWorkMode(m_nPauseNet != 0);
}

void CDlgMarkMcd::OnBnClickedCheckRedlightoutline() {
    UpdateData(TRUE);
    // The set is fetched again first, so the choice lands in that of the document active now, not
    // of the one active at the last refresh.
    if (tagCardPar* pCardPar = RefreshCardPar())
        pCardPar->m_nOutlineType = m_nRedOutline != 0 ? kOutlineTraced : kOutlineRectangle;
}

void CDlgMarkMcd::OnCbnSelchangeCmbDevice() {
    CString strDevID = GetCurDevID();
    // The message carries the address of a local string, which is valid only until SendMessage
    // returns; posting it instead would leave the receiver with a dangling pointer. The string is
    // empty when no device is chosen.
    if (m_pMainFrame)
        m_pMainFrame->SendMessage(kMsgSelectedDeviceChanged, 0,
                                  reinterpret_cast<LPARAM>(&strDevID));
}

void CDlgMarkMcd::SetAutoRedLight(int nOn) {
    // Setting the check from code sends no click, so OnBnClickedCheckAutoRedlight does not run and
    // no thread is started or stopped by this.
    CheckDlgButton(IDC_CHECK_AUTO_REDLIGHT, nOn != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgMarkMcd::GetContinuousMark(int& nContinuous) const {
    nContinuous = GetSafeHwnd() ? CheckOf(IDC_CHECK_CONTINUOUS) : m_nContinuousMark;
}

// The members are set here rather than taken from the controls: a data exchange would also
// read the total edit, whose range message has nothing to do with the window that asks.
void CDlgMarkMcd::EndAutoRedLight(bool bContinuousToo) {
    ClearAutoRedLightBox();
    // The thread may be sending to the bar while it ends: the wait handles what it sends.
    m_autoRed.Stop(false);
    // The thread has ended by now, so none of its messages can arrive after the mode is cleared
    // here.
    if (bContinuousToo) {
        m_nContinuousRed = 0;
        CheckDlgButton(IDC_CHECK_CONTINUOUSRED, BST_UNCHECKED);
    }
}

// ---- Counters ----

void CDlgMarkMcd::OnBnClickedButtonClearcount() {
    if (m_pMainFrame)
        m_pMainFrame->GetMarkMgr()->ClearMarkCount(CString());
}

void CDlgMarkMcd::OnBnClickedButtonReset() {
    if (m_pMainFrame)
        m_pMainFrame->GetMarkMgr()->ClearMarkCount(GetCurDevID());
    // The base goes together with the device's count, since the part number is made of both;
    // clearing only one would leave earlier parts in it.
    m_nPartBase = 0;
    SetDlgItemText(IDC_EDIT_PART, L"0");
}

void CDlgMarkMcd::OnEnChangeEditTotal() {
    CString strTotal;
    GetDlgItemText(IDC_EDIT_TOTAL, strTotal);
    // Empty or non-numeric text also reads as 0 and becomes 1. Writing the edit triggers this
    // handler again, which then reads 1 and stops. Other values, such as 12 or -5, pass through
    // here and are left to the data exchange and its range check.
    if (_wtoi(strTotal.GetString()) == 0) {
        m_nTotalCount = 1;
        SetDlgItemText(IDC_EDIT_TOTAL, L"1");
    }
}

void CDlgMarkMcd::SaveCurrentMarkCount() {
    const CString strDevID = GetCurDevID();
    if (strDevID.IsEmpty() || !m_pMainFrame)
        return;
    const int nCount = m_pMainFrame->GetMarkMgr()->GetMarkCount(strDevID);
    // A count of -1 is not a number of parts and leaves the base alone. Base 100 and count 25 give
    // 125; a second call with the device's count not cleared would add the 25 again and give 150.
    if (nCount != -1)
        m_nPartBase += nCount;
    CString strPart;
    strPart.Format(L"%d", m_nPartBase);
    SetDlgItemText(IDC_EDIT_PART, strPart);
}

// ---- Shared helpers ----

tagCardPar* CDlgMarkMcd::RefreshCardPar() {
    PublishCardPar(m_pMainFrame ? m_pMainFrame->GetActiveDocCardPar() : nullptr);
    return m_pCardPar;
}

// Both copies change together: the plain pointer serves the bar's thread, the atomic one the
// red-light thread. That thread only tests its copy for null and asks the frame for the set it
// traces with.
void CDlgMarkMcd::PublishCardPar(tagCardPar* pCardPar) {
    m_pCardPar = pCardPar;
    m_autoRed.SetCardPar(pCardPar);
}

bool CDlgMarkMcd::HasMarkRight() {
    return m_pMainFrame && m_pMainFrame->IsHaveUserPower(kRightMarking);
}

CString CDlgMarkMcd::Text(const wchar_t* key) const {
    return CLang::Instance()->GetString(key);
}

int CDlgMarkMcd::CheckOf(int nID) const {
    return IsDlgButtonChecked(nID) == BST_CHECKED ? 1 : 0;
}

LRESULT CDlgMarkMcd::OnEndRedContinueMessage(WPARAM, LPARAM) {
    EndContinuousRedMode();
    return 0;
}

void CDlgMarkMcd::EndContinuousRedMode() {
    // The red-light thread sends its message before every trace, about every 80 ms, so a mode that
    // is already off is left without touching the control.
    if (m_nContinuousRed != 0) {
        m_nContinuousRed = 0;
        CheckDlgButton(IDC_CHECK_CONTINUOUSRED, BST_UNCHECKED);
    }
}
