/*
 * Switches cards between online and offline work and downloads a plan into them. The free
 * functions go from device id to marker to controller link, and FilesMarkCardLink is the common
 * step that tells the operator when either is missing. In COfflinePlanDownload the checks and
 * BuildTriggers only read the plan and the cards' state; Run is what changes the cards. It expects
 * the engine's jobs to be built already and the trigger table to come from those same jobs. Run
 * then prepares and starts the cards, hands the jobs to the service and stays in a modal progress
 * window until that closes.
 */
#include "filesmark/OfflinePlanDownload.h"

#include "core/RunLog.h"
#include "filesmark/FilesMarkEngine.h"
#include "filesmark/OfflineTriggerTable.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/CardPar.h"
#include "host/CtlLink.h"
#include "host/Lang.h"
#include "offline/DlgOfflineDownloadProgress.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Operator.h"

namespace {

constexpr DWORD kModeSwitchWaitMs = 100;
constexpr DWORD kAfterDownloadWaitMs = 100;

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

void ShowMessage(const CString& text) {
    AfxMessageBox(text, MB_OK);
}

// Asks the link for the other mode and waits for the card to take it; false, with the operator
// told, when it did not.
bool SwitchLink(CCtlLink* link, bool bToOffline) {
    if (bToOffline) {
        link->EnterOfflineMode();
    } else {
        link->LeaveOfflineMode();
        // Only the way back to online work initialises the link again; going offline needs just
        // the request.
        link->ReInit();
    }
    Sleep(kModeSwitchWaitMs);
    // The state the link reports after the wait decides, not the request itself, so a card slower
    // than the wait counts as not switched.
    if (link->IsOfflineMode(1) != bToOffline) {
        ShowMessage(Text(L"IDC_SWITCH_MODE_FAIL"));
        return false;
    }
    return true;
}

}  // namespace

CBaseMarker* FilesMarkCardMarker(CBaseMarkMgr* pMarkMgr, const CString& strDevID) {
    if (!pMarkMgr) {
        return nullptr;
    }
    // The default device is looked up only for an empty id; a given id that is unknown is not
    // replaced by another card.
    const CString device = strDevID.IsEmpty() ? pMarkMgr->GetFirstValidDevNoByDocId(L"") : strDevID;
    return pMarkMgr->GetMarkerByDevID(device);
}

CCtlLink* FilesMarkCardLink(CBaseMarker* pMarker) {
    if (!pMarker) {
        ShowMessage(Text(L"IDS_NO_AVAILABLE_DEVICE"));
        return nullptr;
    }
    CCtlLink* link = pMarker->GetCtlLink();
    if (!link) {
        ShowMessage(Text(L"ID_CARD_LOST_CONNECTION"));
    }
    return link;
}

// The result has three outcomes, so test whether it holds a value before reading it: a held false
// is a successful switch to online work, while nothing means no switch was confirmed.
std::optional<bool> SwitchCardMode(CBaseMarker* pMarker) {
    CCtlLink* link = FilesMarkCardLink(pMarker);
    if (!link) {
        return std::nullopt;
    }
    tagDevPar record;
    if (!pMarker->GetDevPar(record)) {
        return std::nullopt;
    }
    if (!tagDevPar::IsOfflineCardType(record.m_nCardType)) {
        ShowMessage(Text(L"ID_MARKMGR_NO_OFFLINE"));
        return std::nullopt;
    }
    // The target is the opposite of the state read here, once, before the switch. It is also what
    // is returned, since SwitchLink succeeds only when the card has reached it.
    const bool bToOffline = !link->IsOfflineMode(1);
    if (!SwitchLink(link, bToOffline)) {
        return std::nullopt;
    }
    return bToOffline;
}

bool ItemCardModeLine(CBaseMarkMgr* pMarkMgr, const tagFileItem& item, tagCardModeLine& line) {
    const CString& device = item.m_strDevID;
    // An item without a device is no failure: line keeps what the caller put in it, and no message
    // appears.
    if (device.IsEmpty()) {
        return true;
    }
    CBaseMarker* marker = pMarkMgr ? pMarkMgr->GetMarkerByDevID(device) : nullptr;
    CCtlLink* link = FilesMarkCardLink(marker);
    if (!link) {
        return false;
    }
    tagDevPar record;
    // marker cannot be null here, because a link was obtained from it.
    if (!marker->GetDevPar(record)) {
        return true;
    }
    // Device "A1" with alias "Left" gives "A1[Left]", followed directly by the text of the mode.
    const CString prefix = device + L"[" + item.m_strAlias + L"]";
    if (!tagDevPar::IsOfflineCardType(record.m_nCardType)) {
        line = {prefix + Text(L"ID_MARKMGR_NO_OFFLINE"), false};
        return true;
    }
    line.m_bOffline = link->IsOfflineMode(1);
    line.m_strText =
        prefix + Text(line.m_bOffline ? L"IDC_STATIC_MODE_OFFLINE" : L"IDC_STATIC_MODE_NORMAL");
    return true;
}

COfflinePlanDownload::COfflinePlanDownload(CWnd* pOwner, CBaseMarkMgr* pMarkMgr, CBaseFrame* pFrame,
                                           CFilesMarkEngine& engine)
    : m_pOwner(pOwner), m_pMarkMgr(pMarkMgr), m_pFrame(pFrame), m_engine(engine) {}

bool COfflinePlanDownload::PlanMayGo(const std::vector<tagFileItem>& items,
                                     const tagCardPar* pCardPar) const {
    if (items.empty()) {
        ShowMessage(Text(L"IDS_NO_DATA"));
        return false;
    }
    // Without a parameter set the fly test is skipped and the plan passes.
    if (pCardPar && pCardPar->m_nFlyMark != 0) {
        ShowMessage(Text(L"IDS_MSG_MRAK_FLY"));
        return false;
    }
    return true;
}

bool COfflinePlanDownload::CardsCanDownload(const std::vector<tagFileItem>& items) const {
    for (const tagFileItem& item : items) {
        CBaseMarker* marker = m_pMarkMgr ? m_pMarkMgr->GetMarkerByDevID(item.m_strDevID) : nullptr;
        CCtlLink* link = FilesMarkCardLink(marker);
        if (!link) {
            return false;
        }
        tagDevPar record;
        // A record that cannot be read does not refuse the card; only a record that was read and
        // names an unsuitable type does. The test of the mode below still applies.
        if (marker->GetDevPar(record) && !tagDevPar::IsOfflineCardType(record.m_nCardType)) {
            ShowMessage(Text(L"ID_MARKMGR_NO_OFFLINE"));
            return false;
        }
        if (link->IsOfflineMode(1)) {
            ShowMessage(item.m_strDevID + Text(L"IDS_OFFLINE_SWITCH_ONLINE"));
            return false;
        }
    }
    return true;
}

bool COfflinePlanDownload::InputsFitOffline(const std::vector<tagFileItem>& items,
                                            int nStartPort) const {
    for (size_t i = 0; i < items.size(); ++i) {
        switch (CheckOfflineInputs(items[i], nStartPort)) {
            case OfflineInputRefusal::None:
                // Goes on with the next item of the loop; the other cases all leave the function,
                // so the operator hears of the first unsuitable item only.
                continue;
            case OfflineInputRefusal::Input7:
                ShowMessage(Text(L"IDS_OFFLINE_LIMIT_INPORTPORT_IN7"));
                return false;
            case OfflineInputRefusal::SeveralLow:
                ShowMessage(Text(L"IDS_MSG_OFFLINEDOWNLOAD_NONSUPPORT_GROUPPORT"));
                return false;
            case OfflineInputRefusal::NoLow: {
                CString text;
                // The language text has to carry one integer placeholder, for the item's position
                // in the vector.
                text.Format(Text(L"IDS_MSG_OFFLINEDOWLOAD_NONLOWLEVELPORT").GetString(),
                            static_cast<int>(i));
                ShowMessage(text);
                return false;
            }
        }
    }
    return true;
}

bool COfflinePlanDownload::BuildTriggers(const std::vector<tagFileItem>& items, int nStartPort,
                                         std::vector<tagCtlPort>& triggers) const {
    CString strTooMany;
    if (BuildOfflineTriggerTable(m_engine.GetJobs(), items, nStartPort, triggers, strTooMany)) {
        return true;
    }
    CString text;
    // The placeholders of the language text must come in this order: the device id as a string,
    // then the limit as an integer. The table is already empty at this point.
    text.Format(Text(L"IDS_FILESMARK_TOO_MANY_DOCS").GetString(), strTooMany.GetString(),
                tagCtlPort::kMaxDocMasks);
    ShowMessage(text);
    return false;
}

bool COfflinePlanDownload::Run(std::vector<tagCtlPort> triggers) {
    // Works on its own copy, which HandOver takes over, so the engine keeps its jobs.
    std::vector<tagDevDocs> jobs = m_engine.GetJobs();
    if (jobs.empty()) {
        ShowMessage(Text(L"文档设备关联异常!"));
        Sleep(kAfterDownloadWaitMs);
        return false;
    }
    if (!StartCardDownloads(jobs)) {
        return false;
    }
    HandOver(std::move(jobs), std::move(triggers));
    return true;
}

// A card takes a download only into memory prepared for it. Every card is prepared before the
// first is started, so that a card refusing to prepare leaves none waiting for data; one that
// refuses to start leaves those started before it to time out on their own.
bool COfflinePlanDownload::StartCardDownloads(const std::vector<tagDevDocs>& jobs) const {
    // links runs parallel to jobs: links[i] is the card of jobs[i]. All links are found before any
    // card is prepared, so a missing card ends the download with no card touched.
    std::vector<CCtlLink*> links;
    for (const tagDevDocs& job : jobs) {
        CCtlLink* link =
            FilesMarkCardLink(m_pMarkMgr ? m_pMarkMgr->GetMarkerByDevID(job.m_strDevID) : nullptr);
        if (!link) {
            return false;
        }
        links.push_back(link);
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!links[i]->PrepareDownload(1)) {
            ShowMessage(jobs[i].m_strDevID + L": " + Text(L"IDC_ERROR"));
            return false;
        }
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!links[i]->StartDownload()) {
            ShowMessage(jobs[i].m_strDevID + L": " + Text(L"IDC_ERROR"));
            return false;
        }
    }
    return true;
}

// The frame is locked for the download only: whatever its outcome, it takes input again.
void COfflinePlanDownload::HandOver(std::vector<tagDevDocs> jobs,
                                    std::vector<tagCtlPort> triggers) {
    // The control data, like jobs, lives in this function and so lasts until the progress window
    // has closed. The table is moved in with its records in the order of the jobs.
    tagMarkCtlData ctlData;
    ctlData.m_nAutoRedLight = 1;
    ctlData.m_bMulMark = true;
    ctlData.m_nContinuous = 0;
    ctlData.m_nSelectedOnly = 0;
    ctlData.m_nMarkCount = 1;
    ctlData.m_nDownload = 1;
    ctlData.m_ports = std::move(triggers);
    if (m_pFrame) {
        m_pFrame->EnableFrameInput(false);
    }
    m_engine.SetRunning(true);
    // The service is used without a null test because Run comes here only with at least one job
    // and a link for each, and a link can only be found through the service.
    m_pMarkMgr->DoMark(jobs, &ctlData, nullptr, true);
    CDlgOfflineDownloadProgress progress(jobs, m_pOwner);
    // Blocks until the window closes, which keeps the running flag and the frame's lock in place
    // for the whole transfer.
    progress.DoModal();
    // A failed transfer shows only in this log entry here; Run still returns true, which means
    // handed over, not downloaded.
    CRunLog::Instance()->Write(kRunLogWarning, L"CDlgFilesMark::OnBnClickedButDloadData %s",
                               progress.AllDownloaded() ? L"DOWNLOADED" : L"FAILED");
    Sleep(kAfterDownloadWaitMs);
    // The flag falls before the frame is freed, as in CFilesMarkRun::Stop, so that a late
    // LockFrame finds no run and cannot lock it again.
    m_engine.SetRunning(false);
    if (m_pFrame) {
        m_pFrame->EnableFrameInput(true);
    }
}
