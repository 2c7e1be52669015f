// The auxiliary commands of the control bar: the card parameter and parameter-set manager
// dialogs of the host, the device-document association, the offline dialog, the laser power
// switch and the refresh of variable text.

#include <vector>

#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseShape.h"
#include "host/BaseView.h"
#include "host/DlgCfg.h"
#include "host/DlgParaMgr.h"
#include "host/DlgPwdEntry.h"
#include "host/FrameMessages.h"
#include "host/ParaMgr.h"
#include "host/ParamDlgModule.h"
#include "markbar/DlgMarkMcd.h"
#include "offline/DlgOffline.h"
#include "platform/runtime/Operator.h"
#include "res/DlgMarkMcd.h"

namespace {

// The frame's timer 113 after the card parameter dialog: at once after a change, else slowly.
constexpr unsigned kTimerAfterChangeMs = 1000;
constexpr unsigned kTimerUnchangedMs = 60000;
// What the association command asks of the main view.
constexpr int kRepaintAll = 3;

// The device's parameter set in the parameter manager's list; null when there is none.
tagCardPar* DeviceCardPar(CBaseFrame& frame, const CString& strDevID) {
    CParaMgr* pParaMgr = frame.GetParaMgr();
    if (!pParaMgr)
        return nullptr;
    std::vector<tagCardPar>& sets = pParaMgr->GetCardParList();
    const int nIndex = frame.GetMarkMgr()->GetCardParIdxByDev(strDevID);
    if (nIndex < 0 || nIndex >= static_cast<int>(sets.size()))
        return nullptr;
    return &sets[static_cast<size_t>(nIndex)];
}

}  // namespace

// ---- Card parameters ----

void CDlgMarkMcd::OnBnClickedBtnParam() {
    // Without the right to edit parameters the button is disabled; every other way in is refused as
    // silently.
    if (!m_pMainFrame || !m_pMainFrame->IsHaveUserPower(kRightParameters))
        return;
    const CString strDevID = GetCurDevID();
    if (!EnsureOnline(strDevID, true))
        return;
    UpdateData(TRUE);
    const tagCardPar* pSet = DeviceCardPar(*m_pMainFrame, strDevID);
    if (!pSet)
        return;
    tagCardPar cardPar = *pSet;
    tagSysPar& sysPar = m_pMainFrame->GetSysPar();
    if (sysPar.szEntry[0] != L'\0') {
        CDlgPwdEntry password(&sysPar, nullptr);
        if (DoModalInParamDlgModule(password) != IDOK)
            return;
    }
    CParamDlgModuleScope module;
    m_pMainFrame->SetFrameTimer(0);
    CDlgCfg dialog(cardPar, this);
    if (dialog.DoModal() != IDOK) {
        m_pMainFrame->SetFrameTimer(kTimerUnchangedMs);
        return;
    }
    cardPar = dialog.GetCardPar();
    // Looked up again: the list may have changed while the dialog was open.
    if (tagCardPar* pTarget = DeviceCardPar(*m_pMainFrame, strDevID))
        *pTarget = cardPar;
    // An offline trigger without a second trigger field leaves no work for the host's second
    // worker thread of the bar.
    if (cardPar.m_nOfflineInPort >= 0 && cardPar.m_nOfflineTrigger2 == 0)
        m_bSecondThreadRun = false;
    SetCtlState();
    if (CDlgRTSBase* pPanel = m_pMainFrame->GetMarkMgrPanel())
        pPanel->ReloadPenEditor();
    m_pMainFrame->SetFrameTimer(kTimerAfterChangeMs);
}

void CDlgMarkMcd::OnBnClickedBtnMultiParam() {
    if (!m_pMainFrame || !m_pMainFrame->IsHaveUserPower(kRightParameters))
        return;
    CDlgParaMgr dialog(nullptr);
    DoModalInParamDlgModule(dialog);
}

// ---- Device-document association ----

void CDlgMarkMcd::OnBnClickedBtnDevdoc() {
    if (!m_pMainFrame)
        return;
    // Without devices the association dialog only says so.
    const bool bDevices = m_pMainFrame->HaveDevices();
    ShowAssociateDlg();
    ResetDeviceList();
    if (!bDevices)
        return;
    if (CBaseView* pView = m_pMainFrame->GetMainBaseView(); pView && pView->GetSafeHwnd())
        pView->PaintWindow(kRepaintAll);
}

// ---- Offline mode ----

bool CDlgMarkMcd::OfflineCommandAllowed() {
    return m_pMainFrame && !m_pMainFrame->GetMarkMgr()->IsFirstCardRestricted() &&
           m_pMainFrame->IsHaveUserPower(kRightOffline);
}

void CDlgMarkMcd::OnBnClickedButtonOffline() {
    // The button is hidden unless this holds; every other way in is refused as silently.
    if (!OfflineCommandAllowed())
        return;
    if (m_pMainFrame->GetMarkMgr()->GetAllDevices(1, 1).empty()) {
        AfxMessageBox(Text(L"IDS_NO_AVAILABLE_DEVICE").GetString());
        return;
    }
    const CString strDevID = GetCurDevID();
    if (!DevSupportOffline(strDevID.GetString())) {
        AfxMessageBox(Text(L"ID_MARKMGR_NO_OFFLINE").GetString());
        return;
    }
    if (!m_pMainFrame->CanEnterOffline(strDevID))
        return;
    const tagCardPar* pSet = DeviceCardPar(*m_pMainFrame, strDevID);
    if (!pSet || pSet->m_nOfflineInPort < 0) {
        AfxMessageBox(Text(L"ID_INPORT_MARK_NO_PORT").GetString());
        return;
    }
    if (!m_pMainFrame->GetActiveBaseView())
        return;
    CDlgOffline dialog(strDevID, this);
    dialog.DoModal();
}

// ---- Power and refresh ----

void CDlgMarkMcd::OnBnClickedButtonPoweron2() {
    const int nNextState = m_nPowerState == 1 ? 0 : 1;
    const CString strDevID = GetCurDevID();
    // A device the service no longer knows keeps the caption as it was: it still names what
    // the next click has to do.
    if (!strDevID.IsEmpty() && m_pMainFrame &&
        !m_pMainFrame->GetMarkMgr()->SetDevPower(strDevID, nNextState == 0)) {
        AfxMessageBox(Text(L"IDS_NO_AVAILABLE_DEVICE").GetString());
        return;
    }
    m_nPowerState = nNextState;
    SetDlgItemText(IDC_BUTTON_POWERON, Text(nNextState == 0 ? L"IDS_POWER_OFF" : L"IDS_POWER_ON"));
}

void CDlgMarkMcd::OnBnClickedBtnRefresh() {
    if (!m_pMainFrame)
        return;
    std::vector<CBaseDoc*> docs;
    m_pMainFrame->GetAllBaseDocs(docs);
    for (CBaseDoc* pDoc : docs) {
        std::vector<CBaseShape*> shapes;
        pDoc->GetSelShapeArray(shapes);
        for (CBaseShape* pShape : shapes)
            pShape->UpdateToNewShape();
    }
}
