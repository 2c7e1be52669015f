// The simulated host's spot demonstration: shows the distance between laser spots (speed /
// frequency) and lets the operator change both values.
#include "host/DlgDisplayPt.h"

#include "host/Lang.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Edit.h"

namespace {

constexpr int kIdcSpeed = 1001;
constexpr int kIdcFrequency = 1003;
constexpr int kIdcSpacing = 1005;

constexpr tagCaptionKey kCaptions[] = {{1000, L"DLG_SPOT_SPEED"},
                                       {1002, L"DLG_SPOT_FREQ"},
                                       {1004, L"DLG_SPOT_SPACING"},
                                       {IDOK, L"IDOK"},
                                       {IDCANCEL, L"IDCANCEL"}};

// Distance between two spots; 0 for a frequency of 0.
double SpotSpacing(double speed, UINT frequencyHz) {
    return frequencyHz == 0 ? 0.0 : speed / frequencyHz;
}

}  // namespace

struct CDlgDisplayPt::Impl {
    void ShowSpacing(CDlgDisplayPt& dlg, double speed, UINT frequencyHz) {
        CString text;
        text.Format(L"%.4f", SpotSpacing(speed, frequencyHz));
        dlg.SetDlgItemText(kIdcSpacing, text);
    }
};

BEGIN_MESSAGE_MAP(CDlgDisplayPt, CDialogEx)
END_MESSAGE_MAP()

CDlgDisplayPt::CDlgDisplayPt(CWnd* pParent)
    : CDialogEx(IDD, pParent), m_pImpl(std::make_unique<Impl>()) {}

CDlgDisplayPt::~CDlgDisplayPt() = default;

BOOL CDlgDisplayPt::OnInitDialog() {
    CDialogEx::OnInitDialog();
    SetWindowText(CLang::Instance()->GetString(L"DLG_SPOT_TITLE"));
    SetCaptions(*this, kCaptions);
    m_pImpl->ShowSpacing(*this, m_dSpeed, m_nFrequency);
    return TRUE;
}

void CDlgDisplayPt::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, kIdcSpeed, m_dSpeed);
    DDV_MinMaxDouble(pDX, m_dSpeed, 0.0, 1e7);
    DDX_Text(pDX, kIdcFrequency, m_nFrequency);
}

// A change of either value shows the new spacing at once.
BOOL CDlgDisplayPt::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == EN_CHANGE && (id == kIdcSpeed || id == kIdcFrequency)) {
        CString speed, frequency;
        GetDlgItemText(kIdcSpeed, speed);
        GetDlgItemText(kIdcFrequency, frequency);
        const int hz = _wtoi(frequency);
        m_pImpl->ShowSpacing(*this, _wtof(speed), hz > 0 ? static_cast<UINT>(hz) : 0u);
        return TRUE;
    }
    return CDialogEx::OnCommand(wParam, lParam);
}

void CDlgDisplayPt::OnOK() {
    CDialogEx::OnOK();
}
