/*
 * Carries one run of the engine from the dialog's button to its end. Start raises the running flag
 * first and then works through the checks; a check that fails leaves through the same Stop as an
 * operator's stop, so flag, frame, worker and buttons have a single way back. ShowRunState writes
 * the dialog's commands from that running state, while the card mode functions write some of the
 * same buttons from the state of a card's link. ShowStatus, ShowReport and LockFrame take the
 * worker's messages on the dialog's side.
 */
#include "filesmark/FilesMarkRun.h"

#include <algorithm>

#include "filesmark/FilesMarkPlanList.h"
#include "filesmark/OfflinePlanDownload.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/CtlLink.h"
#include "host/DlgRTSBase.h"
#include "host/Lang.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/Dialog.h"
#include "res/DlgFilesMark.h"

namespace {

// The dialog's commands refused while the engine runs.
constexpr int kPlanCommands[] = {
    IDC_CMB_READY_OUTPUTIO, IDC_BTN_READY_PORT_LEVEL, IDC_BTN_OPEN_PLAN,        IDC_BTN_NEW_PLAN,
    IDC_BTN_SAVE_PLAN,      IDC_LIST_FILE_PLAN,       IDC_CMB_INWORK,           IDC_BUTTON_ADD,
    IDC_BUTTON_DEL,         IDC_BUTTON_MOVEUP,        IDC_BUTTON_MOVEDOWN,      IDC_BUTTON_MODIFY,
    IDC_BUTTON_RESET_COUNT, IDC_CHK_MFPREVIEW,        IDC_CHK_MARK_SAVE,        IDC_CHK_EXIT_SAVE,
    IDC_RADIO_MARK_FIRST,   IDC_RADIO_SHARE_PORT,     IDC_RADIO_SHARE_PORT_ALL, IDCANCEL,
    IDC_BUT_SWITCH_STATE,   IDC_BUT_DLOAD_DATA,
};

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

void ShowMessage(const CString& text) {
    AfxMessageBox(text, MB_OK);
}

}  // namespace

CFilesMarkRun::CFilesMarkRun(CDialog& dialog, std::vector<tagFileItem>& items,
                             CFilesMarkPlanList& planList)
    : m_dialog(dialog), m_items(items), m_planList(planList) {}

void CFilesMarkRun::SetHost(CBaseMarkMgr* pMarkMgr, CBaseFrame* pFrame) {
    m_pMarkMgr = pMarkMgr;
    m_pFrame = pFrame;
    m_engine.SetHost(pMarkMgr, pFrame);
}

bool CFilesMarkRun::EveryRowHasDevice() const {
    if (!m_planList.EveryRowHasDevice()) {
        ShowMessage(Text(L"IDS_NO_ASSOCIATED_DEV"));
        return false;
    }
    return true;
}

bool CFilesMarkRun::EveryItemDeviceConnected() const {
    for (const tagFileItem& item : m_items) {
        // The connected devices are asked for again for each item, so the answer is as fresh as
        // the check. Without a device service the list is empty and the first item fails; a plan
        // without items passes.
        const std::vector<tagDevPar> connected =
            m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{};
        const bool bConnected = std::any_of(
            connected.begin(), connected.end(),
            [&](const tagDevPar& device) { return device.m_strDevID == item.m_strDevID; });
        if (!bConnected) {
            ShowMessage(Text(L"IDS_CHECK_LINK"));
            return false;
        }
    }
    return true;
}

bool CFilesMarkRun::EveryItemArmed() const {
    CString text;
    for (const tagFileItem& item : m_items) {
        if (!item.m_strNotArmed.IsEmpty()) {
            // Reasons are joined with a line break before the second and later ones: "A" and "B"
            // become two lines in one box. An empty m_strNotArmed means the item is armed.
            text += text.IsEmpty() ? item.m_strNotArmed : L"\n" + item.m_strNotArmed;
        }
    }
    if (!text.IsEmpty()) {
        ShowMessage(text);
    }
    return text.IsEmpty();
}

bool CFilesMarkRun::BuildJobs() {
    m_engine.BuildJobs(m_items);
    // Each document without data gets its own box before the result is returned, so the operator
    // can mend all of them in one go.
    const std::vector<CString> empty = m_engine.EmptyDocuments();
    for (const CString& path : empty) {
        ShowMessage(path + Text(L"MSG_NO_MARK_DATA"));
    }
    return empty.empty();
}

bool CFilesMarkRun::Start(const tagEngineSetup& setup, bool bPreview) {
    m_engine.SetRunning(true);
    ShowRunState(true, bPreview);
    // Has to come before the checks: they and the job building read the device id from the items,
    // not from the list.
    m_planList.ApplyDevices();
    // The order matters, as the first failure ends the chain: the operator sees the messages of
    // one check only, and jobs are built only for items that are connected and armed.
    if (!EveryItemDeviceConnected() || !EveryItemArmed() || !BuildJobs()) {
        Stop(bPreview);
        return false;
    }
    m_dialog.SetTimer(kStateTimer, kStateTimerMs);
    // A worker that already exists is kept, and setup then goes unused; it reaches only a worker
    // started here.
    if (!m_engine.HasWorker()) {
        SwitchOffBarRedLight(false);
        m_engine.StartWorker(&m_items, setup);
    }
    return true;
}

// The order is fixed. The flag falls and the service's marking is stopped before the join, so that
// the wait is for a worker whose run is already called off. Settling and marking the items follow
// the join, because until then the worker may still be reading them.
void CFilesMarkRun::Stop(bool bPreview) {
    m_engine.SetRunning(false);
    if (m_pFrame) {
        m_pFrame->EnableFrameInput(true);
    }
    if (m_pMarkMgr) {
        m_pMarkMgr->StopMark(L"", 1);
    }
    m_engine.JoinWorker();
    m_engine.SettleHandedOver();
    m_engine.MarkSettledItems(m_items);
    ShowRunState(false, bPreview);
}

void CFilesMarkRun::StopByOperator(bool bPreview, int nReadyPort, int nReadyLevel) {
    Stop(bPreview);
    // This button is not among kPlanCommands, so ShowRunState does not bring it back and it has to
    // be enabled here.
    if (CWnd* saveAll = m_dialog.GetDlgItem(IDC_BTN_SAVEALLFILE)) {
        saveAll->EnableWindow(TRUE);
    }
    CFilesMarkEngine::DriveReadyOutputs(m_pMarkMgr, nReadyPort, nReadyLevel, false);
}

void CFilesMarkRun::SwitchOffBarRedLight(bool bContinuousToo) const {
    if (CDlgRTSBase* bar = m_pFrame ? m_pFrame->GetMarkControlBar() : nullptr) {
        bar->EndAutoRedLight(bContinuousToo);
    }
}

void CFilesMarkRun::ShowRunState(bool bRunning, bool bPreview) {
    m_dialog.SetDlgItemText(IDC_BUTTON_FILES_MARK, Text(bRunning ? L"STOP" : L"DLG_ROT0_BTN_MK"));
    m_dialog.SetDlgItemText(IDC_STATIC_MARK_STATE,
                            Text(bRunning ? L"IDS_WAIT_IO_MESSAGE" : L"IDS_READY"));
    for (int id : kPlanCommands) {
        // GetDlgItem gives null for an id the dialog does not have; such a command is skipped.
        if (CWnd* control = m_dialog.GetDlgItem(id)) {
            control->EnableWindow(!bRunning);
        }
    }
    if (CWnd* showAll = m_dialog.GetDlgItem(IDC_CHECK_SHOWALL)) {
        // Offered only when stopped with preview on: running with preview gives false, and so does
        // stopped without it.
        showAll->EnableWindow(!bRunning && bPreview);
    }
    // The focus may have been on a control now disabled: the Mark button takes it, so that
    // Esc and F2 still reach the dialog.
    if (CWnd* mark = m_dialog.GetDlgItem(IDC_BUTTON_FILES_MARK); bRunning && mark) {
        m_dialog.GotoDlgCtrl(mark);
    }
}

void CFilesMarkRun::ShowCardMode(bool bOffline) {
    // The caption names the mode a click leads to, not the present one: an offline card shows the
    // text for going online.
    m_dialog.SetDlgItemText(IDC_BUT_SWITCH_STATE, Text(bOffline ? L"IDC_SWITCH_TO_ONLINE_MODE"
                                                                : L"IDC_SWITCH_TO_OFFLINE_MODE"));
    for (int id : {IDC_BUT_DLOAD_DATA, IDC_BUTTON_FILES_MARK}) {
        if (CWnd* control = m_dialog.GetDlgItem(id)) {
            control->EnableWindow(!bOffline);
        }
    }
}

void CFilesMarkRun::ShowDefaultCardMode() {
    CBaseMarker* marker = FilesMarkCardMarker(m_pMarkMgr, L"");
    if (!marker) {
        ShowCardMode(true);
    } else if (CCtlLink* link = marker->GetCtlLink()) {
        ShowCardMode(link->IsOfflineMode(1));
    }
}

bool CFilesMarkRun::ShowItemCardMode(const tagFileItem& item) {
    tagCardModeLine line;
    if (!ItemCardModeLine(m_pMarkMgr, item, line)) {
        return false;
    }
    // An empty text with a true result means there is nothing to show, so the previous line and
    // buttons stay.
    if (!line.m_strText.IsEmpty()) {
        m_dialog.SetDlgItemText(IDC_STATIC_DEV_MODE, line.m_strText);
        ShowCardMode(line.m_bOffline);
    }
    return true;
}

bool CFilesMarkRun::MarkButtonReadsStop() const {
    CString caption;
    if (CWnd* mark = m_dialog.GetDlgItem(IDC_BUTTON_FILES_MARK)) {
        mark->GetWindowText(caption);
    }
    // Compares with the same language text that ShowRunState writes, so both must keep using the
    // same key.
    return caption == Text(L"STOP");
}

void CFilesMarkRun::ShowStatus(LPARAM lParam) const {
    if (const auto* text = reinterpret_cast<const CString*>(lParam)) {
        m_dialog.SetDlgItemText(IDC_STATIC_MARK_STATE, *text);
    }
}

void CFilesMarkRun::ShowReport(LPARAM lParam) {
    const auto* text = reinterpret_cast<const CString*>(lParam);
    // While a report waits for the operator, the ones that follow repeat the same refusal.
    if (!text || m_bShowingReport) {
        return;
    }
    m_bShowingReport = true;
    // The message box runs its own message loop, so this handler can be entered again while it is
    // open; m_bShowingReport catches that. The copy keeps the shown text independent of the
    // sender's string.
    const CString copy = *text;
    ShowMessage(copy);
    m_bShowingReport = false;
}

void CFilesMarkRun::LockFrame() const {
    // A lock posted before the engine stopped arrives after the stop's unlock: it is dropped.
    if (m_engine.IsRunning() && m_pFrame) {
        m_pFrame->EnableFrameInput(false);
    }
}
