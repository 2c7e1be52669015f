/*
 * Simulates a marking card whose time moves on when a method looks at it. Methods that depend on
 * time take the mutex, let AdvanceLocked credit the milliseconds since the last call to the run
 * and the download, and then read or change the state. CChangeLock compares the reported state
 * before and after and tells the listener of a difference. Methods ending in Locked expect the
 * mutex to be held already. A run goes from StartRun or TracePaths to FinishRunLocked; a download
 * goes through PrepareDownload and StartDownload, with its data arriving before or after the
 * start.
 */
#include "sim/device/SimCard.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/runtime/Clock.h"

namespace {

// Returned by AdvanceAndGetNextDue when nothing is due; it is also the ceiling for the download's
// waiting time.
constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();

// The tick count is cut to 32 bits, so it wraps; elapsed times must be formed by unsigned
// subtraction, as AdvanceLocked does.
uint32_t Now() {
    return static_cast<uint32_t>(GetTickCount());
}

}  // namespace

// Holds the card's mutex for a scope and calls the change listener at its end if the reported
// state differs. Methods that may change that state, even by letting time pass, use it instead of
// a plain lock.
class CSimCard::CChangeLock {
public:
    explicit CChangeLock(CSimCard& card)
        : m_card(card), m_hold(card.m_mutex), m_before(card.ReportedLocked()) {}
    // The body runs before m_hold is destroyed, so the listener is called with the mutex still
    // held. The mutex is not recursive: a listener must not call a method of the card that locks.
    ~CChangeLock() {
        if (m_card.m_onChange && !(m_card.ReportedLocked() == m_before)) {
            m_card.m_onChange();
        }
    }
    CChangeLock(const CChangeLock&) = delete;
    CChangeLock& operator=(const CChangeLock&) = delete;

private:
    CSimCard& m_card;
    std::lock_guard<std::mutex> m_hold;
    // Must stay declared after m_hold: members are initialised in declaration order, and the
    // snapshot may be taken only under the mutex.
    const SReported m_before;
};

// The values whose change is worth a notification. A field missing here changes without a call to
// the listener; the alias and the status message are represented by m_nTextEdits, which spares
// comparing strings.
CSimCard::SReported CSimCard::ReportedLocked() const {
    return {m_bConnected,
            m_bOffline,
            m_status.m_bDoorClosed,
            m_status.m_bReady,
            m_bPower,
            m_bRunActive,
            m_bRunPaused,
            m_wInputs,
            m_wOutputs,
            m_nMarkCount,
            m_nState,
            m_nPassesDone,
            m_nProgress,
            static_cast<int>(m_download),
            m_nTextEdits};
}

void CSimCard::SetChangeListener(std::function<void()> onChange) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function turns notifications off, since CChangeLock tests it before calling.
    m_onChange = std::move(onChange);
}

// Counts calls and tells whether this one fails. With m_nNth 3 the third call fails; if
// persistent, the fourth and later ones fail too. At 0 or below the fault is off and calls are not
// counted.
bool SimFault::Hit() {
    if (m_nNth <= 0) {
        return false;
    }
    ++m_nCalls;
    return m_bPersistent ? m_nCalls >= m_nNth : m_nCalls == m_nNth;
}

CSimCard::CSimCard(SimCardConfig config)
    : m_strDevID(config.m_strDevID),
      m_nCardType(config.m_nCardType),
      m_strFpgaType(config.m_strFpgaType),
      m_version(config.m_version),
      m_bRestricted(config.m_bRestricted),
      m_dwLastTick(Now()),
      m_strAlias(config.m_strAlias),
      m_strParName(config.m_strParName),
      m_nMainDev(config.m_nMainDev) {}

// ---- Identity and association ----

tagDevPar CSimCard::GetDevPar(bool bWithDocs) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    tagDevPar devPar;
    devPar.m_strFpgaType = m_strFpgaType;
    devPar.m_strDevID = m_strDevID;
    devPar.m_version = m_version;
    devPar.m_strAlias = m_strAlias;
    devPar.m_strParName = m_strParName;
    devPar.m_nMainDev = m_nMainDev;
    devPar.m_nCardType = m_nCardType;
    if (bWithDocs) {
        for (const CString& strPath : m_docPaths) {
            tagDocItem item;
            item.m_strPath = strPath.GetString();
            devPar.m_docs.push_back(std::move(item));
        }
    }
    return devPar;
}

CString CSimCard::GetAlias() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strAlias;
}

void CSimCard::SetAlias(const CString& strAlias) {
    CChangeLock lock(*this);
    m_strAlias = strAlias;
    // Makes the new alias visible to the comparison in CChangeLock, even when the text is the same
    // as before.
    ++m_nTextEdits;
}

CString CSimCard::GetParName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strParName;
}

void CSimCard::SetParName(const CString& strName) {
    CChangeLock lock(*this);
    m_strParName = strName;
}

void CSimCard::SetMainDev(int nMainDev) {
    CChangeLock lock(*this);
    m_nMainDev = nMainDev;
}

void CSimCard::GetDocPaths(std::vector<CString>& paths) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    paths = m_docPaths;
}

bool CSimCard::HasDoc(const CString& strPath) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_docPaths.begin(), m_docPaths.end(),
                       [&](const CString& s) { return s.CompareNoCase(strPath) == 0; });
}

void CSimCard::AssocDoc(const CString& strPath) {
    CChangeLock lock(*this);
    // Paths are compared without regard to case, so the spelling stored first is kept.
    const bool bKnown = std::any_of(m_docPaths.begin(), m_docPaths.end(), [&](const CString& s) {
        return s.CompareNoCase(strPath) == 0;
    });
    if (!bKnown) {
        m_docPaths.push_back(strPath);
    }
}

void CSimCard::ClearDocs() {
    CChangeLock lock(*this);
    m_docPaths.clear();
}

// Replaces the list, dropping empty paths and repeats: "A", "", "a" leaves just "A". Each path is
// checked against the list built so far, which keeps the given order.
void CSimCard::SetDocs(const std::vector<CString>& paths) {
    CChangeLock lock(*this);
    m_docPaths.clear();
    for (const CString& strPath : paths) {
        const bool bKnown =
            std::any_of(m_docPaths.begin(), m_docPaths.end(),
                        [&](const CString& s) { return s.CompareNoCase(strPath) == 0; });
        if (!strPath.IsEmpty() && !bKnown) {
            m_docPaths.push_back(strPath);
        }
    }
}

// ---- Connection, status, power ----

bool CSimCard::IsConnected() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bConnected;
}

void CSimCard::SetConnected(bool bConnected) {
    CChangeLock lock(*this);
    const uint32_t dwNow = Now();
    // Time up to now is credited while the old link state still holds; after the change
    // AdvanceRunLocked would judge it by the new one.
    AdvanceLocked(dwNow);
    m_bConnected = bConnected;
    if (!bConnected) {
        // The fault is asked for only when a run is active, so losing the link on an idle card
        // does not use up its count. When it hits, the run stays active and stands still.
        if (m_bRunActive && !FaultLocked(SimCardOp::LinkLossKeepsRun)) {
            FinishRunLocked(StateCode(MarkState::Error), dwNow);
        }
        // A started download ends with an error code that its watcher can read; a merely prepared
        // one keeps its phase.
        if (m_download == DownloadPhase::Started) {
            m_download = DownloadPhase::Done;
            m_nProgress = CCtlLink::kProgressOtherError;
        }
    }
}

tagDevStatus CSimCard::GetStatus() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

void CSimCard::SetDoorClosed(bool bClosed) {
    CChangeLock lock(*this);
    m_status.m_bDoorClosed = bClosed;
}

void CSimCard::SetReady(bool bReady, const CString& strMessage) {
    CChangeLock lock(*this);
    m_status.m_bReady = bReady;
    m_status.m_strMessage = strMessage;
    ++m_nTextEdits;
}

void CSimCard::SetPower(bool bOn) {
    CChangeLock lock(*this);
    m_bPower = bOn;
}

bool CSimCard::GetPower() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bPower;
}

// ---- Ports ----

int CSimCard::GetInputs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Inputs are 16 bits wide, so -1 cannot be mistaken for a port value.
    return m_bConnected ? m_wInputs : -1;
}

void CSimCard::SetInputs(uint16_t wBits) {
    CChangeLock lock(*this);
    SetInputsLocked(wBits);
}

// Stores the inputs and counts a mark when they start to match the trigger. With mask 3 and value
// 1, going from 0 to 1 counts one mark; going on to 5 still matches and adds none. The inputs must
// stop matching before the next mark.
void CSimCard::SetInputsLocked(uint16_t wBits) {
    AdvanceLocked(Now());
    const bool bWasMatching = TriggerMatchesLocked(m_wInputs);
    m_wInputs = wBits;
    if (m_bOffline && m_bHasOfflineData && !bWasMatching && TriggerMatchesLocked(m_wInputs)) {
        ++m_nMarkCount;  // the card marks its downloaded data on its own
    }
}

// A mask of 0 is refused because it would match any input. Value bits outside the mask are
// ignored.
bool CSimCard::TriggerMatchesLocked(uint16_t wBits) const {
    return m_bHasTrigger && m_trigger.m_wMask != 0 &&
           (wBits & m_trigger.m_wMask) == (m_trigger.m_wValue & m_trigger.m_wMask);
}

void CSimCard::SetInput(int nBit, bool bHigh) {
    // Checked before the shift: there are 16 inputs, and a negative shift count would be
    // undefined.
    if (nBit < 0 || nBit >= 16) {
        return;
    }
    CChangeLock lock(*this);
    const uint16_t wBit = static_cast<uint16_t>(1u << nBit);
    SetInputsLocked(bHigh ? static_cast<uint16_t>(m_wInputs | wBit)
                          : static_cast<uint16_t>(m_wInputs & ~wBit));
}

// Sets or clears one of 16 output bits and logs the write. A port out of range or a card without a
// link gives false, with neither the bits nor the log touched.
bool CSimCard::SetOutput(int nPort, int nLevel, int nArg) {
    if (nPort < 0 || nPort >= 16) {
        return false;
    }
    CChangeLock lock(*this);
    if (!m_bConnected) {
        return false;
    }
    const uint16_t wBit = static_cast<uint16_t>(1u << nPort);
    // Any level other than 0 sets the bit; the log below keeps the level as it was given.
    m_wOutputs = nLevel != 0 ? static_cast<uint16_t>(m_wOutputs | wBit)
                             : static_cast<uint16_t>(m_wOutputs & ~wBit);
    m_outputWrites.push_back(SimOutputWrite{nPort, nLevel, nArg});
    return true;
}

uint16_t CSimCard::GetOutputs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wOutputs;
}

std::vector<SimOutputWrite> CSimCard::GetOutputWrites() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputWrites;
}

// ---- Marking ----

bool CSimCard::IsBusy() {
    // Asking can itself end the run, because time is credited first; hence the lock that notifies.
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    return m_bRunActive;
}

bool CSimCard::CanMarkLocked() const {
    return m_bConnected && !m_bOffline && m_status.m_bDoorClosed && m_status.m_bReady;
}

// Starts a run over the plan's documents. It is refused while another run is active, when the card
// cannot mark, or for an empty plan; later code relies on a normal run having at least one
// document.
bool CSimCard::StartRun(const SimRunPlan& plan) {
    CChangeLock lock(*this);
    const uint32_t dwNow = Now();
    // A run whose time is up ends here and no longer blocks the new one. It also sets the last
    // tick to now, so the new run is not credited with earlier time.
    AdvanceLocked(dwNow);
    if (m_bRunActive || !CanMarkLocked() || plan.m_docs.empty()) {
        return false;
    }
    m_bRunActive = true;
    m_bRunPaused = false;
    m_bRedLight = plan.m_ctlData.m_nRedLight != 0;
    m_bContinuous = plan.m_ctlData.m_nContinuous != 0 && !m_bRedLight;
    m_nMarksTarget = std::max(1, plan.m_ctlData.m_nMarkCount);
    m_nPassesDone = 0;
    // Asked for after the refusals above, so only accepted runs count. A hit makes the first pass
    // fail.
    m_nFailAtPass = FaultLocked(SimCardOp::Run) ? 1 : 0;
    m_dwWaitLeft = plan.m_dwWaitMs;
    m_qwMarkedMs = 0;
    m_bHasCtlData = true;
    m_ctlData = plan.m_ctlData;
    // Without a start delay (fast time scales) the card marks at once: nothing else would
    // move it from waiting to marking.
    m_nState = StateCode(m_dwWaitLeft > 0 ? MarkState::Waiting : MarkState::Marking);
    m_runDocs.clear();
    for (const SimRunDoc& doc : plan.m_docs) {
        RunDoc runDoc;
        runDoc.m_state.m_strPath = doc.m_strPath;
        runDoc.m_state.m_strDevID = m_strDevID;
        runDoc.m_state.m_nState = StateCode(MarkState::Waiting);
        // At least 1 ms, because GetDocPassShares divides by this length.
        runDoc.m_dwMarkMs = std::max<uint32_t>(1, doc.m_dwMarkMs);
        m_runDocs.push_back(runDoc);
    }
    // No time has passed since the call above; without a start delay this sets the first document
    // to marking.
    AdvanceLocked(dwNow);
    return true;
}

// Shows the red light for a number of paths. A red light already on takes over the new count and
// carries on, while a normal run makes the call fail.
bool CSimCard::TracePaths(int nPaths, const tagMarkCtlData& ctlData) {
    CChangeLock lock(*this);
    const uint32_t dwNow = Now();
    AdvanceLocked(dwNow);
    if (m_bRunActive && !m_bRedLight) {
        return false;
    }
    if (!CanMarkLocked()) {
        return false;
    }
    m_nTracedPaths = nPaths;
    if (m_bRunActive) {
        return true;  // the red light goes on with the new paths
    }
    m_bRunActive = true;
    m_bRunPaused = false;
    m_bRedLight = true;
    m_bContinuous = false;
    m_nMarksTarget = 1;
    m_nPassesDone = 0;
    m_nFailAtPass = 0;
    m_dwWaitLeft = 0;
    m_qwMarkedMs = 0;
    m_bHasCtlData = true;
    m_ctlData = ctlData;
    m_nState = StateCode(MarkState::Marking);
    // A red light has no documents; HasRunRecord therefore tests for it separately.
    m_runDocs.clear();
    return true;
}

// Ends a red light as finished and leaves a normal run alone. The path count is cleared in either
// case.
bool CSimCard::EndRedLight() {
    CChangeLock lock(*this);
    const uint32_t dwNow = Now();
    AdvanceLocked(dwNow);
    m_nTracedPaths = 0;
    if (!m_bRunActive || !m_bRedLight) {
        return false;
    }
    FinishRunLocked(StateCode(MarkState::Finished), dwNow);
    return true;
}

bool CSimCard::Stop() {
    CChangeLock lock(*this);
    const uint32_t dwNow = Now();
    // A run that reached its end by now finishes normally here, and Stop then returns false
    // instead of cancelling it.
    AdvanceLocked(dwNow);
    m_nTracedPaths = 0;
    if (!m_bRunActive) {
        return false;
    }
    FinishRunLocked(StateCode(MarkState::Cancelled), dwNow);
    return true;
}

// Jumps to the end of a counted run. A red light or a continuous run has no last pass to jump to
// and is left as it is.
void CSimCard::CompleteRun() {
    CChangeLock lock(*this);
    const uint32_t dwNow = Now();
    AdvanceLocked(dwNow);
    if (!m_bRunActive || m_bRedLight || m_bContinuous) {
        return;
    }
    m_bRunPaused = false;
    // The delay must be 0 here, or UpdateRunDocsLocked would return without doing anything.
    m_dwWaitLeft = 0;
    // The time of all passes: 300 ms a pass and a target of 4 give 1200 ms, which the update
    // divides back into 4 passes and so ends the run, with an error if a fault was set for it.
    m_qwMarkedMs = static_cast<uint64_t>(PassMsLocked()) * static_cast<uint64_t>(m_nMarksTarget);
    UpdateRunDocsLocked(dwNow);
}

bool CSimCard::Pause() {
    CChangeLock lock(*this);
    // Credits the time up to the pause; from here on AdvanceRunLocked ignores elapsed time.
    AdvanceLocked(Now());
    if (!m_bRunActive || m_bRunPaused) {
        return false;
    }
    m_bRunPaused = true;
    m_nState = StateCode(MarkState::Paused);
    for (RunDoc& doc : m_runDocs) {
        if (doc.m_state.m_nState == StateCode(MarkState::Marking)) {
            doc.m_state.m_nState = StateCode(MarkState::Paused);
        }
    }
    return true;
}

bool CSimCard::Continue() {
    CChangeLock lock(*this);
    const uint32_t dwNow = Now();
    // Must come before the pause flag is cleared: it moves the last tick to now while the run is
    // still paused, so the length of the pause is not counted as marking time.
    AdvanceLocked(dwNow);
    if (!m_bRunActive || !m_bRunPaused) {
        return false;
    }
    m_bRunPaused = false;
    // A run paused during its start delay goes back to waiting for the rest of it.
    m_nState = StateCode(m_dwWaitLeft > 0 ? MarkState::Waiting : MarkState::Marking);
    for (RunDoc& doc : m_runDocs) {
        if (doc.m_state.m_nState == StateCode(MarkState::Paused)) {
            doc.m_state.m_nState = StateCode(MarkState::Marking);
        }
    }
    UpdateRunDocsLocked(dwNow);
    return true;
}

tagMarkerState CSimCard::GetState() {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    tagMarkerState state;
    state.m_strDevID = m_strDevID;
    state.m_nState = m_nState;
    state.m_bIdle = !m_bRunActive;
    state.m_byAccept = m_bRunActive ? 0 : 1;
    state.m_bHasCtlData = m_bHasCtlData;
    state.m_ctlData = m_ctlData;
    for (const RunDoc& doc : m_runDocs) {
        state.m_docStates.push_back(doc.m_state);
    }
    if (m_bRunActive && !m_bRedLight) {
        CString strText;
        // Passes done and target, such as "2/5"; a continuous run shows 0 as its target, such as
        // "2/0".
        strText.Format(L"%d/%d", m_nPassesDone, m_bContinuous ? 0 : m_nMarksTarget);
        state.m_strText = strText;
    }
    return state;
}

std::vector<tagDocMarkState> CSimCard::GetDocStates() {
    // Takes no lock itself, since GetState locks the same non-recursive mutex.
    return GetState().m_docStates;
}

std::vector<double> CSimCard::GetDocPassShares() {
    std::lock_guard<std::mutex> lock(m_mutex);
    AdvanceLocked(Now());
    std::vector<double> shares;
    const bool bMarking = m_bRunActive && !m_bRedLight && m_dwWaitLeft == 0;
    // Position within the current pass. Documents of 100 and 300 ms with 600 ms marked give 600 %
    // 400 = 200: the first has share 1.0, the second 100 / 300, about 0.33.
    const uint64_t qwOffset = bMarking ? m_qwMarkedMs % PassMsLocked() : 0;
    uint64_t qwStart = 0;
    for (const RunDoc& doc : m_runDocs) {
        const bool bDone = doc.m_state.m_nState == static_cast<int>(MarkState::Finished);
        double dShare = bDone ? 1.0 : 0.0;
        if (bMarking && qwOffset >= qwStart) {
            dShare = std::min(1.0, static_cast<double>(qwOffset - qwStart) / doc.m_dwMarkMs);
        }
        shares.push_back(dShare);
        qwStart += doc.m_dwMarkMs;
    }
    return shares;
}

void CSimCard::ClearDocStates() {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    // The list of an active run must stay: its lengths give the duration of a pass, and the error
    // case takes its last entry.
    if (!m_bRunActive) {
        m_runDocs.clear();
    }
}

bool CSimCard::HasRunRecord() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_runDocs.empty() || (m_bRunActive && m_bRedLight);
}

int CSimCard::GetMarkCount() {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    return m_nMarkCount;
}

void CSimCard::ClearMarkCount() {
    CChangeLock lock(*this);
    // Adds the passes finished by now before the count is zeroed; otherwise they would appear in
    // it at the next query.
    AdvanceLocked(Now());
    m_nMarkCount = 0;
}

int CSimCard::GetTracedPathCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nTracedPaths;
}

void CSimCard::SetTimeScale(double dScale) {
    CChangeLock lock(*this);
    // Zero, negative and NaN all become 0, which ScaledLocked turns into its shortest time.
    m_dTimeScale = dScale > 0.0 ? dScale : 0.0;
}

// Scales a duration and keeps it between 1 ms and 4000000000 ms. The lower bound matters because
// the result is a divisor in AdvanceDownloadLocked: 500 ms at scale 0.001 is 0.5, cut to 0 and
// raised to 1. The upper bound keeps the conversion within 32 bits.
uint32_t CSimCard::ScaledLocked(uint32_t dwMs) const {
    const double dMs = static_cast<double>(dwMs) * m_dTimeScale;
    return dMs >= 4.0e9 ? 4000000000u : std::max<uint32_t>(1, static_cast<uint32_t>(dMs));
}

// Length of one pass, the sum of the document lengths. It is at least 1, even without documents,
// because callers divide by it.
uint32_t CSimCard::PassMsLocked() const {
    uint64_t qwMs = 0;
    for (const RunDoc& doc : m_runDocs) {
        qwMs += doc.m_dwMarkMs;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(qwMs, 1), kNever - 1));
}

// Brings the card up to date and returns the milliseconds until its next step, or kNever when none
// is due, so that a caller knows how long it can wait. The earlier of run and download decides.
uint32_t CSimCard::AdvanceAndGetNextDue() {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    uint32_t dwDue = kNever;
    if (m_bRunActive && !m_bRunPaused && m_bConnected) {
        if (m_dwWaitLeft > 0) {
            dwDue = m_dwWaitLeft;
        } else if (!m_bRedLight) {
            // The next document boundary of the current pass.
            const uint64_t qwOffset = m_qwMarkedMs % PassMsLocked();
            uint64_t qwEdge = 0;
            for (const RunDoc& doc : m_runDocs) {
                qwEdge += doc.m_dwMarkMs;
                if (qwEdge > qwOffset) {
                    break;
                }
            }
            // With documents of 100 and 300 ms and 450 ms marked, the offset is 50 and the next
            // edge 100, so the step is due in 50 ms.
            dwDue = static_cast<uint32_t>(std::max<uint64_t>(1, qwEdge - qwOffset));
        }
    }
    if (m_download == DownloadPhase::Started && m_bConnected && !m_bDownloadStalled) {
        const uint32_t dwSpan =
            ScaledLocked(m_bDownloadData ? kDownloadStepMs : kDownloadDataWaitMs);
        // Time left of the current step, at least 1 ms: a span of 50 with 20 used leaves 30.
        dwDue = std::min(dwDue, dwSpan - std::min(dwSpan - 1, m_dwProgressMs));
    }
    return dwDue;
}

// Credits the time since the last call to the run and the download. Changes to the pause, the link
// or the run must come after this call, so that past time is judged by the state it passed in.
void CSimCard::AdvanceLocked(uint32_t dwNow) {
    const uint32_t dwElapsed = dwNow - m_dwLastTick;  // wraps like the tick count itself
    m_dwLastTick = dwNow;
    AdvanceRunLocked(dwElapsed, dwNow);
    AdvanceDownloadLocked(dwElapsed);
}

void CSimCard::AdvanceRunLocked(uint32_t dwElapsed, uint32_t dwNow) {
    // A run kept through the loss of the link stands still until the link is back.
    if (!m_bRunActive || m_bRunPaused || !m_bConnected) {
        return;
    }
    if (m_dwWaitLeft > 0) {
        // The delay uses up elapsed time first and the rest counts as marking: 30 ms left and 100
        // ms elapsed give 70 ms of marking.
        const uint32_t dwWait = std::min(m_dwWaitLeft, dwElapsed);
        m_dwWaitLeft -= dwWait;
        dwElapsed -= dwWait;
        if (m_dwWaitLeft > 0) {
            return;
        }
        m_nState = StateCode(MarkState::Marking);
    }
    if (m_bRedLight) {
        return;  // the red light shows until it is stopped
    }
    m_qwMarkedMs += dwElapsed;
    UpdateRunDocsLocked(dwNow);
}

// Derives passes and document states from m_qwMarkedMs alone, so a repeated call at the same time
// changes nothing and a long gap between calls is caught up in one step.
void CSimCard::UpdateRunDocsLocked(uint32_t dwNow) {
    if (!m_bRunActive || m_bRedLight || m_dwWaitLeft > 0) {
        return;
    }
    const uint32_t dwPass = PassMsLocked();
    uint64_t qwPasses = m_qwMarkedMs / dwPass;
    if (!m_bContinuous) {
        // Time beyond the last pass is not counted: a late call cannot report more passes than
        // were ordered.
        qwPasses = std::min<uint64_t>(qwPasses, static_cast<uint64_t>(m_nMarksTarget));
    }
    // With m_nFailAtPass 1 the run ends in an error once the first pass is over, with 0 passes
    // counted. The test stands before the one for the target, so a run of one pass fails too.
    if (m_nFailAtPass > 0 && qwPasses >= static_cast<uint64_t>(m_nFailAtPass)) {
        qwPasses = static_cast<uint64_t>(m_nFailAtPass - 1);
        m_nMarkCount += static_cast<int>(qwPasses) - m_nPassesDone;
        m_nPassesDone = static_cast<int>(qwPasses);
        // The error strikes as the failing pass ends, on its last document.
        for (RunDoc& doc : m_runDocs) {
            doc.m_state.m_nMarkCount = m_nPassesDone;
            doc.m_state.m_nState = StateCode(MarkState::Waiting);
        }
        m_runDocs.back().m_state.m_nState = StateCode(MarkState::Marking);
        FinishRunLocked(StateCode(MarkState::Error), dwNow);
        return;
    }
    const int nPasses = static_cast<int>(std::min<uint64_t>(qwPasses, 1u << 30));
    // Adds just the passes new since the last call: 2 done before and 5 now add 3. The card's
    // count thus runs on across runs.
    m_nMarkCount += nPasses - m_nPassesDone;
    m_nPassesDone = nPasses;
    if (!m_bContinuous && m_nPassesDone >= m_nMarksTarget) {
        for (RunDoc& doc : m_runDocs) {
            doc.m_state.m_nMarkCount = m_nPassesDone;
            // A start tick of 0 means not started yet; this fills it for documents that a single
            // late call skipped over.
            if (doc.m_state.m_dwStartTick == 0) {
                doc.m_state.m_dwStartTick = dwNow;
            }
        }
        FinishRunLocked(StateCode(MarkState::Finished), dwNow);
        return;
    }
    // Inside the current pass: documents before the offset are done this pass, the one at
    // the offset is marking, the rest wait.
    const uint64_t qwOffset = m_qwMarkedMs % dwPass;
    uint64_t qwStart = 0;
    for (RunDoc& doc : m_runDocs) {
        const uint64_t qwEnd = qwStart + doc.m_dwMarkMs;
        tagDocMarkState& state = doc.m_state;
        if (qwOffset >= qwEnd) {
            state.m_nMarkCount = m_nPassesDone + 1;
            state.m_nState = StateCode(MarkState::Waiting);
        } else if (qwOffset >= qwStart) {
            state.m_nMarkCount = m_nPassesDone;
            state.m_nState = StateCode(MarkState::Marking);
        } else {
            state.m_nMarkCount = m_nPassesDone;
            state.m_nState = StateCode(MarkState::Waiting);
        }
        if (state.m_dwStartTick == 0 && (qwOffset >= qwStart || m_nPassesDone > 0)) {
            state.m_dwStartTick = dwNow;
        }
        qwStart = qwEnd;
    }
}

// Ends the run in the given state and settles each document's own result and end tick. Callers
// bring the documents up to date first, since their counts and states are read here.
void CSimCard::FinishRunLocked(int nState, uint32_t dwNow) {
    m_bRunActive = false;
    m_bRunPaused = false;
    m_nState = nState;
    const int kFinished = StateCode(MarkState::Finished);
    for (RunDoc& doc : m_runDocs) {
        tagDocMarkState& state = doc.m_state;
        // A document with all its marks counts as finished even if the run was stopped: with a
        // target of 3, a stop in the third pass after the first document leaves that one finished
        // and the others cancelled.
        const bool bDone = !m_bContinuous && state.m_nMarkCount >= m_nMarksTarget;
        // Read before the state is overwritten below. Paused counts as well, so losing the link
        // during a pause still fails the right document.
        const bool bCurrent = state.m_nState == StateCode(MarkState::Marking) ||
                              state.m_nState == StateCode(MarkState::Paused);
        if (nState == kFinished || bDone) {
            state.m_nState = kFinished;
        } else if (nState == StateCode(MarkState::Error)) {
            // The document being marked failed; the ones still to mark were cancelled.
            state.m_nState = bCurrent ? nState : StateCode(MarkState::Cancelled);
        } else {
            state.m_nState = nState;
        }
        if (state.m_dwStartTick == 0) {
            state.m_dwStartTick = dwNow;
        }
        state.m_dwEndTick = dwNow;
    }
}

// ---- Offline download ----

void CSimCard::AdvanceDownloadLocked(uint32_t dwElapsed) {
    // A prepared download has no time limit; only a started one moves or times out.
    if (m_download != DownloadPhase::Started) {
        return;
    }
    if (!m_bDownloadData) {
        // A started download that never receives its data would keep its watcher waiting for
        // ever: it fails instead.
        m_dwProgressMs = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(m_dwProgressMs) + dwElapsed, kNever));
        if (m_dwProgressMs >= ScaledLocked(kDownloadDataWaitMs)) {
            FailDownloadLocked();
        }
        return;
    }
    const uint32_t dwStep = ScaledLocked(kDownloadStepMs);
    const uint64_t qwTotal = static_cast<uint64_t>(m_dwProgressMs) + dwElapsed;
    // One percent per step, with the remainder kept for the next call: a step of 20 ms, 15 ms left
    // over and 50 ms elapsed make 65, so 3 percent and 5 ms remain.
    const uint64_t qwSteps = qwTotal / dwStep;
    m_dwProgressMs = static_cast<uint32_t>(qwTotal % dwStep);
    const int nLimit = m_bDownloadFails ? std::clamp(m_nFailAtPercent, 0, 100) : 100;
    m_nProgress = static_cast<int>(std::min<uint64_t>(m_nProgress + qwSteps, nLimit));
    if (m_nProgress >= nLimit && m_bDownloadFails && m_nFailCode == kDownloadStalls) {
        m_bDownloadStalled = true;  // stays Started at the limit: nothing more will come
    } else if (m_nProgress >= nLimit) {
        m_download = DownloadPhase::Done;
        if (m_bDownloadFails) {
            // The failure code takes the place of the percentage, so GetDownloadProgress reports
            // both through one value.
            m_nProgress = m_nFailCode;
        } else {
            // Set on success alone; from here the trigger inputs can mark while the card is
            // offline.
            m_bHasOfflineData = true;
        }
    }
}

void CSimCard::FailDownloadLocked() {
    m_download = DownloadPhase::Done;
    m_bDownloadData = false;
    m_nProgress = CCtlLink::kProgressOtherError;
}

// Each call counts towards the fault. Most callers therefore test it last in their condition, so
// that a command refused for another reason does not use up the count.
bool CSimCard::FaultLocked(SimCardOp op) {
    return m_faults[static_cast<size_t>(op)].Hit();
}

void CSimCard::SetFault(SimCardOp op, int nNth, bool bPersistent) {
    if (op == SimCardOp::Count) {
        return;
    }
    CChangeLock lock(*this);
    // Replaces the fault and restarts its count at 0, so nNth is counted from this call on.
    m_faults[static_cast<size_t>(op)] = SimFault{nNth, bPersistent, 0};
}

// Chooses how a download fails once the Download fault hits; on its own it makes none fail.
void CSimCard::SetDownloadFailure(int nCode, int nAtPercent) {
    CChangeLock lock(*this);
    m_nFailCode = nCode <= kDownloadStalls ? nCode : CCtlLink::kProgressOtherError;
    // At most 99, so a failing download does not show 100 percent first.
    m_nFailAtPercent = std::clamp(nAtPercent, 0, 99);
}

// ---- Controller link ----

bool CSimCard::IsOfflineMode(int) {
    CChangeLock lock(*this);
    return m_bConnected && m_bOffline;
}

bool CSimCard::EnterOfflineMode() {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    // Going offline needs a link, a card type that supports it, no restriction and no active run;
    // the advance above lets a run whose time is up end first.
    if (!m_bConnected || !tagDevPar::IsOfflineCardType(m_nCardType) || m_bRestricted ||
        m_bRunActive || FaultLocked(SimCardOp::EnterOffline)) {
        return false;
    }
    m_bOffline = true;
    return true;
}

bool CSimCard::LeaveOfflineMode() {
    CChangeLock lock(*this);
    if (!m_bConnected || FaultLocked(SimCardOp::LeaveOffline)) {
        return false;
    }
    m_bOffline = false;
    return true;
}

bool CSimCard::ReInit() {
    CChangeLock lock(*this);
    if (!m_bConnected || FaultLocked(SimCardOp::ReInit)) {
        return false;
    }
    ++m_nReInits;
    return true;
}

int CSimCard::GetReInitCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nReInits;
}

bool CSimCard::Reset() {
    CChangeLock lock(*this);
    return m_bConnected && !FaultLocked(SimCardOp::Reset);
}

bool CSimCard::SetOutPort(int nPort, int nLevel, int nReserved) {
    {
        // The inner scope releases the mutex before SetOutput locks it again; holding it across
        // that call would deadlock. The fault is counted here even without a link.
        CChangeLock lock(*this);
        if (FaultLocked(SimCardOp::SetOutPort)) {
            return false;
        }
    }
    return SetOutput(nPort, nLevel, nReserved);
}

bool CSimCard::ApplyPorts(int) {
    CChangeLock lock(*this);
    return m_bConnected && !FaultLocked(SimCardOp::ApplyPorts);
}

// Opens a new download and clears what the last one left. It is refused while one is started, but
// a prepared or finished one may be prepared again.
bool CSimCard::PrepareDownload(int) {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    if (!m_bConnected || m_bOffline || m_download == DownloadPhase::Started ||
        FaultLocked(SimCardOp::PrepareDownload)) {
        return false;
    }
    m_download = DownloadPhase::Prepared;
    m_bDownloadData = false;
    m_bDownloadStalled = false;
    // The old data is given up already at this point, so the trigger marks nothing until a new
    // download has completed.
    m_bHasOfflineData = false;
    m_nProgress = 0;
    m_dwProgressMs = 0;
    return true;
}

bool CSimCard::StartDownload() {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    if (!m_bConnected || m_bOffline || m_download != DownloadPhase::Prepared ||
        FaultLocked(SimCardOp::StartDownload)) {
        return false;
    }
    m_download = DownloadPhase::Started;
    // Decided once, at the start; the progress then runs to the chosen percentage before the
    // failure shows.
    m_bDownloadFails = FaultLocked(SimCardOp::Download);
    m_bDownloadStalled = false;
    m_nProgress = 0;
    // The time starts anew, but m_bDownloadData is kept: data taken between preparing and starting
    // stays valid.
    m_dwProgressMs = 0;
    return true;
}

// Accepts the data of a prepared or started download, so it may arrive on either side of
// StartDownload. The trigger port comes with it.
bool CSimCard::TakeDownloadData(int nDocs, const tagMarkCtlData& ctlData) {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    if (!m_bConnected || m_bOffline ||
        (m_download != DownloadPhase::Prepared && m_download != DownloadPhase::Started)) {
        return false;
    }
    if (nDocs <= 0) {
        FailDownloadLocked();  // nothing to download: the watcher learns it at once
        return false;
    }
    // Drops the time spent waiting for data, which would otherwise count towards the first
    // percent.
    m_dwProgressMs = 0;
    m_bDownloadData = true;
    m_bHasCtlData = true;
    m_ctlData = ctlData;
    // Cleared first, so a download without a port for this card leaves no trigger from an earlier
    // one. The first entry whose device id matches, ignoring case, is taken.
    m_bHasTrigger = false;
    for (const tagCtlPort& port : ctlData.m_ports) {
        if (port.m_strDevID.CompareNoCase(m_strDevID) == 0) {
            m_trigger = port;
            m_bHasTrigger = true;
            break;
        }
    }
    return true;
}

// Returns the percentage, or an error code after a failure. Without a link it returns the general
// error code and leaves the stored progress as it is.
int CSimCard::GetDownloadProgress() {
    CChangeLock lock(*this);
    AdvanceLocked(Now());
    if (!m_bConnected) {
        return CCtlLink::kProgressOtherError;
    }
    return m_nProgress;
}
