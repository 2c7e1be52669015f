/*
 * Manages a list of simulated cards, each paired with a marker, and answers the host's calls on
 * devices, documents, marking and ports by finding the card and passing the call on. Marking calls
 * turn documents into run plans with computed times; the cards keep the run state, and an engine
 * thread moves them on until their next due time. One lock guards the slot list, the time scale,
 * the parameter manager pointer and the listener. Lookups release it before the card is used, so
 * helpers that take it must be called without holding it. Where it is held while entering a card,
 * the order is manager first, then card.
 */
#include "sim/device/SimMarkMgr.h"

#include <algorithm>
#include <cmath>

#include "host/BaseShape.h"
#include "host/ParaMgr.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"

namespace {

// Sums the straight distances between neighbouring points. A closed square of side 10 given as 4
// points yields 3 * 10 from the loop plus 10 for the closing side, so 40. Paths with fewer than
// two points add nothing.
double PathLength(const std::vector<tagPathData>& paths) {
    double dLength = 0.0;
    for (const tagPathData& path : paths) {
        const std::vector<tagPathPoint>& pts = path.m_points;
        for (size_t i = 1; i < pts.size(); ++i) {
            dLength += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
        }
        // Needs three points: with two, the closing segment would only run back over the same line
        // and double its length.
        if (path.m_bClosed && pts.size() > 2) {
            dLength += std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y);
        }
    }
    return dLength;
}

// The engine's longest sleep while a run or download is due; a safety net only, since every
// change wakes it.
constexpr DWORD kEngineMaxWaitMs = 1000;

}  // namespace

CSimMarkMgr::CSimMarkMgr(CParaMgr* pParaMgr) : m_pParaMgr(pParaMgr) {
    // Auto-reset and initially not set. It must exist before the thread starts, since the engine
    // loop waits on it at the end of its first pass.
    m_hWake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hEngine = platform::StartThread([this] { return EngineLoop(); });
}

CSimMarkMgr::~CSimMarkMgr() {
    // The flag goes up before the event is set. The other way round, the engine could wake, still
    // read false and go back to a wait without time-out, and the join below would hang.
    m_bStopEngine.store(true);
    SetEvent(m_hWake);
    // The engine uses the cards and the wake event until it returns, so nothing may be closed or
    // destroyed before this wait ends.
    WaitForSingleObject(m_hEngine, INFINITE);
    CloseHandle(m_hEngine);
    CloseHandle(m_hWake);
}

// ---- Simulation ----

CSimCard* CSimMarkMgr::AddCard(const SimCardConfig& config) {
    // An empty ID cannot name a card, because StopMark, GetMarkCount and similar calls take it to
    // mean all cards.
    if (config.m_strDevID.IsEmpty()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_slots.size() >= static_cast<size_t>(kMarkerSlots)) {
        return nullptr;
    }
    // IDs are unique without regard to case. The lookups compare the same way and stop at the
    // first match, so a second card with that ID could not be reached by it.
    for (const Slot& slot : m_slots) {
        if (slot.m_card->GetDevID().CompareNoCase(config.m_strDevID) == 0) {
            return nullptr;
        }
    }
    Slot slot;
    // The card lives on the heap, so its address stays the same when the slot is moved or the
    // vector grows. The marker built on it and the pointers handed out depend on that.
    slot.m_card = std::make_unique<CSimCard>(config);
    slot.m_card->SetTimeScale(m_dTimeScale);
    slot.m_card->SetChangeListener(m_onCardChange);
    slot.m_marker = std::make_unique<CSimMarker>(*slot.m_card);
    m_slots.push_back(std::move(slot));
    return m_slots.back().m_card.get();
}

// Gives the listener to the present cards and keeps it for those added later. Cards call it with
// their own lock held, while this class enters cards with the manager lock held, so a listener
// that calls back into the manager could deadlock.
void CSimMarkMgr::SetCardChangeListener(std::function<void()> onChange) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onCardChange = std::move(onChange);
    for (const Slot& slot : m_slots) {
        slot.m_card->SetChangeListener(m_onCardChange);
    }
}

// Returns a pointer that the manager still owns, or null for an unknown ID. It is used after the
// lock is released, which works because no method here removes a slot.
CSimCard* CSimMarkMgr::GetCard(const CString& strDevID) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Slot& slot : m_slots) {
        if (slot.m_card->GetDevID().CompareNoCase(strDevID) == 0) {
            return slot.m_card.get();
        }
    }
    return nullptr;
}

CSimCard* CSimMarkMgr::GetCardAt(int nIndex) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nIndex < 0 || nIndex >= static_cast<int>(m_slots.size())) {
        return nullptr;
    }
    return m_slots[static_cast<size_t>(nIndex)].m_card.get();
}

int CSimMarkMgr::GetCardCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_slots.size());
}

void CSimMarkMgr::SetTimeScale(double dScale) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Negative values and NaN become 0, as the comparison is false for both. Mark times that
    // CalcMarkMs already put into a run plan are not computed again.
    m_dTimeScale = dScale > 0.0 ? dScale : 0.0;
    for (const Slot& slot : m_slots) {
        slot.m_card->SetTimeScale(m_dTimeScale);
    }
}

double CSimMarkMgr::GetTimeScale() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dTimeScale;
}

void CSimMarkMgr::SetParaMgr(CParaMgr* pParaMgr) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pParaMgr = pParaMgr;
}

// Adds up outline length / pen speed * repeat count per shape, then applies the time scale. An
// outline of 100 units at 500 units/s with count 2 takes 0.4 s: 400 ms at scale 1, 200 ms at scale
// 0.5. It takes the manager lock through GetTimeScale, so the caller must not hold it.
uint32_t CSimMarkMgr::CalcMarkMs(const tagDocItem& doc) {
    const tagPenPar defaultPen;
    double dSeconds = 0.0;
    for (CBaseShape* pShape : doc.m_shapes) {
        if (pShape == nullptr || pShape->GetShapeKind() == CBaseShape::kKindDocParam) {
            continue;
        }
        const int nPen = pShape->GetPenIndex();
        // A pen index outside the document's pen list falls back to a default pen, so the shape
        // still counts.
        const tagPenPar& pen = nPen >= 0 && nPen < static_cast<int>(doc.m_pens.size())
                                   ? doc.m_pens[static_cast<size_t>(nPen)]
                                   : defaultPen;
        if (pen.m_nSwitch == 0) {
            continue;
        }
        std::vector<tagPathData> paths;
        pShape->GetOutLinePath(paths);
        // A pen without a usable speed marks at 1 unit/s rather than dividing by zero.
        const double dSpeed = pen.m_fSpeed > 0.0f ? pen.m_fSpeed : 1.0;
        // A repeat count below 1 counts as one pass.
        dSeconds += PathLength(paths) / dSpeed * std::max(1, pen.m_nMachineCount);
    }
    const double dMs = dSeconds * 1000.0 * GetTimeScale();
    // Written as a negated comparison so that NaN and infinity also end up at the cap, which keeps
    // the conversion to 32 bits below in range.
    if (!(dMs < 4.0e9)) {
        return 4000000000u;
    }
    // Rounds up and never returns 0: 0.2 ms becomes 1 ms, and so does a document without any
    // outline or a time scale of 0.
    return std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(dMs)));
}

// ---- Devices ----

std::vector<CSimCard*> CSimMarkMgr::CardsSnapshot() {
    // Copies the pointers in slot order, so callers can work on the cards without holding the
    // manager lock. A position in the copy equals the slot index.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CSimCard*> cards;
    for (const Slot& slot : m_slots) {
        cards.push_back(slot.m_card.get());
    }
    return cards;
}

int CSimMarkMgr::IndexOf(const CString& strDevID) {
    if (strDevID.IsEmpty()) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].m_card->GetDevID().CompareNoCase(strDevID) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// With the connected filter on, positions in the result can differ from slot indexes. If card 0
// has lost its link, card 1 comes first here, while GetDeviceByID still returns 1 for it.
std::vector<tagDevPar> CSimMarkMgr::GetAllDevices(int bConnectedOnly, int bWithDocs) {
    std::vector<tagDevPar> devices;
    for (CSimCard* pCard : CardsSnapshot()) {
        if (bConnectedOnly != 0 && !pCard->IsConnected()) {
            continue;
        }
        devices.push_back(pCard->GetDevPar(bWithDocs != 0));
    }
    return devices;
}

int CSimMarkMgr::GetDeviceByID(const CString& strDevID) {
    return IndexOf(strDevID);
}

// Leaves status untouched when the index is out of range, unlike GetDevAliasName, which clears its
// output for an unknown device.
bool CSimMarkMgr::GetDevStatus(int nDevIdx, tagDevStatus& status) {
    CSimCard* pCard = GetCardAt(nDevIdx);
    if (pCard == nullptr) {
        return false;
    }
    status = pCard->GetStatus();
    return true;
}

bool CSimMarkMgr::GetDevAliasName(const CString& strDevID, CString& strAlias) {
    CSimCard* pCard = GetCard(strDevID);
    strAlias = pCard != nullptr ? pCard->GetAlias() : CString();
    return pCard != nullptr;
}

bool CSimMarkMgr::SetDevAliasName(const CString& strDevID, const CString& strAlias) {
    CSimCard* pCard = GetCard(strDevID);
    if (pCard != nullptr) {
        pCard->SetAlias(strAlias);
    }
    return pCard != nullptr;
}

bool CSimMarkMgr::SetDevPower(const CString& strDevID, bool bOn) {
    CSimCard* pCard = GetCard(strDevID);
    if (pCard != nullptr) {
        pCard->SetPower(bOn);
    }
    return pCard != nullptr;
}

bool CSimMarkMgr::IsFirstCardRestricted() {
    CSimCard* pFirst = GetCardAt(0);
    // Having no card at all counts as restricted.
    return pFirst == nullptr || pFirst->IsRestricted() ||
           !tagDevPar::IsOfflineCardType(pFirst->GetCardType());
}

// ---- Markers ----

CBaseMarker* CSimMarkMgr::GetMarker(int nSlot) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nSlot < 0 || nSlot >= static_cast<int>(m_slots.size())) {
        return nullptr;
    }
    return m_slots[static_cast<size_t>(nSlot)].m_marker.get();
}

CBaseMarker* CSimMarkMgr::GetMarkerByDevID(const CString& strDevID) {
    return GetDataMarkerByDevNo(strDevID);
}

CDataMarker* CSimMarkMgr::GetDataMarkerByDevNo(const CString& strDevID) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Slot& slot : m_slots) {
        if (slot.m_card->GetDevID().CompareNoCase(strDevID) == 0) {
            return slot.m_marker.get();
        }
    }
    return nullptr;
}

// ---- Association ----

void CSimMarkMgr::SetDevDocs(const std::vector<tagDevPar>& devices) {
    // Replaces each named card's document list and settings, and skips unknown IDs. Unlike
    // AssocDocToDev it does not take a document away from other cards, so one document may end up
    // on several; lookups then take the lowest slot.
    for (const tagDevPar& devPar : devices) {
        CSimCard* pCard = GetCard(devPar.m_strDevID);
        if (pCard == nullptr) {
            continue;
        }
        std::vector<CString> paths;
        for (const tagDocItem& item : devPar.m_docs) {
            paths.emplace_back(item.m_strPath.c_str());
        }
        pCard->SetDocs(paths);
        pCard->SetParName(devPar.m_strParName);
        pCard->SetAlias(devPar.m_strAlias);
        pCard->SetMainDev(devPar.m_nMainDev);
    }
}

bool CSimMarkMgr::AssocDocToDev(const CString& strDocPath, const CString& strDevID) {
    CSimCard* pTarget = GetCard(strDevID);
    // Checked before anything is changed, so a refused call leaves the document with its present
    // card.
    if (pTarget == nullptr || strDocPath.IsEmpty()) {
        return false;
    }
    for (CSimCard* pCard : CardsSnapshot()) {
        // A document moves rather than being shared: each other card that has it gets its list
        // back without it. The target is left out, so a document it already holds keeps its place.
        if (pCard != pTarget && pCard->HasDoc(strDocPath)) {
            std::vector<CString> paths;
            pCard->GetDocPaths(paths);
            paths.erase(
                std::remove_if(paths.begin(), paths.end(),
                               [&](const CString& s) { return s.CompareNoCase(strDocPath) == 0; }),
                paths.end());
            pCard->SetDocs(paths);
        }
    }
    pTarget->AssocDoc(strDocPath);
    return true;
}

bool CSimMarkMgr::DeAllDocFromDev(const CString& strDevID) {
    CSimCard* pCard = GetCard(strDevID);
    if (pCard != nullptr) {
        pCard->ClearDocs();
    }
    return pCard != nullptr;
}

bool CSimMarkMgr::AssocDocToFirstDev(const CString& strDocPath) {
    CSimCard* pFirst = GetCardAt(0);
    return pFirst != nullptr && AssocDocToDev(strDocPath, pFirst->GetDevID());
}

// Writes the index only on a hit. GetDevIdxByDocName relies on this by presetting -1.
CSimCard* CSimMarkMgr::FirstCardWithDoc(const CString& strDocPath, int* pIndex) {
    if (strDocPath.IsEmpty()) {
        return nullptr;
    }
    const std::vector<CSimCard*> cards = CardsSnapshot();
    for (size_t i = 0; i < cards.size(); ++i) {
        if (cards[i]->HasDoc(strDocPath)) {
            if (pIndex != nullptr) {
                *pIndex = static_cast<int>(i);
            }
            return cards[i];
        }
    }
    return nullptr;
}

CString CSimMarkMgr::GetDevNoByDocId(const CString& strDocPath) {
    CSimCard* pCard = FirstCardWithDoc(strDocPath, nullptr);
    return pCard != nullptr ? pCard->GetDevID() : CString();
}

CString CSimMarkMgr::GetFirstValidDevNoByDocId(const CString& strDocPath) {
    CSimCard* pCard = FirstCardWithDoc(strDocPath, nullptr);
    if (pCard != nullptr && pCard->IsConnected()) {
        return pCard->GetDevID();
    }
    // Falls back to the first connected card, whether or not it has the document. With the
    // document on a disconnected card 0 and card 1 connected, the result is card 1's ID.
    for (CSimCard* pOther : CardsSnapshot()) {
        if (pOther->IsConnected()) {
            return pOther->GetDevID();
        }
    }
    return CString();
}

int CSimMarkMgr::GetDevIdxByDocName(const CString& strDocPath) {
    int nIndex = -1;
    FirstCardWithDoc(strDocPath, &nIndex);
    return nIndex;
}

// ---- Card parameter sets ----

int CSimMarkMgr::CardParIndexOfName(const CString& strParName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pParaMgr == nullptr || m_pParaMgr->GetCardParList().empty()) {
        return -1;
    }
    const int nIndex = m_pParaMgr->FindCardPar(strParName);
    // An unknown name selects set 0, so -1 only means that there is no parameter manager or that
    // its list is empty.
    return nIndex >= 0 ? nIndex : 0;
}

int CSimMarkMgr::GetCardParIdxByDocName(const CString& strDocPath) {
    CSimCard* pCard = FirstCardWithDoc(strDocPath, nullptr);
    return CardParIndexOfName(pCard != nullptr ? pCard->GetParName() : CString());
}

int CSimMarkMgr::GetCardParIdxByDev(const CString& strDevID) {
    CSimCard* pCard = GetCard(strDevID);
    return CardParIndexOfName(pCard != nullptr ? pCard->GetParName() : CString());
}

tagCardPar* CSimMarkMgr::GetCardParByDocName(const CString& strDocPath) {
    const int nIndex = GetCardParIdxByDocName(strDocPath);
    // Locked only after the index is known, because that lookup takes the same non-recursive lock.
    // The pointer and range are tested again since either may have changed in between. The result
    // points into the parameter manager's list, which keeps ownership.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nIndex < 0 || m_pParaMgr == nullptr ||
        nIndex >= static_cast<int>(m_pParaMgr->GetCardParList().size())) {
        return nullptr;
    }
    return &m_pParaMgr->GetCardParList()[static_cast<size_t>(nIndex)];
}

// ---- Marking ----

bool CSimMarkMgr::DoMark(std::vector<tagDevDocs>& devDocs, tagMarkCtlData* pCtlData, void*,
                         bool bAsync) {
    const tagMarkCtlData ctlData = pCtlData != nullptr ? *pCtlData : tagMarkCtlData();
    if (ctlData.m_nDownload == 1) {
        return DoDownload(devDocs, ctlData);
    }
    // A synchronous call finishes its runs at once by completing their marks, which does not fit a
    // continuous or red-light run.
    if (!bAsync && (ctlData.m_nContinuous != 0 || ctlData.m_nRedLight != 0)) {
        return false;
    }
    const uint32_t dwWait = static_cast<uint32_t>(std::lround(kWaitMs * GetTimeScale()));
    bool bStarted = false;
    std::vector<CSimCard*> started;
    for (const tagDevDocs& entry : devDocs) {
        CSimCard* pCard = GetCard(entry.m_strDevID);
        if (pCard == nullptr) {
            continue;
        }
        SimRunPlan plan;
        plan.m_ctlData = ctlData;
        plan.m_dwWaitMs = bAsync ? dwWait : 0;
        for (const tagDocItem& doc : entry.m_docs) {
            // Documents without shapes are left out of the plan.
            if (!doc.m_shapes.empty()) {
                plan.m_docs.push_back(SimRunDoc{CString(doc.m_strPath.c_str()), CalcMarkMs(doc)});
            }
        }
        // One card that starts is enough for a true result; unknown or refusing cards do not stop
        // the others.
        if (pCard->StartRun(plan)) {
            bStarted = true;
            started.push_back(pCard);
        }
    }
    // Runs are completed only after every card has had its chance to start, so the cards of one
    // call start together.
    if (!bAsync) {
        for (CSimCard* pCard : started) {
            pCard->CompleteRun();
        }
    }
    // The engine may be in a wait without time-out or one based on older due times. Waking it
    // makes it read the new runs' due times.
    WakeEngine();
    return bStarted;
}

bool CSimMarkMgr::DoDownload(std::vector<tagDevDocs>& devDocs, const tagMarkCtlData& ctlData) {
    bool bTaken = false;
    for (const tagDevDocs& entry : devDocs) {
        CSimCard* pCard = GetCard(entry.m_strDevID);
        int nDocs = 0;
        for (const tagDocItem& doc : entry.m_docs) {
            // Only documents with shapes are counted. A count of 0 is still handed over, and the
            // card decides what to do with it.
            nDocs += doc.m_shapes.empty() ? 0 : 1;
        }
        if (pCard != nullptr && pCard->TakeDownloadData(nDocs, ctlData)) {
            bTaken = true;
        }
    }
    WakeEngine();
    return bTaken;
}

bool CSimMarkMgr::MarkPaths(const CString& strDevID, const std::vector<tagPathData>& paths,
                            tagMarkCtlData* pCtlData, tagCardPar*) {
    CSimCard* pCard = GetCard(strDevID);
    if (pCard == nullptr) {
        return false;
    }
    // Works on a copy, so forcing the red-light flag does not alter the caller's control data.
    tagMarkCtlData ctlData = pCtlData != nullptr ? *pCtlData : tagMarkCtlData();
    ctlData.m_nRedLight = 1;
    return pCard->TracePaths(static_cast<int>(paths.size()), ctlData);
}

bool CSimMarkMgr::EndRedLight(const CString& strDevID, tagMarkCtlData*, tagPenPar, tagCardPar*) {
    CSimCard* pCard = GetCard(strDevID);
    if (pCard == nullptr) {
        return false;
    }
    // The card's answer is dropped: true means the device exists, not that a red-light run was
    // ended.
    pCard->EndRedLight();
    return true;
}

bool CSimMarkMgr::StopMark(const CString& strDevID, int) {
    if (strDevID.IsEmpty()) {
        bool bAny = false;
        for (CSimCard* pCard : CardsSnapshot()) {
            // Stop() stands left of the || so that it runs for every card. With the operands
            // swapped, the first success would skip the remaining cards.
            bAny = pCard->Stop() || bAny;
        }
        return bAny;
    }
    CSimCard* pCard = GetCard(strDevID);
    return pCard != nullptr && pCard->Stop();
}

bool CSimMarkMgr::MarkPause(const wchar_t* pDevID) {
    if (pDevID == nullptr || *pDevID == 0) {
        bool bAny = false;
        for (CSimCard* pCard : CardsSnapshot()) {
            bAny = pCard->Pause() || bAny;
        }
        return bAny;
    }
    CSimCard* pCard = GetCard(CString(pDevID));
    return pCard != nullptr && pCard->Pause();
}

bool CSimMarkMgr::MarkContinue(const wchar_t* pDevID) {
    bool bAny = false;
    if (pDevID == nullptr || *pDevID == 0) {
        for (CSimCard* pCard : CardsSnapshot()) {
            bAny = pCard->Continue() || bAny;
        }
    } else {
        CSimCard* pCard = GetCard(CString(pDevID));
        bAny = pCard != nullptr && pCard->Continue();
    }
    // A resumed run can be due sooner than the engine's current wait ends, so the engine has to
    // look again.
    WakeEngine();
    return bAny;
}

int CSimMarkMgr::GetMarkState(const CString& strDevID, tagMarkerState& state) {
    CSimCard* pCard = GetCard(strDevID);
    state = pCard != nullptr ? pCard->GetState() : tagMarkerState();
    return state.m_nState;
}

int CSimMarkMgr::GetMarkState(std::vector<tagMarkerState>& states) {
    states.clear();
    for (CSimCard* pCard : CardsSnapshot()) {
        // Cards without a current or last run are left out, so positions in the list are not slot
        // indexes.
        if (pCard->HasRunRecord()) {
            states.push_back(pCard->GetState());
        }
    }
    return static_cast<int>(states.size());
}

bool CSimMarkMgr::GetDocMarkState(const CString& strDevID, std::vector<tagDocMarkState>& states) {
    CSimCard* pCard = GetCard(strDevID);
    states = pCard != nullptr ? pCard->GetDocStates() : std::vector<tagDocMarkState>();
    return pCard != nullptr;
}

int CSimMarkMgr::GetMarkCount(const CString& strDevID) {
    if (strDevID.IsEmpty()) {
        const std::vector<CSimCard*> cards = CardsSnapshot();
        // Returns -1 when there are no cards, which keeps that apart from a total of 0.
        if (cards.empty()) {
            return -1;
        }
        int nTotal = 0;
        for (CSimCard* pCard : cards) {
            nTotal += pCard->GetMarkCount();
        }
        return nTotal;
    }
    CSimCard* pCard = GetCard(strDevID);
    return pCard != nullptr ? pCard->GetMarkCount() : -1;
}

void CSimMarkMgr::ClearMarkCount(const CString& strDevID) {
    if (strDevID.IsEmpty()) {
        for (CSimCard* pCard : CardsSnapshot()) {
            pCard->ClearMarkCount();
        }
        return;
    }
    if (CSimCard* pCard = GetCard(strDevID)) {
        pCard->ClearMarkCount();
    }
}

// ---- Ports ----

int CSimMarkMgr::GetInPortState(const CString& strDevID, bool) {
    CSimCard* pCard = GetCard(strDevID);
    // The result -1 stands for an unknown device as well as for a card whose link is lost.
    return pCard != nullptr ? pCard->GetInputs() : -1;
}

bool CSimMarkMgr::SetPortOutput(const CString& strDevID, int nPort, int nLevel, int nReserved) {
    CSimCard* pCard = GetCard(strDevID);
    return pCard != nullptr && pCard->SetOutput(nPort, nLevel, nReserved);
}

// ---- Engine ----

void CSimMarkMgr::WakeEngine() {
    // The event stays set until a wait consumes it, so a wake sent while the engine is going
    // through the cards is not lost. Several wakes before that wait merge into one.
    SetEvent(m_hWake);
}

// Each pass moves every card on to the present time and then sleeps until the earliest due time.
// With cards due in 250 and 4000 ms it waits 250 ms; with only the second it waits 1000 ms, the
// cap, and asks again.
DWORD CSimMarkMgr::EngineLoop() {
    while (!m_bStopEngine.load()) {
        uint32_t dwDue = 0xFFFFFFFFu;
        for (CSimCard* pCard : CardsSnapshot()) {
            dwDue = std::min(dwDue, pCard->AdvanceAndGetNextDue());
        }
        // Idle cards need no clock: wait for the next change without a time-out, so a manual
        // clock is not moved on by the engine.
        const DWORD dwWait =
            dwDue == 0xFFFFFFFFu ? INFINITE : std::min<DWORD>(dwDue, kEngineMaxWaitMs);
        // The result is not needed: a wake and a time-out both lead to a fresh pass, which tests
        // the stop flag first.
        WaitForSingleObject(m_hWake, dwWait);
    }
    return 0;
}
