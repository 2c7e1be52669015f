// The simulated host's card parameter dialog: edits a copy of a card parameter set (laser
// type, field size, speed and frequency limits, ports, confirmation and saving).
#include "host/DlgCfg.h"

#include "host/Lang.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/DataExchange.h"

namespace {

enum : int {
    kIdcName = 1001,
    kIdcLaserType = 1003,
    kIdcFieldSize = 1005,
    kIdcMinSpeed = 1007,
    kIdcMaxSpeed = 1009,
    kIdcMinFreq = 1011,
    kIdcMaxFreq = 1013,
    kIdcOfflineIn = 1015,
    kIdcRedLightPort = 1017,
    kIdcPowerSwitch = 1019,
    kIdcConfirm = 1020,
    kIdcSaveAfter = 1021,
};

// Label id, caption key.
constexpr tagCaptionKey kCaptions[] = {{1000, L"DLG_CFG_NAME"},
                                       {1002, L"DLG_CFG_LASERTYPE"},
                                       {1004, L"DLG_CFG_FIELDSIZE"},
                                       {1006, L"DLG_CFG_MINSPEED"},
                                       {1008, L"DLG_CFG_MAXSPEED"},
                                       {1010, L"DLG_CFG_MINFREQ"},
                                       {1012, L"DLG_CFG_MAXFREQ"},
                                       {1014, L"DLG_CFG_OFFLINEIN"},
                                       {1016, L"DLG_CFG_REDLIGHTPORT"},
                                       {1018, L"DLG_CFG_POWERSWITCH"},
                                       {kIdcConfirm, L"DLG_CFG_CONFIRM"},
                                       {kIdcSaveAfter, L"DLG_CFG_SAVEAFTER"},
                                       {IDOK, L"IDOK"},
                                       {IDCANCEL, L"IDCANCEL"}};

}  // namespace

// The fields being edited; m_cardPar takes them only when OK succeeds.
struct CDlgCfg::Impl {
    tagCardPar edit;
    int laserType = 0;
    int confirm = 0;
    int saveAfter = 0;
};

BEGIN_MESSAGE_MAP(CDlgCfg, CDialogEx)
END_MESSAGE_MAP()

CDlgCfg::CDlgCfg(const tagCardPar& cardPar, CWnd* pParent)
    : CDialogEx(IDD, pParent), m_cardPar(cardPar), m_pImpl(std::make_unique<Impl>()) {
    m_pImpl->edit = cardPar;
    m_pImpl->laserType = cardPar.m_wLaserType;
    m_pImpl->confirm = cardPar.m_nConfirmBeforeMark != 0;
    m_pImpl->saveAfter = cardPar.m_nSaveAfterMark != 0;
}

CDlgCfg::~CDlgCfg() = default;

BOOL CDlgCfg::OnInitDialog() {
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(kIdcLaserType))) {
        for (int type = 0; type <= 6; ++type)
            combo->AddString(std::to_wstring(type).c_str());
    }
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_CFG_TITLE"));
    SetCaptions(*this, kCaptions);
    return TRUE;
}

void CDlgCfg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    tagCardPar& e = m_pImpl->edit;
    DDX_Text(pDX, kIdcName, e.m_strName);
    DDX_CBIndex(pDX, kIdcLaserType, m_pImpl->laserType);
    DDX_Text(pDX, kIdcFieldSize, e.m_dFieldSize);
    DDV_MinMaxDouble(pDX, e.m_dFieldSize, 0.001, 1e6);
    DDX_Text(pDX, kIdcMinSpeed, e.m_fMinSpeed);
    DDV_MinMaxFloat(pDX, e.m_fMinSpeed, 0.0f, 1e7f);
    DDX_Text(pDX, kIdcMaxSpeed, e.m_fMaxSpeed);
    DDV_MinMaxFloat(pDX, e.m_fMaxSpeed, 0.0f, 1e7f);
    DDX_Text(pDX, kIdcMinFreq, e.m_fMinFreq);
    DDV_MinMaxFloat(pDX, e.m_fMinFreq, 0.0f, 1e9f);
    DDX_Text(pDX, kIdcMaxFreq, e.m_fMaxFreq);
    DDV_MinMaxFloat(pDX, e.m_fMaxFreq, 0.0f, 1e9f);
    DDX_Text(pDX, kIdcOfflineIn, e.m_nOfflineInPort);
    DDV_MinMaxInt(pDX, e.m_nOfflineInPort, -1, 15);
    DDX_Text(pDX, kIdcRedLightPort, e.m_nRedLightPort);
    DDV_MinMaxInt(pDX, e.m_nRedLightPort, -1, 15);
    DDX_Text(pDX, kIdcPowerSwitch, e.m_nPowerSwitch);
    DDV_MinMaxInt(pDX, e.m_nPowerSwitch, -1, 15);
    DDX_Check(pDX, kIdcConfirm, m_pImpl->confirm);
    DDX_Check(pDX, kIdcSaveAfter, m_pImpl->saveAfter);
}

BOOL CDlgCfg::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CDialogEx::OnCommand(wParam, lParam);
}

// A minimum above its maximum shows "DLG_CFG_RANGE" and keeps the dialog open.
void CDlgCfg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    tagCardPar& e = m_pImpl->edit;
    if (e.m_fMinSpeed > e.m_fMaxSpeed || e.m_fMinFreq > e.m_fMaxFreq) {
        AfxMessageBox(CLang::Instance()->GetString(L"DLG_CFG_RANGE"), MB_OK | MB_ICONWARNING);
        return;
    }
    e.m_wLaserType = static_cast<uint16_t>(m_pImpl->laserType < 0 ? 0 : m_pImpl->laserType);
    e.m_nConfirmBeforeMark = m_pImpl->confirm;
    e.m_nSaveAfterMark = m_pImpl->saveAfter;
    m_cardPar = e;
    EndDialog(IDOK);
}
