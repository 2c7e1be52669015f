#include "pens/PenEditorRules.h"

#include <algorithm>
#include <optional>

#include "core/IniFile.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "pens/DlgMarkMgr.h"
#include "pens/DlgMarkMgrChild.h"
#include "pens/LaserType.h"
#include "pens/PenParStore.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/ComboBox.h"
#include "res/DlgMarkMgrChild.h"

namespace {

constexpr UINT kSelectionDisplay = LVIS_SELECTED | LVIS_DROPHILITED;
constexpr float kTinyFrequency = 0.000001f;
// Frequency limits of laser type 6, in kHz.
constexpr float kMillisecondPulseMinKHz = 1.0f;
constexpr float kMillisecondPulseMaxKHz = 5000.0f;
constexpr double kMillisecondPulseMinWidth = 0.02;  // ms

CString ItemText(const CWnd& window, int id) {
    CString text;
    window.GetDlgItemText(id, text);
    return text;
}

// Control helpers that tolerate a template without the control.
void ShowItem(const CWnd& window, int id, bool show) {
    if (CWnd* item = window.GetDlgItem(id)) {
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

void EnableItem(const CWnd& window, int id, bool enable) {
    if (CWnd* item = window.GetDlgItem(id)) {
        item->EnableWindow(enable ? TRUE : FALSE);
    }
}

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

template <typename... Args>
CString Format(const wchar_t* format, const Args&... args) {
    return CString(WinFormat(format, args...));
}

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

// ---- Units -------------------------------------------------------------------------------------

// Card limits are in Hz, the editor shows kHz.
double KiloHertz(float hertz) {
    return hertz / 1000.0;
}

// A commit cuts a card limit to whole hertz and then to whole kilohertz.
float WholeKiloHertz(float hertz) {
    return static_cast<float>(static_cast<int>(hertz) / 1000);
}

// The pulse period in ns of a frequency in kHz.
double PulsePeriodNs(float frequencyKHz) {
    return 1000.0 / frequencyKHz * 1000.0;
}

// The pulse period in us of a frequency in Hz.
double PulsePeriodUs(float hertz) {
    return 1000000.0 / hertz;
}

// ---- Ranges and bounds -------------------------------------------------------------------------

struct SpinRange {
    int spin;
    double lower;
    double upper;
    double step;
};

// The ranges that do not depend on the card.
constexpr SpinRange kFixedRanges[] = {
    {IDC_SPIN_MACHINE_COUNT, 1, 10000, 1}, {IDC_SPIN_OPEN_DELAY, -500, 65535, 50},
    {IDC_SPIN_SHUT_DELAY, 1, 65535, 10},   {IDC_SPIN_END_DELAY, 1, 65535, 50},
    {IDC_SPIN_CORNER_DELAY, 1, 65535, 50},
};

SpinRange SpeedRange(const tagCardPar& card) {
    if (card.m_nStepMode != 0) {
        return {IDC_SPIN_SPEED, 0.001, 1.0, 0.01};  // the step length
    }
    return {IDC_SPIN_SPEED, card.m_fMinSpeed, card.m_fMaxSpeed, 50};
}

SpinRange PowerRange(const tagCardPar& card) {
    if (LaserTypeOf(card) == LaserType::QPulseCurrent) {
        return {IDC_SPIN_POWER, 0, 10, 1};  // a current
    }
    return {IDC_SPIN_POWER, 0, 100, 10};
}

SpinRange FrequencyRange(const tagCardPar& card) {
    if (LaserTypeOf(card) == LaserType::WideRangePulse) {
        return {IDC_SPIN_FREQ, KiloHertz(card.m_fMinFreq3), KiloHertz(card.m_fMaxFreq3), 0.1};
    }
    return {IDC_SPIN_FREQ, KiloHertz(card.m_fMinFreq), KiloHertz(card.m_fMaxFreq), 0.1};
}

// The card's frequency limits must already be above zero.
SpinRange PulseRange(const tagCardPar& card) {
    if (IsCurrentDriven(LaserTypeOf(card))) {
        return {IDC_SPIN_PULSE, card.m_fMinPulseWidth, card.m_fMaxPulseWidth, 10};
    }
    return {IDC_SPIN_PULSE, PulsePeriodUs(card.m_fMaxFreq), PulsePeriodUs(card.m_fMinFreq), 10};
}

// The smallest pulse width of laser types 2 and 3: 1 when the period leaves room for it.
double PulseLowerBound(double periodNs) {
    return periodNs > 2.0 ? 1.0 : 0.01;
}

// The pulse width laser types 2 and 3 show, kept between the lower bound and the period.
double ShownAdjustablePulse(LaserType type, double width, double periodNs) {
    const double lower = PulseLowerBound(periodNs);
    if (type == LaserType::AdjustablePulse) {
        return lower > width ? lower : std::min(periodNs, width);
    }
    return std::min(periodNs, std::max(lower, width));
}

// Q pulse bound of laser types 1 and 4: the pulse must fit in the pulse period. None can be
// computed for a frequency below 1 kHz.
std::optional<int> QPulseMaximum(int frequencyKHz) {
    if (frequencyKHz < 1) {
        return std::nullopt;
    }
    return 1000 / frequencyKHz - 1;
}

// Pulse-width bound in ms of laser type 6. The two power bounds are left out for power 0,
// where they have no meaning; frequency is at least 1 after the commit's correction.
double MillisecondPulseMaximum(unsigned int power, float frequency) {
    double maximum = 50.0;
    if (frequency > 0.0f) {
        maximum = std::min(maximum, 500.0 / frequency);
    }
    if (power != 0) {
        if (frequency > 0.0f) {
            maximum = std::min(maximum, 10000.0 / (power * static_cast<double>(frequency)));
        }
        maximum = std::min(maximum, static_cast<double>(1000u / power));
    }
    return maximum;
}

// The speed check of a commit outside step mode: the message key of the first fault, or null.
const wchar_t* SpeedFault(const tagCardPar& card, float speed) {
    if (speed < 0.0f) {
        return L"IDS_SPDGREATEZERO";
    }
    if (speed < card.m_fMinSpeed) {
        return L"IDS_SPDLOWMINSPD";
    }
    if (speed > card.m_fMaxSpeed) {
        return L"IDS_SPDGREATEMAXSPD";
    }
    return nullptr;
}

}  // namespace

CDlgMarkMgrChild& CPenEditorRules::Editor() const {
    return *m_panel.m_pChild;
}

int CPenEditorRules::FieldPenNo() const {
    return m_panel.m_pChild ? _wtoi(ItemText(Editor(), IDC_EDIT_PEN_NO)) : 0;
}

// ---- Captions ----------------------------------------------------------------------------------

void CPenEditorRules::SetCaptions() {
    if (!m_panel.m_pChild) {
        return;
    }
    struct Caption {
        int id;
        const wchar_t* key;
    };
    static constexpr Caption kCaptions[] = {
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
    for (const Caption& caption : kCaptions) {
        Editor().SetDlgItemText(caption.id, Text(caption.key));
    }
}

// ---- Load --------------------------------------------------------------------------------------

tagCardPar& CPenEditorRules::LoadCardPar() {
    CBaseFrame& frame = *m_panel.m_pFrame;
    CBaseDoc* doc = m_panel.ActiveDoc();
    std::vector<tagCardPar>& cards = frame.GetParaMgr()->GetCardParList();
    const int index = doc ? frame.GetMarkMgr()->GetCardParIdxByDocName(doc->GetPathName()) : 0;
    m_pCardPar =
        index >= 0 && index < static_cast<int>(cards.size()) ? &cards[index] : &m_fallbackCard;
    return *m_pCardPar;
}

const tagCardPar& CPenEditorRules::TakeActiveDocCardPar() {
    tagCardPar* card = m_panel.m_pFrame ? m_panel.m_pFrame->GetActiveDocCardPar() : nullptr;
    m_pCardPar = card ? card : &m_fallbackCard;
    return *m_pCardPar;
}

void CPenEditorRules::SetSpinRanges(const tagCardPar& card) {
    CDlgMarkMgrChild& editor = Editor();
    for (const SpinRange& range : kFixedRanges) {
        editor.Spin(range.spin).SetRangeAndDelta(range.lower, range.upper, range.step);
    }
    for (const SpinRange& range : {SpeedRange(card), PowerRange(card), FrequencyRange(card)}) {
        editor.Spin(range.spin).SetRangeAndDelta(range.lower, range.upper, range.step);
    }
}

void CPenEditorRules::Load() {
    if (!m_panel.m_pChild || m_panel.m_pFrame == nullptr) {
        return;
    }
    CDlgMarkMgrChild& editor = Editor();
    m_panel.UpdateData(FALSE);
    const int n = FieldPenNo();
    tagPenPar* pen = m_panel.PenOf(n);
    if (pen == nullptr) {
        return;
    }
    m_panel.m_list.SetItemState(n, kSelectionDisplay, kSelectionDisplay);
    m_panel.m_list.EnsureVisible(n, TRUE);
    editor.SetDlgItemText(IDC_EDIT_PEN_NAME, pen->m_strName);

    tagCardPar& card = LoadCardPar();
    SetSpinRanges(card);
    // A zero frequency limit would make the pulse range infinite; the card record takes 1 Hz.
    if (card.m_fMinFreq < kTinyFrequency) {
        card.m_fMinFreq = 1.0f;
    }
    if (card.m_fMaxFreq < kTinyFrequency) {
        card.m_fMaxFreq = 1.0f;
    }
    const SpinRange pulse = PulseRange(card);
    editor.Spin(pulse.spin).SetRangeAndDelta(pulse.lower, pulse.upper, pulse.step);

    const bool stepMode = card.m_nStepMode != 0;
    editor.SetDlgItemText(IDC_EDIT_MACHINE_COUNT, Format(L"%d", pen->m_nMachineCount));
    if (stepMode) {
        editor.SetDlgItemText(IDC_EDIT_SPEED, Format(L"%.02f", pen->m_fStepLen));
        editor.SetDlgItemText(IDC_STATIC_SPEED, Text(L"IDS_STEP_MARK"));
    } else {
        editor.SetDlgItemText(IDC_EDIT_SPEED, Format(L"%.02f", pen->m_fSpeed));
        editor.SetDlgItemText(IDC_STATIC_SPEED, Text(L"IDS_SPEED"));
    }
    ShowItem(editor, IDC_STATIC_STEP_DELAY, stepMode);
    ShowItem(editor, IDC_EDIT_STEP_DELAY, stepMode);

    if (pen->m_fFrequency < kTinyFrequency) {
        pen->m_fFrequency = 1.0f;
    }
    ShowItem(editor, IDC_CMB_PULSE, false);
    ShowItem(editor, IDC_SPIN_PULSE, true);
    ShowItem(editor, IDC_EDIT_PULSE, true);
    LoadLaserFields(card, *pen);

    editor.SetDlgItemText(IDC_EDIT_FREQ, Format(L"%.03f", pen->m_fFrequency));
    editor.SetDlgItemText(IDC_EDIT_OPEN_DELAY, Format(L"%d", pen->m_nOpenDelay));
    editor.SetDlgItemText(IDC_EDIT_SHUT_DELAY, Format(L"%d", pen->m_nShutDelay));
    editor.SetDlgItemText(IDC_EDIT_END_DELAY, Format(L"%d", pen->m_nEndDelay));
    editor.SetDlgItemText(IDC_EDIT_CORNER_DELAY, Format(L"%d", pen->m_nCornerDelay));
    editor.SetDlgItemText(IDC_EDIT_STEP_DELAY, Format(L"%d", pen->m_nStepDelay));

    if (editor.ReadUseDefault()) {
        for (int id : {IDC_EDIT_PULSE, IDC_EDIT_POWER, IDC_CMB_PULSE}) {
            EnableItem(editor, id, FALSE);
        }
    }
    Editor().SyncSpinsWithBuddies();
    if (!m_panel.HasPenRight()) {
        DisableGuardedControls();
    }
}

void CPenEditorRules::LoadLaserFields(const tagCardPar& card, tagPenPar& pen) {
    CDlgMarkMgrChild& editor = Editor();
    const LaserType type = LaserTypeOf(card);
    if (type > LaserType::MillisecondPulse) {
        return;
    }
    const bool adjustable = card.m_wPulseAdjustable == 1;
    if (IsCurrentDriven(type)) {
        // The card takes only frequencies inside its range; the pen follows it.
        if (pen.m_fFrequency * 1000.0f < card.m_fMinFreq) {
            pen.m_fFrequency = card.m_fMinFreq / 1000.0f;
        } else if (pen.m_fFrequency * 1000.0f > card.m_fMaxFreq) {
            pen.m_fFrequency = card.m_fMaxFreq / 1000.0f;
        }
        editor.SetDlgItemText(IDC_EDIT_POWER, Format(L"%.03f", pen.m_fCurrent));
        editor.SetDlgItemText(IDC_STATIC_POWER, Text(L"IDS_CURRENT"));
        EnableItem(editor, IDC_EDIT_POWER, type == LaserType::QPulseCurrent || adjustable);
        editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDS_QMK"));
        editor.SetDlgItemText(IDC_EDIT_PULSE, Format(L"%.01f", pen.m_fQPulseWidth));
        EnableItem(editor, IDC_EDIT_PULSE, adjustable);
        return;
    }
    editor.SetDlgItemText(IDC_EDIT_POWER, Format(L"%d", pen.m_nPower));
    editor.SetDlgItemText(IDC_STATIC_POWER, Text(L"IDS_LASER_POWER"));
    EnableItem(editor, IDC_EDIT_POWER, true);
    EnableItem(editor, IDC_EDIT_PULSE, type != LaserType::FixedPulse && adjustable);
    switch (type) {
        case LaserType::FixedPulse:
            editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDC_STATIC_ZKB"));
            editor.SetDlgItemText(IDC_EDIT_PULSE, Format(L"%d", pen.m_nPulseWidth));
            break;
        case LaserType::AdjustablePulse:
        case LaserType::WideRangePulse: {
            const double v =
                ShownAdjustablePulse(type, pen.m_nPulseWidth, PulsePeriodNs(pen.m_fFrequency));
            editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDC_STATIC_ZKB"));
            editor.SetDlgItemText(IDC_EDIT_PULSE, Format(L"%.03f", v));
            if (HasDiscretePulseWidths(card)) {
                ShowDiscretePulseList(v);
            }
            break;
        }
        case LaserType::BoundedPulse:
            editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDC_STATIC_SPI_ZKB"));
            editor.SetDlgItemText(
                IDC_EDIT_PULSE,
                Format(L"%.03f", static_cast<double>(std::clamp(pen.m_nPulseWidth, 0, 100))));
            break;
        case LaserType::MillisecondPulse:
            editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDS_PULSE_WIDTH_MS"));
            editor.SetDlgItemText(IDC_EDIT_PULSE, Format(L"%.03f", pen.m_fQPulseWidth));
            break;
        default:
            break;
    }
}

void CPenEditorRules::ShowDiscretePulseList(double width) {
    CDlgMarkMgrChild& editor = Editor();
    auto* list = dynamic_cast<CComboBox*>(editor.GetDlgItem(IDC_CMB_PULSE));
    if (list == nullptr) {
        return;
    }
    list->ShowWindow(SW_SHOW);
    ShowItem(editor, IDC_EDIT_PULSE, false);
    ShowItem(editor, IDC_SPIN_PULSE, false);
    const CString wanted = Format(L"%.0f", width);
    int selection = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString entry;
        list->GetLBText(i, entry);
        if (entry == wanted) {
            selection = i;
            break;
        }
    }
    list->SetCurSel(selection);
}

void CPenEditorRules::DisableGuardedControls() {
    for (int id : kRightGuarded) {
        EnableItem(Editor(), id, FALSE);
    }
    Editor().SyncSpinsWithBuddies();
}

// ---- Commit ------------------------------------------------------------------------------------

int CPenEditorRules::Commit() {
    if (!m_panel.m_pChild || m_panel.m_pFrame == nullptr) {
        return CDlgMarkMgr::kNoPen;
    }
    CDlgMarkMgrChild& editor = Editor();
    const int n = FieldPenNo();
    tagPenPar* stored = m_panel.PenOf(n);
    if (stored == nullptr) {
        return CDlgMarkMgr::kNoPen;
    }
    const tagCardPar& card = TakeActiveDocCardPar();
    tagPenPar p = *stored;

    p.m_strName = ItemText(editor, IDC_EDIT_PEN_NAME);
    p.m_nMachineCount = _wtoi(ItemText(editor, IDC_EDIT_MACHINE_COUNT));

    const float speed = static_cast<float>(_wtof(ItemText(editor, IDC_EDIT_SPEED)));
    if (card.m_nStepMode != 0) {
        p.m_fStepLen = speed;
    } else if (const wchar_t* fault = SpeedFault(card, speed)) {
        AfxMessageBox(Text(L"IDS_PENPAR_ERROR_1") + L": " + Text(fault), MB_OK);
        return CDlgMarkMgr::kRejected;
    } else {
        p.m_fSpeed = speed;
    }

    const CString powerText = ItemText(editor, IDC_EDIT_POWER);
    if (IsCurrentDriven(LaserTypeOf(card))) {
        p.m_fCurrent = static_cast<float>(_wtof(powerText));
    } else {
        p.m_nPower = _wtoi(powerText);
    }

    p.m_fFrequency =
        CommitFrequency(card, static_cast<float>(_wtof(ItemText(editor, IDC_EDIT_FREQ))));
    CommitPulseWidth(card, p);

    p.m_nOpenDelay = _wtoi(ItemText(editor, IDC_EDIT_OPEN_DELAY));
    p.m_nShutDelay = _wtoi(ItemText(editor, IDC_EDIT_SHUT_DELAY));
    p.m_nEndDelay = _wtoi(ItemText(editor, IDC_EDIT_END_DELAY));
    p.m_nCornerDelay = _wtoi(ItemText(editor, IDC_EDIT_CORNER_DELAY));
    p.m_nStepDelay = _wtoi(ItemText(editor, IDC_EDIT_STEP_DELAY));

    int mask = 0;
    if (!CheckPenPar(card, p, mask)) {
        // The code, then what it means, so that the operator knows what to fix.
        CString message = Text(L"IDS_PENPAR_ERROR");
        message.AppendFormat(L"%d", mask);
        for (const tagPenParFault& fault : FindPenParFaults(card, p)) {
            message += L", " + Text(fault.m_pszKey);
        }
        AfxMessageBox(message, MB_OK);
        return CDlgMarkMgr::kRejected;
    }
    // The pen may have moved while a message box was up; look it up again.
    if (tagPenPar* target = m_panel.PenOf(n)) {
        *target = p;
    }
    return n;
}

float CPenEditorRules::CommitFrequency(const tagCardPar& card, float f) {
    const LaserType type = LaserTypeOf(card);
    if (type == LaserType::MillisecondPulse) {
        if (f > kMillisecondPulseMaxKHz) {
            f = kMillisecondPulseMaxKHz;
            AfxMessageBox(Text(L"IDS_PULSEGREATEMAXFREQ"), MB_OK);
        }
        if (f < kMillisecondPulseMinKHz) {
            f = kMillisecondPulseMinKHz;
            AfxMessageBox(Text(L"IDS_PULSELOWMAXFREQ"), MB_OK);
        }
        return f;
    }
    const bool wideRange = type == LaserType::WideRangePulse;
    const float maxKHz = WholeKiloHertz(wideRange ? card.m_fMaxFreq3 : card.m_fMaxFreq);
    const float minKHz = WholeKiloHertz(wideRange ? card.m_fMinFreq3 : card.m_fMinFreq);
    if (f > maxKHz) {
        f = maxKHz;
        AfxMessageBox(Text(L"IDS_PULSEGREATEMAXFREQ"), MB_OK);
    } else if (f < minKHz) {
        f = minKHz;
        AfxMessageBox(Text(L"IDS_PULSELOWMAXFREQ"), MB_OK);
    }
    return f;
}

void CPenEditorRules::CommitPulseWidth(const tagCardPar& card, tagPenPar& p) {
    const LaserType type = LaserTypeOf(card);
    if (IsCurrentDriven(type)) {
        CommitQPulseWidth(p);
    } else if (type == LaserType::MillisecondPulse) {
        CommitMillisecondPulseWidth(p);
    } else {
        // The drop-down list stands in for the field only where the load showed it.
        const int source = HasDiscretePulseWidths(card) ? IDC_CMB_PULSE : IDC_EDIT_PULSE;
        p.m_nPulseWidth = _wtoi(ItemText(Editor(), source));
    }
}

void CPenEditorRules::CommitQPulseWidth(tagPenPar& p) {
    m_panel.UpdateData(TRUE);
    const int frequency = _wtoi(ItemText(Editor(), IDC_EDIT_FREQ));
    const double width = _wtof(ItemText(Editor(), IDC_EDIT_PULSE));
    const int whole = static_cast<int>(width);
    // Below 1 kHz there is no upper bound to check, but a width below 1 us is still too short.
    const std::optional<int> maximum = QPulseMaximum(frequency);
    if (whole < 1 || (maximum && whole > *maximum)) {
        CString message = Text(L"IDS_QPULSE_OUT_OF_RANGE") + L"\n" + Text(L"IDS_QPULSE_FREQUENCY") +
                          Format(L"%d", frequency);
        if (maximum) {
            message += L"\n" + Text(L"IDS_QPULSE_MAX_WIDTH") + Format(L"%d", *maximum);
        }
        MessageBox(m_panel.GetSafeHwnd(), message, AfxGetAppName(), MB_ICONEXCLAMATION);
    }
    p.m_fQPulseWidth = static_cast<float>(width);
}

void CPenEditorRules::CommitMillisecondPulseWidth(tagPenPar& p) {
    const double maximum =
        MillisecondPulseMaximum(static_cast<unsigned int>(p.m_nPower), p.m_fFrequency);
    double width = _wtof(ItemText(Editor(), IDC_EDIT_PULSE));
    if (width > maximum) {
        width = maximum;
        MessageBox(m_panel.GetSafeHwnd(),
                   Text(L"IDS_PULSE_WIDTH_ABOVE_MAX") + Format(L"%0.2f ms", maximum), L"", MB_OK);
    }
    if (width < kMillisecondPulseMinWidth) {
        width = kMillisecondPulseMinWidth;
        MessageBox(
            m_panel.GetSafeHwnd(),
            Text(L"IDS_PULSE_WIDTH_BELOW_MIN") + Format(L"%0.2f ms", kMillisecondPulseMinWidth),
            L"", MB_OK);
    }
    p.m_fQPulseWidth = static_cast<float>(width);
}

// ---- Use-default mode --------------------------------------------------------------------------

void CPenEditorRules::ApplyUseDefault(bool bByDocument) {
    if (!m_panel.m_pChild || m_panel.m_pFrame == nullptr) {
        return;
    }
    CDlgMarkMgrChild& editor = Editor();
    bool enabled = true;
    if (editor.ReadUseDefault()) {
        enabled = false;
        tagPenPar* pen = m_panel.PenOf(editor.GetPenNo());
        const tagPenPar* source = DefaultSource(bByDocument);
        if (pen != nullptr && source != nullptr) {
            tagPenPar applied = *source;
            applied.m_dwColor = pen->m_dwColor;
            applied.m_nSwitch = pen->m_nSwitch;
            if (bByDocument) {
                applied.m_strName = L"Default";
                applied.m_strName2 = L"Default";
            } else {
                applied.m_strName = pen->m_strName;
                applied.m_strName2 = pen->m_strName2;
            }
            *pen = applied;
            CDlgMarkMgr::setListItemContent(m_panel.m_list, editor.GetPenNo(), *pen);
            Load();
        }
    }
    // Without the pen right nothing is unlocked, whatever the mode.
    enabled = enabled && m_panel.HasPenRight();
    for (int id : kDefaultLocked) {
        EnableItem(editor, id, enabled);
    }
    const tagCardPar* card = m_pCardPar ? m_pCardPar : &m_fallbackCard;
    EnableItem(editor, IDC_EDIT_PULSE, enabled && card->m_wPulseAdjustable != 0);
    Editor().SyncSpinsWithBuddies();
    if (bByDocument) {
        m_panel.UpdateData(TRUE);
        CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0)
            ->SetInt(L"MARKMGR", L"UseDefaultParam", editor.GetUseDefault());
    }
}

const tagPenPar* CPenEditorRules::DefaultSource(bool bByDocument) const {
    CBaseFrame& frame = *m_panel.m_pFrame;
    if (bByDocument) {
        return &frame.GetDefaultPenPar();
    }
    CParaMgr* manager = frame.GetParaMgr();
    if (manager == nullptr) {
        return nullptr;
    }
    std::vector<tagPenPar>& pens = manager->GetPenList();
    const int index = manager->GetDefaultPenIndex();
    return index >= 0 && index < static_cast<int>(pens.size()) ? &pens[index] : nullptr;
}
