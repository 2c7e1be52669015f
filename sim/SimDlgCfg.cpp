#include "sim/SimDlgCfg.h"

#include "host/Lang.h"
#include "platform/ComboBox.h"
#include "platform/DataExchange.h"
#include "platform/Operator.h"
#include "sim/SimDlgTemplates.h"

namespace sim {
namespace {

// These ids must match the controls of the kIddCfg template.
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
constexpr struct {
    // Labels have their own ids, while the two check boxes and the buttons carry their caption
    // themselves.
    int id;
    const wchar_t* key;
} kCaptions[] = {{1000, L"DLG_CFG_NAME"},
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

BEGIN_MESSAGE_MAP(CSimDlgCfg, CDialogEx)
END_MESSAGE_MAP()

CSimDlgCfg::CSimDlgCfg(const tagCardPar& cardPar, CWnd* pParent)
    : CDialogEx(kIddCfg, pParent), m_cardPar(cardPar), m_edit(cardPar) {
    // DDX_CBIndex and DDX_Check exchange ints, so these fields go through separate members. Any
    // nonzero flag is reduced to 1, the checked state.
    m_nLaserType = m_edit.m_wLaserType;
    m_nConfirm = m_edit.m_nConfirmBeforeMark != 0;
    m_nSaveAfter = m_edit.m_nSaveAfterMark != 0;
}

BOOL CSimDlgCfg::OnInitDialog() {
    // The entries must exist before the base class call below, which runs the first data exchange
    // and selects one by index. They are added as 0 to 6 in order, so index and laser type are the
    // same number.
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(kIdcLaserType))) {
        for (int type = 0; type <= 6; ++type)
            combo->AddString(std::to_wstring(type).c_str());
    }
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_CFG_TITLE"));
    for (const auto& caption : kCaptions)
        SetDlgItemText(caption.id, lang->GetString(caption.key));
    return TRUE;
}

// Each range check directly follows the exchange of its field, so that a failure returns the focus
// to that control. The limits for field size, speeds, frequencies and offline input match those
// applied on loading; widening them only here would let a saved value be replaced at the next
// load.
void CSimDlgCfg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, kIdcName, m_edit.m_strName);
    DDX_CBIndex(pDX, kIdcLaserType, m_nLaserType);
    DDX_Text(pDX, kIdcFieldSize, m_edit.m_dFieldSize);
    DDV_MinMaxDouble(pDX, m_edit.m_dFieldSize, 0.001, 1e6);
    DDX_Text(pDX, kIdcMinSpeed, m_edit.m_fMinSpeed);
    DDV_MinMaxFloat(pDX, m_edit.m_fMinSpeed, 0.0f, 1e7f);
    DDX_Text(pDX, kIdcMaxSpeed, m_edit.m_fMaxSpeed);
    DDV_MinMaxFloat(pDX, m_edit.m_fMaxSpeed, 0.0f, 1e7f);
    DDX_Text(pDX, kIdcMinFreq, m_edit.m_fMinFreq);
    DDV_MinMaxFloat(pDX, m_edit.m_fMinFreq, 0.0f, 1e9f);
    DDX_Text(pDX, kIdcMaxFreq, m_edit.m_fMaxFreq);
    DDV_MinMaxFloat(pDX, m_edit.m_fMaxFreq, 0.0f, 1e9f);
    DDX_Text(pDX, kIdcOfflineIn, m_edit.m_nOfflineInPort);
    DDV_MinMaxInt(pDX, m_edit.m_nOfflineInPort, -1, 15);
    DDX_Text(pDX, kIdcRedLightPort, m_edit.m_nRedLightPort);
    DDV_MinMaxInt(pDX, m_edit.m_nRedLightPort, -1, 15);
    DDX_Text(pDX, kIdcPowerSwitch, m_edit.m_nPowerSwitch);
    DDV_MinMaxInt(pDX, m_edit.m_nPowerSwitch, -1, 15);
    DDX_Check(pDX, kIdcConfirm, m_nConfirm);
    DDX_Check(pDX, kIdcSaveAfter, m_nSaveAfter);
}

void CSimDlgCfg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // The exchange checks each field alone, so a minimum of 500 with a maximum of 100 passes it
    // and is caught here. The dialog stays open.
    if (m_edit.m_fMinSpeed > m_edit.m_fMaxSpeed || m_edit.m_fMinFreq > m_edit.m_fMaxFreq) {
        AfxMessageBox(CLang::Instance()->GetString(L"DLG_CFG_RANGE"), MB_OK | MB_ICONWARNING);
        return;
    }
    // A combo box without a selection reports -1, which is stored as type 0 instead of wrapping to
    // 65535.
    m_edit.m_wLaserType = static_cast<uint16_t>(m_nLaserType < 0 ? 0 : m_nLaserType);
    m_edit.m_nConfirmBeforeMark = m_nConfirm;
    m_edit.m_nSaveAfterMark = m_nSaveAfter;
    m_cardPar = m_edit;
    EndDialog(IDOK);
}

}  // namespace sim
