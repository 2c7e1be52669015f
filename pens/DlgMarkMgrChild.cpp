/*
 * Moves one pen's values between the active document's pen list and the edit fields. LoadPen fills
 * the fields from the pen named by the number field; CommitPen reads them into a copy, checks it
 * and stores it back under the same number. Labels, spin ranges, corrections and refusals depend
 * on the card, which m_pCardPar remembers between calls. Edits reach the pen through the panel's
 * CommitEditor when a field loses the focus. While the use-default box is set, ApplyUseDefault
 * overwrites the pen from a default source and locks the fields. Enabling has a fixed order: laser
 * type first, then the default lock, then the user's right.
 */
#include "pens/DlgMarkMgrChild.h"

#include <algorithm>
#include <iterator>

#include "core/IniFile.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/DlgDisplayPt.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "pens/DlgParaName.h"
#include "pens/LaserType.h"
#include "pens/PenEditorRules.h"
#include "pens/PenParStore.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Input.h"
#include "res/DlgMarkMgrChild.h"

// The numeric fields and the pulse list share one kill-focus handler, so leaving any of them
// commits the whole pen, not just that field. The pen name has no entry here: it is committed by
// the name button's handler.
BEGIN_MESSAGE_MAP(CDlgMarkMgrChild, CDialogEx)
ON_BN_CLICKED(IDC_BTN_APPLY_PEN_NO, &CDlgMarkMgrChild::OnBnClickedBtnApplypenno)
ON_CONTROL_RANGE(BN_CLICKED, IDC_BTN_PEN_FIRST, IDC_BTN_PEN_LAST,
                 &CDlgMarkMgrChild::OnBnClickedPenButton)
ON_BN_CLICKED(IDC_CHK_DEFAULT_PARAM, &CDlgMarkMgrChild::OnBnClickedUseDefaultParam)
ON_EN_KILLFOCUS(IDC_EDIT_MACHINE_COUNT, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_SPEED, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_POWER, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_FREQ, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_PULSE, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_CBN_KILLFOCUS(IDC_CMB_PULSE, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_OPEN_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_SHUT_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_END_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_CORNER_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_EN_KILLFOCUS(IDC_EDIT_STEP_DELAY, &CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen)
ON_BN_CLICKED(IDC_BTN_PEN_NAME, &CDlgMarkMgrChild::OnBnClickedBtnEditpenpar)
ON_BN_CLICKED(IDC_BUTTON_FACULA, &CDlgMarkMgrChild::OnBnClickedButtonFacula)
ON_BN_CLICKED(IDC_BUTTON_ADV_PARAM, &CDlgMarkMgrChild::OnBnClickedButtonAdvParam)
ON_BN_CLICKED(IDC_BUTTON_SELECT_PARAM, &CDlgMarkMgrChild::OnBnClickedButtonSelectParam)
ON_BN_CLICKED(IDC_BUTTON_SET_DEFAULT, &CDlgMarkMgrChild::OnBnClickedButtonSetDefaultParam)
ON_WM_TIMER()
ON_WM_MOUSEWHEEL()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The position in this table is the pen number, so the order matters: IDC_BTN_PEN_3 at index 3
// stands for pen 3. Both the control binding and the click lookup rely on it.
constexpr UINT kPenButtonIds[CDlgMarkMgrChild::kPenButtons] = {
    IDC_BTN_PEN_0, IDC_BTN_PEN_1, IDC_BTN_PEN_2, IDC_BTN_PEN_3,
    IDC_BTN_PEN_4, IDC_BTN_PEN_5, IDC_BTN_PEN_6, IDC_BTN_PEN_7,
};
constexpr UINT_PTR kEditorTimer = 1025;
constexpr const wchar_t* kMainConfig = L"config\\QorCAD.cfg";
constexpr const wchar_t* kDialogConfig = L"config\\DlgPar.cfg";

constexpr tagCaptionKey kCaptions[] = {
    {IDC_BTN_APPLY_PEN_NO, L"IDC_APPLY_PEN"},
    {IDC_CHK_DEFAULT_PARAM, L"IDS_DEFAULT_PARAM"},
    {IDC_CHK_DEFAULT_PARAM, L"IDC_CHK_DEFAULT_PARAM"},
    {IDC_STATIC_PEN_NO, L"IDS_PEN_ID"},
    {IDC_STATIC_MACHINE_COUNT, L"IDC_STATIC_MACHINE_COUNT"},
    {IDC_STATIC_SPEED, L"IDS_SPEED"},
    {IDC_STATIC_POWER, L"IDS_LASER_POWER"},
    {IDC_STATIC_FREQ, L"IDC_STATIC_LASER_HZ"},
    // Loading a pen relabels it by laser type; until then it reads as for laser type 0.
    {IDC_STATIC_PULSE, L"IDC_STATIC_ZKB"},
    {IDC_STATIC_OPEN_DELAY, L"IDC_STATIC_OPEN_DELAY"},
    {IDC_STATIC_SHUT_DELAY, L"IDC_STATIC_SHUT_DELAY"},
    {IDC_STATIC_END_DELAY, L"IDC_STATIC_END_DELAY"},
    {IDC_STATIC_CORNER_DELAY, L"IDC_STATIC_CORNER_DELAY"},
    {IDC_STATIC_STEP_DELAY, L"IDC_STATIC_STEP_DELAY"},
    {IDC_BTN_PEN_NAME, L"PARAMNAME"},
    {IDC_BUTTON_FACULA, L"IDC_MARK_MGR_CHILD_BUTTON_FACULA"},
    {IDC_BUTTON_ADV_PARAM, L"IDC_BUTTON_ADV_PARAM"},
    {IDC_BUTTON_SELECT_PARAM, L"IDC_MARK_MGR_CHILD_BUTTON_SELECT_PARAM"},
    {IDC_BUTTON_SET_DEFAULT, L"IDC_MARK_MGR_CHILD_BUTTON_SET_DEFAULT"},
};

// Controls a user without the pen right may not use.
constexpr int kRightGuarded[] = {
    IDC_EDIT_POWER,         IDC_BUTTON_FACULA,  IDC_EDIT_PEN_NAME,     IDC_EDIT_SPEED,
    IDC_EDIT_FREQ,          IDC_EDIT_PULSE,     IDC_CMB_PULSE,         IDC_EDIT_OPEN_DELAY,
    IDC_EDIT_SHUT_DELAY,    IDC_EDIT_END_DELAY, IDC_EDIT_CORNER_DELAY, IDC_EDIT_MACHINE_COUNT,
    IDC_CHK_DEFAULT_PARAM,  IDC_BTN_PEN_NAME,   IDC_BUTTON_ADV_PARAM,  IDC_BUTTON_SELECT_PARAM,
    IDC_BUTTON_SET_DEFAULT,
};

// Controls the use-default mode locks (the pulse width field follows its own rule).
constexpr int kDefaultLocked[] = {
    IDC_EDIT_PEN_NAME,     IDC_EDIT_SPEED,         IDC_EDIT_POWER,      IDC_EDIT_FREQ,
    IDC_CMB_PULSE,         IDC_EDIT_OPEN_DELAY,    IDC_EDIT_SHUT_DELAY, IDC_EDIT_END_DELAY,
    IDC_EDIT_CORNER_DELAY, IDC_EDIT_MACHINE_COUNT, IDC_BUTTON_FACULA,   IDC_BUTTON_ADV_PARAM,
    IDC_BTN_PEN_NAME,
};

// The fields that show the editor's pen's values.
constexpr int kPenValueFields[] = {
    IDC_EDIT_PEN_NAME,  IDC_EDIT_MACHINE_COUNT, IDC_EDIT_SPEED,      IDC_EDIT_POWER,
    IDC_EDIT_FREQ,      IDC_EDIT_PULSE,         IDC_EDIT_OPEN_DELAY, IDC_EDIT_SHUT_DELAY,
    IDC_EDIT_END_DELAY, IDC_EDIT_CORNER_DELAY,  IDC_EDIT_STEP_DELAY,
};

CString Format(const wchar_t* format, int value) {
    return CString(WinFormat(format, value));
}

CIniFile& Store(const wchar_t* name) {
    return *CBaseMarkMgr::InstanceOfIni(name, 0, 0);
}

}  // namespace

// While this is -1 the apply button does nothing.
int CDlgMarkMgrChild::s_nPickedPenButton = -1;

CDlgMarkMgrChild::CDlgMarkMgrChild(CWnd* pParent) : CDialogEx(IDD_DLG_MARK_MGR_CHILD, pParent) {}

CDlgMarkMgrChild::~CDlgMarkMgrChild() = default;

void CDlgMarkMgrChild::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_POWER, m_editPower);
    DDX_Text(pDX, IDC_EDIT_PEN_NO, m_nPenNo);
    // Checks the number only and is inclusive, so 256 passes. Whether such a pen exists is decided
    // by PenOf against the list's size. The check must directly follow its DDX_Text, because a
    // failed check puts the focus on the control exchanged last.
    DDV_MinMaxInt(pDX, m_nPenNo, 0, 256);
    DDX_Text(pDX, IDC_EDIT_PEN_NAME, m_strPenName);
    DDX_Check(pDX, IDC_CHK_DEFAULT_PARAM, m_nUseDefault);
    // The spin controls' ids must be consecutive from IDC_SPIN_MACHINE_COUNT on, since the id is
    // computed from the array index. Spin and OnInitDialog reverse the same sum.
    for (size_t i = 0; i < m_spins.size(); ++i) {
        DDX_Control(pDX, IDC_SPIN_MACHINE_COUNT + static_cast<int>(i), m_spins[i]);
    }
    for (size_t i = 0; i < m_penButtons.size(); ++i) {
        DDX_Control(pDX, kPenButtonIds[i], m_penButtons[i]);
    }
}

BOOL CDlgMarkMgrChild::PreTranslateMessage(MSG* pMsg) {
    // Enter and Esc would close the editor.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        // TRUE marks the key as handled, so the dialog never sees it. Enter therefore does not
        // commit a field either; moving the focus away does.
        return TRUE;
    }
    return CDialogEx::PreTranslateMessage(pMsg);
}

BOOL CDlgMarkMgrChild::OnInitDialog() {
    // The base call runs the first data exchange, which binds the spin controls and pen buttons to
    // their windows. The buddies and button styles set below need those windows.
    CDialogEx::OnInitDialog();
    // The frame has to be known before the card is taken; without it TakeActiveDocCardPar settles
    // for the fallback card.
    m_pFrame = CBaseFrame::GetMainFrame();
    TakeActiveDocCardPar();
    struct Buddy {
        int spin;
        int edit;
    };
    // The step delay field has no spin control and so no row here.
    static constexpr Buddy kBuddies[] = {
        {IDC_SPIN_MACHINE_COUNT, IDC_EDIT_MACHINE_COUNT},
        {IDC_SPIN_SPEED, IDC_EDIT_SPEED},
        {IDC_SPIN_POWER, IDC_EDIT_POWER},
        {IDC_SPIN_FREQ, IDC_EDIT_FREQ},
        {IDC_SPIN_PULSE, IDC_EDIT_PULSE},
        {IDC_SPIN_OPEN_DELAY, IDC_EDIT_OPEN_DELAY},
        {IDC_SPIN_SHUT_DELAY, IDC_EDIT_SHUT_DELAY},
        {IDC_SPIN_END_DELAY, IDC_EDIT_END_DELAY},
        {IDC_SPIN_CORNER_DELAY, IDC_EDIT_CORNER_DELAY},
    };
    for (const Buddy& buddy : kBuddies) {
        m_spins[static_cast<size_t>(buddy.spin - IDC_SPIN_MACHINE_COUNT)].SetBuddy(
            GetDlgItem(buddy.edit));
    }
    m_nUseDefault = Store(kDialogConfig).GetInt(L"MARKMGR", L"UseDefaultParam", 1);
    // Puts the stored setting into the check box. This must come before ApplyUseDefault, which
    // reads the mode back from the box and not from the member.
    UpdateData(FALSE);
    if (m_pPanel) {
        // The argument false takes the parameter manager's default pen and leaves the setting just
        // read unwritten.
        ApplyUseDefault(false);
    }
    UpdatePenButtonColor();
    return TRUE;
}

void CDlgMarkMgrChild::OnDestroy() {
    CDialogEx::OnDestroy();
}

// Asks the one control directly. A full UpdateData(TRUE) would also replace m_nPenNo and
// m_strPenName with whatever their fields hold.
int CDlgMarkMgrChild::ReadUseDefault() {
    m_nUseDefault = IsDlgButtonChecked(IDC_CHK_DEFAULT_PARAM);
    return m_nUseDefault;
}

// The offset is not range-checked, so the id must be one of the nine bound in DoDataExchange.
CNumSpinCtrl& CDlgMarkMgrChild::Spin(int nID) {
    return m_spins[static_cast<size_t>(nID - IDC_SPIN_MACHINE_COUNT)];
}

// A spin control does not follow its field's enabled state by itself, so this has to run after
// each batch of EnableItem calls. A spin without a buddy is disabled; one not yet bound to a
// window is skipped.
void CDlgMarkMgrChild::SyncSpinsWithBuddies() {
    for (CNumSpinCtrl& spin : m_spins) {
        if (spin.GetSafeHwnd() == nullptr) {
            continue;
        }
        const CWnd* buddy = spin.GetBuddy();
        spin.EnableWindow(buddy != nullptr && buddy->IsWindowEnabled() ? TRUE : FALSE);
    }
}

// ---- Pen buttons -------------------------------------------------------------------------------

void CDlgMarkMgrChild::UpdatePenButtonColor() {
    for (int i = 0; i < kPenButtons; ++i) {
        // Windows sends draw requests to a button only with this style. Adding it again on later
        // calls changes nothing.
        m_penButtons[static_cast<size_t>(i)].ModifyStyle(0, BS_OWNERDRAW);
        UpdatePenButtonColorOfIndex(i);
    }
}

void CDlgMarkMgrChild::UpdatePenButtonColorOfIndex(int nIndex) {
    // Only the upper end needs a test here, as PenOf returns null for a negative index. A button
    // whose pen does not exist in the document keeps its last colour.
    if (nIndex >= kPenButtons) {
        return;
    }
    if (const tagPenPar* pen = PenOf(nIndex)) {
        m_penButtons[static_cast<size_t>(nIndex)].SetColor(pen->m_dwColor);
    }
}

void CDlgMarkMgrChild::OnBnClickedPenButton(UINT nID) {
    // The buttons' ids are not in pen order and leave gaps: only a pen button's id picks.
    const auto* button = std::find(std::begin(kPenButtonIds), std::end(kPenButtonIds), nID);
    if (button != std::end(kPenButtonIds)) {
        s_nPickedPenButton = static_cast<int>(button - std::begin(kPenButtonIds));
    }
}

// Choosing a pen takes two steps: a click on a pen button only records it, and this button then
// applies the recorded one.
void CDlgMarkMgrChild::OnBnClickedBtnApplypenno() {
    if (s_nPickedPenButton >= 0) {
        OnBnClickedBtnPen(s_nPickedPenButton);
    }
}

void CDlgMarkMgrChild::OnBnClickedBtnPen(int nIndex) {
    if (m_pPanel == nullptr || m_pFrame == nullptr) {
        return;
    }
    // An index outside 0 to 7 skips the switch, and the panel's current pen is then applied to the
    // shapes as it stands. With index 3, the current pen, m_nPenNo and the pen given to the shapes
    // all become 3.
    if (nIndex >= 0 && nIndex < kPenButtons) {
        // Needs the old m_nPenNo, so it must run before the number is replaced below.
        m_pPanel->ClearDropHighlight(m_nPenNo);
        m_pPanel->SetCurrentPen(nIndex);
        m_nPenNo = nIndex;
        if (const tagPenPar* pen = PenOf(nIndex)) {
            m_strPenName = pen->m_strName;
        }
        // Without the right the handler ends here: the panel's current pen and the members have
        // changed, but the fields are not reloaded and no shape gets the pen.
        if (!HasPenRight()) {
            return;
        }
        ReloadPen();
    }
    m_pPanel->SetShapePen(m_pPanel->GetCurrentPen());
    m_pPanel->UpdatePanelData(FALSE);
    m_pFrame->SetFramePenChanged(true);
}

// ---- Commands ----------------------------------------------------------------------------------

void CDlgMarkMgrChild::OnBnClickedUseDefaultParam() {
    ApplyUseDefault(true);
}

void CDlgMarkMgrChild::OnEnKillfocusEditAutosavePen() {
    if (m_pPanel) {
        m_pPanel->CommitEditor();
    }
}

void CDlgMarkMgrChild::OnBnClickedBtnEditpenpar() {
    CDlgParaName dialog(this);
    dialog.SetName(m_strPenName);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // The field must hold the new name before the commit, because CommitPen reads the name from
    // the control. The member is set too, or the next UpdateData(FALSE) would put the old name
    // back.
    SetDlgItemText(IDC_EDIT_PEN_NAME, dialog.GetName());
    m_strPenName = dialog.GetName();
    if (m_pPanel) {
        m_pPanel->CommitEditor();
    }
    if (CBaseDoc* doc = m_pFrame ? m_pFrame->GetActiveBaseDoc() : nullptr) {
        doc->SetModifiedFlag(true);
        doc->SetPenChanged(true);
    }
}

void CDlgMarkMgrChild::OnBnClickedButtonFacula() {
    if (m_pFrame == nullptr || m_pPanel == nullptr) {
        return;
    }
    CBaseDoc* doc = m_pFrame->GetActiveBaseDoc();
    if (doc == nullptr || m_nPenNo < 0 || m_nPenNo >= static_cast<int>(doc->GetPenList().size())) {
        return;
    }
    // This reference is good only until the dialog opens, since a change to the pen list can move
    // its elements.
    const tagPenPar& pen = doc->GetPenList()[static_cast<size_t>(m_nPenNo)];
    CDlgDisplayPt dialog(nullptr);
    // The dialog takes the frequency as a whole number 1000 times the pen's value: 20.5 goes in as
    // 20500 and, divided again below, comes back as 20.5.
    dialog.SetValue(pen.m_fSpeed, static_cast<UINT>(pen.m_fFrequency * 1000.0f));
    if (DoModalInParamDlgModule(dialog) != IDOK) {
        return;
    }
    const double speed = dialog.GetSpeed();
    const UINT frequencyHz = dialog.GetFrequency();
    // The dialog may have changed the document's pens; look the pen up again.
    if (m_nPenNo < static_cast<int>(doc->GetPenList().size())) {
        tagPenPar& edited = doc->GetPenList()[static_cast<size_t>(m_nPenNo)];
        edited.m_fSpeed = static_cast<float>(speed);
        edited.m_fFrequency = static_cast<float>(frequencyHz) / 1000.0f;
    }
    // Calls LoadPen and not ReloadPen, which in use-default mode would write the default set over
    // the values just entered.
    LoadPen();
}

void CDlgMarkMgrChild::OnBnClickedButtonAdvParam() {
    if (m_pPanel) {
        m_pPanel->EditPenPar(m_pPanel->GetCurrentPen());
    }
}

void CDlgMarkMgrChild::OnBnClickedButtonSelectParam() {
    if (m_pPanel) {
        m_pPanel->SelectPenFromLibrary();
    }
}

void CDlgMarkMgrChild::OnBnClickedButtonSetDefaultParam() {
    const CString question =
        CLang::Instance()->GetString(L"IDC_PARAMSLIBRARY_MESSAGE_APPLY_DEFAULT");
    if (MessageBox(GetSafeHwnd(), question, AfxGetAppName(), MB_YESNO) == IDYES && m_pPanel) {
        StorePenAsDefault();
    }
}

void CDlgMarkMgrChild::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kEditorTimer) {
        KillTimer(kEditorTimer);
    }
}

BOOL CDlgMarkMgrChild::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    // Without a panel the turn is reported as handled and goes no further.
    return m_pPanel ? m_pPanel->MouseWheelHandler(nFlags, zDelta, pt) : TRUE;
}

// ---- Captions and the editor's card ------------------------------------------------------------

void CDlgMarkMgrChild::InitCaptions() {
    SetCaptions(*this, kCaptions);
}

// Reads the control and not m_nPenNo; the two are sure to agree only after a data exchange. Empty
// or non-numeric text gives 0, which names the first pen and not a missing one.
int CDlgMarkMgrChild::FieldPenNo() const {
    return _wtoi(ItemText(IDC_EDIT_PEN_NO));
}

tagCardPar& CDlgMarkMgrChild::LoadCardPar() {
    CBaseDoc* doc = m_pFrame->GetActiveBaseDoc();
    std::vector<tagCardPar>& cards = m_pFrame->GetParaMgr()->GetCardParList();
    // Without a document the first card is taken. An index outside the list, such as -1, or 0 with
    // an empty list, leads to the fallback card. The caller must have checked m_pFrame.
    const int index = doc ? m_pFrame->GetMarkMgr()->GetCardParIdxByDocName(doc->GetPathName()) : 0;
    // The pointer may lead into the manager's vector, so it does not outlive a change of that
    // list; ForgetCardPar drops it.
    m_pCardPar =
        index >= 0 && index < static_cast<int>(cards.size()) ? &cards[index] : &m_fallbackCard;
    return *m_pCardPar;
}

// Unlike LoadCardPar this also works without a frame, and it asks the frame for the card instead
// of looking it up by the document's path.
const tagCardPar& CDlgMarkMgrChild::TakeActiveDocCardPar() {
    tagCardPar* card = m_pFrame ? m_pFrame->GetActiveDocCardPar() : nullptr;
    m_pCardPar = card ? card : &m_fallbackCard;
    return *m_pCardPar;
}

// ---- Load --------------------------------------------------------------------------------------

// Another document may have fewer pens than the one the editor's pen was picked in: the editor
// then takes the first pen of the new list, which the list selects with it when the editor
// loads, so that the editor never shows a pen the list does not.
void CDlgMarkMgrChild::KeepPenInList(const std::vector<tagPenPar>* pPens) {
    // With pen 12 in the editor, a list of 13 pens keeps it and a list of 8 moves the editor to
    // pen 0. A null or empty list changes nothing, and the next load then finds no pen.
    if (pPens == nullptr || pPens->empty() || m_nPenNo < static_cast<int>(pPens->size())) {
        return;
    }
    m_nPenNo = 0;
    m_strPenName = pPens->front().m_strName;
}

void CDlgMarkMgrChild::LoadPen() {
    if (m_pPanel == nullptr || m_pFrame == nullptr) {
        return;
    }
    // Writes m_nPenNo into the number field first. Without this the next line would read the
    // number of the pen shown before.
    m_pPanel->UpdatePanelData(FALSE);
    const int n = FieldPenNo();
    tagPenPar* pen = PenOf(n);
    if (pen == nullptr) {
        ShowNoPen();
        return;
    }
    m_pPanel->ShowPenSelected(n);
    SetDlgItemText(IDC_EDIT_PEN_NAME, pen->m_strName);

    tagCardPar& card = LoadCardPar();
    for (const tagSpinRange& range : CardSpinRanges(card)) {
        SetSpinRange(range);
    }
    GuardFrequencyLimits(card);
    SetSpinRange(PulseSpinRange(card));

    SetDlgItemText(IDC_EDIT_MACHINE_COUNT, Format(L"%d", pen->m_nMachineCount));
    SetLabelledText(IDC_EDIT_SPEED, IDC_STATIC_SPEED, SpeedField(card, *pen));
    // In step mode CommitSpeed stores the speed field as the step length, and only then is the
    // step delay on view.
    const bool stepMode = card.m_nStepMode != 0;
    ShowItem(IDC_STATIC_STEP_DELAY, stepMode);
    ShowItem(IDC_EDIT_STEP_DELAY, stepMode);

    // Gets the document's own pen, not a copy, and must run before the frequency field is written
    // from that pen below.
    FitPenFrequency(card, *pen);
    // Returns to the plain pulse field first. ShowLaserFields swaps in the drop-down list again if
    // this card needs it; otherwise a list shown for an earlier card would stay.
    ShowItem(IDC_CMB_PULSE, false);
    ShowItem(IDC_SPIN_PULSE, true);
    ShowItem(IDC_EDIT_PULSE, true);
    if (const std::optional<tagLaserFields> fields = LaserFields(card, *pen)) {
        ShowLaserFields(*fields);
    }

    // The field keeps three decimals, and a commit parses this text: 33.33333 is shown as 33.333
    // and stored as 33.333 on the next commit, before any correction.
    SetDlgItemText(IDC_EDIT_FREQ, CString(WinFormat(L"%.03f", pen->m_fFrequency)));
    SetDlgItemText(IDC_EDIT_OPEN_DELAY, Format(L"%d", pen->m_nOpenDelay));
    SetDlgItemText(IDC_EDIT_SHUT_DELAY, Format(L"%d", pen->m_nShutDelay));
    SetDlgItemText(IDC_EDIT_END_DELAY, Format(L"%d", pen->m_nEndDelay));
    SetDlgItemText(IDC_EDIT_CORNER_DELAY, Format(L"%d", pen->m_nCornerDelay));
    SetDlgItemText(IDC_EDIT_STEP_DELAY, Format(L"%d", pen->m_nStepDelay));

    // ShowLaserFields may just have enabled power and pulse for the laser type, so the lock has to
    // be renewed after it. The load enables no other field, so the rest keep the state
    // ApplyUseDefault gave them.
    if (ReadUseDefault()) {
        for (int id : {IDC_EDIT_PULSE, IDC_EDIT_POWER, IDC_CMB_PULSE}) {
            EnableItem(id, false);
        }
    }
    SyncSpinsWithBuddies();
    // Comes last so that a missing right overrides whatever the steps above enabled.
    if (!HasPenRight()) {
        DisableGuardedControls();
    }
}

// Without that pen (no active document, or one with fewer pens) the editor shows no values: none
// of another pen stays on view to be edited.
void CDlgMarkMgrChild::ShowNoPen() {
    // The member is emptied along with the field, or a later UpdateData(FALSE) would bring the old
    // name back. The number field is left alone.
    m_strPenName.Empty();
    for (int id : kPenValueFields) {
        SetDlgItemText(id, L"");
    }
}

void CDlgMarkMgrChild::SetSpinRange(const tagSpinRange& range) {
    Spin(range.nSpin).SetRangeAndDelta(range.lower, range.upper, range.step);
}

void CDlgMarkMgrChild::SetLabelledText(int nEdit, int nLabel, const tagLabelledText& field) {
    SetDlgItemText(nEdit, field.text);
    SetDlgItemText(nLabel, CLang::Instance()->GetString(field.labelKey));
}

void CDlgMarkMgrChild::ShowLaserFields(const tagLaserFields& fields) {
    SetLabelledText(IDC_EDIT_POWER, IDC_STATIC_POWER, fields.power);
    EnableItem(IDC_EDIT_POWER, fields.bPowerEnabled);
    SetLabelledText(IDC_EDIT_PULSE, IDC_STATIC_PULSE, fields.pulse);
    EnableItem(IDC_EDIT_PULSE, fields.bPulseEnabled);
    if (fields.discretePulse) {
        ShowDiscretePulseList(*fields.discretePulse);
    }
}

void CDlgMarkMgrChild::ShowDiscretePulseList(const CString& entry) {
    auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CMB_PULSE));
    if (list == nullptr) {
        return;
    }
    list->ShowWindow(SW_SHOW);
    ShowItem(IDC_EDIT_PULSE, false);
    ShowItem(IDC_SPIN_PULSE, false);
    // Entries are compared as exact text; with entries 10, 20 and 30, the text 30 selects index 2.
    // Without a match the first entry is shown, and a commit reads the entry shown.
    int selection = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetLBText(i, text);
        if (text == entry) {
            selection = i;
            break;
        }
    }
    list->SetCurSel(selection);
}

// Only ever disables. Controls are enabled again by ApplyUseDefault or, for power and pulse, by
// ShowLaserFields.
void CDlgMarkMgrChild::DisableGuardedControls() {
    for (int id : kRightGuarded) {
        EnableItem(id, false);
    }
    SyncSpinsWithBuddies();
}

// With the box set, a reload is not a mere display: ApplyUseDefault writes the default set into
// the document's pen before loading it.
void CDlgMarkMgrChild::ReloadPen() {
    if (ReadUseDefault()) {
        ApplyUseDefault(true);
    } else {
        LoadPen();
    }
}

// ---- Commit ------------------------------------------------------------------------------------

int CDlgMarkMgrChild::CommitPen() {
    if (m_pPanel == nullptr || m_pFrame == nullptr) {
        return kNoPen;
    }
    // Takes the number from the same field as LoadPen, so the values go back to the pen they were
    // loaded from.
    const int n = FieldPenNo();
    tagPenPar* stored = PenOf(n);
    if (stored == nullptr) {
        return kNoPen;
    }
    const tagCardPar& card = TakeActiveDocCardPar();
    // Works on a copy, so that each kRejected return below leaves the document's pen as it was.
    tagPenPar p = *stored;

    p.m_strName = ItemText(IDC_EDIT_PEN_NAME);
    p.m_nMachineCount = _wtoi(ItemText(IDC_EDIT_MACHINE_COUNT));
    if (!CommitSpeed(card, p)) {
        return kRejected;
    }
    const CString powerText = ItemText(IDC_EDIT_POWER);
    // One field serves two members. For a current-driven laser 12.5 is stored as 12.5 in
    // m_fCurrent; for the others it is cut to 12 in m_nPower.
    if (IsCurrentDriven(LaserTypeOf(card))) {
        p.m_fCurrent = static_cast<float>(_wtof(powerText));
    } else {
        p.m_nPower = _wtoi(powerText);
    }
    // A frequency is corrected and not refused: the messages are shown and the commit goes on with
    // the corrected value.
    const tagCorrected<float> frequency =
        CommitFrequency(card, static_cast<float>(_wtof(ItemText(IDC_EDIT_FREQ))));
    for (const CString& message : frequency.messages) {
        AfxMessageBox(message, MB_OK);
    }
    p.m_fFrequency = frequency.value;
    // Must follow the power and frequency steps, because the millisecond rule is given the copy p
    // and works with what it holds by then.
    CommitPulseWidth(card, p);

    p.m_nOpenDelay = _wtoi(ItemText(IDC_EDIT_OPEN_DELAY));
    p.m_nShutDelay = _wtoi(ItemText(IDC_EDIT_SHUT_DELAY));
    p.m_nEndDelay = _wtoi(ItemText(IDC_EDIT_END_DELAY));
    p.m_nCornerDelay = _wtoi(ItemText(IDC_EDIT_CORNER_DELAY));
    p.m_nStepDelay = _wtoi(ItemText(IDC_EDIT_STEP_DELAY));

    // Checked last, when the copy holds all the new values.
    if (const std::optional<CString> refusal = PenParRefusal(card, p)) {
        AfxMessageBox(*refusal, MB_OK);
        return kRejected;
    }
    // The pen may have moved while a message box was up; look it up again.
    if (tagPenPar* target = PenOf(n)) {
        *target = p;
    }
    return n;
}

// In step mode the number goes to m_fStepLen without the speed check. Otherwise a faulty speed is
// reported, p stays unchanged and false makes CommitPen refuse the pen.
bool CDlgMarkMgrChild::CommitSpeed(const tagCardPar& card, tagPenPar& p) {
    const float speed = static_cast<float>(_wtof(ItemText(IDC_EDIT_SPEED)));
    if (card.m_nStepMode != 0) {
        p.m_fStepLen = speed;
    } else if (const std::optional<CString> fault = SpeedFault(card, speed)) {
        AfxMessageBox(*fault, MB_OK);
        return false;
    } else {
        p.m_fSpeed = speed;
    }
    return true;
}

// The laser type decides where the width goes: current-driven and millisecond types keep fractions
// in m_fQPulseWidth, while the rest store a whole number in m_nPulseWidth, so 12.5 becomes 12
// there.
void CDlgMarkMgrChild::CommitPulseWidth(const tagCardPar& card, tagPenPar& p) {
    const LaserType type = LaserTypeOf(card);
    if (IsCurrentDriven(type)) {
        CommitQPulseWidth(p);
    } else if (type == LaserType::MillisecondPulse) {
        CommitMillisecondPulseWidth(p);
    } else {
        // The drop-down list stands in for the field only where the load showed it.
        const int source = HasDiscretePulseWidths(card) ? IDC_CMB_PULSE : IDC_EDIT_PULSE;
        p.m_nPulseWidth = _wtoi(ItemText(source));
    }
}

void CDlgMarkMgrChild::CommitQPulseWidth(tagPenPar& p) {
    m_pPanel->UpdatePanelData(TRUE);
    // The fraction is dropped for the warning only, so 20.500 is tested as 20. The pen's frequency
    // was already set from the full text by CommitPen.
    const int frequency = _wtoi(ItemText(IDC_EDIT_FREQ));
    const double width = _wtof(ItemText(IDC_EDIT_PULSE));
    // A warning does not stop the commit; the width is stored as typed.
    if (const std::optional<CString> warning = QPulseWarning(frequency, width)) {
        MessageBox(PanelWindow(), *warning, AfxGetAppName(), MB_ICONEXCLAMATION);
    }
    p.m_fQPulseWidth = static_cast<float>(width);
}

void CDlgMarkMgrChild::CommitMillisecondPulseWidth(tagPenPar& p) {
    const tagCorrected<double> width = MillisecondPulseWidth(p, _wtof(ItemText(IDC_EDIT_PULSE)));
    for (const CString& message : width.messages) {
        MessageBox(PanelWindow(), message, L"", MB_OK);
    }
    p.m_fQPulseWidth = static_cast<float>(width.value);
}

// ---- Use-default mode and the default set ------------------------------------------------------

void CDlgMarkMgrChild::ApplyUseDefault(bool bByDocument) {
    if (m_pPanel == nullptr || m_pFrame == nullptr) {
        return;
    }
    // With the box cleared, the code below only unlocks the fields. The pen keeps the values the
    // default set gave it; its former ones are not restored.
    bool enabled = true;
    if (ReadUseDefault()) {
        enabled = false;
        tagPenPar* pen = PenOf(m_nPenNo);
        const tagPenPar* source = DefaultSource(bByDocument);
        // Replaces the pen in the document itself. If either pen is missing nothing is written or
        // loaded, but the fields are still locked.
        if (pen != nullptr && source != nullptr) {
            *pen = DefaultApplied(*source, *pen, bByDocument);
            m_pPanel->ShowPenRow(m_nPenNo, *pen);
            // Loads before the locking loop below, since the load enables power and pulse by laser
            // type and would undo the lock.
            LoadPen();
        }
    }
    // Without the pen right nothing is unlocked, whatever the mode.
    enabled = enabled && HasPenRight();
    for (int id : kDefaultLocked) {
        EnableItem(id, enabled);
    }
    const tagCardPar* card = m_pCardPar ? m_pCardPar : &m_fallbackCard;
    // The pulse field needs both an unlocked mode and a card that allows it: with
    // m_wPulseAdjustable 0 it stays disabled even when the other fields open.
    EnableItem(IDC_EDIT_PULSE, enabled && card->m_wPulseAdjustable != 0);
    SyncSpinsWithBuddies();
    // The start-up call passes false and so does not write the setting it has just read.
    if (bByDocument) {
        m_pPanel->UpdatePanelData(TRUE);
        Store(kDialogConfig).SetInt(L"MARKMGR", L"UseDefaultParam", m_nUseDefault);
    }
}

// The frame's pen is always there, so null can come only from the manager: when there is none or
// its index is outside the list, such as 0 with no pens. The caller must have checked m_pFrame.
const tagPenPar* CDlgMarkMgrChild::DefaultSource(bool bByDocument) const {
    if (bByDocument) {
        return &m_pFrame->GetDefaultPenPar();
    }
    CParaMgr* manager = m_pFrame->GetParaMgr();
    if (manager == nullptr) {
        return nullptr;
    }
    std::vector<tagPenPar>& pens = manager->GetPenList();
    const int index = manager->GetDefaultPenIndex();
    return index >= 0 && index < static_cast<int>(pens.size()) ? &pens[index] : nullptr;
}

void CDlgMarkMgrChild::StorePenAsDefault() {
    const tagPenPar* pen = PenOf(m_nPenNo);
    // A pen that was found also proves that m_pFrame is set, which the code below relies on.
    if (pen == nullptr) {
        return;
    }
    CParaMgr* manager = m_pFrame->GetParaMgr();
    // Takes the place of the manager's list when there is no manager, and is dropped on return.
    std::vector<tagPenPar> reloaded;
    StorePenAsDefaultParam(Store(kMainConfig), *pen, m_pFrame->GetDefaultPenPar(),
                           manager ? manager->GetPenList() : reloaded);
}

// ---- Helpers -----------------------------------------------------------------------------------

bool CDlgMarkMgrChild::HasPenRight() const {
    // Without a frame the user counts as having no right, so the guarded controls stay locked.
    return m_pFrame != nullptr && m_pFrame->IsHaveUserPower(kRightParameters);
}

// The pointer leads into the document's vector. Fetch it again after any dialog or message box, as
// the list or the active document may have changed meanwhile.
tagPenPar* CDlgMarkMgrChild::PenOf(int nPen) const {
    CBaseDoc* doc = m_pFrame ? m_pFrame->GetActiveBaseDoc() : nullptr;
    if (doc == nullptr || nPen < 0 || nPen >= static_cast<int>(doc->GetPenList().size())) {
        return nullptr;
    }
    return &doc->GetPenList()[static_cast<size_t>(nPen)];
}

// The panel is the editor's parent window; it owns the editor's message boxes.
HWND CDlgMarkMgrChild::PanelWindow() const {
    const CWnd* panel = GetParent();
    return panel ? panel->GetSafeHwnd() : nullptr;
}

// An empty field gives an empty string, which _wtoi and _wtof turn into 0, so a cleared number
// field counts as 0 in a commit.
CString CDlgMarkMgrChild::ItemText(int nID) const {
    CString text;
    GetDlgItemText(nID, text);
    return text;
}

// Control helpers that tolerate a template without the control.
void CDlgMarkMgrChild::ShowItem(int nID, bool bShow) {
    if (CWnd* item = GetDlgItem(nID)) {
        item->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    }
}

void CDlgMarkMgrChild::EnableItem(int nID, bool bEnable) {
    if (CWnd* item = GetDlgItem(nID)) {
        item->EnableWindow(bEnable ? TRUE : FALSE);
    }
}
