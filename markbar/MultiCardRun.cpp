#include "markbar/MultiCardRun.h"

#include "core/RunLog.h"
#include "devdoc/DlgDevDoc.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/BaseView.h"
#include "host/Lang.h"
#include "host/RunReport.h"
#include "markbar/MarkShapes.h"
#include "platform/runtime/Operator.h"
#include "platform/runtime/Sync.h"
#include "status/DlgMarkMulStatus.h"

namespace {

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

void Tell(const CString& text) {
    AfxMessageBox(text.GetString());
}

// A run of a card that still marks would be refused by the card or cut into its work: true
// when any connected marker of the 24 slots is not idle. Whatever the card is busy with counts
// (the automatic red-light flag of a run says nothing about who started it): the bar's own
// automatic red light has ended before this test.
bool AnyCardMarking(CBaseMarkMgr& markMgr) {
    for (int nSlot = 0; nSlot < CBaseMarkMgr::kMarkerSlots; ++nSlot) {
        CBaseMarker* pMarker = markMgr.GetMarker(nSlot);
        tagMarkerState state;
        if (pMarker && pMarker->IsConnected() && pMarker->GetStateRecord(state) && !state.m_bIdle)
            return true;
    }
    return false;
}

void WarnCardMarking() {
    AfxMessageBox(Text(L"ID_MARK_WARNING").GetString(), MB_OK | MB_ICONEXCLAMATION);
}

// "AUTOASSASNO": document i of the open documents goes to device i.
void AssociateByOrderWhenAsked(CBaseFrame& frame) {
    if (frame.GetSysPar().nAutoAssAsNo == 0)
        return;
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    std::vector<CBaseDoc*> docs;
    frame.GetAllBaseDocs(docs);
    CDlgDevDoc::AssociateByOrder(markMgr, markMgr.GetAllDevices(1, 1), docs);
}

// Leaves out of the run every device with its door open or not ready, keeping the order of the
// rest, and names each one to the operator ("[identifier]" followed by the reason).
void LeaveOutRefusedDevices(CBaseFrame& frame, std::vector<tagDevDocs>& devDocs) {
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    std::vector<tagDevDocs> kept;
    std::vector<std::pair<CString, tagDevStatus>> refused;
    for (tagDevDocs& device : devDocs) {
        tagDevStatus status;
        if (frame.GetDevStatus(markMgr.GetDeviceByID(device.m_strDevID), status) &&
            (!status.m_bDoorClosed || !status.m_bReady))
            refused.emplace_back(device.m_strDevID, status);
        else
            kept.push_back(std::move(device));
    }
    devDocs = std::move(kept);
    for (const auto& [strDevID, status] : refused) {
        const CString strName = L"[" + strDevID + L"]";
        if (!status.m_bDoorClosed)
            Tell(strName + Text(L"IDS_ERR_DOOROPEN"));
        if (!status.m_bReady)
            Tell(strName + status.m_strMessage);
    }
}

void ClearEveryDocMarkState(CBaseMarkMgr& markMgr) {
    for (const tagDevPar& device : markMgr.GetAllDevices(1, 1))
        if (CBaseMarker* pMarker = markMgr.GetMarkerByDevID(device.m_strDevID))
            pMarker->ClearDocMarkStates();
}

// The control data of a multi-card run; the red light runs continuously until it is stopped.
tagMarkCtlData MultiCardCtlData(const tagMultiCardSettings& settings, bool bRedLight,
                                HANDLE hEvent) {
    tagMarkCtlData ctlData;
    ctlData.m_nTag = tagMarkCtlData::kRecordTag;
    ctlData.m_bMulMark = true;
    ctlData.m_nMarkCount = settings.nTotalCount;
    ctlData.m_nContinuous = bRedLight ? 1 : settings.nContinuous;
    ctlData.m_nSelectedOnly = settings.nSelectedOnly;
    ctlData.m_nRedLight = bRedLight ? 1 : 0;
    ctlData.m_nAutoRedLight = 0;
    ctlData.m_hEvent = hEvent;
    return ctlData;
}

}  // namespace

CMultiCardRun::CMultiCardRun(IMultiCardRunHost& host)
    : m_host(host), m_hEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CMultiCardRun::~CMultiCardRun() {
    CloseHandle(m_hEvent);
}

// ---- The runs ----

bool CMultiCardRun::Mark(CBaseFrame& frame, const tagMultiCardSettings& settings, CRect& rcView) {
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    m_host.EndAutoRedLightForRun();
    if (AnyCardMarking(markMgr)) {
        CRunLog::Instance()->Write(kRunLogTrace,
                                   L"CDlgMarkMcd::OnBnClickedButtonMark bIsMarking...");
        WarnCardMarking();
        return false;
    }
    if (!CardsReady(frame))
        return false;
    std::vector<tagDevDocs> devDocs;
    if (!CollectMarkDevDocs(frame, settings.nSelectedOnly != 0, devDocs))
        return false;
    if (devDocs.empty()) {
        Tell(Text(L"IDS_NO_AVAILABLE_DEVICE_OR_DOC"));
        return false;
    }
    LeaveOutRefusedDevices(frame, devDocs);
    if (devDocs.empty() || !m_host.QuietRedLight())
        return false;

    tagMarkCtlData ctlData = MultiCardCtlData(settings, false, m_hEvent);
    ctlData.m_nMainDev = frame.GetSysPar().nMainDev;
    frame.EnableFrameInput(false);
    const std::vector<int> countsBefore = PrepareShapesForMark(markMgr, devDocs, ctlData);
    ClearEveryDocMarkState(markMgr);
    CRunReport report;
    if (markMgr.DoMark(devDocs, &ctlData, nullptr, true))
        report.Started(&frame, markMgr, devDocs, ctlData, {RunOrigin::MultiCard, {}, {}},
                       countsBefore);
    if (CBaseView* pView = frame.GetActiveBaseView())
        pView->GetWindowRect(&rcView);
    RunStatus(frame, false);
    report.Ended();

    FlagVariableTextDocs(frame);
    // Serial numbers and other variable text advance by what each card marked, as after a
    // single-device run: the next run marks the next numbers on every card.
    SettleRunShapes(frame, devDocs, countsBefore, ctlData);
    return true;
}

void CMultiCardRun::RedLight(CBaseFrame& frame, const tagMultiCardSettings& settings) {
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    m_host.EndAutoRedLightForRun();
    if (AnyCardMarking(markMgr)) {
        WarnCardMarking();
        CRunLog::Instance()->Write(kRunLogTrace,
                                   L"CDlgMarkMcd::OnBnClickedMultiRedlight bIsMarking...");
        return;
    }
    if (!CardsReady(frame))
        return;
    std::vector<tagDevDocs> devDocs;
    frame.CollectDevDocs(devDocs, -1, settings.nSelectedOnly != 0, true);
    if (devDocs.empty()) {
        Tell(Text(L"IDS_NO_AVAILABLE_DEVICE_OR_DOC"));
        return;
    }
    if (!m_host.QuietRedLight())
        return;
    ClearEveryDocMarkState(markMgr);

    tagMarkCtlData ctlData = MultiCardCtlData(settings, true, m_hEvent);
    frame.EnableFrameInput(false);
    markMgr.DoMark(devDocs, &ctlData, nullptr, true);
    RunStatus(frame, true);
}

bool CMultiCardRun::CardsReady(CBaseFrame& frame) {
    for (const tagDevPar& device : frame.GetMarkMgr()->GetAllDevices(1, 1))
        if (!m_host.SwitchOnline(device.m_strDevID))
            return false;
    AssociateByOrderWhenAsked(frame);
    return true;
}

// Every document, or with "MarkAct" only the active one, which must have a device.
bool CMultiCardRun::CollectMarkDevDocs(CBaseFrame& frame, bool bSelectedOnly,
                                       std::vector<tagDevDocs>& devDocs) {
    if (frame.GetSysPar().nMarkAct == 0) {
        frame.CollectDevDocs(devDocs, -1, bSelectedOnly, true);
        return true;
    }
    CBaseDoc* pDoc = frame.GetActiveBaseDoc();
    if (!pDoc)
        return false;
    if (frame.GetMarkMgr()->GetDevNoByDocId(pDoc->GetPathName()).IsEmpty()) {
        Tell(Text(L"IDC_DOC_ASSOCIATE_DEVICE"));
        if (!m_host.OfferAssociation(pDoc))
            return false;
    }
    frame.CollectDevDocs(devDocs, pDoc->GetDocID(), bSelectedOnly, true);
    return true;
}

// The task window follows the run until it closes; the devices are free again then, so the
// frame takes input again.
void CMultiCardRun::RunStatus(CBaseFrame& frame, bool bRedLight) {
    CDlgRTSBase& owner = m_host.RunOwner();
    CDlgMarkMulStatus status(&owner, bRedLight);
    m_pStatus = &status;
    status.DoModal();
    m_pStatus = nullptr;
    owner.SetMarkStatusWnd(nullptr);
    ResetEvent(m_hEvent);
    frame.EnableFrameInput(true);
}

// ---- The scheme ----

bool CMultiCardRun::LoadScheme(CBaseFrame& frame) {
    tagSysPar& sysPar = frame.GetSysPar();
    const CString strScheme = sysPar.strDevDocScheme;
    if (!frame.HaveDevices() || strScheme.IsEmpty())
        return false;
    CDlgDevDoc scheme(nullptr);
    // The scheme decides the association: the first device takes no documents of its own.
    sysPar.nAutoAss = 0;
    scheme.SetOptions(tagDevDocOptions::FromSysPar(sysPar));
    scheme.LoadScheme(strScheme);
    scheme.Apply();  // the device service takes the devices; the frame hears kMsgAssociationChanged
    return true;
}
