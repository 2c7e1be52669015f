/*
 * Edits a working copy of one pen record and writes it back as a whole. The constructor takes the
 * copy, DoDataExchange moves it to and from the controls, and OnOK assigns it to the caller's
 * record after the exchange has succeeded. The caller's record must therefore outlive the dialog,
 * and Cancel needs no undo.
 */
#include "sim/SimDlgPenPar.h"

#include "host/Lang.h"
#include "platform/DataExchange.h"
#include "sim/SimDlgTemplates.h"

namespace sim {
namespace {

// Pairs control ids with language keys. Most labels have an id one below their edit, so 1005
// captions edit 1006; the check box 1002 carries its own caption. The ids have to agree with the
// template rows in sim/SimDlgTemplates.cpp.
constexpr struct {
    int id;
    const wchar_t* key;
} kCaptions[] = {{1000, L"IDS_NAME"},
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

}  // namespace

BEGIN_MESSAGE_MAP(CSimDlgPenPar, CDialogEx)
END_MESSAGE_MAP()

CSimDlgPenPar::CSimDlgPenPar(tagPenPar* pPen, int nPen, CWnd* pParent)
    : CDialogEx(kIddPenPar, pParent),
      m_pPen(pPen),
      m_nPen(nPen),
      m_edit(pPen ? *pPen : tagPenPar{}) {
    // The check box exchanges an int of 0 or 1, so any nonzero switch value becomes 1; a stored 5
    // would be written back as 1 after OK.
    m_nSwitch = m_edit.m_nSwitch != 0;
}

BOOL CSimDlgPenPar::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    CString title;
    title.Format(L"%s %d", lang->GetString(L"IDS_PEN_PARAM").GetString(), m_nPen);
    SetWindowText(title);
    for (const auto& caption : kCaptions)
        SetDlgItemText(caption.id, lang->GetString(caption.key));
    // Without a record there is nothing to write to. Ending here keeps the operator from reaching
    // OnOK, which assigns through the pointer.
    if (!m_pPen)
        EndDialog(IDCANCEL);
    return TRUE;
}

// Runs in both directions: members to controls on opening, controls to members from OnOK. Each
// range check directly follows the transfer of its own control, because a failed check refers to
// the control exchanged last. A power of 101, for example, is refused and leaves the dialog open.
void CSimDlgPenPar::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, 1001, m_edit.m_strName);
    DDX_Check(pDX, 1002, m_nSwitch);
    DDX_Text(pDX, 1004, m_edit.m_nMachineCount);
    DDV_MinMaxInt(pDX, m_edit.m_nMachineCount, 1, 10000);
    DDX_Text(pDX, 1006, m_edit.m_fSpeed);
    DDV_MinMaxFloat(pDX, m_edit.m_fSpeed, 0.0f, 1e7f);
    DDX_Text(pDX, 1008, m_edit.m_nPower);
    DDV_MinMaxInt(pDX, m_edit.m_nPower, 0, 100);
    DDX_Text(pDX, 1010, m_edit.m_fCurrent);
    DDX_Text(pDX, 1012, m_edit.m_fFrequency);
    DDV_MinMaxFloat(pDX, m_edit.m_fFrequency, 0.0f, 1e6f);
    DDX_Text(pDX, 1014, m_edit.m_fQPulseWidth);
    DDX_Text(pDX, 1016, m_edit.m_nPulseWidth);
    DDX_Text(pDX, 1018, m_edit.m_nOpenDelay);
    DDX_Text(pDX, 1020, m_edit.m_nShutDelay);
    DDX_Text(pDX, 1022, m_edit.m_nEndDelay);
    DDX_Text(pDX, 1024, m_edit.m_nCornerDelay);
    DDX_Text(pDX, 1026, m_edit.m_fStepLen);
    DDX_Text(pDX, 1028, m_edit.m_nStepDelay);
    DDX_Text(pDX, 1030, m_edit.m_dwColor);
}

void CSimDlgPenPar::OnOK() {
    // A failed exchange may already have changed some fields of m_edit; the caller's record is
    // still untouched at this point.
    if (!UpdateData(TRUE))
        return;
    m_edit.m_nSwitch = m_nSwitch;
    *m_pPen = m_edit;
    EndDialog(IDOK);
}

}  // namespace sim
