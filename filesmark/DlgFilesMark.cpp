#include "filesmark/DlgFilesMark.h"

#include <algorithm>

#include "core/RunLog.h"
#include "filesmark/DlgFilesMarkIO.h"
#include "filesmark/FilesMarkPlanList.h"
#include "filesmark/FilesMarkRun.h"
#include "filesmark/OfflinePlanDownload.h"
#include "filesmark/PlanCommands.h"
#include "filesmark/PlanSettings.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/CardPar.h"
#include "host/CtlLink.h"
#include "host/ExeAttachPrag.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "host/MarkerState.h"
#include "platform/runtime/Operator.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "platform/windows/Button.h"
#include "platform/windows/DataExchange.h"
#include "res/DlgFilesMark.h"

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
END_MESSAGE_MAP()

namespace {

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

constexpr const wchar_t* kHelpFile = L"help\\KelCAD多文件标刻5.2.chm";
CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

void ShowMessage(const CString& text) {
    AfxMessageBox(text, MB_OK);
}

}  // namespace

CDlgFilesMark::CDlgFilesMark(CWnd* pParent) : CDialogEx(IDD, pParent) {}

CDlgFilesMark::~CDlgFilesMark() = default;

void CDlgFilesMark::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_FILE_PLAN, m_listPlan);
    DDX_Control(pDX, IDC_STATIC_PREVIEW, m_wndPreview);
    DDX_Text(pDX, IDC_EDIT_PLAN_NAME, m_strPlanPath);
    DDX_CBIndex(pDX, IDC_CMB_INWORK, m_choices.m_nStartPortIndex);
    DDX_CBIndex(pDX, IDC_CMB_READY_OUTPUTIO, m_choices.m_nReadyPort);
    DDX_Check(pDX, IDC_CHK_MFPREVIEW, m_choices.m_nPreview);
    DDX_Check(pDX, IDC_CHECK_SHOWALL, m_nShowAll);
    DDX_Check(pDX, IDC_CHK_EXIT_SAVE, m_choices.m_nExitSave);
    DDX_Check(pDX, IDC_CHK_MARK_SAVE, m_choices.m_nMarkSave);
}

// ---- Start-up and exit -------------------------------------------------------------------------

BOOL CDlgFilesMark::OnInitDialog() {
    CDialogEx::OnInitDialog();
    m_pFrame = CBaseFrame::GetMainFrame();
    m_pMarkMgr = m_pFrame ? m_pFrame->GetMarkMgr() : nullptr;
    m_run.SetHost(m_pMarkMgr, m_pFrame);
    if (m_pFrame) {
        m_pFrame->NotifyModeEnter();
    }
    m_pCardPar = m_pMarkMgr ? m_pMarkMgr->GetCardParByDocName(L"") : nullptr;
    InitUI();
    const tagFilesMarkSettings settings = LoadFilesMarkSettings();
    m_strPlanPath = settings.m_strPlanFileName;
    ShowLoadedPlan();
    ShowSettings(settings);
    m_run.SwitchOffBarRedLight(true);
    EnableControl(IDC_BTN_SAVEALLFILE, false);
    EnableControl(IDC_CHK_MARK_SAVE, true);
    EnableControl(IDC_CHK_EXIT_SAVE, true);
    SetDlgItemText(IDC_STATIC_MARK_STATE, Text(L"IDS_READY"));
    if (!m_items.empty()) {
        m_listPlan.SetFocusCell(0, CFilesMarkPlanList::kColAlias, false);
    }
    OpenFileMark();
    return TRUE;
}

void CDlgFilesMark::InitUI() {
    SetWindowText(Text(L"MENU_LAS_FILESMARK"));
    SetCaptions(*this, kControlTexts);
    m_devices = m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{};
    m_planList.InsertColumns();
    m_parNames = ParameterSetNames(m_pFrame);
    m_planList.SetStyles();
    ShowDeviceMode(FilesMarkCardMarker(m_pMarkMgr, L""));
    if (CWnd* markSave = GetDlgItem(IDC_CHK_MARK_SAVE)) {
        markSave->ShowWindow(SW_HIDE);
    }
    SetDlgItemText(IDC_STATIC_DEV_MODE, Text(L"IDS_SELECTCARD"));
}

// The switch button and the download and Mark buttons as the default device's link stands.
void CDlgFilesMark::ShowDeviceMode(CBaseMarker* pMarker) {
    if (!pMarker) {
        SetOfflineButtons(true);
        return;
    }
    if (CCtlLink* link = pMarker->GetCtlLink()) {
        SetOfflineButtons(link->IsOfflineMode(1));
    }
}

void CDlgFilesMark::SetOfflineButtons(bool bOffline) {
    SetDlgItemText(IDC_BUT_SWITCH_STATE,
                   Text(bOffline ? L"IDC_SWITCH_TO_ONLINE_MODE" : L"IDC_SWITCH_TO_OFFLINE_MODE"));
    EnableControl(IDC_BUT_DLOAD_DATA, !bOffline);
    EnableControl(IDC_BUTTON_FILES_MARK, !bOffline);
}

void CDlgFilesMark::EnableControl(int nID, bool bEnable) {
    if (CWnd* control = GetDlgItem(nID)) {
        control->EnableWindow(bEnable);
    }
}

void CDlgFilesMark::ShowSettings(const tagFilesMarkSettings& s) {
    const int nRadio = s.m_nWorkMode == tagFilesMarkSettings::kWorkModeInTurn ? IDC_RADIO_SHARE_PORT
                       : s.m_nWorkMode == tagFilesMarkSettings::kWorkModeAll
                           ? IDC_RADIO_SHARE_PORT_ALL
                           : IDC_RADIO_MARK_FIRST;
    CheckModeRadio(nRadio);
    m_choices = tagFilesMarkChoices::Of(s);
    SetReadyLevelIcon();
    SetTriggerSettings(s.m_nPulsePattern, s.m_nTimeInterval);
    EnableControl(IDC_CHECK_SHOWALL, m_choices.m_nPreview != 0);
    UpdateData(FALSE);
}

void CDlgFilesMark::WriteSettings() {
    tagFilesMarkSettings s = m_choices.Settings(m_strPlanPath);
    s.m_nWorkMode = IsDlgButtonChecked(IDC_RADIO_SHARE_PORT) ? tagFilesMarkSettings::kWorkModeInTurn
                    : IsDlgButtonChecked(IDC_RADIO_SHARE_PORT_ALL)
                        ? tagFilesMarkSettings::kWorkModeAll
                        : tagFilesMarkSettings::kWorkModeFirst;
    SaveFilesMarkSettings(s);
}

void CDlgFilesMark::OnBnClickedCancel() {
    if (m_choices.m_nExitSave != 0) {
        SaveItemDocuments(m_items);
    }
    if (!AskToSaveChangedPlan(true)) {
        return;
    }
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

void CDlgFilesMark::OnClose() {
    if (m_run.IsRunning()) {
        StopMark();
    }
    OnBnClickedCancel();
}

LRESULT CDlgFilesMark::OnCustom_Quit(WPARAM, LPARAM) {
    if (!m_run.IsRunning()) {
        OnBnClickedCancel();
    }
    return 0;
}

BOOL CDlgFilesMark::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
            case VK_RETURN:
                return CWnd::PreTranslateMessage(pMsg);
            case VK_ESCAPE: {
                CString caption;
                if (CWnd* mark = GetDlgItem(IDC_BUTTON_FILES_MARK)) {
                    mark->GetWindowText(caption);
                }
                if (m_run.IsRunning() && caption == Text(L"STOP")) {
                    SendMessage(kMsgFilesMarkMark);
                }
                return CWnd::PreTranslateMessage(pMsg);
            }
            case VK_F2:
                if (!m_run.IsRunning()) {
                    SendMessage(kMsgFilesMarkMark);
                }
                return CWnd::PreTranslateMessage(pMsg);
            case VK_F5:
                if (!m_run.IsRunning()) {
                    SendMessage(kMsgFilesMarkQuit);
                }
                return CWnd::PreTranslateMessage(pMsg);
            default:
                break;
        }
    }
    return CDialogEx::PreTranslateMessage(pMsg);
}

// ---- The plan and its file ---------------------------------------------------------------------

int CDlgFilesMark::SavePlanFile() {
    if (!m_strPlanPath.IsEmpty()) {
        SavePlan(m_strPlanPath, StartPort(), m_items, m_planList.DeviceCells());
        m_bPlanFileIncomplete = false;
    }
    m_bModified = false;
    return 1;
}

int CDlgFilesMark::LoadPlanFile() {
    tagLoadedPlan plan = LoadPlan(m_strPlanPath, m_pMarkMgr);
    m_choices.m_nStartPortIndex = plan.m_nStartPort + 1;
    std::move(plan.m_items.begin(), plan.m_items.end(), std::back_inserter(m_items));
    m_loadProblems = std::move(plan.m_problems);
    m_bPlanFileIncomplete = !m_loadProblems.empty();
    UpdateData(FALSE);
    return 1;
}

bool CDlgFilesMark::OpenFileMark() {
    std::vector<CString> carried = std::move(m_loadProblems);
    m_loadProblems.clear();
    const tagPlanCheck check = CheckPlanItems(m_pMarkMgr, m_items, m_parNames, std::move(carried));
    if (check.m_bOk && m_pMarkMgr) {
        m_pMarkMgr->SetDevDocs(check.m_devices);
    }
    // The documents were read again: the preview must not keep the shapes released.
    OnLbnSelchangeListFilesname();
    if (!check.m_problems.empty()) {
        ShowMessage(PlanProblemsText(check.m_problems));
    }
    return check.m_bOk;
}

bool CDlgFilesMark::OpenPlanFile() {
    return OpenPlanDocuments(m_pFrame, m_items);
}

void CDlgFilesMark::OnBnClickedBtnOpenPlanfile() {
    OpenPlanFile();
}

void CDlgFilesMark::ShowPlanPath() {
    SetDlgItemText(IDC_EDIT_PLAN_NAME, m_strPlanPath);
}

void CDlgFilesMark::ShowLoadedPlan() {
    LoadPlanFile();
    m_planList.AddAllRows();
    ShowPlanPath();
    UpdateData(FALSE);
    OnLbnSelchangeListFilesname();
}

bool CDlgFilesMark::ChoosePlanPathIfNone() {
    return !m_strPlanPath.IsEmpty() || ChooseNewPlanPath(this, m_strPlanPath);
}

bool CDlgFilesMark::AskToSaveChangedPlan(bool bWithCancel) {
    if (!m_bModified) {
        return true;
    }
    const int nAnswer = AskSaveChangedPlan(bWithCancel);
    if (nAnswer == IDCANCEL) {
        return false;
    }
    if (nAnswer == IDYES) {
        // A plan that was never saved has no file yet: Yes asks for one, as Save plan does,
        // rather than drop the plan the operator wanted kept.
        if (!ChoosePlanPathIfNone()) {
            return false;
        }
        SavePlanFile();
        ShowPlanPath();
    }
    m_bModified = false;
    return true;
}

void CDlgFilesMark::OnBnClickedBtnNewPlan() {
    if (!AskToSaveChangedPlan(false)) {
        return;
    }
    SaveItemDocuments(m_items);
    RemoveAllItems();
    m_strPlanPath.Empty();
    m_bPlanFileIncomplete = false;
    m_choices.m_nStartPortIndex = 0;
    ShowPlanPath();
    UpdateData(FALSE);
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnBnClickedBtnOpenPlan() {
    CString strPath;
    if (!AskToSaveChangedPlan(true) || !ChooseExistingPlan(this, strPath)) {
        return;
    }
    SaveItemDocuments(m_items);
    RemoveAllItems();
    m_strPlanPath = strPath;
    ShowLoadedPlan();
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedBtnSavePlan() {
    if (m_items.empty()) {
        ShowMessage(Text(L"IDS_PROHIBIT_SAVE_EMPTY_DATA"));
        return;
    }
    UpdateData(TRUE);
    if (ChoosePlanPathIfNone()) {
        SavePlanFile();
        ShowPlanPath();
    }
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedBtnSaveallfile() {
    if (!m_run.IsRunning()) {
        SaveItemDocuments(m_items);
    }
}

// ---- Plan list and items -----------------------------------------------------------------------

void CDlgFilesMark::RemoveAllItems() {
    m_planList.Clear();
    m_preview.Forget();
    m_items.clear();
}

// A row index of the dialog's own: the list's first selected row when it is an item's.
bool CDlgFilesMark::SelectedItemRow(int& nRow) const {
    nRow = m_planList.FirstSelectedRow();
    return nRow >= 0 && nRow < static_cast<int>(m_items.size());
}

void CDlgFilesMark::OnBnClickedButtonAdd() {
    CDlgFilesMarkIO dialog(this);
    dialog.SetStartPort(StartPort());
    if (dialog.DoModal() != IDOK || dialog.GetItem().m_strFileName.IsEmpty()) {
        return;
    }
    tagFileItem item = std::move(dialog.GetItem());
    FillItemAlias(m_pMarkMgr, item);
    m_planList.AppendItem(std::move(item));
    if (FindMaskConflict(m_items) >= 0) {
        ShowMessage(Text(L"IDS_SAME_DEVICE_MASK_CONSISTENT"));
        m_items.pop_back();
        return;
    }
    m_bModified = true;
    m_planList.AddLastRow();
    OnLbnSelchangeListFilesname();
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedButtonModify() {
    int nRow = -1;
    if (!SelectedItemRow(nRow)) {
        ShowMessage(Text(L"IDS_CHOICE_ITEM"));
        return;
    }
    CDlgFilesMarkIO dialog(this);
    dialog.SetItem(m_items[nRow].CopySettings());
    dialog.SetStartPort(StartPort());
    if (dialog.DoModal() != IDOK) {
        return;
    }
    const tagFileItem previous = m_items[nRow].CopySettings();
    tagFileItem& edited = dialog.GetItem();
    FillItemAlias(m_pMarkMgr, edited);
    m_planList.ChangeItem(nRow, edited);
    m_bModified = true;
    if (FindMaskConflict(m_items) >= 0) {
        ShowMessage(Text(L"IDS_SAME_DEVICE_MASK_CONSISTENT"));
        m_planList.RestoreItem(nRow, previous);
        return;
    }
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedButtonDel() {
    int nRow = -1;
    if (!SelectedItemRow(nRow)) {
        return;
    }
    // The preview holds the item's shapes: it lets go of them before they are released.
    m_preview.Forget();
    m_planList.DeleteItem(nRow);
    m_bModified = true;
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
    const int nTo = nRow + nStep;
    if (nTo < 0 || nTo >= m_listPlan.GetItemCount() || nTo >= static_cast<int>(m_items.size())) {
        return;
    }
    m_planList.MoveItem(nRow, nTo);
    m_bModified = true;
}

void CDlgFilesMark::OnBnClickedButtonResetCount() {
    m_planList.ResetCounts();
    m_bModified = true;
    if (m_pMarkMgr) {
        m_pMarkMgr->ClearMarkCount(L"");
    }
}

LRESULT CDlgFilesMark::OnCustomMessageModifListView(WPARAM, LPARAM lParam) {
    const int* pRow = reinterpret_cast<const int*>(lParam);
    if (!pRow || *pRow < 0 || *pRow >= static_cast<int>(m_items.size()) ||
        *pRow >= m_listPlan.GetItemCount()) {
        return 0;
    }
    m_planList.RefreshRow(*pRow,
                          m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{});
    OnLbnSelchangeListFilesname();
    return 0;
}

// ---- The engine --------------------------------------------------------------------------------

int CDlgFilesMark::SelectedMode() const {
    if (IsDlgButtonChecked(IDC_RADIO_SHARE_PORT_ALL)) {
        return CFilesMarkEngine::kModeAll;
    }
    if (IsDlgButtonChecked(IDC_RADIO_SHARE_PORT)) {
        return CFilesMarkEngine::kModeInTurn;
    }
    return CFilesMarkEngine::kModeFirst;
}

tagEngineSetup CDlgFilesMark::EngineSetup() const {
    tagEngineSetup setup;
    setup.m_nStartPort = StartPort();
    setup.m_nMode = SelectedMode();
    setup.m_nPulsePattern = GetPulsePattern();
    setup.m_nTimeInterval = GetTimeInterval();
    setup.m_nReadyPort = m_choices.m_nReadyPort;
    setup.m_nReadyLevel = m_choices.m_nReadyLevel;
    setup.m_hNotify = GetSafeHwnd();
    setup.m_strPlanPath = m_strPlanPath;
    return setup;
}

LRESULT CDlgFilesMark::OnCustom_Mark(WPARAM, LPARAM) {
    OnBnClickedButtonMark();
    return 0;
}

void CDlgFilesMark::OnBnClickedButtonMark() {
    if (!m_run.IsRunning()) {
        StartMarking();
        return;
    }
    StopMark();
    EnableControl(IDC_BTN_SAVEALLFILE, true);
    CFilesMarkEngine::DriveReadyOutputs(m_pMarkMgr, m_choices.m_nReadyPort, m_choices.m_nReadyLevel,
                                        false);
}

// A device gone since the plan was checked stops the run before it hands anything over.
bool CDlgFilesMark::EveryItemDeviceConnected() {
    if (m_run.EveryItemDeviceConnected()) {
        return true;
    }
    StopMark();
    return false;
}

// A plan file that could not be read whole is left as it is until the operator saves.
void CDlgFilesMark::SavePlanUnlessIncomplete() {
    if (!m_bPlanFileIncomplete) {
        SavePlanFile();
    }
}

void CDlgFilesMark::StartMarking() {
    if (!m_run.EveryRowHasDevice()) {
        return;
    }
    UpdateData(TRUE);
    if (m_items.empty()) {
        ShowMessage(Text(L"IDS_NO_DATA"));
        return;
    }
    SavePlanUnlessIncomplete();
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

void CDlgFilesMark::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != CFilesMarkRun::kStateTimer || !m_pMarkMgr) {
        CDialogEx::OnTimer(nIDEvent);
        return;
    }
    m_planList.ShowMarkStates(*m_pMarkMgr);
}

// ---- Preview -----------------------------------------------------------------------------------

void CDlgFilesMark::CalcSelectRect(const std::vector<CBaseShape*>& shapes) {
    for (CBaseShape* shape : shapes) {
        if (shape) {
            UnionShapeRect(m_selectRect, m_selectRect, shape->GetRectangle());
        }
    }
}

void CDlgFilesMark::OnNMClickFilePlanList(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    if (m_nShowAll != 0) {
        return;
    }
    UpdateData(TRUE);
    m_preview.ClearPick();
    const int nRow = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
    const bool bRow = nRow >= 0 && nRow < static_cast<int>(m_items.size());
    if (!bRow) {
        SetDlgItemText(IDC_STATIC_DEV_MODE, Text(L"IDS_SELECTCARD"));
        SetOfflineButtons(false);
    } else if (!ShowItemDeviceMode(m_items[nRow])) {
        return;
    }
    if (m_choices.m_nPreview != 0 && bRow) {
        m_preview.PickItemShapes(nRow);
    }
    m_preview.Draw();
}

// The mode line and the offline buttons for the item's card; false, the operator told why,
// when the item's device has no marker or link.
bool CDlgFilesMark::ShowItemDeviceMode(const tagFileItem& item) {
    tagCardModeLine line;
    if (!ItemCardModeLine(m_pMarkMgr, item, line)) {
        return false;
    }
    if (!line.m_strText.IsEmpty()) {
        SetDlgItemText(IDC_STATIC_DEV_MODE, line.m_strText);
        SetOfflineButtons(line.m_bOffline);
    }
    return true;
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
    if (!GetSafeHwnd()) {
        return;
    }
    UpdateData(TRUE);
    m_preview.PickPlanShapes(m_choices.m_nPreview != 0, m_nShowAll != 0,
                             m_planList.FirstSelectedRow());
    m_preview.Draw();
}

void CDlgFilesMark::OnPaint() {
    CDialogEx::OnPaint();
    m_preview.Draw();
}

bool CDlgFilesMark::InPreviewArea(CPoint point) const {
    CRect area;
    m_wndPreview.GetWindowRect(&area);
    ScreenToClient(&area);
    return area.PtInRect(point) != FALSE;
}

void CDlgFilesMark::OnMButtonDown(UINT, CPoint point) {
    if (InPreviewArea(point)) {
        m_preview.StartPan(point);
    }
}

void CDlgFilesMark::OnMButtonUp(UINT, CPoint) {
    m_preview.EndPan();
}

void CDlgFilesMark::OnMButtonDblClk(UINT, CPoint point) {
    if (InPreviewArea(point)) {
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
    m_choices.m_nReadyLevel = m_choices.m_nReadyLevel != 0 ? 0 : 1;
    SetReadyLevelIcon();
}

void CDlgFilesMark::OnBnClickedFilemarkHelp() {
    const CString path = PathAppend(GetModuleFolder(), kHelpFile);
    if (!FileExists(path)) {
        ShowMessage(Text(L"IDS_NO_HELPDOC"));
        return;
    }
    ExeAttachPrag(path);
}

// ---- Online and offline ------------------------------------------------------------------------

void CDlgFilesMark::OnBnClickedButSwitchState() {
    int nRow = -1;
    const CString device = SelectedItemRow(nRow) ? m_items[nRow].m_strDevID : CString();
    if (const std::optional<bool> bOffline =
            SwitchCardMode(FilesMarkCardMarker(m_pMarkMgr, device))) {
        SetOfflineButtons(*bOffline);
    }
}

// The dialog's checks of the plan come in between the download's own, in the order the
// operator is told of them; COfflinePlanDownload says why the order matters to the cards.
void CDlgFilesMark::OnBnClickedButDloadData() {
    COfflinePlanDownload download(this, m_pMarkMgr, m_pFrame, m_run.Engine());
    // The worker reads the items while the engine runs (and a download runs with it set).
    if (m_run.IsRunning() || !download.CardsCanDownload(m_items) || !m_run.EveryRowHasDevice()) {
        return;
    }
    UpdateData(TRUE);
    if (m_items.empty()) {
        ShowMessage(Text(L"IDS_NO_DATA"));
        return;
    }
    if (m_pCardPar && m_pCardPar->m_nFlyMark != 0) {
        ShowMessage(Text(L"IDS_MSG_MRAK_FLY"));
        return;
    }
    if (!OpenFileMark()) {
        return;
    }
    SavePlanUnlessIncomplete();
    m_planList.ApplyDevices();
    if (!EveryItemDeviceConnected() || !download.InputsFitOffline(m_items, StartPort())) {
        return;
    }
    std::vector<tagCtlPort> triggers;
    if (!m_run.BuildJobs() || !download.BuildTriggers(m_items, StartPort(), triggers) ||
        !UpdateData(TRUE)) {
        return;
    }
    download.Run(std::move(triggers));
}
