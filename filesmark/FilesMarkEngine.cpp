/*
 * Polls the inputs of the plan's devices on a worker thread and hands the documents of matching
 * items to the device service for marking. BuildJobs prepares the job list and turn counts, then
 * StartWorker launches RunWorker. Each pass settles ended work, empties the job shapes, polls the
 * devices and, if one triggered, calls HandOver. PollDevice decides whether a reading is a
 * trigger, and GetDocShapes picks the items by mode and fills the jobs. Handed-over shapes wait in
 * m_handedOver until SettleEnded closes them. Only the trigger records have a lock, so jobs, turn
 * counts and handed-over work must not be touched from outside while the worker runs.
 */
#include "filesmark/FilesMarkEngine.h"

#include <algorithm>
#include <climits>

#include "core/RunLog.h"
#include "filesmark/ItemRunReport.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/Lang.h"
#include "host/MarkerState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"

namespace {

// Inputs and outputs count from 0, so 7 is the eighth one.
constexpr int kHighestInput = 7;

bool SameDevice(const CString& a, const CString& b) {
    return a.CompareNoCase(b) == 0;
}

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

}  // namespace

// The auto-reset event starts signalled and serves as a lock: a wait takes it and SetEvent gives
// it back. Unlike a critical section it is not recursive, so taking it twice on one thread would
// block forever.
CFilesMarkEngine::CFilesMarkEngine() : m_hTriggerLock(CreateEvent(nullptr, FALSE, TRUE, nullptr)) {}

// The flag must drop first, or the join would wait on a loop that keeps going. The event is closed
// last because the worker uses it until it ends.
CFilesMarkEngine::~CFilesMarkEngine() {
    SetRunning(false);
    JoinWorker();
    CloseHandle(m_hTriggerLock);
}

void CFilesMarkEngine::SetHost(CBaseMarkMgr* pMarkMgr, CBaseFrame* pFrame) {
    m_pMarkMgr = pMarkMgr;
    m_pFrame = pFrame;
}

// ---- Start and stop (user-interface thread) ----------------------------------------------------

void CFilesMarkEngine::BuildJobs(const std::vector<tagFileItem>& items) {
    m_jobs.clear();
    // Counts belong to items by their index in this list, so the worker must be started with the
    // same items in the same order. Every build restarts the in-turn rotation.
    m_turnCounts.assign(items.size(), 0);
    for (const tagFileItem& item : items) {
        tagDocItem entry;
        entry.m_strPath = item.m_strFileName.StdString();
        entry.m_shapes = item.ShapePointers();
        entry.m_pens = item.m_pens;
        tagDevDocs* job = nullptr;
        for (tagDevDocs& existing : m_jobs) {
            if (existing.m_strDevID == item.m_strDevID) {
                job = &existing;
                break;
            }
        }
        if (!job) {
            m_jobs.push_back(tagDevDocs{item.m_strDevID, {std::move(entry)}});
            continue;
        }
        // A path listed twice for one device is kept once, with the shapes and pens of the first
        // item that names it.
        bool bKnown = false;
        for (const tagDocItem& doc : job->m_docs) {
            bKnown = bKnown || doc.m_strPath == entry.m_strPath;
        }
        if (!bKnown) {
            job->m_docs.push_back(std::move(entry));
        }
    }
}

// Meaningful only after BuildJobs and before the worker's first pass, since that pass empties the
// shape list of every document.
std::vector<CString> CFilesMarkEngine::EmptyDocuments() const {
    std::vector<CString> paths;
    for (const tagDevDocs& job : m_jobs) {
        for (const tagDocItem& doc : job.m_docs) {
            if (doc.m_shapes.empty()) {
                paths.emplace_back(doc.m_strPath);
            }
        }
    }
    return paths;
}

bool CFilesMarkEngine::StartWorker(const std::vector<tagFileItem>* pItems,
                                   const tagEngineSetup& setup) {
    // The handle stays set even when the worker has returned by itself, so JoinWorker must run
    // before another start.
    if (m_hWorker || !pItems) {
        return false;
    }
    // Only the pointer is kept, so the vector must outlive the worker and stay unchanged while it
    // runs. The running flag must be set beforehand too, because the worker's loop ends as soon as
    // it finds it cleared.
    m_pItems = pItems;
    m_setup = setup;
    m_hWorker = platform::StartThread([this] { return static_cast<DWORD>(ThreadIOTest(this)); });
    return m_hWorker != nullptr;
}

// Does not clear the running flag itself; with the flag still set, the wait could last
// indefinitely.
void CFilesMarkEngine::JoinWorker() {
    if (!m_hWorker) {
        return;
    }
    // The worker only posts to this thread, but the device service or the frame may send to
    // it while the worker is inside one of their calls.
    platform::WaitPumpingSent(m_hWorker, INFINITE);
    CloseHandle(m_hWorker);
    m_hWorker = nullptr;
}

void CFilesMarkEngine::DriveReadyOutputs(CBaseMarkMgr* pMarkMgr, int nReadyPort, int nReadyLevel,
                                         bool bActive) {
    // The ready port counts from 1 to 8 and maps to outputs 0 to 7; 0 or less means there is none.
    if (!pMarkMgr || nReadyPort < 1 || nReadyPort > kHighestInput + 1) {
        return;
    }
    // The inactive state is the opposite level: with ready level 0, active drives the output to 0
    // and inactive to 1.
    const bool bHigh = bActive ? nReadyLevel == 1 : nReadyLevel == 0;
    for (const tagDevPar& device : pMarkMgr->GetAllDevices(1, 1)) {
        pMarkMgr->SetPortOutput(device.m_strDevID, nReadyPort - 1, bHigh ? 1 : 0, -1);
    }
}

// Keeps plan order and the first spelling of each id. The size of this list is what HandOver
// compares the triggered devices with.
std::vector<CString> CFilesMarkEngine::CollectPlanDevices(const std::vector<tagFileItem>& items) {
    std::vector<CString> devices;
    for (const tagFileItem& item : items) {
        bool bKnown = false;
        for (const CString& device : devices) {
            bKnown = bKnown || SameDevice(device, item.m_strDevID);
        }
        if (!bKnown) {
            devices.push_back(item.m_strDevID);
        }
    }
    return devices;
}

// ---- The worker
// ----------------------------------------------------------------------------------

unsigned CFilesMarkEngine::ThreadIOTest(void* pEngine) {
    static_cast<CFilesMarkEngine*>(pEngine)->RunWorker();
    return 0;
}

void CFilesMarkEngine::RunWorker() {
    const int nStartPort = m_setup.m_nStartPort;
    // Start port 3 gives mask 0x0008; without a start port the mask is 0.
    const uint16_t wStartMask = nStartPort >= 0 ? static_cast<uint16_t>(1u << nStartPort) : 0;
    const bool bPulse = m_setup.m_nPulsePattern == 1;
    // The configured interval counts in pulse mode only. Level mode falls back to 1 ms, so in
    // practice it may trigger again on nearly every pass.
    const uint32_t dwInterval =
        bPulse && m_setup.m_nTimeInterval > 0 ? static_cast<uint32_t>(m_setup.m_nTimeInterval) : 1;
    const std::vector<CString> planDevices = CollectPlanDevices(*m_pItems);
    if (planDevices.empty() || !m_pMarkMgr) {
        return;
    }
    if (IsRunning()) {
        DriveReadyOutputs(m_pMarkMgr, m_setup.m_nReadyPort, m_setup.m_nReadyLevel, true);
    }
    // Until a first reading the watched value is "idle": the start input high, or every input
    // high without a start port.
    std::vector<tagPolledDevice> polled =
        BuildPolledDevices(planDevices, nStartPort < 0 ? kPolledInputs : wStartMask);
    std::vector<uint16_t> states;
    while (IsRunning()) {
        // Settling works on the shape pointers kept in m_handedOver, so emptying the job lists
        // below takes nothing away from it.
        SettleEnded(false);
        m_runReport.Ended(false);
        // DoMark is given the whole job list, so shapes left from an earlier pass would be handed
        // over again for a device that did not trigger in this one.
        for (tagDevDocs& job : m_jobs) {
            for (tagDocItem& doc : job.m_docs) {
                doc.m_shapes.clear();
            }
        }
        int nMatched = 0;
        states.clear();
        for (tagPolledDevice& device : polled) {
            if (!IsRunning()) {
                break;
            }
            if (PollDevice(device, wStartMask, dwInterval, states)) {
                ++nMatched;
            }
        }
        if (nMatched > 0) {
            HandOver(nMatched, planDevices.size(), states);
        }
        Sleep(kPollSleepMs);
    }
    m_runReport.Ended();
}

// A plan device the service does not list is left out, but still counts among the plan devices:
// with two planned and one listed, every hand-over is logged as a miss. The service's spelling of
// the id is kept, which gives the case-sensitive trigger map one key per device.
std::vector<CFilesMarkEngine::tagPolledDevice> CFilesMarkEngine::BuildPolledDevices(
    const std::vector<CString>& planDevices, uint16_t wStartWatch) {
    const std::vector<tagDevPar> devices = m_pMarkMgr->GetAllDevices(1, 1);
    std::vector<tagPolledDevice> polled;
    for (const CString& planDevice : planDevices) {
        for (const tagDevPar& device : devices) {
            if (SameDevice(device.m_strDevID, planDevice)) {
                polled.push_back(tagPolledDevice{device.m_strDevID, wStartWatch, false});
                break;
            }
        }
    }
    return polled;
}

bool CFilesMarkEngine::PollDevice(tagPolledDevice& device, uint16_t wStartMask, uint32_t dwInterval,
                                  std::vector<uint16_t>& states) {
    const int nInputs = m_pMarkMgr->GetInPortState(device.m_strDevID, true);
    // An unknown device or a lost link answers -1: that is no reading, never a pattern (masked,
    // it would read as every input high and could trigger an item on a broken link).
    if (nInputs < 0) {
        if (!device.m_bNoReading) {
            device.m_bNoReading = true;
            CRunLog::Instance()->Write(kRunLogWarning,
                                       L"CDlgFilesMark::ThreadIOTest NO INPUT READING %s",
                                       device.m_strDevID);
        }
        return false;
    }
    device.m_bNoReading = false;
    const uint16_t wState = static_cast<uint16_t>(nInputs & kPolledInputs);
    // With a start port only its bit is watched, so changes on other inputs make no edge; without
    // one, a change on any polled input does.
    const uint16_t wWatched = m_setup.m_nStartPort >= 0 ? (wState & wStartMask) : wState;
    states.push_back(wState);
    // Pulse mode looks for items only when the watched value changes. With start port 2, a fall
    // from 4 to 0 is examined once, and further readings of 0 return here until the input has gone
    // high again.
    if (m_setup.m_nPulsePattern == 1 && wWatched == device.m_wLastWatched) {
        return false;
    }
    bool bTriggered = false;
    const uint32_t dwNow = GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010
    // it gives 32 ms. The gap must exceed the interval, so with 50 a trigger passes after 51 ms
    // but not after 50.
    if (dwNow - LastTriggerTick(device.m_strDevID) > dwInterval) {
        // This loop only finds out whether some item matches, and the first match ends it;
        // GetDocShapes goes through the items again and chooses by mode. A device thus triggers at
        // most once per pass.
        for (const tagFileItem& item : *m_pItems) {
            if (!IsRunning()) {
                break;
            }
            if (SameDevice(item.m_strDevID, device.m_strDevID) &&
                IsMatchIOStatus(item.m_ports, wState)) {
                const uint16_t wPrevious = RecordTrigger(device.m_strDevID, dwNow, wState);
                GetDocShapes(m_setup.m_nMode, device.m_strDevID, wState, wPrevious);
                bTriggered = true;
                platform::Metrics().CountIoTrigger(WideToUtf8(device.m_strDevID.View()));
                break;
            }
        }
    }
    // Stored even if the interval was too short or no item matched: that edge is used up, and
    // pulse mode then waits for another change.
    device.m_wLastWatched = wWatched;
    return bTriggered;
}

void CFilesMarkEngine::HandOver(int nMatched, size_t nPlanDevices,
                                const std::vector<uint16_t>& states) {
    if (!states.empty()) {
        CString line;
        for (uint16_t wState : states) {
            line.AppendFormat(L"%d ", static_cast<int>(wState));
        }
        CRunLog::Instance()->Write(kRunLogWarning, L"%s", line);
    }
    bool bOk = true;
    bool bStatusPosted = false;
    // Every job is checked, including those of devices that did not trigger, and one failure keeps
    // the whole run from DoMark. The loop still goes on, so further door or ready messages are
    // posted as well.
    for (const tagDevDocs& job : m_jobs) {
        if (!IsRunning()) {
            break;
        }
        const int nIndex = m_pMarkMgr->GetDeviceByID(job.m_strDevID);
        tagDevStatus status;
        if (nIndex < 0 || !(m_pFrame ? m_pFrame->GetDevStatus(nIndex, status)
                                     : m_pMarkMgr->GetDevStatus(nIndex, status))) {
            bOk = false;
        } else if (!status.m_bDoorClosed) {
            PostText(kReportMessage, Text(L"IDS_ERR_DOOROPEN"));
            bOk = false;
        } else if (!status.m_bReady) {
            PostText(kReportMessage, status.m_strMessage);
            bOk = false;
        } else {
            // Only the documents handed over with shapes are marked now: the others would
            // show as marking while their devices wait. The pause lets each text be seen
            // before the next; the last one stays until the run is handed over, so none
            // follows it and the edge reaches the device service a pause sooner.
            for (const tagDocItem& doc : job.m_docs) {
                if (!IsRunning()) {
                    break;
                }
                if (!doc.m_shapes.empty()) {
                    if (bStatusPosted) {
                        Sleep(kStatusPauseMs);
                    }
                    PostText(kStatusMessage, Text(L"IDS_MARKING") + CString(doc.m_strPath));
                    bStatusPosted = true;
                }
            }
        }
    }
    // The flag is read again because a stop may have come during the pauses above.
    if (bOk && IsRunning()) {
        m_ctlData.m_nTag = tagMarkCtlData::kRecordTag;
        m_ctlData.m_bMulMark = true;
        m_ctlData.m_nRedLight = 0;
        m_ctlData.m_nContinuous = 0;
        m_ctlData.m_nMarkCount = 1;
        m_ctlData.m_nDownload = 0;
        // The frame is a window of the user-interface thread: its lock is asked for there.
        if (m_setup.m_hNotify) {
            PostMessage(m_setup.m_hNotify, kLockFrameMessage, 0, 0);
        }
        // Must follow the control data, which the shapes are prepared with, and precede DoMark, so
        // that the counts are taken before marking begins. The entries stay in m_handedOver even
        // if DoMark refuses, and SettleEnded closes them once the device is not busy.
        PrepareHandOver();
        if (m_pMarkMgr->DoMark(m_jobs, &m_ctlData, nullptr, true))
            m_runReport.Started(m_pFrame, *m_pMarkMgr, m_jobs, m_ctlData,
                                ItemRunSource(m_setup.m_strPlanPath, m_jobs, *m_pItems));
        PostText(kStatusMessage, Text(L"IDS_WAIT_IO_MESSAGE"));
    }
    // Compares devices, not items: two triggered out of three planned is a miss. It is checked
    // even when the hand-over was refused.
    if (static_cast<size_t>(nMatched) != nPlanDevices) {
        CRunLog::Instance()->Write(kRunLogTrace, L"CDlgFilesMark::ThreadIOTest MISS OUT");
        platform::Metrics().CountMissedTrigger();
    }
}

// Variable text takes the value each part is marked with, as for a run from the control bar;
// the device's count then tells, once it stops marking, how far serial numbers advance.
void CFilesMarkEngine::PrepareHandOver() {
    for (const tagDevDocs& job : m_jobs) {
        // The count is read once per device, so all its shapes are prepared from the same starting
        // number.
        tagHandedOver handed{job.m_strDevID, m_pMarkMgr->GetMarkCount(job.m_strDevID), {}};
        for (const tagDocItem& doc : job.m_docs) {
            // The pointers are copied because the next pass empties the job's own lists while the
            // device may still be marking.
            handed.m_shapes.insert(handed.m_shapes.end(), doc.m_shapes.begin(), doc.m_shapes.end());
        }
        for (CBaseShape* shape : handed.m_shapes) {
            shape->PrepareBeforeMark(m_ctlData, handed.m_nCountBefore);
        }
        if (!handed.m_shapes.empty()) {
            m_handedOver.push_back(std::move(handed));
        }
    }
}

// A device that marks takes no new work (GetDocShapes skips it), so a document is settled before
// it can be handed over again, and each part gets the next number.
void CFilesMarkEngine::SettleEnded(bool bAll) {
    bool bSettled = false;
    for (auto it = m_handedOver.begin(); it != m_handedOver.end();) {
        tagMarkerState state;
        // With bAll the state is not even asked for, and work on a busy device is closed with the
        // count reached so far.
        if (!bAll && IsBusyState(m_pMarkMgr->GetMarkState(it->m_strDevID, state))) {
            ++it;
            continue;
        }
        const int nCountAfter = m_pMarkMgr->GetMarkCount(it->m_strDevID);
        for (CBaseShape* shape : it->m_shapes) {
            shape->CleanupAfterMark(it->m_nCountBefore, nCountAfter, m_ctlData);
        }
        m_settledShapes.insert(m_settledShapes.end(), it->m_shapes.begin(), it->m_shapes.end());
        it = m_handedOver.erase(it);
        bSettled = true;
    }
    // One message covers all devices settled in this call, and it is posted so the worker does not
    // wait for the window.
    if (bSettled && m_setup.m_hNotify) {
        PostMessage(m_setup.m_hNotify, kSettledMessage, 0, 0);
    }
}

// Closes what is left whether or not a device is still busy. It changes m_handedOver without a
// lock, so the worker must have ended.
void CFilesMarkEngine::SettleHandedOver() {
    if (m_pMarkMgr) {
        SettleEnded(true);
    }
}

void CFilesMarkEngine::MarkSettledItems(std::vector<tagFileItem>& items) {
    // Sorted for the binary search below. The settled pointers are compared by address only, and
    // one settled shape is enough to flag its item.
    std::sort(m_settledShapes.begin(), m_settledShapes.end());
    for (tagFileItem& item : items) {
        for (const ItemShapePtr& shape : item.m_shapes) {
            if (std::binary_search(m_settledShapes.begin(), m_settledShapes.end(), shape.get())) {
                item.m_bDocumentAdvanced = true;
                break;
            }
        }
    }
    m_settledShapes.clear();
}

// ---- Matching and job filling (worker)
// -----------------------------------------------------------

bool CFilesMarkEngine::IsMatchIOStatus(const std::vector<tagFileItem::tagCtlPort>& conditions,
                                       uint16_t wState, uint16_t wUnused) const {
    (void)wUnused;
    const int nStartPort = m_setup.m_nStartPort;
    // The start signal is active low, so a high start input rules out a match before any condition
    // is read.
    if (nStartPort >= 0 && (wState >> nStartPort) & 1u) {
        return false;
    }
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (conditions[i] == tagFileItem::kPortIgnored) {
            continue;
        }
        // Inputs past the sixteenth do not exist in the reading and count as low. For example,
        // conditions low, high and the rest ignored match 0x02 but not 0x03; a list with nothing
        // but ignored entries matches any reading that passes the start check.
        const bool bHigh = i < 16 && ((wState >> i) & 1u) != 0;
        if (bHigh != (conditions[i] == tagFileItem::kPortHigh)) {
            return false;
        }
    }
    return true;
}

void CFilesMarkEngine::GetDocShapes(int nMode, const CString& strDevID, uint16_t wState,
                                    uint16_t wPrevious) {
    (void)wPrevious;
    if (tagDevDocs* job = FindJob(strDevID)) {
        for (tagDocItem& doc : job->m_docs) {
            doc.m_shapes.clear();
        }
    }
    int nRemembered = -1;
    int nSmallestTurn = INT_MAX;
    const std::vector<tagFileItem>& items = *m_pItems;
    for (size_t i = 0; i < items.size(); ++i) {
        const tagFileItem& item = items[i];
        if (!SameDevice(item.m_strDevID, strDevID)) {
            continue;
        }
        CBaseMarker* marker = m_pMarkMgr->GetMarkerByDevID(strDevID);
        if (!marker) {
            continue;
        }
        // A marker that reports itself ready but takes no new work now (it is marking) lets
        // the trigger pass unmarked.
        tagMarkerState record;
        if (marker->IsReady(1) && marker->GetStateRecord(record) && record.m_byAccept == 0) {
            continue;
        }
        if (!IsMatchIOStatus(item.m_ports, wState)) {
            continue;
        }
        if (nMode == kModeInTurn) {
            // The strict comparison gives ties to the earlier item: among matching items with
            // counts 1, 0 and 0, the second is taken. Items that do not match keep their count and
            // do not compete.
            if (m_turnCounts[i] < nSmallestTurn) {
                nSmallestTurn = m_turnCounts[i];
                nRemembered = static_cast<int>(i);
            }
            continue;
        }
        FillJob(strDevID, item);
        // First mode stops at the first match. Any mode other than first and in turn fills the job
        // with every matching item.
        if (nMode == kModeFirst) {
            break;
        }
    }
    // The turn is counted only after the search, when the least used match is known.
    if (nMode == kModeInTurn && nRemembered >= 0) {
        m_turnCounts[nRemembered] += m_ctlData.m_nMarkCount;
        FillJob(strDevID, items[nRemembered]);
    }
}

void CFilesMarkEngine::FillJob(const CString& strDevID, const tagFileItem& item) {
    tagDevDocs* job = FindJob(strDevID);
    if (job) {
        tagDocItem* entry = nullptr;
        for (tagDocItem& doc : job->m_docs) {
            if (!entry && item.m_strFileName.CompareNoCase(doc.m_strPath.c_str()) == 0) {
                entry = &doc;
            }
        }
        if (entry) {
            // Only the shapes are replaced; the pens stay as they were. Two items with the same
            // path share this entry, so the one filled last decides.
            entry->m_shapes = item.ShapePointers();
        } else {
            job->m_docs.push_back(
                tagDocItem{item.m_strFileName.StdString(), item.ShapePointers(), item.m_pens});
        }
    } else {
        m_jobs.push_back(tagDevDocs{
            strDevID,
            {tagDocItem{item.m_strFileName.StdString(), item.ShapePointers(), item.m_pens}}});
        for (const ItemShapePtr& shape : item.m_shapes) {
            shape->PrepareBeforeMark(m_ctlData, 0);
        }
    }
    m_pMarkMgr->AssocDocToDev(item.m_strFileName, strDevID);
}

// The pointer leads into m_jobs and is no longer valid once a job is added.
tagDevDocs* CFilesMarkEngine::FindJob(const CString& strDevID) {
    for (tagDevDocs& job : m_jobs) {
        if (SameDevice(job.m_strDevID, strDevID)) {
            return &job;
        }
    }
    return nullptr;
}

// ---- Trigger records
// -----------------------------------------------------------------------------

void CFilesMarkEngine::LockTriggers() {
    WaitForSingleObject(m_hTriggerLock, INFINITE);
}

void CFilesMarkEngine::UnlockTriggers() {
    SetEvent(m_hTriggerLock);
}

// A device without a record gives 0, so its first trigger is measured against tick 0. The value is
// copied out under the lock, not referenced.
uint32_t CFilesMarkEngine::LastTriggerTick(const CString& strDevID) {
    LockTriggers();
    const auto found = m_triggers.find(strDevID.StdString());
    const uint32_t dwTick = found == m_triggers.end() ? 0 : found->second.m_dwLastTick;
    UnlockTriggers();
    return dwTick;
}

uint16_t CFilesMarkEngine::RecordTrigger(const CString& strDevID, uint32_t dwTick,
                                         uint16_t wState) {
    LockTriggers();
    // The first trigger of a device creates its record here; later ones overwrite it, after the
    // previous state has been saved for the caller.
    tagTriggerRecord& record = m_triggers[strDevID.StdString()];
    const uint16_t wPrevious = record.m_wLastState;
    record.m_wLastState = wState;
    record.m_dwLastTick = dwTick;
    UnlockTriggers();
    return wPrevious;
}

void CFilesMarkEngine::PostText(UINT nMessage, const CString& strText) const {
    // Without a window to notify, the text is dropped and the worker carries on.
    if (m_setup.m_hNotify) {
        platform::PostMessageWith(m_setup.m_hNotify, nMessage, 0, strText);
    }
}
