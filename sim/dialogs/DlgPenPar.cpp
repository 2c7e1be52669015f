// The simulated host's full pen dialog: edits one pen record in place (name, on/off, passes,
// speed, power or current, frequency, pulse widths, delays, step length, colour); the record
// changes only when OK succeeds. The advanced fields travel along unchanged.
#include "host/DlgPenPar.h"

#include "host/Lang.h"
#include "platform/windows/DataExchange.h"

namespace {

constexpr tagCaptionKey kCaptions[] = {{1000, L"IDS_NAME"},
                                       {1002, L"IDS_PEN_SWITCH"},
                                       {1003, L"IDC_STATIC_MACHINE_COUNT"},
                                       {1005, L"IDS_SPEED"},
                                       {1007, L"IDS_LASER_POWER"},
                                       {1009, L"IDS_CURRENT"},
                                       {1011, L"IDC_STATIC_LASER_HZ"},
                                       {1013, L"IDC_STATIC_ZKB"},
                                       {1015, L"IDS_LASER_MOPA_PULSE_WIDTH"},
                                       {1017, L"IDC_STATIC_OPEN_DELAY"},
                                       {1019, L"IDC_STATIC_SHUT_DELAY"},
                                       {1021, L"IDC_STATIC_END_DELAY"},
                                       {1023, L"IDC_STATIC_CORNER_DELAY"},
                                       {1025, L"IDS_STEP_MARK"},
                                       {1027, L"IDC_STATIC_STEP_DELAY"},
                                       {1029, L"DLG_PENPAR_COLOR"},
                                       {IDOK, L"IDOK"},
                                       {IDCANCEL, L"IDCANCEL"}};

constexpr int kIdcPulseWidth = 1016;

}  // namespace

// The record being edited; m_pen takes it only when OK succeeds.
struct CDlgPenPar::Impl {
    tagPenPar edit;
    int on = 1;
};

BEGIN_MESSAGE_MAP(CDlgPenPar, CDialogEx)
END_MESSAGE_MAP()

CDlgPenPar::CDlgPenPar(tagPenPar& pen, uint8_t byPenNo, std::vector<uint8_t>& table,
                       bool bDiscretePulse, CWnd* pParent)
    : CDialogEx(IDD, pParent),
      m_pen(pen),
      m_byPenNo(byPenNo),
      m_table(table),
      m_bDiscretePulse(bDiscretePulse),
      m_pImpl(std::make_unique<Impl>()) {
    m_pImpl->edit = pen;
    m_pImpl->on = pen.m_nSwitch != 0;
}

CDlgPenPar::~CDlgPenPar() = default;

BOOL CDlgPenPar::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    CString title;
    title.Format(L"%s %d", lang->GetString(L"IDS_PEN_PARAM").GetString(), m_byPenNo);
    SetWindowText(title);
    SetCaptions(*this, kCaptions);
    // Discrete pulse widths are chosen in the pen editor's list, not typed here.
    if (CWnd* pulse = GetDlgItem(kIdcPulseWidth))
        pulse->EnableWindow(!m_bDiscretePulse);
    return TRUE;
}

void CDlgPenPar::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    tagPenPar& e = m_pImpl->edit;
    DDX_Text(pDX, 1001, e.m_strName);
    DDX_Check(pDX, 1002, m_pImpl->on);
    DDX_Text(pDX, 1004, e.m_nMachineCount);
    DDV_MinMaxInt(pDX, e.m_nMachineCount, 1, 10000);
    DDX_Text(pDX, 1006, e.m_fSpeed);
    DDV_MinMaxFloat(pDX, e.m_fSpeed, 0.0f, 1e7f);
    DDX_Text(pDX, 1008, e.m_nPower);
    DDV_MinMaxInt(pDX, e.m_nPower, 0, 100);
    DDX_Text(pDX, 1010, e.m_fCurrent);
    DDX_Text(pDX, 1012, e.m_fFrequency);
    DDV_MinMaxFloat(pDX, e.m_fFrequency, 0.0f, 1e6f);
    DDX_Text(pDX, 1014, e.m_fQPulseWidth);
    DDX_Text(pDX, kIdcPulseWidth, e.m_nPulseWidth);
    DDX_Text(pDX, 1018, e.m_nOpenDelay);
    DDX_Text(pDX, 1020, e.m_nShutDelay);
    DDX_Text(pDX, 1022, e.m_nEndDelay);
    DDX_Text(pDX, 1024, e.m_nCornerDelay);
    DDX_Text(pDX, 1026, e.m_fStepLen);
    DDX_Text(pDX, 1028, e.m_nStepDelay);
    DDX_Text(pDX, 1030, e.m_dwColor);
}

BOOL CDlgPenPar::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CDialogEx::OnCommand(wParam, lParam);
}

void CDlgPenPar::OnOK() {
    if (!UpdateData(TRUE))
        return;
    m_pImpl->edit.m_nSwitch = m_pImpl->on;
    m_pen = m_pImpl->edit;
    if (m_byPenNo < m_table.size())
        m_table[m_byPenNo] = 1;  // the frame's mark of edited pens
    EndDialog(IDOK);
}
