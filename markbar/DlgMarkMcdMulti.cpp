// Multi-card marking from the control bar: the layout switch of the multi-card check box, the
// multi-card mark and red-light runs, which hand one list for every device to the device
// service and follow it in the task window, and the loading of a multi-card association scheme
// on request of the host.

#include <initializer_list>

#include "core/RunLog.h"
#include "devdoc/DlgDevDoc.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/BaseView.h"
#include "host/Lang.h"
#include "markbar/DlgMarkMcd.h"
#include "markbar/MarkShapes.h"
#include "pens/DlgMarkMgr.h"
#include "platform/runtime/Operator.h"
#include "platform/runtime/Sync.h"
#include "res/DlgMarkMcd.h"
#include "status/DlgMarkMulStatus.h"

namespace {

void ShowItems(CWnd& window, std::initializer_list<int> ids, bool bShow) {
    for (int id : ids)
        if (CWnd* pItem = window.GetDlgItem(id))
            pItem->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

void Tell(const CString& text) {
    AfxMessageBox(text.GetString());
}

// A run of a card that still marks would be refused by the card or cut into its work: true
// when any connected marker of the 24 slots is not idle. The bar's own automatic red light does
// not count: the run ends it before the hand-over, and otherwise no multi-card run could start
// while it shows the selection.
bool AnyCardMarking(CBaseMarkMgr& markMgr) {
    for (int nSlot = 0; nSlot < CBaseMarkMgr::kMarkerSlots; ++nSlot) {
        CBaseMarker* pMarker = markMgr.GetMarker(nSlot);
        tagMarkerState state;
        if (!pMarker || !pMarker->IsConnected() || !pMarker->GetStateRecord(state) || state.m_bIdle)
            continue;
        if (!state.m_bHasCtlData || state.m_ctlData.m_nAutoRedLight == 0)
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

// The pairs of a multi-card mark run: every document, or with "MarkAct" only the active one,
// which must have a device (the association dialog is offered). False when the run stops.
bool CollectMarkDevDocs(CDlgMarkMcd& bar, CBaseFrame& frame, bool bSelectedOnly,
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
        if (!bar.CheckAssociation(pDoc) &&
            (bar.ShowAssociateDlg() != 1 || !bar.CheckAssociation(pDoc)))
            return false;
    }
    frame.CollectDevDocs(devDocs, pDoc->GetDocID(), bSelectedOnly, true);
    return true;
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

}  // namespace

// ---- The layout ----

void CDlgMarkMcd::OnBnClickedChkMulti() {
    UpdateData(TRUE);
    ShowItems(*this, {IDC_BUTTON_OFFLINE}, false);
    const bool bMulti = m_nMulMark != 0;
    ShowItems(*this, {IDC_CHECK_REDLIGHTOUTLINE, IDC_CHECK_AUTO_REDLIGHT, IDC_CHECK_CONTINUOUSRED},
              !bMulti);
    ShowItems(*this,
              {IDC_BUTTON_CLEARCOUNT, IDC_BTN_MULTI_PARAM, IDC_BTN_DEVDOC, IDC_CHK_MARKACTDOC},
              bMulti);
    if (bMulti) {
        SetDlgItemText(IDC_BUTTON_MARK, Text(L"IDS_MULTI_MARK"));
        SetDlgItemText(IDC_BUTTON_REDLIGHT, Text(L"IDS_MULTI_REDLIGHT"));
        return;
    }
    CheckDlgButton(IDC_CHK_MARKACTDOC, BST_CHECKED);
    SetDlgItemText(IDC_BUTTON_REDLIGHT, Text(L"IDC_BUTTON_REDLIGHT"));
    SetDlgItemText(IDC_BUTTON_MARK, Text(L"IDC_BUTTON_MARK"));
    ShowItems(*this, {IDC_BUTTON_OFFLINE}, OfflineCommandAllowed());
}

// ---- The runs ----

void CDlgMarkMcd::DoMulMark() {
    if (!m_pMainFrame || !UpdateData(TRUE))
        return;
    CBaseFrame& frame = *m_pMainFrame;
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    if (AnyCardMarking(markMgr)) {
        CRunLog::Instance()->Write(3, L"CDlgMarkMcd::OnBnClickedButtonMark bIsMarking...");
        WarnCardMarking();
        return;
    }
    if (!SwitchCardsOnline())
        return;
    AssociateByOrderWhenAsked(frame);

    std::vector<tagDevDocs> devDocs;
    if (!CollectMarkDevDocs(*this, frame, m_nSelectMark != 0, devDocs))
        return;
    if (devDocs.empty()) {
        Tell(Text(L"IDS_NO_AVAILABLE_DEVICE_OR_DOC"));
        return;
    }
    LeaveOutRefusedDevices(frame, devDocs);
    if (devDocs.empty() || !QuietRedLightForMulRun())
        return;

    tagMarkCtlData ctlData;
    ctlData.m_nTag = tagMarkCtlData::kRecordTag;
    ctlData.m_bMulMark = true;
    ctlData.m_nMarkCount = m_nTotalCount;
    ctlData.m_nContinuous = m_nContinuousMark;
    ctlData.m_nSelectedOnly = m_nSelectMark;
    ctlData.m_nRedLight = 0;
    ctlData.m_nAutoRedLight = 0;
    ctlData.m_hEvent = m_hMulEvent;
    ctlData.m_nMainDev = frame.GetSysPar().nMainDev;
    frame.EnableFrameInput(false);

    const std::vector<int> countsBefore = PrepareShapesForMark(markMgr, devDocs, ctlData);
    ClearEveryDocMarkState(markMgr);
    markMgr.DoMark(devDocs, &ctlData, nullptr, true);
    if (CBaseView* pView = frame.GetActiveBaseView())
        pView->GetWindowRect(&m_rcView);
    RunMulStatus(false);

    MarkVariableTextDocs();
    // Serial numbers and other variable text advance by what each card marked, as after a
    // single-device run: the next run marks the next numbers on every card.
    std::vector<CBaseDoc*> openDocs;
    frame.GetAllBaseDocs(openDocs);
    const tagCardPar* pCardPar = RefreshCardPar();
    SettleShapesAndSave(markMgr, openDocs, devDocs, countsBefore, ctlData,
                        pCardPar && pCardPar->m_nSaveAfterMark != 0);
}

void CDlgMarkMcd::DoMulRedlightMark() {
    if (!m_pMainFrame || !UpdateData(TRUE))
        return;
    CBaseFrame& frame = *m_pMainFrame;
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    if (AnyCardMarking(markMgr)) {
        WarnCardMarking();
        CRunLog::Instance()->Write(3, L"CDlgMarkMcd::OnBnClickedMultiRedlight bIsMarking...");
        return;
    }
    if (!SwitchCardsOnline())
        return;
    AssociateByOrderWhenAsked(frame);

    // The red light shows every document, whatever "MarkAct" says.
    std::vector<tagDevDocs> devDocs;
    frame.CollectDevDocs(devDocs, -1, m_nSelectMark != 0, true);
    if (devDocs.empty()) {
        Tell(Text(L"IDS_NO_AVAILABLE_DEVICE_OR_DOC"));
        return;
    }
    if (!QuietRedLightForMulRun())
        return;
    ClearEveryDocMarkState(markMgr);

    tagMarkCtlData ctlData;
    ctlData.m_nTag = tagMarkCtlData::kRecordTag;
    ctlData.m_bMulMark = true;
    ctlData.m_nMarkCount = m_nTotalCount;
    ctlData.m_nContinuous = 1;
    ctlData.m_nSelectedOnly = m_nSelectMark;
    ctlData.m_nRedLight = 1;
    ctlData.m_nAutoRedLight = 0;
    ctlData.m_hEvent = m_hMulEvent;
    frame.EnableFrameInput(false);
    markMgr.DoMark(devDocs, &ctlData, nullptr, true);
    RunMulStatus(true);
}

bool CDlgMarkMcd::SwitchCardsOnline() {
    for (const tagDevPar& device : m_pMainFrame->GetMarkMgr()->GetAllDevices(1, 1))
        if (!EnsureOnline(device.m_strDevID, false))
            return false;
    return true;
}

bool CDlgMarkMcd::QuietRedLightForMulRun() {
    // Unchecking the box below clears the member at the next data exchange: whether the
    // automatic red light was on is taken first, so that the frame's side of it ends as well.
    const bool bAutoRedLightOn = m_bAutoRedRun || m_nAutoRedLight != 0;
    if (m_bAutoRedRun) {
        CheckDlgButton(IDC_CHECK_AUTO_REDLIGHT, BST_UNCHECKED);
        // The thread may be sending to the bar while it ends: the wait handles what it sends.
        StopAutoRedLightThread(false);
    }
    UpdateData(TRUE);
    if (!PenParametersUsable())
        return false;
    if (bAutoRedLightOn)
        m_pMainFrame->EndFrameAutoRedLight();
    if (m_nContinuousRed != 0) {
        m_nContinuousRed = 0;
        CheckDlgButton(IDC_CHECK_CONTINUOUSRED, BST_UNCHECKED);
    }
    return true;
}

// The task window follows the run until it closes; the devices are free again then, so the
// frame takes input again.
void CDlgMarkMcd::RunMulStatus(bool bRedLight) {
    CDlgMarkMulStatus status(this, bRedLight);
    m_pMulStatus = &status;
    status.DoModal();
    m_pMulStatus = nullptr;
    SetMarkStatusWnd(nullptr);
    ResetEvent(m_hMulEvent);
    m_pMainFrame->EnableFrameInput(true);
}

// ---- The scheme ----

LRESULT CDlgMarkMcd::loadMutiScheme(WPARAM, LPARAM) {
    if (m_nMulMark == 0 || !m_pMainFrame)
        return 0;
    tagSysPar& sysPar = m_pMainFrame->GetSysPar();
    const CString strScheme = sysPar.strDevDocScheme;
    if (!m_pMainFrame->HaveDevices() || strScheme.IsEmpty())
        return 0;
    CDlgDevDoc scheme(nullptr);
    // The scheme decides the association: the first device takes no documents of its own.
    sysPar.nAutoAss = 0;
    scheme.SetOptions(tagDevDocOptions::FromSysPar(sysPar));
    scheme.LoadScheme(strScheme);
    scheme.Apply();  // the device service takes the devices; the frame hears WM_USER+1025
    ResetDeviceList();
    return 0;
}
