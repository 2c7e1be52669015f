/*
 * Moves values between a window's variables and its controls, in the direction m_bSaveAndValidate
 * gives. CWnd::UpdateData runs DoDataExchange, whose DDX calls look up a control with PrepareCtrl
 * or PrepareEditCtrl and then read or write it. The lookup also records the control's id and
 * whether it was found, and the DDV checks depend on that record, so a DDV call belongs right
 * after the DDX call for its control. A refused value shows a message and ends in Fail, which
 * throws ExchangeRefused past the remaining calls, and UpdateData turns that into FALSE.
 */
#include "platform/windows/DataExchange.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/runtime/Operator.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Edit.h"

namespace markui {

const wchar_t* const kParseIntMessage = L"Please enter an integer.";
const wchar_t* const kParseUIntMessage = L"Please enter a positive integer.";
const wchar_t* const kParseRealMessage = L"Please enter a number.";
// FormatRangeMessage fills the %1 and %2 of these formats.
const wchar_t* const kParseIntRangeFormat = L"Please enter an integer between %1 and %2.";
const wchar_t* const kParseRealRangeFormat = L"Please enter a number between %1 and %2.";
const wchar_t* const kParseStringSizeFormat = L"Please enter no more than %1 characters.";

namespace {

// Ends a refused exchange; caught by CWnd::UpdateData only.
struct ExchangeRefused {};

// The control's text with blanks at both ends removed.
CString TrimmedText(HWND control) {
    CString text;
    // Without a window object the text stays empty, which both number parsers refuse.
    if (CWnd* window = CWnd::FromHandle(control)) {
        window->GetWindowText(text);
    }
    text.Trim(L" \t");
    return text;
}

// A whole decimal integer with an optional sign and blanks around it, as the framework's
// simple scanner reads one; magnitudes beyond 64 bits saturate.
bool ParseInteger(const CString& text, long long& value) {
    const std::wstring& s = text.StdString();
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) {
        negative = s[i] == L'-';
        ++i;
    }
    // Refuses an empty text and a lone sign.
    if (i == s.size()) {
        return false;
    }
    constexpr long long kSaturated = 1LL << 62;
    long long result = 0;
    for (; i < s.size(); ++i) {
        // Blanks inside the number, separators and decimal points all refuse the text: "1,000" and
        // "2.0" are not integers here. The caller's value is left alone on refusal.
        if (s[i] < L'0' || s[i] > L'9') {
            return false;
        }
        result = std::min(result * 10 + (s[i] - L'0'), kSaturated);
    }
    value = negative ? -result : result;
    return true;
}

bool ParseReal(const CString& text, double& value) {
    if (text.IsEmpty()) {
        return false;
    }
    const wchar_t* begin = text.GetString();
    wchar_t* end = nullptr;
    // wcstod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const double result = std::wcstod(begin, &end);
    // The whole text must be used up: "1.5x" stops at the x and is refused. Numbers too large for
    // a double are refused through ERANGE.
    if (end == begin || *end != L'\0' || errno == ERANGE) {
        return false;
    }
    value = result;
    return true;
}

void ShowRefusal(const CString& message) {
    AfxMessageBox(message, MB_ICONEXCLAMATION);
}

void SetTextIfChanged(HWND control, const CString& text) {
    CWnd* window = CWnd::FromHandle(control);
    if (!window) {
        return;
    }
    CString current;
    window->GetWindowText(current);
    // Unchanged texts are left alone, so an exchange does not raise EN_CHANGE for nothing.
    if (current != text) {
        window->SetWindowText(text);
    }
}

// How the exchange writes a number: integers in decimal, reals with the significant digits of
// their type (6 for float, 15 for double).
template <class T>
CString NumberText(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        CString text;
        // Limiting the digits hides the binary rounding: 0.1f is written as "0.1", not
        // "0.100000001". The precision is passed through the asterisk.
        text.Format(L"%.*g", std::numeric_limits<T>::digits10, static_cast<double>(value));
        return text;
    } else {
        // Widening first prints a BYTE as a number rather than a character, and a UINT above
        // INT_MAX keeps its value.
        return CString(std::to_wstring(static_cast<long long>(value)));
    }
}

// How a number outside the type's range is read: the framework's integer scan saturates at
// the type's limits (a range check then refuses it); its byte exchange refuses at once.
enum class OutOfRange { Saturate, Refuse };

template <class T>
void ExchangeInteger(CDataExchange* dx, int id, T& value, long long low, long long high,
                     const wchar_t* refusal, OutOfRange outOfRange = OutOfRange::Saturate) {
    HWND control = dx->PrepareEditCtrl(id);
    if (!control) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        long long parsed = 0;
        // A low bound of 0 marks an unsigned target. Without this test "-5" would be clamped to 0
        // and accepted; "-0" is refused as well.
        const bool negativeUnsigned = low == 0 && TrimmedText(control).Left(1) == L"-";
        if (!ParseInteger(TrimmedText(control), parsed) || negativeUnsigned ||
            (outOfRange == OutOfRange::Refuse && (parsed < low || parsed > high))) {
            ShowRefusal(refusal);
            // Fail throws, so the assignment below is not reached and the variable keeps its old
            // value.
            dx->Fail();
        }
        // Clamping comes before the cast, so nothing wraps: "70000" read into a short gives 32767.
        value = static_cast<T>(std::clamp(parsed, low, high));
    } else {
        SetTextIfChanged(control, NumberText(value));
    }
}

template <class T>
void ExchangeReal(CDataExchange* dx, int id, T& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (!control) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseReal(TrimmedText(control), parsed)) {
            ShowRefusal(kParseRealMessage);
            // Does not return, so a text that is not a number leaves the variable as it was.
            dx->Fail();
        }
        value = static_cast<T>(parsed);
    } else {
        SetTextIfChanged(control, NumberText(value));
    }
}

// A value the control answers to `get` and takes with `set` (a check state, a selection).
void ExchangeByMessage(CDataExchange* dx, int id, int& value, UINT get, UINT set) {
    // A window without this control leaves the variable unchanged in both directions.
    HWND control = dx->PrepareCtrl(id);
    if (!control) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessage(control, get, 0, 0));
    } else {
        ::SendMessage(control, set, static_cast<WPARAM>(value), 0);
    }
}

// The range check of every DDV_MinMax* call: the message names the bounds as the exchange
// writes such values.
template <class T>
void CheckRange(CDataExchange* dx, T value, T low, T high) {
    // Values are only checked when they are read from the controls, and only after the DDX
    // call of a control the window has.
    if (!dx->m_bSaveAndValidate || !dx->m_bLastControlFound) {
        return;
    }
    // Both bounds are allowed values. The DDX call has already stored the number by now, so a
    // refusal here does not restore the variable's old value.
    if (value < low || value > high) {
        const wchar_t* format =
            std::is_floating_point_v<T> ? kParseRealRangeFormat : kParseIntRangeFormat;
        ShowRefusal(FormatRangeMessage(format, NumberText(low), NumberText(high)));
        dx->Fail();
    }
}

}  // namespace

CString FormatRangeMessage(const wchar_t* format, const CString& first, const CString& second) {
    // With "1" and "10" the integer format becomes "Please enter an integer between 1 and 10." A
    // format without %2 ignores `second`, and DDV_MaxChars passes an empty one.
    CString message(format);
    message.Replace(L"%1", first);
    message.Replace(L"%2", second);
    return message;
}

}  // namespace markui

// The window's UpdateData lives with the exchange it runs, which sits above the controls it
// reads, so that the window itself knows no control.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    // A window that has not been created, or is already gone, exchanges nothing.
    if (!GetSafeHwnd() || !Node()) {
        return FALSE;
    }
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const markui::ExchangeRefused&) {
        // Variables filled before the refusal keep their new values; the exchange is not rolled
        // back. Exceptions of other types pass through to the caller.
        return FALSE;
    }
    return TRUE;
}

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

HWND CDataExchange::PrepareCtrl(int id) {
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    // Recorded even when the control is missing, so that the DDV call that follows sees
    // m_bLastControlFound as FALSE and skips its check instead of judging a value that was not
    // read.
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    m_bLastControlFound = control ? TRUE : FALSE;
    return control ? control->GetSafeHwnd() : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    // PrepareCtrl clears m_bEditLastControl, so the flag can only be set after it.
    HWND control = PrepareCtrl(id);
    m_bEditLastControl = control ? TRUE : FALSE;
    return control;
}

void CDataExchange::Fail() {
    // The window hears which control was at fault only when reading. The throw happens in either
    // direction, so no caller continues after Fail.
    if (m_bSaveAndValidate && m_pDlgWnd && m_bLastControlFound) {
        m_pDlgWnd->OnDataValidateError(m_idLastControl);
    }
    throw markui::ExchangeRefused{};
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    markui::ExchangeInteger(dx, id, value, INT_MIN, INT_MAX, markui::kParseIntMessage);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    markui::ExchangeInteger(dx, id, value, 0, UINT_MAX, markui::kParseUIntMessage);
}

void DDX_Text(CDataExchange* dx, int id, long& value) {
    // Uses the limits of int, so even where long is wider a larger number is cut to the 32-bit
    // range.
    markui::ExchangeInteger(dx, id, value, INT_MIN, INT_MAX, markui::kParseIntMessage);
}

void DDX_Text(CDataExchange* dx, int id, short& value) {
    markui::ExchangeInteger(dx, id, value, SHRT_MIN, SHRT_MAX, markui::kParseIntMessage);
}

void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
    // Holds the message for the whole call, as only a pointer to its text is passed on. "256" is
    // refused with "between 0 and 255" rather than stored as 255.
    const CString refusal = markui::FormatRangeMessage(markui::kParseIntRangeFormat, L"0", L"255");
    markui::ExchangeInteger(dx, id, value, 0, 255, refusal.GetString(), markui::OutOfRange::Refuse);
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
    markui::ExchangeReal(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    markui::ExchangeReal(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (!control) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        // Taken as typed: unlike numbers, a string keeps the blanks at its ends.
        CWnd::FromHandle(control)->GetWindowText(value);
    } else {
        markui::SetTextIfChanged(control, value);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    markui::ExchangeByMessage(dx, id, value, BM_GETCHECK, BM_SETCHECK);
}

// Maps a group of radio buttons to the index of the checked one. `id` names the group's first
// button, and the group runs through the following siblings up to the next one with WS_GROUP.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND first = dx->PrepareCtrl(id);
    markui::WindowNode* node = markui::FindNode(first);
    markui::WindowNode* parent = node ? markui::FindNode(node->parent) : nullptr;
    if (!parent) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        // Stays -1 when no button of the group is checked. Writing -1 back matches no index and so
        // unchecks them all.
        value = -1;
    }
    const std::vector<HWND>& siblings = parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), first);
    int index = 0;
    for (; it != siblings.end(); ++it) {
        markui::WindowNode* radio = markui::FindNode(*it);
        // The first button usually carries WS_GROUP itself, so it must not end its own group.
        if (!radio || (it != siblings.begin() && *it != first && (radio->style & WS_GROUP))) {
            break;
        }
        if (radio->kind != markui::ControlKind::RadioButton) {
            // Other controls between the buttons do not count: for radio, label, radio, the second
            // radio has index 1.
            continue;
        }
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage(*it, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                value = index;
            }
        } else {
            ::SendMessage(*it, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    // -1 stands for no selection both ways. An index past the last entry also clears the selection
    // when written.
    markui::ExchangeByMessage(dx, id, index, CB_GETCURSEL, CB_SETCURSEL);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareCtrl(id);
    auto* combo = dynamic_cast<CComboBox*>(CWnd::FromHandle(control));
    if (!combo) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        // Reads the caption, which is the selected entry's text or, in a box with an edit field,
        // possibly text that is no entry.
        combo->GetWindowText(value);
    } else if (combo->SelectString(-1, value) == CB_ERR &&
               (combo->GetStyle() & 0x3) != CBS_DROPDOWNLIST) {
        combo->SetWindowText(value);
    }
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareCtrl(id);
    auto* combo = dynamic_cast<CComboBox*>(CWnd::FromHandle(control));
    if (!combo) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        combo->GetWindowText(value);
        return;
    }
    // Only a whole entry matches, so "gr" does not select "Green". Case is ignored, and "green"
    // reads back as "Green".
    const int index = combo->FindStringExact(-1, value);
    if (index != CB_ERR) {
        combo->SetCurSel(index);
    } else if ((combo->GetStyle() & 0x3) != CBS_DROPDOWNLIST) {
        combo->SetWindowText(value);
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Attaches once, in whichever direction comes first. Later exchanges return before
    // PrepareCtrl, so the record of the last control still describes an earlier call.
    if (control.GetSafeHwnd()) {
        return;
    }
    if (HWND handle = dx->PrepareCtrl(id)) {
        control.SubclassWindow(handle);
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    markui::CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue) {
    markui::CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
    markui::CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxShort(CDataExchange* dx, short value, short minValue, short maxValue) {
    markui::CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minValue, BYTE maxValue) {
    markui::CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue) {
    // The message writes the bounds with 6 significant digits, while the comparison uses the full
    // float values.
    markui::CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
    markui::CheckRange(dx, value, minValue, maxValue);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    // Passing this test also means the window pointer is set, since PrepareCtrl finds controls
    // only through it; the code below uses it unchecked.
    if (!dx->m_bLastControlFound) {
        return;
    }
    if (!dx->m_bSaveAndValidate) {
        // Writing: the edit takes no more than that from now on.
        if (CWnd* edit = dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl)) {
            edit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars));
        }
        return;
    }
    // A text of exactly maxChars passes: with 5, "hello" is accepted and "hello!" refused.
    if (value.GetLength() > maxChars) {
        markui::ShowRefusal(markui::FormatRangeMessage(markui::kParseStringSizeFormat,
                                                       markui::NumberText(maxChars), L""));
        dx->Fail();
    }
}
