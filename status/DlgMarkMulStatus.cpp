#include "status/DlgMarkMulStatus.h"

#include <algorithm>
#include <unordered_set>

#include "core/IniFile.h"
#include "core/SysPar.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/CardPar.h"
#include "host/DevPar.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "host/PopupMenu.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Operator.h"
#include "platform/runtime/Sync.h"
#include "platform/text/Paths.h"
#include "platform/text/WinFormat.h"
#include "platform/windows/Button.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Menu.h"
#include "res/DlgMarkMulStatus.h"

BEGIN_MESSAGE_MAP(CDlgMarkMulStatus, CDialogEx)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_NOTIFY(NM_RCLICK, IDC_LIST_MARK_TASK, &CDlgMarkMulStatus::OnNMRClickMarkTaskList)
ON_BN_CLICKED(IDC_BTN_STOP_SELECTED, &CDlgMarkMulStatus::OnBnClickedStop)
ON_BN_CLICKED(IDC_BTN_STOP_ALL, &CDlgMarkMulStatus::OnBnClickedStopAll)
ON_BN_CLICKED(IDC_BTN_EXIT, &CDlgMarkMulStatus::OnClose)
ON_BN_CLICKED(IDC_CHK_EXIT_WHEN_FINISHED, &CDlgMarkMulStatus::OnBnClickedChkExitWhenFinished)
ON_COMMAND(ID_TASKLISTMENU_STOP, &CDlgMarkMulStatus::OnBnClickedStop)
ON_UPDATE_COMMAND_UI(ID_TASKLISTMENU_STOP, &CDlgMarkMulStatus::OnUpdateTasklistmenuStop)
ON_COMMAND(ID_TASKLISTMENU_STOPALL, &CDlgMarkMulStatus::OnBnClickedStopAll)
ON_UPDATE_COMMAND_UI(ID_TASKLISTMENU_STOPALL, &CDlgMarkMulStatus::OnUpdateTasklistmenuStop)
ON_MESSAGE(kMsgCloseStatus, &CDlgMarkMulStatus::OnCloseMeMessage)
END_MESSAGE_MAP()

namespace {

enum Column { kColDocId, kColDevice, kColDocName, kColStatus, kColTimes, kColTime };

constexpr UINT kSizeMinimized = 1;
constexpr DWORD kTaskListExStyle =
    LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | LVS_EX_UNDERLINECOLD | LVS_EX_DOUBLEBUFFER;
constexpr const wchar_t* kMainConfig = L"config\\QorCAD.cfg";
constexpr DWORD kDocPathRefreshMs = 100;

constexpr tagCaptionKey kButtonCaptions[] = {
    {IDC_BTN_STOP_SELECTED, L"ID_STOP"},
    {IDC_BTN_STOP_ALL, L"IDOK_STOP_ALL"},
    {IDC_BTN_EXIT, L"IDOK_MULTI_MARK"},
};

// The start tick of the task window now open (one per process, as the host keeps it).
uint32_t g_dwStartTick = 0;

std::wstring Folded(const CString& text) {
    std::wstring folded = text.StdString();
    for (wchar_t& ch : folded)
        ch = FoldCase(ch);
    return folded;
}

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

// A run in which a card failed (its state, or its row once the card vanished from the states)
// is not the finished run the line waits for.
bool AnyCardFailed(const std::vector<tagMarkerState>& states, CGridListCtrlEx& list,
                   const CString& strError) {
    bool bFailed = std::any_of(states.begin(), states.end(), [](const tagMarkerState& state) {
        return state.m_nState == StateCode(MarkState::Error);
    });
    for (int nRow = 0; !bFailed && !strError.IsEmpty() && nRow < list.GetItemCount(); ++nRow)
        bFailed = list.GetItemText(nRow, kColStatus) == strError;
    return bFailed;
}

}  // namespace

CDlgMarkMulStatus::CDlgMarkMulStatus(CDlgRTSBase* owner) : CDlgMarkMulStatus(owner, false) {}

CDlgMarkMulStatus::CDlgMarkMulStatus(CDlgRTSBase* owner, bool redLight)
    : CDialogEx(IDD_DLG_MARK_MUL_STATUS, owner),
      m_pOwner(owner),
      m_pMainFrame(CBaseFrame::GetMainFrame()),
      m_bRedLight(redLight) {
    m_statusTexts = {
        {StateCode(MarkState::Invalid), Text(L"IDC_INWALID")},
        {StateCode(MarkState::Waiting), Text(L"IDC_WAIT_FOR_MARK")},
        {StateCode(MarkState::Marking), Text(L"IDS_MARKING")},
        {StateCode(MarkState::Paused), Text(L"IDC_PAUSE")},
        {StateCode(MarkState::Finished), Text(L"IDS_MARK_FINISH")},
        {StateCode(MarkState::Cancelled), Text(redLight ? L"IDS_MARK_FINISH" : L"IDC_CANCEL")},
        {StateCode(MarkState::Error), Text(L"IDC_ERROR")},
    };
    m_strEmptyText = Text(L"IDS_NO_MARK_TASK");
    m_strExitCaption = Text(L"IDC_CHK_EXIT_WHEN_FINISHED");
}

void CDlgMarkMulStatus::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_MARK_TASK, m_list);
}

BOOL CDlgMarkMulStatus::OnInitDialog() {
    CDialogEx::OnInitDialog();
    m_pMarkMgr = m_pMainFrame ? m_pMainFrame->GetMarkMgr() : nullptr;

    const int nExit = m_pMainFrame ? m_pMainFrame->GetSysPar().nExitWhenMarkFinished : 0;
    CheckDlgButton(IDC_CHK_EXIT_WHEN_FINISHED, nExit != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_CHK_EXIT_WHEN_FINISHED, m_strExitCaption);
    InitUI();

    // The device service waits for this event to learn that the window is up.
    if (m_pOwner && m_pOwner->GetMarkEvent())
        SetEvent(m_pOwner->GetMarkEvent());

    RefreshMarkState();
    for (const tagMarkerState& state : m_states) {
        for (const tagDocMarkState& doc : state.m_docStates)
            AppendRow(doc, state.m_nState, false);
    }

    OnSetTimer();
    CenterWindow();
    if (m_pOwner)
        m_pOwner->SetMarkStatusWnd(GetSafeHwnd());
    return TRUE;
}

void CDlgMarkMulStatus::InitUI() {
    SetWindowText(Text(L"IDS_MULTI_MARK"));
    m_strStatusLine = L"Marking...";
    ShowStatusLine();
    m_list.SetExtendedStyle((m_list.GetExtendedStyle() & ~LVS_EX_GRIDLINES) | kTaskListExStyle);
    m_list.InsertColumnTrait(kColDocId, L"DOCID", LVCFMT_CENTER, 80, kColDocId, nullptr);
    m_list.InsertColumnTrait(kColDevice, Text(L"IDS_DEVICE_ID"), LVCFMT_CENTER, 160, kColDevice,
                             nullptr);
    m_list.InsertColumnTrait(kColDocName, Text(L"IDS_DOC_NAME"), LVCFMT_LEFT, 155, kColDocName,
                             nullptr);
    m_list.InsertColumnTrait(kColStatus, Text(L"IDS_MULTI_MARK_STATUS"), LVCFMT_CENTER, 120,
                             kColStatus, nullptr);
    m_list.InsertColumnTrait(kColTimes, Text(L"IDS_MARKED_TIMES"), LVCFMT_CENTER, 80, kColTimes,
                             nullptr);
    m_list.InsertColumnTrait(kColTime, Text(L"IDS_TIME"), LVCFMT_CENTER, 110, kColTime, nullptr);
    m_list.SetCellMargin(1.2);
    m_list.SetEmptyMarkupText(m_strEmptyText);
    SetCaptions(*this, kButtonCaptions);
}

void CDlgMarkMulStatus::OnSetTimer() {
    g_dwStartTick = GetTickCount();
    SetTimer(kTimerId, kTimerPeriodMs);
}

BOOL CDlgMarkMulStatus::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && WouldEndTheWindow(static_cast<UINT>(pMsg->wParam)))
        return TRUE;
    return CDialogEx::PreTranslateMessage(pMsg);
}

// Esc, and Enter anywhere but on a focused Stop or Stop all button, would press Exit (the
// default button) or cancel the window: a key must not end a run's window. Enter on a focused
// stop button presses that button, which asks before it stops anything.
bool CDlgMarkMulStatus::WouldEndTheWindow(UINT nKey) const {
    if (nKey == VK_ESCAPE)
        return true;
    if (nKey != VK_RETURN)
        return false;
    CWnd* pFocus = CWnd::GetFocus();
    const int nFocusId = pFocus && IsChild(pFocus) ? pFocus->GetDlgCtrlID() : 0;
    return nFocusId != IDC_BTN_STOP_SELECTED && nFocusId != IDC_BTN_STOP_ALL;
}

// ---- Rows ----

void CDlgMarkMulStatus::AppendRow(const tagDocMarkState& doc, int nState, bool bTimeFromState) {
    const int nDocId = GetDocIdByName(doc.m_strPath);
    const int nRow = m_list.InsertItem(m_list.GetItemCount(), NumberText(nDocId).text);
    if (nRow < 0)
        return;
    IndexRow(nRow, doc.m_strDevID, nDocId);
    m_list.SetItemText(nRow, kColDevice, doc.m_strDevID);
    m_list.SetItemText(nRow, kColDocName, PathFileName(doc.m_strPath));
    if (!m_bPausedByStopAll)
        m_list.SetItemText(nRow, kColStatus, GetStatusString(nState));
    m_list.SetItemText(nRow, kColTimes, NumberText(doc.m_nMarkCount).text);
    m_list.SetItemText(nRow, kColTime, bTimeFromState ? RowTime(doc).text : TimeText(1, 1).text);
}

// Devices whose states appeared after the window opened get a row for their first document.
void CDlgMarkMulStatus::AppendMissingRows() {
    if (m_list.GetItemCount() >= static_cast<int>(m_states.size()))
        return;
    for (const tagMarkerState& state : m_states) {
        if (state.m_docStates.empty())
            continue;
        const tagDocMarkState& first = state.m_docStates.front();
        const int nDocId = GetDocIdByName(first.m_strPath);
        const DeviceRows* rows = RowsOfDevice(state.m_strDevID);
        if (!rows || std::none_of(rows->begin(), rows->end(),
                                  [&](const auto& row) { return row.first == nDocId; }))
            AppendRow(first, first.m_nState, true);
    }
}

void CDlgMarkMulStatus::UpdateListItemData(const tagMarkerState& state) {
    // Rows in list order, each refreshed from every document state that names it.
    std::vector<std::pair<int, const tagDocMarkState*>> updates;
    const CString* pLastDevice = nullptr;
    const DeviceRows* rows = nullptr;
    for (const tagDocMarkState& doc : state.m_docStates) {
        if (!pLastDevice || doc.m_strDevID != *pLastDevice) {
            pLastDevice = &doc.m_strDevID;
            rows = RowsOfDevice(doc.m_strDevID);
        }
        if (!rows)
            continue;
        const int nDocId = GetDocIdByName(doc.m_strPath);
        for (const auto& [nRowDocId, nRow] : *rows) {
            if (nRowDocId == nDocId)
                updates.emplace_back(nRow, &doc);
        }
    }
    std::stable_sort(updates.begin(), updates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [nRow, doc] : updates) {
        if (!m_bPausedByStopAll)
            m_list.SetItemText(nRow, kColStatus, GetStatusString(doc->m_nState));
        m_list.SetItemText(nRow, kColTimes, NumberText(doc->m_nMarkCount).text);
        m_list.SetItemText(nRow, kColTime, RowTime(*doc).text);
    }
}

void CDlgMarkMulStatus::IndexRow(int nRow, const CString& strDevID, int nDocId) {
    std::wstring device = Folded(strDevID);
    m_rowsByDevice[device].emplace_back(nDocId, nRow);
    if (m_rowDevices.size() <= static_cast<size_t>(nRow))
        m_rowDevices.resize(static_cast<size_t>(nRow) + 1);
    m_rowDevices[static_cast<size_t>(nRow)] = std::move(device);
}

const CDlgMarkMulStatus::DeviceRows* CDlgMarkMulStatus::RowsOfDevice(
    const CString& strDevID) const {
    const auto it = m_rowsByDevice.find(Folded(strDevID));
    return it == m_rowsByDevice.end() ? nullptr : &it->second;
}

// A device that vanished from the service's states while its row still shows it busy will
// never report its end: its row ends as an error instead of keeping the run open.
void CDlgMarkMulStatus::MarkRowsOfLostDevices() {
    std::unordered_set<std::wstring> reported;
    for (const tagMarkerState& state : m_states)
        reported.insert(Folded(state.m_strDevID));
    for (int nRow = 0; nRow < m_list.GetItemCount(); ++nRow) {
        const bool bReported =
            static_cast<size_t>(nRow) < m_rowDevices.size()
                ? reported.count(m_rowDevices[static_cast<size_t>(nRow)]) != 0
                : reported.count(Folded(m_list.GetItemText(nRow, kColDevice))) != 0;
        if (!bReported && IsBusyText(m_list.GetItemText(nRow, kColStatus)))
            m_list.SetItemText(nRow, kColStatus, GetStatusString(StateCode(MarkState::Error)));
    }
}

CDlgMarkMulStatus::ShortText CDlgMarkMulStatus::RowTime(const tagDocMarkState& doc) const {
    if (doc.m_dwEndTick != 0)
        return TimeText(doc.m_dwEndTick, doc.m_dwStartTick);
    if (doc.m_dwStartTick != 0)
        return TimeText(GetTickCount(), doc.m_dwStartTick);
    return TimeText(1, 1);
}

const CString& CDlgMarkMulStatus::GetStatusString(int nState) const {
    static const CString kNone;
    const auto it = m_statusTexts.find(nState);
    return it == m_statusTexts.end() ? kNone : it->second;
}

bool CDlgMarkMulStatus::IsBusyText(const CString& strText) const {
    return strText == GetStatusString(StateCode(MarkState::Waiting)) ||
           strText == GetStatusString(StateCode(MarkState::Marking)) ||
           strText == GetStatusString(StateCode(MarkState::Paused));
}

CString CDlgMarkMulStatus::GetFormatedTime(uint32_t dwEnd, uint32_t dwStart) {
    return CString(TimeText(dwEnd, dwStart).text);
}

namespace {

// Writes n in decimal with at least `width` digits (zeros in front) at `out`; returns the end.
wchar_t* PutNumber(wchar_t* out, uint32_t n, int width) {
    wchar_t digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (int i = count; i < width; ++i)
        *out++ = L'0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

}  // namespace

// "%d".
CDlgMarkMulStatus::ShortText CDlgMarkMulStatus::NumberText(int n) {
    ShortText result{};
    wchar_t* out = result.text;
    if (n < 0)
        *out++ = L'-';
    // The magnitude of INT_MIN does not fit an int: it is taken in unsigned arithmetic.
    const uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    *PutNumber(out, magnitude, 1) = L'\0';
    return result;
}

// "%02d:%02d:%02d.%03d" of hours, minutes, seconds and milliseconds of end - start.
CDlgMarkMulStatus::ShortText CDlgMarkMulStatus::TimeText(uint32_t dwEnd, uint32_t dwStart) {
    const uint32_t d = dwEnd - dwStart;  // the tick wraps: the difference does not
    ShortText result{};
    wchar_t* out = PutNumber(result.text, d / 3600000, 2);
    *out++ = L':';
    out = PutNumber(out, d % 3600000 / 60000, 2);
    *out++ = L':';
    out = PutNumber(out, d % 60000 / 1000, 2);
    *out++ = L'.';
    *PutNumber(out, d % 1000, 3) = L'\0';
    return result;
}

// ---- Device states ----

// Reads every device's state. A device the service still reports busy but that is no longer
// connected cannot finish: it counts as failed, so the run ends and Exit is not refused for
// ever.
void CDlgMarkMulStatus::RefreshMarkState() {
    m_states.clear();
    RefreshDocIds();
    if (!m_pMarkMgr)
        return;
    m_pMarkMgr->GetMarkState(m_states);
    const std::vector<tagDevPar> connected = m_pMarkMgr->GetAllDevices(1, 0);
    const auto isConnected = [&](const CString& strDevID) {
        return std::any_of(connected.begin(), connected.end(),
                           [&](const tagDevPar& dev) { return dev.m_strDevID == strDevID; });
    };
    for (tagMarkerState& state : m_states) {
        if (!IsBusyState(state.m_nState) || isConnected(state.m_strDevID))
            continue;
        state.m_nState = StateCode(MarkState::Error);
        for (tagDocMarkState& doc : state.m_docStates) {
            if (IsBusyState(doc.m_nState))
                doc.m_nState = StateCode(MarkState::Error);
        }
    }
}

bool CDlgMarkMulStatus::HaveUnfinishedTask() {
    RefreshMarkState();
    return std::any_of(m_states.begin(), m_states.end(),
                       [](const tagMarkerState& s) { return IsBusyState(s.m_nState); });
}

bool CDlgMarkMulStatus::AllFinished() {
    if (m_states.empty())
        return true;
    bool bAll = true;
    for (const tagMarkerState& state : m_states) {
        UpdateListItemData(state);
        bAll = bAll && IsEndedState(state.m_nState);
    }
    MarkRowsOfLostDevices();
    return bAll;
}

bool CDlgMarkMulStatus::UpdateMarkStatus(bool withTime) {
    RefreshMarkState();
    if (withTime)
        ShowElapsedTime();
    for (const tagMarkerState& state : m_states)
        UpdateListItemData(state);
    return !HaveUnfinishedTask();
}

void CDlgMarkMulStatus::UpdateTaskList() {
    m_list.DeleteAllItems();
    m_rowsByDevice.clear();
    m_rowDevices.clear();
    RefreshMarkState();
    for (const tagMarkerState& state : m_states) {
        for (const tagDocMarkState& doc : state.m_docStates)
            AppendRow(doc, doc.m_nState, true);
    }
}

// The open documents as the last refresh of the device states found them; the first of equal
// paths wins. A path changes only when its document is saved under another name: the paths are
// read again when documents opened or closed, and otherwise at most every kDocPathRefreshMs,
// and the lookups are rebuilt only when something changed.
void CDlgMarkMulStatus::RefreshDocIds() {
    std::vector<CBaseDoc*> docs;
    if (m_pMainFrame)
        m_pMainFrame->GetAllBaseDocs(docs);
    std::erase(docs, nullptr);
    bool bSame = docs.size() == m_openDocs.size();
    for (size_t i = 0; i < docs.size() && bSame; ++i)
        bSame = docs[i] == m_openDocs[i].pDoc && docs[i]->GetDocID() == m_openDocs[i].nDocId;
    const DWORD dwNow = GetTickCount();
    if (bSame && dwNow - m_dwDocPathsRead < kDocPathRefreshMs)
        return;
    m_dwDocPathsRead = dwNow;
    std::vector<OpenDoc> now;
    now.reserve(docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        now.push_back({docs[i], docs[i]->GetDocID(), docs[i]->GetPathName()});
        bSame = bSame && now[i].strPath == m_openDocs[i].strPath;
    }
    if (bSame)
        return;
    m_openDocs = std::move(now);
    m_docIdsByPath.clear();
    m_docIdsByFolded.clear();
    for (const OpenDoc& doc : m_openDocs) {
        // An exact path answers with the first document of its case-folded path.
        const auto first = m_docIdsByFolded.emplace(Folded(doc.strPath), doc.nDocId).first;
        m_docIdsByPath.emplace(doc.strPath.StdString(), first->second);
    }
}

int CDlgMarkMulStatus::GetDocIdByName(const CString& strPath) {
    if (const auto exact = m_docIdsByPath.find(strPath.StdString()); exact != m_docIdsByPath.end())
        return exact->second;
    const auto folded = m_docIdsByFolded.find(Folded(strPath));
    return folded == m_docIdsByFolded.end() ? -1 : folded->second;
}

int CDlgMarkMulStatus::GetCardParIndexOfDevID(const CString& strDevID) {
    if (!m_pMarkMgr || !m_pMainFrame || !m_pMainFrame->GetParaMgr())
        return 0;
    const std::vector<tagCardPar>& cardPars = m_pMainFrame->GetParaMgr()->GetCardParList();
    for (const tagDevPar& dev : m_pMarkMgr->GetAllDevices(1, 1)) {
        if (dev.m_strDevID != strDevID)
            continue;
        if (cardPars.empty())
            return 0;
        for (size_t i = 0; i < cardPars.size(); ++i) {
            if (cardPars[i].m_strName == dev.m_strParName)
                return static_cast<int>(i);
        }
        return 0;
    }
    return 0;
}

// ---- Timer and the end of the run ----

void CDlgMarkMulStatus::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kTimerId) {
        CDialogEx::OnTimer(nIDEvent);
        return;
    }
    RefreshMarkState();
    ShowElapsedTime();
    AppendMissingRows();
    if (AllFinished()) {
        StopTimming();
    } else {
        m_strStatusLine = m_bRedLight ? L"Redlight ... " : L"Marking ... ";
        ShowStatusLine();
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    SetDlgItemText(IDC_STATIC_CLOCK,
                   CString(WinFormat(L"%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond)));
}

void CDlgMarkMulStatus::ShowElapsedTime() {
    SetDlgItemText(IDC_STATIC_ELAPSED, GetFormatedTime(GetTickCount(), g_dwStartTick));
}

void CDlgMarkMulStatus::ShowStatusLine() {
    SetDlgItemText(IDC_STATIC_MUL_STATUS, m_strStatusLine);
}

void CDlgMarkMulStatus::StopTimming() {
    m_strStatusLine = m_bRedLight ? L"Redlight finished!" : L"Mark finished!";
    ShowStatusLine();
    KillTimer(kTimerId);
    if (IsDlgButtonChecked(IDC_CHK_EXIT_WHEN_FINISHED) != BST_CHECKED)
        return;
    if (m_pMainFrame && m_pMainFrame->GetSysPar().nMainDev != 0 &&
        !AnyCardFailed(m_states, m_list, GetStatusString(StateCode(MarkState::Error))))
        SendMainCardFinishSignal();
    OnClose();
}

// The main card tells the line that the whole multi-card run is done.
void CDlgMarkMulStatus::SendMainCardFinishSignal() {
    if (!m_pMarkMgr || !m_pMainFrame->GetParaMgr())
        return;
    CString strMainDev;
    for (const tagDevPar& dev : m_pMarkMgr->GetAllDevices(1, 1)) {
        if (dev.m_nMainDev != 0) {
            strMainDev = dev.m_strDevID;
            break;
        }
    }
    const std::vector<tagCardPar>& cardPars = m_pMainFrame->GetParaMgr()->GetCardParList();
    const int nIndex = GetCardParIndexOfDevID(strMainDev);
    if (nIndex < 0 || nIndex >= static_cast<int>(cardPars.size()))
        return;
    const tagCardPar& par = cardPars[static_cast<size_t>(nIndex)];
    m_pMarkMgr->SetPortOutput(strMainDev, par.m_nFinishPort, par.m_nFinishLevel == 0 ? 1 : 0,
                              par.m_nFinishValue);
}

// ---- Stop commands ----

void CDlgMarkMulStatus::OnBnClickedStop() {
    if (MessageBox(GetSafeHwnd(), Text(L"ID_STOP_WARNING"), AfxGetAppName(), MB_YESNO) != IDYES)
        return;
    std::vector<CString> devices;
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    while (pos)
        devices.push_back(m_list.GetItemText(m_list.GetNextSelectedItem(pos), kColDevice));
    for (const CString& strDevice : devices) {
        if (m_pMarkMgr)
            m_pMarkMgr->StopMark(strDevice, 1);
        for (int nRow = 0; nRow < m_list.GetItemCount(); ++nRow) {
            if (m_list.GetItemText(nRow, kColDevice) == strDevice &&
                IsBusyText(m_list.GetItemText(nRow, kColStatus)))
                m_list.SetItemText(nRow, kColStatus, GetStatusString(5));
        }
    }
    UpdateMarkStatus(true);
}

void CDlgMarkMulStatus::OnBnClickedStopAll() {
    // 1. Devices whose parameter set asks to continue are paused first.
    m_bPausedByStopAll = false;
    const std::vector<tagCardPar>* cardPars = m_pMainFrame && m_pMainFrame->GetParaMgr()
                                                  ? &m_pMainFrame->GetParaMgr()->GetCardParList()
                                                  : nullptr;
    std::vector<CString> paused;
    for (int nRow = 0; nRow < m_list.GetItemCount() && cardPars; ++nRow) {
        const CString strDevice = m_list.GetItemText(nRow, kColDevice);
        const int nIndex = GetCardParIndexOfDevID(strDevice);
        if (nIndex >= static_cast<int>(cardPars->size()) ||
            (*cardPars)[static_cast<size_t>(nIndex)].m_nAskToContinue == 0 ||
            m_list.GetItemText(nRow, kColStatus) != GetStatusString(2))
            continue;
        if (m_pMarkMgr)
            m_pMarkMgr->MarkPause(strDevice);
        m_list.SetItemText(nRow, kColStatus, GetStatusString(3));
        paused.push_back(strDevice);
        m_bPausedByStopAll = true;
    }
    // 2. Offer to continue them; continuing stops nothing.
    if (m_bPausedByStopAll) {
        if (MessageBox(GetSafeHwnd(), Text(L"IDS_CONTINUE_MARK"), AfxGetAppName(), MB_OKCANCEL) ==
            IDOK) {
            for (int nRow = 0; nRow < m_list.GetItemCount(); ++nRow) {
                const CString strDevice = m_list.GetItemText(nRow, kColDevice);
                if (std::find(paused.begin(), paused.end(), strDevice) == paused.end() ||
                    m_list.GetItemText(nRow, kColStatus) != GetStatusString(3))
                    continue;
                if (m_pMarkMgr)
                    m_pMarkMgr->MarkContinue(strDevice);
                m_list.SetItemText(nRow, kColStatus, GetStatusString(2));
            }
            m_bPausedByStopAll = false;
            return;
        }
    }
    // 3. Stop every device.
    if (MessageBox(GetSafeHwnd(), Text(L"ID_STOP_ALL_WARNING"), AfxGetAppName(),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_pMarkMgr)
        m_pMarkMgr->StopMark(CString(), 1);
    StopTimming();
    for (int nRow = 0; nRow < m_list.GetItemCount(); ++nRow) {
        if (IsBusyText(m_list.GetItemText(nRow, kColStatus)))
            m_list.SetItemText(nRow, kColStatus, GetStatusString(5));
    }
    UpdateMarkStatus(true);
}

void CDlgMarkMulStatus::OnUpdateTasklistmenuStop(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_list.GetSelectedCount() > 0);
}

void CDlgMarkMulStatus::OnNMRClickMarkTaskList(NMHDR*, LRESULT* pResult) {
    if (m_list.GetSelectedCount() > 0)
        PopupMenu(IDR_MENU_TASKLIST, 0, this);
    *pResult = 0;
}

// ---- Closing ----

void CDlgMarkMulStatus::OnClose() {
    if (HaveUnfinishedTask()) {
        MessageBox(GetSafeHwnd(), Text(L"ID_EXIT_WARNING"), AfxGetAppName(), MB_OK | MB_ICONERROR);
        return;
    }
    KillTimer(kTimerId);
    if (m_pMainFrame) {
        if (CIniFile* pIni = CBaseMarkMgr::InstanceOfIni(kMainConfig, 0, 0))
            WriteSysPar(*pIni, m_pMainFrame->GetSysPar());
    }
    // The owner polls its status window; a handle that outlives the window must not reach it.
    if (m_pOwner)
        m_pOwner->SetMarkStatusWnd(nullptr);
    EndDialog(kResult);
}

LRESULT CDlgMarkMulStatus::OnCloseMeMessage(WPARAM, LPARAM) {
    KillTimer(kTimerId);
    if (m_pOwner)
        m_pOwner->SetMarkStatusWnd(nullptr);
    EndDialog(kResult);
    return 0;
}

void CDlgMarkMulStatus::OnBnClickedChkExitWhenFinished() {
    if (m_pMainFrame)
        m_pMainFrame->GetSysPar().nExitWhenMarkFinished =
            IsDlgButtonChecked(IDC_CHK_EXIT_WHEN_FINISHED) == BST_CHECKED ? 1 : 0;
}

// ---- Layout ----

void CDlgMarkMulStatus::OnSize(UINT nType, int cx, int cy) {
    CDialogEx::OnSize(nType, cx, cy);
    CWnd* pList = GetDlgItem(IDC_LIST_MARK_TASK);
    CWnd* pStatus = GetDlgItem(IDC_STATIC_MUL_STATUS);
    CWnd* pClock = GetDlgItem(IDC_STATIC_CLOCK);
    CWnd* pElapsed = GetDlgItem(IDC_STATIC_ELAPSED);
    CWnd* pExit = GetDlgItem(IDC_BTN_EXIT);
    CWnd* pStopAll = GetDlgItem(IDC_BTN_STOP_ALL);
    CWnd* pStop = GetDlgItem(IDC_BTN_STOP_SELECTED);
    CWnd* pCheck = GetDlgItem(IDC_CHK_EXIT_WHEN_FINISHED);
    if (nType == kSizeMinimized || !pList || !pStatus || !pClock || !pElapsed || !pExit ||
        !pStopAll || !pStop || !pCheck)
        return;
    CRect client;
    GetClientRect(&client);
    const int W = client.Width();
    const int H = client.Height();
    const auto rectOf = [this](CWnd* pWnd) {
        CRect rc;
        pWnd->GetWindowRect(&rc);
        ScreenToClient(&rc);
        return rc;
    };
    const auto place = [](CWnd* pWnd, const CRect& rc) {
        pWnd->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    };

    CRect rcList = rectOf(pList);
    rcList.right = W;
    rcList.bottom = H - 70;
    place(pList, rcList);

    CRect rcStatus = rectOf(pStatus);
    rcStatus.top = rcList.bottom + 49;
    rcStatus.right = W - 208;
    rcStatus.bottom = H;
    place(pStatus, rcStatus);

    // The clock, then the elapsed time, follow the status line at their own widths.
    CRect rcLeft = rcStatus;
    for (CWnd* pLabel : {pClock, pElapsed}) {
        CRect rc = rectOf(pLabel);
        const int nWidth = rc.Width();
        rc = CRect(rcLeft.right, rcStatus.top, rcLeft.right + nWidth, H);
        place(pLabel, rc);
        rcLeft = rc;
    }

    // Exit at the right, then Stop all and Stop, 98 pixels apart.
    const int nButtonTop = rcList.bottom + 7;
    const int nButtonBottom = rcStatus.top - 7;
    int nLeft = W - 96;
    for (CWnd* pButton : {pExit, pStopAll, pStop}) {
        CRect rc = rectOf(pButton);
        const int nWidth = rc.Width();
        place(pButton, CRect(nLeft, nButtonTop, nLeft + nWidth, nButtonBottom));
        nLeft -= 98;
    }

    CRect rcCheck = rectOf(pCheck);
    const int nHeight = rcCheck.Height();
    rcCheck.top = rcStatus.top - 23;
    rcCheck.bottom = rcCheck.top + nHeight;
    place(pCheck, rcCheck);
    Invalidate();
}

void CDlgMarkMulStatus::OnGetMinMaxInfo(MINMAXINFO* pInfo) {
    pInfo->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
}
