/*
 * Runs the marking dialog by passing operator commands, host messages and engine messages to
 * helpers that share one item vector: the plan list edits it, the preview draws from it and the
 * run marks it. Control values travel through UpdateData: TRUE copies boxes into m_choices and the
 * plan path, FALSE copies them back. A member changed in code must therefore be shown before the
 * next TRUE exchange, or the old box content overwrites it. Commands that change the plan set its
 * modified flag, and many end in OpenFileMark, which checks the plan again and refreshes the
 * preview. Start-up loads the plan before the settings, and exit writes the settings back.
 */
#include "filesmark/DlgFilesMark.h"

#include <algorithm>

#include "filesmark/OfflinePlanDownload.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/ExeAttachPrag.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "platform/runtime/Operator.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/DataExchange.h"
#include "res/DlgFilesMark.h"

// Engine messages come in as window messages, so their handlers run on the thread that owns the
// dialog, where touching controls is allowed. OnLbnSelchangeListFilesname has no entry here: it
// runs when other methods call it directly.
BEGIN_MESSAGE_MAP(CDlgFilesMark, CDialogEx)
ON_BN_CLICKED(IDC_BTN_NEW_PLAN, &CDlgFilesMark::OnBnClickedBtnNewPlan)
ON_BN_CLICKED(IDC_BTN_SAVE_PLAN, &CDlgFilesMark::OnBnClickedBtnSavePlan)
ON_BN_CLICKED(IDC_BTN_OPEN_PLAN, &CDlgFilesMark::OnBnClickedBtnOpenPlan)
ON_BN_CLICKED(IDC_BTN_OPEN_PLANFILE, &CDlgFilesMark::OnBnClickedBtnOpenPlanfile)
ON_BN_CLICKED(IDC_BTN_FILEMARK_HELP, &CDlgFilesMark::OnBnClickedFilemarkHelp)
ON_NOTIFY(NM_CLICK, IDC_LIST_FILE_PLAN, &CDlgFilesMark::OnNMClickFilePlanList)
ON_BN_CLICKED(IDC_BUTTON_ADD, &CDlgFilesMark::OnBnClickedButtonAdd)
ON_BN_CLICKED(IDC_BUTTON_DEL, &CDlgFilesMark::OnBnClickedButtonDel)
ON_BN_CLICKED(IDC_BUTTON_MOVEUP, &CDlgFilesMark::OnBnClickedButtonMoveup)
ON_BN_CLICKED(IDC_BUTTON_MOVEDOWN, &CDlgFilesMark::OnBnClickedButtonMovedown)
ON_BN_CLICKED(IDC_BUTTON_MODIFY, &CDlgFilesMark::OnBnClickedButtonModify)
ON_BN_CLICKED(IDC_BUTTON_RESET_COUNT, &CDlgFilesMark::OnBnClickedButtonResetCount)
ON_BN_CLICKED(IDC_BTN_SAVEALLFILE, &CDlgFilesMark::OnBnClickedBtnSaveallfile)
ON_BN_CLICKED(IDC_RADIO_SHARE_PORT, &CDlgFilesMark::OnBnClickedRadio1)
ON_BN_CLICKED(IDC_RADIO_SHARE_PORT_ALL, &CDlgFilesMark::OnBnClickedRadio2)
ON_BN_CLICKED(IDC_RADIO_MARK_FIRST, &CDlgFilesMark::OnBnClickedRadio3)
ON_CBN_SELCHANGE(IDC_CMB_READY_OUTPUTIO, &CDlgFilesMark::OnCbnSelchangeReadyOutputio)
ON_BN_CLICKED(IDC_BTN_READY_PORT_LEVEL, &CDlgFilesMark::OnBnClickedButtonReadyPortLevel)
ON_BN_CLICKED(IDC_BUTTON_FILES_MARK, &CDlgFilesMark::OnBnClickedButtonMark)
ON_BN_CLICKED(IDC_CHK_MFPREVIEW, &CDlgFilesMark::OnBnClickedChkMfpreview)
ON_BN_CLICKED(IDC_CHECK_SHOWALL, &CDlgFilesMark::OnBnClickedCheckShowall)
ON_BN_CLICKED(IDC_BUT_SWITCH_STATE, &CDlgFilesMark::OnBnClickedButSwitchState)
ON_BN_CLICKED(IDC_BUT_DLOAD_DATA, &CDlgFilesMark::OnBnClickedButDloadData)
ON_BN_CLICKED(IDCANCEL, &CDlgFilesMark::OnBnClickedCancel)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_MBUTTONDOWN()
ON_WM_MBUTTONUP()
ON_WM_MBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(kMsgFilesMarkRefreshRow, &CDlgFilesMark::OnCustomMessageModifListView)
ON_MESSAGE(kMsgFilesMarkMark, &CDlgFilesMark::OnCustom_Mark)
ON_MESSAGE(kMsgFilesMarkQuit, &CDlgFilesMark::OnCustom_Quit)
ON_MESSAGE(CFilesMarkEngine::kStatusMessage, &CDlgFilesMark::OnMyMessageUpdateUI)
ON_MESSAGE(CFilesMarkEngine::kReportMessage, &CDlgFilesMark::OnEngineReport)
ON_MESSAGE(CFilesMarkEngine::kLockFrameMessage, &CDlgFilesMark::OnEngineLockFrame)
ON_MESSAGE(CFilesMarkEngine::kSettledMessage, &CDlgFilesMark::OnEngineSettled)
END_MESSAGE_MAP()

namespace {

// Pairs a control with its language key for SetCaptions. Many keys equal the control's own name
// but several do not (IDC_BTN_OPEN_PLAN takes IDS_OPEN_PLAN), so a key cannot be derived from the
// identifier.
constexpr tagCaptionKey kControlTexts[] = {
    {IDC_STATIC_PLAN_NAME, L"IDC_STATIC_PLAN_NAME"},
    {IDC_BTN_NEW_PLAN, L"IDC_BTN_NEW_PLAN"},
    {IDC_BTN_SAVE_PLAN, L"IDC_BTN_SAVE_PLAN"},
    {IDC_BTN_OPEN_PLAN, L"IDS_OPEN_PLAN"},
    {IDC_BTN_FILEMARK_HELP, L"IDS_MENU_HELP_DOC"},
    {IDC_BUTTON_ADD, L"IDC_BUTTON_ADD"},
    {IDC_BUTTON_DEL, L"IDC_BUTTON_DEL"},
    {IDC_BUTTON_MOVEUP, L"IDC_BUTTON_MOVEUP"},
    {IDC_BUTTON_MOVEDOWN, L"IDC_BUTTON_MOVEDOWN"},
    {IDC_BUTTON_MODIFY, L"IDC_BUTTON_MODIFY"},
    {IDC_BUTTON_RESET_COUNT, L"IDC_COUNT_CLEAR"},
    {IDC_BTN_SAVEALLFILE, L"IDC_STATIC_SAVEALLFILES"},
    {IDC_STATIC_SAME_PORT, L"IDC_STATIC_SAME_PORT"},
    {IDC_RADIO_MARK_FIRST, L"TEXT_MARK_FIRST"},
    {IDC_RADIO_SHARE_PORT, L"IDS_CAPTION_SHARE_PORT_TRIGGER"},
    {IDC_RADIO_SHARE_PORT_ALL, L"IDS_CAPTION_SHARE_PORT_ALL_TRIGGER"},
    {IDC_STATIC_INWORK, L"IDC_CHK_INWORK"},
    {IDC_STATIC_READY_PORT, L"IDC_READY_PORT"},
    {IDC_CHK_MARK_SAVE, L"IDS_CHECK_MARK_SAVE"},
    {IDC_CHK_EXIT_SAVE, L"IDS_CHECK_EXIT_SAVE"},
    {IDC_BUTTON_FILES_MARK, L"DLG_ROT0_BTN_MK"},
    {IDC_CHK_MFPREVIEW, L"IDS_PREVIEW_FIGURE"},
    {IDC_CHECK_SHOWALL, L"IDS_CHECK_SHOWALL"},
    {IDC_BUT_DLOAD_DATA, L"IDC_DOWMLOADOFFLINEDATA"},
    {IDCANCEL, L"DLG_ROT0_BTN_EXIT"},
};

// The host's compiled help, else the help page a station without its viewer ships.
constexpr const wchar_t* kHelpFiles[] = {L"help\\KelCAD多文件标刻5.2.chm", L"help\\filesmark.html"};
CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

// The box is modal: code after the call waits until the operator has closed it.
void ShowMessage(const CString& text) {
    AfxMessageBox(text, MB_OK);
}

}  // namespace

CDlgFilesMark::CDlgFilesMark(CWnd* pParent) : CDialogEx(IDD, pParent) {}

CDlgFilesMark::~CDlgFilesMark() = default;

// Runs in both directions, so each line here is a load as well as a store. The show-all box goes
// to m_nShowAll, outside m_choices, and is not among the values WriteSettings takes.
void CDlgFilesMark::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_FILE_PLAN, m_listPlan);
    DDX_Control(pDX, IDC_STATIC_PREVIEW, m_wndPreview);
    // The edit box is bound to the plan's path itself: a TRUE exchange replaces m_plan.m_strPath
    // with whatever text the box holds. That is why code that changes the path shows it at once.
    DDX_Text(pDX, IDC_EDIT_PLAN_NAME, m_plan.m_strPath);
    // The box index is one above the input number: index 0 means no start input and index 3 means
    // input 2. StartPort and LoadPlanFile do the conversion.
    DDX_CBIndex(pDX, IDC_CMB_INWORK, m_choices.m_nStartPortIndex);
    DDX_CBIndex(pDX, IDC_CMB_READY_OUTPUTIO, m_choices.m_nReadyPort);
    DDX_Check(pDX, IDC_CHK_MFPREVIEW, m_choices.m_nPreview);
    DDX_Check(pDX, IDC_CHECK_SHOWALL, m_nShowAll);
    DDX_Check(pDX, IDC_CHK_EXIT_SAVE, m_choices.m_nExitSave);
    DDX_Check(pDX, IDC_CHK_MARK_SAVE, m_choices.m_nMarkSave);
}

// ---- Start-up and exit -------------------------------------------------------------------------

BOOL CDlgFilesMark::OnInitDialog() {
    // Goes first because the base class performs the initial exchange, which attaches m_listPlan
    // and m_wndPreview to their windows. The steps below fill the list and draw in the preview.
    CDialogEx::OnInitDialog();
    m_pFrame = CBaseFrame::GetMainFrame();
    m_pMarkMgr = m_pFrame ? m_pFrame->GetMarkMgr() : nullptr;
    // The run needs its host before InitUI, which already asks it to show the card mode. Both
    // pointers may be null when there is no main frame.
    m_run.SetHost(m_pMarkMgr, m_pFrame);
    // Paired with NotifyModeLeave in OnBnClickedCancel, so an exit that skips that method would
    // leave the frame in this mode.
    if (m_pFrame) {
        m_pFrame->NotifyModeEnter();
    }
    m_pCardPar = m_pMarkMgr ? m_pMarkMgr->GetCardParByDocName(L"") : nullptr;
    InitUI();
    const tagFilesMarkSettings settings = LoadFilesMarkSettings();
    // The path must be in place before ShowLoadedPlan, which reads the plan from it.
    m_plan.m_strPath = settings.m_strPlanFileName;
    ShowLoadedPlan();
    ShowSettings(settings);
    m_run.SwitchOffBarRedLight(true);
    EnableControl(IDC_BTN_SAVEALLFILE, false);
    EnableControl(IDC_CHK_MARK_SAVE, true);
    EnableControl(IDC_CHK_EXIT_SAVE, true);
    SetDlgItemText(IDC_STATIC_MARK_STATE, Text(L"IDS_READY"));
    // An empty plan has no row 0 to focus.
    if (!m_plan.m_items.empty()) {
        m_listPlan.SetFocusCell(0, CFilesMarkPlanList::kColAlias, false);
    }
    // Comes last because it needs the parameter set names from InitUI and the items from
    // ShowLoadedPlan. Its answer is ignored: a plan with problems is reported, and the dialog
    // opens all the same so that the operator can correct it.
    OpenFileMark();
    return TRUE;
}

void CDlgFilesMark::InitUI() {
    SetWindowText(Text(L"MENU_LAS_FILESMARK"));
    SetCaptions(*this, kControlTexts);
    m_devices = m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{};
    m_planList.InsertColumns();
    // Read once, when the dialog opens. CheckPlan compares against this copy, so a parameter set
    // the host adds later is not known to it until the dialog is opened again.
    m_parNames = ParameterSetNames(m_pFrame);
    m_planList.SetStyles();
    m_run.ShowDefaultCardMode();
    // The box is hidden but still takes part in the data exchange, so the stored value passes
    // through it and back into the settings unchanged.
    if (CWnd* markSave = GetDlgItem(IDC_CHK_MARK_SAVE)) {
        markSave->ShowWindow(SW_HIDE);
    }
    SetDlgItemText(IDC_STATIC_DEV_MODE, Text(L"IDS_SELECTCARD"));
}

// A control missing from the dialog template is passed over.
void CDlgFilesMark::EnableControl(int nID, bool bEnable) {
    if (CWnd* control = GetDlgItem(nID)) {
        control->EnableWindow(bEnable);
    }
}

void CDlgFilesMark::ShowSettings(const tagFilesMarkSettings& s) {
    CheckModeRadio(WorkModeRadio(s.m_nWorkMode));
    // Replaces all the choices at once, including the start input index that LoadPlanFile set from
    // the plan file. The order of the calls in OnInitDialog therefore decides which of the two
    // stands.
    m_choices = tagFilesMarkChoices::Of(s);
    SetReadyLevelIcon();
    // These two values are not taken from m_choices later: EngineSetup asks GetPulsePattern and
    // GetTimeInterval for them.
    SetTriggerSettings(s.m_nPulsePattern, s.m_nTimeInterval);
    EnableControl(IDC_CHECK_SHOWALL, m_choices.m_nPreview != 0);
    UpdateData(FALSE);
}

// Callers run UpdateData(TRUE) first, since the choices are taken from the members. The work mode
// is read from the radio buttons, which have no member behind them.
void CDlgFilesMark::WriteSettings() {
    tagFilesMarkSettings s = m_choices.Settings(m_plan.m_strPath);
    s.m_nWorkMode = WorkModeOfRadio(CheckedModeRadio());
    SaveFilesMarkSettings(s);
}

// The one way out of the dialog: the Exit button, the close box and the host's quit message all
// end here. Documents are saved before the prompt, so they stay saved even if the operator then
// cancels. After a cancel nothing else has been touched: outputs, timer and settings are as
// before, and the dialog stays open.
void CDlgFilesMark::OnBnClickedCancel() {
    if (m_choices.m_nExitSave != 0) {
        SaveItemDocuments(m_plan.m_items);
    }
    if (!AskToSaveChangedPlan(true)) {
        return;
    }
    // Uses the ready port and level as they stand in the members, ahead of the exchange below.
    // OnCbnSelchangeReadyOutputio keeps the port current for this.
    CFilesMarkEngine::DriveReadyOutputs(m_pMarkMgr, m_choices.m_nReadyPort, m_choices.m_nReadyLevel,
                                        false);
    KillTimer(CFilesMarkRun::kStateTimer);
    UpdateData(TRUE);
    WriteSettings();
    if (m_pFrame) {
        m_pFrame->NotifyModeLeave(1);
    }
    EndDialog(IDCANCEL);
}

// The run is stopped before the save prompt appears, so cancelling that prompt keeps the dialog
// open but does not resume marking.
void CDlgFilesMark::OnClose() {
    if (m_run.IsRunning()) {
        StopMark();
    }
    OnBnClickedCancel();
}

// Ignored while a run is on. The host must stop the run first, for example with kMsgFilesMarkMark.
LRESULT CDlgFilesMark::OnCustom_Quit(WPARAM, LPARAM) {
    if (!m_run.IsRunning()) {
        OnBnClickedCancel();
    }
    return 0;
}

// Enter, Esc, F2 and F5 go on to the focused control as ordinary keys: neither closes the dialog
// nor presses a default button.
BOOL CDlgFilesMark::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN) {
        return CDialogEx::PreTranslateMessage(pMsg);
    }
    // Taken once, before any message is sent, because the messages below are handled at once and
    // may start or stop the run.
    const bool bRunning = m_run.IsRunning();
    switch (pMsg->wParam) {
        case VK_RETURN:
            break;
        case VK_ESCAPE:
            // kMsgFilesMarkMark toggles, so Esc sends it only when it would stop a run. With
            // nothing running, Esc would otherwise start one.
            if (bRunning && m_run.MarkButtonReadsStop()) {
                SendMessage(kMsgFilesMarkMark);
            }
            break;
        case VK_F2:
        case VK_F5:
            if (!bRunning) {
                // F2 starts marking and F5 leaves the dialog. During a run both do nothing here.
                SendMessage(pMsg->wParam == VK_F2 ? kMsgFilesMarkMark : kMsgFilesMarkQuit);
            }
            break;
        default:
            return CDialogEx::PreTranslateMessage(pMsg);
    }
    // Calls CWnd's version to skip the dialog's own key handling, in which Enter presses the
    // default button and Esc cancels.
    return CWnd::PreTranslateMessage(pMsg);
}

// ---- The plan and its file ---------------------------------------------------------------------

int CDlgFilesMark::SavePlanFile() {
    return SavePlanToFile(m_plan, StartPort(), m_planList.DeviceCells()) ? 1 : 0;
}

int CDlgFilesMark::LoadPlanFile() {
    // LoadPlanItems gives the start input, and the box index is one higher: no input (-1) becomes
    // index 0, input 2 becomes index 3. The items are appended, so the old ones must be removed
    // first, as LeavePlan does.
    m_choices.m_nStartPortIndex = LoadPlanItems(m_plan, m_pMarkMgr) + 1;
    UpdateData(FALSE);
    return 1;
}

// Checks, refreshes the preview, then reports, so that the picture is already current while the
// message box waits.
bool CDlgFilesMark::OpenFileMark() {
    const tagPlanCheck check = CheckPlan(m_pMarkMgr, m_plan, m_parNames);
    // The documents were read again: the preview must not keep the shapes released.
    OnLbnSelchangeListFilesname();
    if (!check.m_problems.empty()) {
        ShowMessage(PlanProblemsText(check.m_problems));
    }
    return check.m_bOk;
}

bool CDlgFilesMark::OpenPlanFile() {
    return OpenPlanDocuments(m_pFrame, m_plan.m_items);
}

void CDlgFilesMark::OnBnClickedBtnOpenPlanfile() {
    OpenPlanFile();
}

void CDlgFilesMark::ShowPlanPath() {
    SetDlgItemText(IDC_EDIT_PLAN_NAME, m_plan.m_strPath);
}

// LoadPlanFile ends with UpdateData(FALSE), which puts the new path and start input into their
// boxes. Only then may OnLbnSelchangeListFilesname read the boxes back.
void CDlgFilesMark::ShowLoadedPlan() {
    LoadPlanFile();
    m_planList.AddAllRows();
    ShowPlanPath();
    UpdateData(FALSE);
    OnLbnSelchangeListFilesname();
}

bool CDlgFilesMark::AskToSaveChangedPlan(bool bWithCancel) {
    const bool bGoOn =
        SaveChangedPlanIfWanted(this, m_plan, bWithCancel, StartPort(), m_planList.DeviceCells());
    ShowPlanPath();
    return bGoOn;
}

// Call it only after the operator has agreed to leave the plan. The documents are saved first,
// while the items that name them still exist.
void CDlgFilesMark::LeavePlan() {
    SaveItemDocuments(m_plan.m_items);
    RemoveAllItems();
    ForgetPlanFile(m_plan);
}

void CDlgFilesMark::OnBnClickedBtnNewPlan() {
    if (!AskToSaveChangedPlan(false)) {
        return;
    }
    // After LeavePlan the path and start input must reach their boxes before the preview refresh,
    // whose UpdateData(TRUE) would otherwise bring the old ones back.
    LeavePlan();
    m_choices.m_nStartPortIndex = 0;
    ShowPlanPath();
    UpdateData(FALSE);
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnBnClickedBtnOpenPlan() {
    CString strPath;
    // The prompt comes before the file chooser, and cancelling either returns with the current
    // items still in place. LeavePlan follows only when both have gone through.
    if (!AskToSaveChangedPlan(true) || !ChooseExistingPlan(this, strPath)) {
        return;
    }
    LeavePlan();
    m_plan.m_strPath = strPath;
    ShowLoadedPlan();
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedBtnSavePlan() {
    if (RefuseEmptyPlan(m_plan)) {
        return;
    }
    // Takes in the path and start input as typed. ShowPlanPath then shows the path the plan was
    // left with, before OpenFileMark reads the box again.
    UpdateData(TRUE);
    SaveAskingForPath(this, m_plan, StartPort(), m_planList.DeviceCells());
    ShowPlanPath();
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedBtnSaveallfile() {
    if (!m_run.IsRunning()) {
        SaveItemDocuments(m_plan.m_items);
    }
}

// ---- Plan list and items -----------------------------------------------------------------------

// The box as it stands: the member is only as new as the last data exchange, and Add, Modify
// and the prompt to save a changed plan come before any.
int CDlgFilesMark::StartPort() const {
    int nIndex = m_choices.m_nStartPortIndex;
    if (const auto* box = dynamic_cast<const CComboBox*>(GetDlgItem(IDC_CMB_INWORK))) {
        nIndex = box->GetCurSel();
    }
    // Box index 3 gives input 2 and index 0 gives -1, no start input. With nothing selected the
    // box answers -1, which max raises to 0, so this also gives -1.
    return std::max(nIndex, 0) - 1;
}

// The preview lets go of its shapes before the items are cleared.
void CDlgFilesMark::RemoveAllItems() {
    m_planList.Clear();
    m_preview.Forget();
    m_plan.m_items.clear();
}

// A row index of the dialog's own: the list's first selected row when it is an item's.
bool CDlgFilesMark::SelectedItemRow(int& nRow) const {
    nRow = m_planList.FirstSelectedRow();
    return nRow >= 0 && nRow < static_cast<int>(m_plan.m_items.size());
}

void CDlgFilesMark::OnBnClickedButtonAdd() {
    std::optional<tagFileItem> item = AskItem(this, m_pMarkMgr, StartPort(), nullptr);
    // Cancelling, an empty file name or a refusal by the list all leave the plan unmodified, so no
    // save prompt follows from them.
    if (!item || item->m_strFileName.IsEmpty() || !m_planList.AddItem(std::move(*item))) {
        return;
    }
    m_plan.m_bModified = true;
    OnLbnSelchangeListFilesname();
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedButtonModify() {
    int nRow = -1;
    if (!SelectedItemRow(nRow)) {
        ShowMessage(Text(L"IDS_CHOICE_ITEM"));
        return;
    }
    const std::optional<tagFileItem> edited =
        AskItem(this, m_pMarkMgr, StartPort(), &m_plan.m_items[nRow]);
    if (!edited) {
        return;
    }
    // Set once the operator confirms the edit, whatever ModifyItem answers. That answer decides
    // only whether the plan is checked again.
    m_plan.m_bModified = true;
    if (m_planList.ModifyItem(nRow, *edited)) {
        OpenFileMark();
    }
}

void CDlgFilesMark::OnBnClickedButtonDel() {
    int nRow = -1;
    if (!SelectedItemRow(nRow)) {
        return;
    }
    // The preview holds the item's shapes: it lets go of them before they are released.
    m_preview.Forget();
    m_planList.DeleteItem(nRow);
    m_plan.m_bModified = true;
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnBnClickedButtonMoveup() {
    MoveSelectedItem(-1);
}

void CDlgFilesMark::OnBnClickedButtonMovedown() {
    MoveSelectedItem(1);
}

// Up (-1) or down (1) by one row; nothing at either end.
void CDlgFilesMark::MoveSelectedItem(int nStep) {
    const int nRow = m_planList.FirstSelectedRow();
    if (nRow < 0) {
        ShowMessage(Text(L"IDS_CHOICE_ITEM"));
        return;
    }
    // Row 0 moved up gives -1 and the last of three rows moved down gives 3, and both are turned
    // away. The target is tested against the list and the items, because MoveItem works on the two
    // together.
    const int nTo = nRow + nStep;
    if (nTo < 0 || nTo >= m_listPlan.GetItemCount() ||
        nTo >= static_cast<int>(m_plan.m_items.size())) {
        return;
    }
    m_planList.MoveItem(nRow, nTo);
    m_plan.m_bModified = true;
}

void CDlgFilesMark::OnBnClickedButtonResetCount() {
    m_planList.ResetCounts();
    m_plan.m_bModified = true;
    if (m_pMarkMgr) {
        m_pMarkMgr->ClearMarkCount(L"");
    }
}

LRESULT CDlgFilesMark::OnCustomMessageModifListView(WPARAM, LPARAM lParam) {
    // lParam is the address of the row number, not the number itself. The sender must keep that
    // int alive until the message has been handled; null is ignored.
    const int* pRow = reinterpret_cast<const int*>(lParam);
    if (pRow && m_planList.RefreshRow(*pRow, m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1)
                                                        : std::vector<tagDevPar>{})) {
        OnLbnSelchangeListFilesname();
    }
    return 0;
}

// ---- The engine --------------------------------------------------------------------------------

// The checked same-port button; the first one when none is.
int CDlgFilesMark::CheckedModeRadio() const {
    // When the buttons are all clear this falls through to IDC_RADIO_MARK_FIRST, so the engine and
    // the settings get a definite mode.
    for (int id : {IDC_RADIO_SHARE_PORT_ALL, IDC_RADIO_SHARE_PORT}) {
        if (IsDlgButtonChecked(id)) {
            return id;
        }
    }
    return IDC_RADIO_MARK_FIRST;
}

// The start input and mode are read from the controls, but the ready port and level and the plan
// path come from members. StartMarking therefore runs UpdateData(TRUE) first.
tagEngineSetup CDlgFilesMark::EngineSetup() const {
    tagEngineSetup setup;
    setup.m_nStartPort = StartPort();
    setup.m_nMode = EngineModeOfRadio(CheckedModeRadio());
    setup.m_nPulsePattern = GetPulsePattern();
    setup.m_nTimeInterval = GetTimeInterval();
    setup.m_nReadyPort = m_choices.m_nReadyPort;
    setup.m_nReadyLevel = m_choices.m_nReadyLevel;
    // The window the engine's status, report, lock and settled messages are sent to.
    setup.m_hNotify = GetSafeHwnd();
    setup.m_strPlanPath = m_plan.m_strPath;
    return setup;
}

LRESULT CDlgFilesMark::OnCustom_Mark(WPARAM, LPARAM) {
    OnBnClickedButtonMark();
    return 0;
}

// One button both starts and stops: the state of the run decides which. OnCustom_Mark, and so F2
// and Esc, come through here too.
void CDlgFilesMark::OnBnClickedButtonMark() {
    if (!m_run.IsRunning()) {
        StartMarking();
        return;
    }
    m_run.StopByOperator(m_choices.m_nPreview != 0, m_choices.m_nReadyPort,
                         m_choices.m_nReadyLevel);
}

// A device gone since the plan was checked stops the run before it hands anything over.
bool CDlgFilesMark::EveryItemDeviceConnected() {
    if (m_run.EveryItemDeviceConnected()) {
        return true;
    }
    StopMark();
    return false;
}

// Nothing is saved or started until the rows have devices and the plan has items. The plan is
// saved before the engine starts, and a plan that is incomplete is left unsaved without holding up
// the start.
void CDlgFilesMark::StartMarking() {
    if (!m_run.EveryRowHasDevice()) {
        return;
    }
    UpdateData(TRUE);
    if (m_plan.m_items.empty()) {
        ShowMessage(Text(L"IDS_NO_DATA"));
        return;
    }
    SaveUnlessIncomplete(m_plan, StartPort(), m_planList.DeviceCells());
    if (m_run.Start(EngineSetup(), m_choices.m_nPreview != 0)) {
        EnableControl(IDC_BTN_SAVEALLFILE, false);
    }
}

void CDlgFilesMark::StopMark() {
    m_run.Stop(m_choices.m_nPreview != 0);
}

LRESULT CDlgFilesMark::OnMyMessageUpdateUI(WPARAM, LPARAM lParam) {
    m_run.ShowStatus(lParam);
    return 0;
}

LRESULT CDlgFilesMark::OnEngineReport(WPARAM, LPARAM lParam) {
    m_run.ShowReport(lParam);
    return 0;
}

LRESULT CDlgFilesMark::OnEngineLockFrame(WPARAM, LPARAM) {
    m_run.LockFrame();
    return 0;
}

// The documents marked took their next serial numbers: the preview shows them.
LRESULT CDlgFilesMark::OnEngineSettled(WPARAM, LPARAM) {
    m_preview.Draw();
    return 0;
}

void CDlgFilesMark::OnTimer(UINT_PTR nIDEvent) {
    // Other timers belong to the base class. Without a mark manager there are no states to show.
    if (nIDEvent != CFilesMarkRun::kStateTimer || !m_pMarkMgr) {
        CDialogEx::OnTimer(nIDEvent);
        return;
    }
    m_planList.ShowMarkStates(*m_pMarkMgr);
}

// ---- Preview -----------------------------------------------------------------------------------

void CDlgFilesMark::CalcSelectRect(const std::vector<CBaseShape*>& shapes) {
    UnionShapeRects(m_selectRect, shapes);
}

void CDlgFilesMark::OnNMClickFilePlanList(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    // With show-all on, the preview does not depend on the row clicked.
    if (m_nShowAll != 0) {
        return;
    }
    UpdateData(TRUE);
    m_preview.ClearPick();
    const int nRow = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
    // A click beside the rows gives -1, and the card mode text then returns to its select-a-card
    // prompt.
    const bool bRow = nRow >= 0 && nRow < static_cast<int>(m_plan.m_items.size());
    if (!bRow) {
        SetDlgItemText(IDC_STATIC_DEV_MODE, Text(L"IDS_SELECTCARD"));
        m_run.ShowCardMode(false);
    } else if (!m_run.ShowItemCardMode(m_plan.m_items[nRow])) {
        return;
    }
    if (m_choices.m_nPreview != 0 && bRow) {
        m_preview.PickItemShapes(nRow);
    }
    m_preview.Draw();
}

void CDlgFilesMark::OnBnClickedChkMfpreview() {
    UpdateData(TRUE);
    EnableControl(IDC_CHECK_SHOWALL, m_choices.m_nPreview != 0);
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnBnClickedCheckShowall() {
    UpdateData(TRUE);
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnLbnSelchangeListFilesname() {
    // OpenFileMark is public and ends up here, so the window may not exist yet. There would be no
    // controls to read.
    if (!GetSafeHwnd()) {
        return;
    }
    // The refresh reads all the bound boxes, not just the preview ones. Callers must have shown
    // their own changes to the path and start input by now.
    UpdateData(TRUE);
    m_preview.PickPlanShapes(m_choices.m_nPreview != 0, m_nShowAll != 0,
                             m_planList.FirstSelectedRow());
    m_preview.Draw();
}

void CDlgFilesMark::OnPaint() {
    // The base class paints first, and the preview is then drawn over the result.
    CDialogEx::OnPaint();
    m_preview.Draw();
}

void CDlgFilesMark::OnMButtonDown(UINT, CPoint point) {
    if (m_preview.Contains(*this, point)) {
        m_preview.StartPan(point);
    }
}

// The position is not tested, so a pan that began inside the preview also ends when the button is
// released elsewhere in the dialog.
void CDlgFilesMark::OnMButtonUp(UINT, CPoint) {
    m_preview.EndPan();
}

void CDlgFilesMark::OnMButtonDblClk(UINT, CPoint point) {
    if (m_preview.Contains(*this, point)) {
        m_preview.ResetView();
    }
}

void CDlgFilesMark::OnMouseMove(UINT, CPoint point) {
    m_preview.PanTo(point);
}

BOOL CDlgFilesMark::OnMouseWheel(UINT, short zDelta, CPoint) {
    m_preview.Wheel(zDelta);
    return TRUE;
}

// ---- Ports, modes, help ------------------------------------------------------------------------

void CDlgFilesMark::CheckModeRadio(int nID) {
    for (int id : {IDC_RADIO_MARK_FIRST, IDC_RADIO_SHARE_PORT, IDC_RADIO_SHARE_PORT_ALL}) {
        CheckDlgButton(id, id == nID ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CDlgFilesMark::OnBnClickedRadio1() {
    CheckModeRadio(IDC_RADIO_SHARE_PORT);
}

void CDlgFilesMark::OnBnClickedRadio2() {
    CheckModeRadio(IDC_RADIO_SHARE_PORT_ALL);
}

void CDlgFilesMark::OnBnClickedRadio3() {
    CheckModeRadio(IDC_RADIO_MARK_FIRST);
}

// Keeps m_nReadyPort current for stopping and leaving, which use it without an exchange of their
// own.
void CDlgFilesMark::OnCbnSelchangeReadyOutputio() {
    UpdateData(TRUE);
}

void CDlgFilesMark::SetReadyLevelIcon() {
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(IDC_BTN_READY_PORT_LEVEL))) {
        button->SetIcon(AfxGetApp()->LoadIcon(m_choices.m_nReadyLevel != 0 ? IDI_READY_LEVEL_HIGH
                                                                           : IDI_READY_LEVEL_LOW));
    }
}

void CDlgFilesMark::OnBnClickedButtonReadyPortLevel() {
    // Any non-zero level becomes 0, and 0 becomes 1. The level has no bound box: the member holds
    // it and the icon shows it.
    m_choices.m_nReadyLevel = m_choices.m_nReadyLevel != 0 ? 0 : 1;
    SetReadyLevelIcon();
}

void CDlgFilesMark::OnBnClickedFilemarkHelp() {
    for (const wchar_t* file : kHelpFiles) {
        // Looked up beside the program module, not in the working directory. The first file that
        // exists wins, so the page comes into play only without the compiled help.
        if (const CString path = PathAppend(GetModuleFolder(), file); FileExists(path)) {
            ExeAttachPrag(path);
            return;
        }
    }
    ShowMessage(Text(L"IDS_NO_HELPDOC"));
}

// ---- Online and offline ------------------------------------------------------------------------

void CDlgFilesMark::OnBnClickedButSwitchState() {
    int nRow = -1;
    const CString device = SelectedItemRow(nRow) ? m_plan.m_items[nRow].m_strDevID : CString();
    // No answer means there is no new mode to show, and the mode displayed stays as it was.
    if (const std::optional<bool> bOffline =
            SwitchCardMode(FilesMarkCardMarker(m_pMarkMgr, device))) {
        m_run.ShowCardMode(*bOffline);
    }
}

// The dialog's checks of the plan come in between the download's own, in the order the
// operator is told of them; COfflinePlanDownload says why the order matters to the cards.
void CDlgFilesMark::OnBnClickedButDloadData() {
    // Each group of checks below stops at its first failure, and nothing is sent to the cards
    // until Run at the end.
    COfflinePlanDownload download(this, m_pMarkMgr, m_pFrame, m_run.Engine());
    // The worker reads the items while the engine runs (and a download runs with it set).
    if (m_run.IsRunning() || !download.CardsCanDownload(m_plan.m_items) ||
        !m_run.EveryRowHasDevice()) {
        return;
    }
    UpdateData(TRUE);
    if (!download.PlanMayGo(m_plan.m_items, m_pCardPar) || !OpenFileMark()) {
        return;
    }
    // Saved only after the plan has passed its check. The devices shown in the rows are then
    // applied, before the connection check and the jobs that depend on them.
    SaveUnlessIncomplete(m_plan, StartPort(), m_planList.DeviceCells());
    m_planList.ApplyDevices();
    if (!EveryItemDeviceConnected() || !download.InputsFitOffline(m_plan.m_items, StartPort())) {
        return;
    }
    // Filled by BuildTriggers once the jobs are built, then handed over to Run, so it must not be
    // used after that.
    std::vector<tagCtlPort> triggers;
    if (!m_run.BuildJobs() || !download.BuildTriggers(m_plan.m_items, StartPort(), triggers) ||
        !UpdateData(TRUE)) {
        return;
    }
    download.Run(std::move(triggers));
}
