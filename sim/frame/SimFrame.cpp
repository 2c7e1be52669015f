/*
 * Runs the station's main window: it owns the open documents and a view for each, tracks the
 * active document, and answers the other windows' questions about devices, rights and parameters.
 * Shared state sits behind m_mutex, which some methods take again while already holding it, so it
 * has to be recursive; methods ending in Locked expect the caller to hold it. A change of the
 * active document takes three steps: note the old one, change under the lock, then call
 * FollowActiveDoc after releasing it. Documents may be opened before the window exists;
 * CreateFrameWindow then gives their views windows.
 */
#include "sim/frame/SimFrame.h"

#include <algorithm>

#include "host/DocParam.h"
#include "host/FileUtil.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "platform/runtime/Operator.h"
#include "platform/text/Paths.h"
#include "platform/windows/Input.h"
#include "sim/frame/SimCollect.h"

namespace sim {
namespace {

// A view's child window ID is this plus the document's ID, so document 3 gets 5003.
constexpr UINT kFirstViewId = 5000;
const RECT kFrameRect{0, 0, 1280, 800};
const RECT kViewRect{200, 90, 1000, 690};

}  // namespace

BEGIN_MESSAGE_MAP(CSimFrame, CBaseFrame)
ON_MESSAGE(kMsgSelectedDeviceChanged, &CSimFrame::OnSelectedDeviceMessage)
ON_MESSAGE(kMsgAssociationChanged, &CSimFrame::OnAssociationMessage)
ON_WM_TIMER()
END_MESSAGE_MAP()

CSimFrame::CSimFrame(CBaseMarkMgr* pMarkMgr) : m_pMarkMgr(pMarkMgr), m_penDlgTable(256, 0) {
    // Every right is granted until SetUserPower takes it away.
    m_rights.fill(true);
}

CSimFrame::~CSimFrame() = default;

// ---- Documents ----

bool CSimFrame::OpenBaseDoc(const CString& strPath, int nOpen) {
    if (nOpen == 0)
        return false;
    CSimDoc* before = GetActiveSimDoc();
    const bool open = OpenDoc(strPath);
    FollowActiveDoc(before);
    return open;
}

// A path that is already open is only made active, not read again, so its unsaved changes stay.
// The follower is not called from here because the lock is held; OpenBaseDoc does that afterwards.
bool CSimFrame::OpenDoc(const CString& strPath) {
    std::lock_guard lock(m_mutex);
    if (CSimDoc* open = FindDoc(strPath)) {
        m_pActiveDoc = open;
        ShowActiveViewLocked();
        return true;
    }
    std::wstring error;
    std::unique_ptr<CSimDoc> doc = CSimDoc::Open(strPath, m_nNextDocID, m_paraMgr.GetPenList(),
                                                 m_paraMgr.GetDefaultPenIndex(), error);
    if (!doc) {
        m_strLastError = error;
        return false;
    }
    // The ID is used up only once the file has been read; a failed open leaves it for the next
    // document.
    ++m_nNextDocID;
    AdoptLocked(std::move(doc));
    m_strLastError.clear();
    return true;
}

CSimDoc* CSimFrame::NewDoc(const CString& strPath) {
    CSimDoc* before = GetActiveSimDoc();
    CSimDoc* doc = nullptr;
    {
        std::lock_guard lock(m_mutex);
        doc = AdoptLocked(std::make_unique<CSimDoc>(strPath, m_nNextDocID++, m_paraMgr.GetPenList(),
                                                    m_paraMgr.GetDefaultPenIndex()));
    }
    FollowActiveDoc(before);
    return doc;
}

bool CSimFrame::SaveDocCopy(CSimDoc* pDoc, const CString& strCopy) {
    CDocParam param(static_cast<uint8_t>(pDoc->GetDefaultPen()), pDoc->GetPenList());
    // The file is written before the lock is taken, so other threads do not wait for the disk; the
    // lock only guards the error text. The document's path and modified flag are not changed here.
    const bool saved = CFileUtil::SaveOrz(strCopy, &param, pDoc->GetShapeList());
    std::lock_guard lock(m_mutex);
    m_strLastError = saved ? L"" : L"cannot write " + strCopy.StdString();
    return saved;
}

// The copy is read into a temporary document, its shapes are handed to a new document under the
// original path, and that one replaces the open original. The original is removed only after the
// copy has been read, so a failed read leaves it open and unchanged.
bool CSimFrame::OpenDocCopy(const CString& strCopy, const CString& strOriginal) {
    CSimDoc* before = GetActiveSimDoc();
    {
        std::lock_guard lock(m_mutex);
        CSimDoc* open = FindDoc(strOriginal);
        if (open != nullptr && open->IsModified()) {
            m_strLastError = L"the open " + open->GetTitle().StdString() + L" has unsaved changes";
            return false;
        }
        std::wstring error;
        std::unique_ptr<CSimDoc> copy = CSimDoc::Open(strCopy, 0, m_paraMgr.GetPenList(),
                                                      m_paraMgr.GetDefaultPenIndex(), error);
        if (!copy) {
            m_strLastError = error;
            return false;
        }
        // The copy's drawing moves into a document of the original's path.
        auto doc = std::make_unique<CSimDoc>(strOriginal, m_nNextDocID++, copy->GetPenList(),
                                             copy->GetDefaultPen());
        for (CBaseShape* shape : copy->GetShapeList())
            doc->AddShape(std::unique_ptr<CBaseShape>(shape));
        // The shapes now belong to the new document. The list must be emptied before the temporary
        // document is destroyed at the end of the block, or the shapes would have two owners.
        copy->GetShapeList().clear();
        // The drawing has not been saved under the original path yet, so the flag makes
        // CloseEveryBaseDoc ask before dropping it.
        doc->SetModifiedFlag(true);
        // The old document goes first so that FindDoc cannot meet two with this path. The new one
        // is already allocated, so its address differs from the old one's, and FollowActiveDoc
        // sees a change even when the removed document was the active one.
        if (open != nullptr)
            RemoveLocked(open);
        AdoptLocked(std::move(doc));
        m_strLastError.clear();
    }
    FollowActiveDoc(before);
    return true;
}

// Takes ownership of the document, builds its view and makes it active. While the frame has no
// window the view gets none either; CreateFrameWindow makes up for that later.
CSimDoc* CSimFrame::AdoptLocked(std::unique_ptr<CSimDoc> doc) {
    auto view = std::make_unique<CSimView>(doc.get());
    CSimView* pView = view.get();
    if (GetSafeHwnd()) {
        pView->Create(nullptr, doc->GetTitle(), WS_CHILD | WS_BORDER, kViewRect, this,
                      kFirstViewId + doc->GetDocID());
    }
    doc->SetView(pView);
    // The handler's plain view pointer holds because RemoveLocked takes out a document together
    // with its view, the document first.
    doc->SetRedrawHandler([pView] { pView->RefreashView(); });
    doc->SetCloseHandler([this](CSimDoc* closing) {
        // Removing the document destroys this handler with it: keep what comes after it in
        // locals.
        CSimFrame* frame = this;
        CSimDoc* before = frame->GetActiveSimDoc();
        {
            std::lock_guard inner(frame->m_mutex);
            frame->RemoveLocked(closing);
        }
        frame->FollowActiveDoc(before);
    });
    m_pActiveDoc = doc.get();
    m_docs.push_back(std::move(doc));
    m_views.push_back(std::move(view));
    ShowActiveViewLocked();
    return m_pActiveDoc;
}

void CSimFrame::ShowActiveViewLocked() {
    for (const auto& view : m_views) {
        if (!view->GetSafeHwnd())
            continue;
        // The views share one rectangle, so only the active document's is shown; with no active
        // document they are all hidden.
        view->ShowWindow(view->GetBaseDoc() == m_pActiveDoc ? SW_SHOW : SW_HIDE);
    }
}

void CSimFrame::RemoveLocked(CSimDoc* pDoc) {
    // The view is looked up first because the document is gone after the next line. From there on
    // pDoc serves only as an address to compare, and the first remaining document takes over if
    // the removed one was active.
    CBaseView* view = pDoc->GetBaseView();
    std::erase_if(m_docs, [pDoc](const auto& d) { return d.get() == pDoc; });
    std::erase_if(m_views, [view](const auto& v) { return v.get() == view; });
    if (m_pActiveDoc == pDoc)
        m_pActiveDoc = m_docs.empty() ? nullptr : m_docs.front().get();
}

// Asks about the modified documents one by one. Cancel or a failed save keeps that document but
// does not stop the rest, and No closes it without saving. With A unmodified, B answered Cancel
// and C answered No, only B stays open.
void CSimFrame::CloseEveryBaseDoc(int nClose) {
    if (nClose == 0)
        return;
    CSimDoc* before = GetActiveSimDoc();
    std::vector<CSimDoc*> docs;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& doc : m_docs)
            docs.push_back(doc.get());
    }
    // The questions run outside the lock: a message box pumps messages, and worker threads
    // may need the frame meanwhile.
    std::vector<CSimDoc*> closing;
    for (CSimDoc* doc : docs) {
        if (doc->IsModified()) {
            CString text;
            text.Format(CLang::Instance()->GetString(L"DLG_SAVE_CHANGES"),
                        doc->GetTitle().GetString());
            const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                continue;
            if (answer == IDYES && !doc->DoFileSave())
                continue;  // keep what could not be saved
        }
        closing.push_back(doc);
    }
    {
        std::lock_guard lock(m_mutex);
        for (CSimDoc* doc : closing)
            RemoveLocked(doc);
        m_pActiveDoc = m_docs.empty() ? nullptr : m_docs.front().get();
    }
    FollowActiveDoc(before);
}

std::vector<CBaseDoc*> CSimFrame::OpenDocsLocked() {
    std::vector<CBaseDoc*> docs;
    for (const auto& doc : m_docs)
        docs.push_back(doc.get());
    return docs;
}

void CSimFrame::GetAllBaseDocs(std::vector<CBaseDoc*>& docs) {
    std::lock_guard lock(m_mutex);
    docs = OpenDocsLocked();
}

CBaseDoc* CSimFrame::GetActiveBaseDoc() {
    return GetActiveSimDoc();
}

CSimDoc* CSimFrame::GetActiveSimDoc() {
    std::lock_guard lock(m_mutex);
    return m_pActiveDoc;
}

bool CSimFrame::SetActiveBaseDoc(CBaseDoc* pDoc) {
    CSimDoc* before = GetActiveSimDoc();
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        // The argument is only compared with the open documents and never dereferenced, so null
        // gives false and leaves the active document as it was.
        for (const auto& doc : m_docs) {
            if (doc.get() == pDoc) {
                m_pActiveDoc = doc.get();
                ShowActiveViewLocked();
                found = true;
                break;
            }
        }
    }
    FollowActiveDoc(before);
    return found;
}

// The callback is copied under the lock and run outside it, so its work does not hold up other
// threads. pBefore is only compared, as that document may already be destroyed. The follower gets
// a pointer to the document's own pen list, or null when no document is left; activating the
// document that is already active calls nothing.
void CSimFrame::FollowActiveDoc(CSimDoc* pBefore) {
    CSimDoc* active = nullptr;
    PenListFollower follow;
    {
        std::lock_guard lock(m_mutex);
        active = m_pActiveDoc;
        follow = m_followActiveDoc;
    }
    if (active != pBefore && follow)
        follow(active ? &active->GetPenList() : nullptr);
}

CSimDoc* CSimFrame::FindDoc(const CString& strPath) {
    std::lock_guard lock(m_mutex);
    for (const auto& doc : m_docs) {
        // Case is ignored. OpenDoc and OpenDocCopy call this with the lock held, so it is then
        // taken a second time by the same thread.
        if (doc->GetPathName().CompareNoCase(strPath) == 0)
            return doc.get();
    }
    return nullptr;
}

std::wstring CSimFrame::LastError() const {
    std::lock_guard lock(m_mutex);
    return m_strLastError;
}

CBaseView* CSimFrame::GetActiveBaseView() {
    CBaseDoc* doc = GetActiveBaseDoc();
    return doc ? doc->GetBaseView() : nullptr;
}

CBaseView* CSimFrame::GetMainBaseView() {
    return GetActiveBaseView();
}

CDlgRTSBase* CSimFrame::GetMarkMgrPanel() {
    std::lock_guard lock(m_mutex);
    return m_pMarkMgrPanel;
}

CDlgRTSBase* CSimFrame::GetMarkControlBar() {
    std::lock_guard lock(m_mutex);
    return m_pMarkControlBar;
}

void CSimFrame::SetMarkMgrPanel(CDlgRTSBase* pPanel, PenListFollower follow) {
    std::lock_guard lock(m_mutex);
    m_pMarkMgrPanel = pPanel;
    // Without a panel the follower is dropped too, so nothing calls into a panel that has been
    // withdrawn.
    m_followActiveDoc = pPanel ? std::move(follow) : PenListFollower();
}

void CSimFrame::SetMarkControlBar(CDlgRTSBase* pBar) {
    std::lock_guard lock(m_mutex);
    m_pMarkControlBar = pBar;
}

// ---- Parameters ----

tagCardPar* CSimFrame::GetActiveDocCardPar() {
    CBaseDoc* doc = GetActiveBaseDoc();
    return GetCardParByDocPath(doc ? doc->GetPathName() : CString());
}

tagCardPar* CSimFrame::GetCardParByDocPath(const CString& strPath) {
    return m_pMarkMgr ? m_pMarkMgr->GetCardParByDocName(strPath) : nullptr;
}

// Every right the windows ask for has its place in the table.
static_assert(kRightParameters < CSimFrame::kRightCount && kRightMarking < CSimFrame::kRightCount &&
              kRightOffline < CSimFrame::kRightCount);

bool CSimFrame::IsHaveUserPower(int nRight) {
    std::lock_guard lock(m_mutex);
    // The range test comes before the indexing; a number outside the table, such as -1, is
    // refused.
    return nRight >= 0 && nRight < kRightCount && m_rights[nRight];
}

void CSimFrame::SetUserPower(int nRight, bool bGranted) {
    std::lock_guard lock(m_mutex);
    if (nRight >= 0 && nRight < kRightCount)
        m_rights[nRight] = bGranted;
}

void CSimFrame::SetFramePenChanged(bool bChanged) {
    std::lock_guard lock(m_mutex);
    m_bPenChanged = bChanged;
}

bool CSimFrame::IsFramePenChanged() {
    std::lock_guard lock(m_mutex);
    return m_bPenChanged;
}

// ---- Devices ----

bool CSimFrame::GetDevStatus(int nDevIdx, tagDevStatus& status) {
    return m_pMarkMgr && m_pMarkMgr->GetDevStatus(nDevIdx, status);
}

bool CSimFrame::HaveDevices() {
    return m_pMarkMgr && !m_pMarkMgr->GetAllDevices(1, 0).empty();
}

CString CSimFrame::GetCurDevID() {
    std::lock_guard lock(m_mutex);
    return m_strCurDevID;
}

void CSimFrame::SetCurDevID(const CString& strDevID) {
    std::lock_guard lock(m_mutex);
    m_strCurDevID = strDevID;
}

bool CSimFrame::CanEnterOffline(const CString& strDevID) {
    if (!m_pMarkMgr || m_pMarkMgr->GetDeviceByID(strDevID) < 0)
        return false;
    tagMarkerState state;
    return !IsBusyState(m_pMarkMgr->GetMarkState(strDevID, state));
}

// ---- Collectors ----

void CSimFrame::CollectDevDocs(std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                               bool bVisibleOnly) {
    // The lock is held for the whole walk so that no document is removed while its shapes are
    // read. The collected shape pointers outlive the lock but stay bound to their documents.
    std::lock_guard lock(m_mutex);
    // Emptied here as well, so that a frame without a mark manager gives an empty list and not the
    // caller's old one.
    list.clear();
    if (m_pMarkMgr) {
        sim::CollectDevDocs(*m_pMarkMgr, OpenDocsLocked(), list, nDocIndex, bSelectedOnly,
                            bVisibleOnly);
    }
}

void CSimFrame::CollectDevDocsEx(std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                                 bool bFirstDocOnly) {
    std::lock_guard lock(m_mutex);
    list.clear();
    if (m_pMarkMgr) {
        sim::CollectDevDocsEx(*m_pMarkMgr, OpenDocsLocked(), list, nDocIndex, bSelectedOnly,
                              bFirstDocOnly);
    }
}

bool CSimFrame::CheckDevDocConflict(std::vector<tagDevDocs> list) {
    // The sim:: prefix picks the free function; without it the call would find this member and
    // recurse without end.
    return sim::CheckDevDocConflict(list);
}

// ---- Observable state ----

void CSimFrame::EnableFrameInput(bool bEnable) {
    std::lock_guard lock(m_mutex);
    m_bInputEnabled = bEnable;
}

bool CSimFrame::IsFrameInputEnabled() {
    std::lock_guard lock(m_mutex);
    return m_bInputEnabled;
}

void CSimFrame::SetFrameMarkState(bool bMarking, bool) {
    std::lock_guard lock(m_mutex);
    m_bMarkState = bMarking;
}

bool CSimFrame::GetFrameMarkState() {
    std::lock_guard lock(m_mutex);
    return m_bMarkState;
}

void CSimFrame::SetMarkCTime(int nStart) {
    std::lock_guard lock(m_mutex);
    m_nMarkCTime = nStart;
}

int CSimFrame::GetMarkCTime() {
    std::lock_guard lock(m_mutex);
    return m_nMarkCTime;
}

void CSimFrame::RefreshObject(CBaseShape* pShape) {
    std::lock_guard lock(m_mutex);
    ++m_nRefreshCount;
    m_pLastRefreshed = pShape;
}

int CSimFrame::GetRefreshCount() {
    std::lock_guard lock(m_mutex);
    return m_nRefreshCount;
}

CBaseShape* CSimFrame::GetLastRefreshed() {
    std::lock_guard lock(m_mutex);
    return m_pLastRefreshed;
}

void CSimFrame::EndFrameAutoRedLight() {
    std::lock_guard lock(m_mutex);
    ++m_nAutoRedLightEnds;
}

int CSimFrame::GetAutoRedLightEnds() {
    std::lock_guard lock(m_mutex);
    return m_nAutoRedLightEnds;
}

void CSimFrame::Record(const std::wstring& notification) {
    std::lock_guard lock(m_mutex);
    m_notifications.push_back(notification);
}

void CSimFrame::NotifyModeEnter() {
    Record(L"NotifyModeEnter");
}

void CSimFrame::NotifyModeLeave(int nMode) {
    Record(L"NotifyModeLeave(" + std::to_wstring(nMode) + L")");
}

void CSimFrame::NotifyModeChanged() {
    Record(L"NotifyModeChanged");
}

void CSimFrame::NotifyDevicesChanged() {
    Record(L"NotifyDevicesChanged");
}

void CSimFrame::NotifyDocsChanged() {
    Record(L"NotifyDocsChanged");
}

std::vector<std::wstring> CSimFrame::GetNotifications() {
    std::lock_guard lock(m_mutex);
    return m_notifications;
}

void CSimFrame::SetFrameTimer(unsigned nPeriodMs) {
    std::lock_guard lock(m_mutex);
    // The period is kept even without a window; CreateFrameWindow starts the timer from it later.
    m_nTimerPeriod = nPeriodMs;
    if (!GetSafeHwnd())
        return;
    if (nPeriodMs == 0) {
        KillTimer(kFrameTimerId);
    } else {
        // Windows replaces a running timer of the same ID, so a new period needs no KillTimer
        // first.
        SetTimer(kFrameTimerId, nPeriodMs);
    }
}

unsigned CSimFrame::GetFrameTimerPeriod() {
    std::lock_guard lock(m_mutex);
    return m_nTimerPeriod;
}

void CSimFrame::OnFrameTimer() {
    std::lock_guard lock(m_mutex);
    ++m_nTimerTicks;
}

void CSimFrame::OnDeviceSelChanged(const CString& strDevID) {
    SetCurDevID(strDevID);
}

void CSimFrame::OnAssociationChanged() {
    std::lock_guard lock(m_mutex);
    ++m_nAssociationChanges;
    // What depends on the association is what the views show next to the drawing.
    for (const auto& view : m_views)
        view->RefreashView();
}

int CSimFrame::GetAssociationChanges() {
    std::lock_guard lock(m_mutex);
    return m_nAssociationChanges;
}

}  // namespace sim

namespace sim {

bool CSimFrame::CreateFrameWindow() {
    if (GetSafeHwnd())
        return false;
    if (!Create(nullptr, L"markui station", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                kFrameRect, nullptr, 0)) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    for (const auto& view : m_views) {
        auto* doc = dynamic_cast<CSimDoc*>(view->GetBaseDoc());
        // Views adopted before the frame had a window get theirs now, with the same rectangle and
        // ID rule as in AdoptLocked.
        if (doc && !view->GetSafeHwnd()) {
            view->Create(nullptr, doc->GetTitle(), WS_CHILD | WS_BORDER, kViewRect, this,
                         kFirstViewId + doc->GetDocID());
        }
    }
    ShowActiveViewLocked();
    if (m_nTimerPeriod != 0)
        SetTimer(kFrameTimerId, m_nTimerPeriod);
    return true;
}

// An empty handler removes the command. OnCommand reads the map without the lock, so changes
// belong on the window's thread.
void CSimFrame::SetFrameCommand(UINT nID, std::function<void()> handler) {
    if (handler) {
        m_commands[nID] = std::move(handler);
    } else {
        m_commands.erase(nID);
    }
}

BOOL CSimFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A menu pick or a click (code 0); a button's other notifications are no command.
    const auto found = HIWORD(wParam) == 0 ? m_commands.find(LOWORD(wParam)) : m_commands.end();
    if (found == m_commands.end()) {
        return CBaseFrame::OnCommand(wParam, lParam);
    }
    // A copy: the command may open a modal dialog, during which commands can change.
    const std::function<void()> handler = found->second;
    handler();
    return TRUE;
}

void CSimFrame::SetKeyCommand(UINT nVirtualKey, std::function<void()> command) {
    if (command)
        m_keyCommands[nVirtualKey] = std::move(command);
    else
        m_keyCommands.erase(nVirtualKey);
}

BOOL CSimFrame::PreTranslateMessage(MSG* pMsg) {
    // GetKeyState returns a negative value while a key is down, so a binding applies only to a key
    // pressed without Ctrl, Shift or Alt.
    if (pMsg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0 &&
        GetKeyState(VK_MENU) >= 0) {
        auto bound = m_keyCommands.find(static_cast<UINT>(pMsg->wParam));
        if (bound != m_keyCommands.end()) {
            // Copied as in OnCommand, since the command may rebind or remove its own key while it
            // runs.
            const std::function<void()> command = bound->second;
            command();
            // TRUE ends the message here, so the focused control does not get the key as well.
            return TRUE;
        }
    }
    return CBaseFrame::PreTranslateMessage(pMsg);
}

// LPARAM: the address of the identifier (a CString, valid only during the call).
LRESULT CSimFrame::OnSelectedDeviceMessage(WPARAM, LPARAM lParam) {
    // A null address is ignored. SetCurDevID assigns the string to the frame's own member, so the
    // sender's object is not needed after the return.
    if (const auto* id = reinterpret_cast<const CString*>(lParam))
        OnDeviceSelChanged(*id);
    return 0;
}

LRESULT CSimFrame::OnAssociationMessage(WPARAM, LPARAM) {
    OnAssociationChanged();
    return 0;
}

void CSimFrame::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kFrameTimerId)
        OnFrameTimer();
}

}  // namespace sim
