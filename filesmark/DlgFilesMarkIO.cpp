/*
 * Edits one plan item and the process-wide trigger settings in a modal dialog. OnInitDialog fills
 * the lists, copies m_item into the exchange members and pushes those to the controls, so item and
 * start port must be set before DoModal. OnOK takes the way back: it reads the controls, checks
 * them, writes m_item and, last, the trigger settings. The input boxes hold 0 for low, 1 for high
 * and 2 for ignored, and only the ignored value is translated to and from the item's own code.
 */
#include "filesmark/DlgFilesMarkIO.h"

#include "filesmark/PlanSettings.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/Button.h"
#include "platform/windows/DataExchange.h"
#include "res/DlgFilesMarkIO.h"

// The legend entry covers an id range, so the three legend ids must stay consecutive in the
// resource header, with low first and invalid last.
BEGIN_MESSAGE_MAP(CDlgFilesMarkIO, CDialogEx)
ON_BN_CLICKED(IDC_BTN_IO_BROWSE, &CDlgFilesMarkIO::OnBnClickedButtonBrowse)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CHK_IO_LEGEND_LOW, IDC_CHK_IO_LEGEND_INVALID,
                 &CDlgFilesMarkIO::OnBnClickedLegend)
ON_BN_CLICKED(IDC_CHK_IO_START_PULSE, &CDlgFilesMarkIO::OnBnClickedCheckStartPulse)
END_MESSAGE_MAP()

namespace {

constexpr tagCaptionKey kControlTexts[] = {
    {IDC_STATIC_IO_FILE_NAME, L"IDC_FILE_NAME"},
    {IDC_STATIC_IO_DEVICE, L"IDC_STATIC_DEVICE"},
    {IDC_STATIC_IOCON, L"IDC_STATIC_IOCON"},
    {IDC_STATIC_IO_NOTES, L"TEXT_NOTES"},
    {IDC_STATIC_IO_TRIGGER, L"IDS_TRIGGER_CONDITION"},
    {IDC_CHK_IO_START_PULSE, L"IDC_CHECK_START_PULSE"},
    {IDC_STATIC_IO_TIME, L"IDC_STATIC_TIME"},
    {IDC_STATIC_IO_CURMK, L"IDC_STATIC_CURMK"},
    {IDOK, L"IDOK"},
    {IDCANCEL, L"IDCANCEL"},
};

// The legends show what each state of a condition box means; they keep that state.
struct Legend {
    int id;
    const wchar_t* key;
    int state;
};
constexpr Legend kLegends[] = {
    {IDC_CHK_IO_LEGEND_LOW, L"TEXT_INDICATES_LOW_VOLTAGE", BST_UNCHECKED},
    {IDC_CHK_IO_LEGEND_HIGH, L"TEXT_INDICATES_HIGH_VOLTAGE", BST_CHECKED},
    {IDC_CHK_IO_LEGEND_INVALID, L"TEXT_INDICATES_INVALID", BST_INDETERMINATE},
};

// New documents (".orzx") first, then the older name.
constexpr const wchar_t* kDocumentFilterFormat = L"%s(*%s)|*%s|%s(*%s)|*%s||";

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

}  // namespace

CDlgFilesMarkIO::CDlgFilesMarkIO(CWnd* pParent) : CDialogEx(IDD, pParent) {
    // Inputs for which the item brings no condition stay ignored, as OnInitDialog overwrites only
    // the ones it finds.
    m_states.fill(kStateIgnored);
    m_nPulsePattern = GetPulsePattern();
    m_nTimeInterval = GetTimeInterval();
}

CDlgFilesMarkIO::~CDlgFilesMarkIO() = default;

void CDlgFilesMarkIO::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CMB_IO_DEVICE, m_cmbDevice);
    DDX_Control(pDX, IDC_CMB_IO_PARAM, m_cmbParam);
    DDX_Text(pDX, IDC_EDIT_IO_FILE_NAME, m_strFileName);
    // The input boxes are addressed by offset from the first, so their ids must be consecutive and
    // in input order.
    for (int i = 0; i < tagFileItem::kDialogInputs; ++i) {
        DDX_Check(pDX, IDC_CHK_IO_INPUT_0 + i, m_states[i]);
    }
    DDX_Text(pDX, IDC_EDIT_IO_MARKED_COUNT, m_nMarkedCount);
    DDX_Check(pDX, IDC_CHK_IO_START_PULSE, m_nPulsePattern);
    DDX_Text(pDX, IDC_EDIT_IO_TIME_INTERVAL, m_nTimeInterval);
    // A range check applies to the control exchanged just before it, so this line must directly
    // follow the interval's DDX_Text.
    DDV_MinMaxInt(pDX, m_nTimeInterval, kMinInterval, kMaxInterval);
}

BOOL CDlgFilesMarkIO::OnInitDialog() {
    CDialogEx::OnInitDialog();
    for (const Legend& legend : kLegends) {
        CheckDlgButton(legend.id, legend.state);
    }
    ShowCaptions();
    FillParameterSets();
    m_strFileName = m_item.m_strFileName;
    // Both bounds matter: an item with three conditions leaves inputs 3 to 7 ignored, and
    // conditions beyond the dialog's boxes are not shown.
    for (size_t i = 0; i < m_item.m_ports.size() && i < m_states.size(); ++i) {
        m_states[i] =
            m_item.m_ports[i] == tagFileItem::kPortIgnored ? kStateIgnored : m_item.m_ports[i];
    }
    // This comes after the item's conditions are copied, so the forced low wins over whatever the
    // item stored for the start port. With -1 no box is locked.
    if (m_nStartPort >= 0 && m_nStartPort < tagFileItem::kDialogInputs) {
        m_states[m_nStartPort] = kStateLow;
        if (CWnd* box = GetDlgItem(IDC_CHK_IO_INPUT_0 + m_nStartPort)) {
            box->EnableWindow(FALSE);
        }
    }
    m_nMarkedCount = m_item.m_nMarkedCount;
    FillDevices();
    UpdateData(FALSE);
    EnableIntervalEdit();
    return TRUE;
}

void CDlgFilesMarkIO::ShowCaptions() {
    SetWindowText(Text(L"IDC_RD_FILE"));
    SetCaptions(*this, kControlTexts);
    for (const Legend& legend : kLegends) {
        SetDlgItemText(legend.id, L"-" + Text(legend.key));
    }
}

// If the item's set name is not in the list, nothing gets selected here, and OnOK refuses the item
// until the operator picks a set.
void CDlgFilesMarkIO::FillParameterSets() {
    m_cmbParam.ResetContent();
    CBaseFrame* frame = CBaseFrame::GetMainFrame();
    CParaMgr* paraMgr = frame ? frame->GetParaMgr() : nullptr;
    if (!paraMgr) {
        return;
    }
    for (const tagCardPar& set : paraMgr->GetCardParList()) {
        const int nIndex = m_cmbParam.AddString(set.m_strName);
        if (set.m_strName == m_item.m_strParName) {
            m_cmbParam.SetCurSel(nIndex);
        }
    }
}

void CDlgFilesMarkIO::FillDevices() {
    CBaseFrame* frame = CBaseFrame::GetMainFrame();
    CBaseMarkMgr* markMgr = frame ? frame->GetMarkMgr() : nullptr;
    if (!markMgr) {
        return;
    }
    for (const tagDevPar& device : markMgr->GetAllDevices(1, 1)) {
        CString alias;
        markMgr->GetDevAliasName(device.m_strDevID, alias);
        // OnOK cuts the id off again at the first bracket, so this layout and that parsing must
        // change together.
        m_cmbDevice.AddString(device.m_strDevID + L"[" + alias + L"]");
    }
    if (m_cmbDevice.GetCount() == 0) {
        return;
    }
    if (m_item.m_strDevID.IsEmpty()) {
        m_cmbDevice.SetCurSel(0);
    } else {
        // The whole id with the bracket that ends it: the id alone also begins every longer id
        // (CARD-1 begins CARD-10), and the box sorts the longer one first.
        m_cmbDevice.SelectString(-1, m_item.m_strDevID + L"[");
    }
}

// Writes this one box only; UpdateData(FALSE) would also rewrite the other exchanged controls from
// their members.
void CDlgFilesMarkIO::ShowInterval() {
    CString text;
    text.Format(L"%d", m_nTimeInterval);
    SetDlgItemText(IDC_EDIT_IO_TIME_INTERVAL, text);
}

void CDlgFilesMarkIO::EnableIntervalEdit() {
    if (CWnd* edit = GetDlgItem(IDC_EDIT_IO_TIME_INTERVAL)) {
        edit->EnableWindow(m_nPulsePattern == 1);
    }
}

void CDlgFilesMarkIO::OnBnClickedButtonBrowse() {
    CString filter;
    // Each label is followed by its pattern in brackets and then by the pattern itself, as in
    // "label(*.orz)|*.orz", and the double bar ends the list.
    filter.Format(kDocumentFilterFormat, L"New Kel Cad FILE", L".orzx", L".orzx", L"Kel Cad FILE",
                  L".orz", L".orz");
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_READONLY,
                       filter, this);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    m_strFileName = dialog.GetPathName();
    SetDlgItemText(IDC_EDIT_IO_FILE_NAME, m_strFileName);
}

void CDlgFilesMarkIO::OnBnClickedCheckStartPulse() {
    // A refused interval keeps the text typed; switching to level mode replaces it anyway.
    UpdateData(TRUE);
    // Level mode resets the interval to 50 before the box is disabled, so a refused text cannot
    // stay behind in a box the operator can no longer edit.
    if (m_nPulsePattern != 1) {
        m_nTimeInterval = kLevelModeInterval;
        ShowInterval();
    }
    EnableIntervalEdit();
}

// A click would otherwise move the legend box to another state, so its fixed state is set again.
void CDlgFilesMarkIO::OnBnClickedLegend(UINT nID) {
    for (const Legend& legend : kLegends) {
        if (legend.id == static_cast<int>(nID)) {
            CheckDlgButton(legend.id, legend.state);
        }
    }
}

void CDlgFilesMarkIO::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    if (m_strFileName.IsEmpty()) {
        AfxMessageBox(Text(L"IDS_MSG_NO_FILES_SELECTED"), MB_OK);
        return;
    }
    m_item.m_strFileName = m_strFileName;
    m_item.m_nMarkedCount = m_nMarkedCount;
    // OnOK may run again after a refusal further down, and the loop below appends; without the
    // clear, a list could grow past eight conditions.
    m_item.m_ports.clear();
    CString device;
    m_cmbDevice.GetWindowText(device);
    // "CARD-1[Left]" yields "CARD-1". Text without a bracket is taken whole, so an empty box gives
    // an empty id.
    const int nBracket = device.Find(L'[');
    m_item.m_strDevID = nBracket >= 0 ? device.Left(nBracket) : device;
    const int nParam = m_cmbParam.GetCurSel();
    if (nParam < 0) {
        AfxMessageBox(L"参数不能为空", MB_OK);
        return;
    }
    m_cmbParam.GetLBText(nParam, m_item.m_strParName);
    bool bUsed = false;
    for (int i = 0; i < tagFileItem::kDialogInputs; ++i) {
        m_item.m_ports.push_back(m_states[i] == kStateIgnored ? tagFileItem::kPortIgnored
                                                              : m_states[i]);
        // The start port's low state is forced by the dialog and does not count as a choice: with
        // start port 2 and all other inputs ignored, the item is refused.
        bUsed = bUsed || (m_states[i] != kStateIgnored && i != m_nStartPort);
    }
    if (!bUsed) {
        AfxMessageBox(Text(L"IDS_CHOICE_IO_PORT_LEVEL"), MB_OK);
        return;
    }
    // EndDialog only notes the result and lets the modal loop end, so the next line still runs.
    // The settings are written after the last check, which keeps a refused item from changing
    // them.
    EndDialog(IDOK);
    SetTriggerSettings(m_nPulsePattern, m_nTimeInterval);
}
