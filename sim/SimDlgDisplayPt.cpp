/*
 * Computes the distance between neighbouring laser spots and keeps it current while the operator
 * types. The caller sets the starting values before DoModal; data exchange moves them between the
 * members and the two edits, while the spacing goes one way, through ShowSpacing into its own
 * field. A keystroke refreshes that field alone, so the members change when the dialog reads its
 * edits, not before.
 */
#include "sim/SimDlgDisplayPt.h"

#include "host/Lang.h"
#include "platform/DataExchange.h"
#include "sim/SimDlgTemplates.h"

namespace sim {
namespace {

constexpr int kIdcSpeed = 1001;
constexpr int kIdcFrequency = 1003;
constexpr int kIdcSpacing = 1005;

}  // namespace

BEGIN_MESSAGE_MAP(CSimDlgDisplayPt, CDialogEx)
ON_EN_CHANGE(kIdcSpeed, &CSimDlgDisplayPt::OnEnChangeValues)
ON_EN_CHANGE(kIdcFrequency, &CSimDlgDisplayPt::OnEnChangeValues)
END_MESSAGE_MAP()

CSimDlgDisplayPt::CSimDlgDisplayPt(CWnd* pParent) : CDialogEx(kIddDisplayPt, pParent) {}

void CSimDlgDisplayPt::SetValue(double dSpeed, unsigned nFrequencyHz) {
    m_dSpeed = dSpeed;
    m_nFrequency = nFrequencyHz;
}

double CSimDlgDisplayPt::SpotSpacing(double dSpeed, unsigned nFrequencyHz) {
    return nFrequencyHz == 0 ? 0.0 : dSpeed / nFrequencyHz;
}

BOOL CSimDlgDisplayPt::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_SPOT_TITLE"));
    SetDlgItemText(1000, lang->GetString(L"DLG_SPOT_SPEED"));
    SetDlgItemText(1002, lang->GetString(L"DLG_SPOT_FREQ"));
    SetDlgItemText(1004, lang->GetString(L"DLG_SPOT_SPACING"));
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    // The spacing field takes no part in DoDataExchange, so its first value has to be written
    // here.
    ShowSpacing(m_dSpeed, m_nFrequency);
    return TRUE;
}

void CSimDlgDisplayPt::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, kIdcSpeed, m_dSpeed);
    DDV_MinMaxDouble(pDX, m_dSpeed, 0.0, 1e7);
    DDX_Text(pDX, kIdcFrequency, m_nFrequency);
}

// Reads the raw text instead of calling UpdateData, so a half-typed number raises no range
// message. Text without a leading number reads as 0, and a frequency of 0 or below is shown as
// spacing 0.0000.
void CSimDlgDisplayPt::OnEnChangeValues() {
    CString speed, frequency;
    GetDlgItemText(kIdcSpeed, speed);
    GetDlgItemText(kIdcFrequency, frequency);
    const int hz = _wtoi(frequency);
    ShowSpacing(_wtof(speed), hz > 0 ? static_cast<unsigned>(hz) : 0u);
}

void CSimDlgDisplayPt::ShowSpacing(double dSpeed, unsigned nFrequencyHz) {
    CString text;
    // Speed 1000 at 30000 Hz appears as 0.0333.
    text.Format(L"%.4f", SpotSpacing(dSpeed, nFrequencyHz));
    SetDlgItemText(kIdcSpacing, text);
}

}  // namespace sim
