#pragma once
// Dialog data exchange and validation: DoDataExchange binds members to controls with DDX_*
// calls and checks them with DDV_* calls. UpdateData(FALSE) writes the members into the
// controls; UpdateData(TRUE) reads them back and validates. A value that does not parse or is
// out of range shows the framework's standard message through the operator seam ("Please
// enter an integer between 0 and 999999999."), puts the focus on the control and makes
// UpdateData return FALSE; the members read before it keep their new values.
//
// A DDX call for a control id the window does not have is skipped, and so is the DDV call
// after it.

#include "platform/text/CString.h"
#include "platform/windows/Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
    // FALSE after a DDX call skipped a missing control: the next DDV call does nothing.
    BOOL m_bLastControlFound = TRUE;

    // The control `id`, remembered for a following DDV call; null when there is none.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Refuses the exchange: puts the focus on the last control and ends UpdateData with FALSE.
    [[noreturn]] void Fail();
};

// The standard messages.
namespace markui {
extern const wchar_t* const kParseIntMessage;        // "Please enter an integer."
extern const wchar_t* const kParseUIntMessage;       // "Please enter a positive integer."
extern const wchar_t* const kParseRealMessage;       // "Please enter a number."
extern const wchar_t* const kParseIntRangeFormat;    // "Please enter an integer between %1 and %2."
extern const wchar_t* const kParseRealRangeFormat;   // "Please enter a number between %1 and %2."
extern const wchar_t* const kParseStringSizeFormat;  // "Please enter no more than %1 characters."
// The message with %1 and %2 replaced.
CString FormatRangeMessage(const wchar_t* format, const CString& first, const CString& second);
}  // namespace markui

void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// Check boxes: 0, 1 or 2.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A radio group starting at `id` (up to the next WS_GROUP control): the checked button's index,
// -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// A combo box's selection index (-1 for none).
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// A combo box's text: reading gives the selected entry's text; writing selects the first entry
// that begins with it.
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
// Attaches `control` to the dialog's control `id` the first time (it then gets the control's
// messages).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxShort(CDataExchange* dx, short value, short minValue, short maxValue);
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minValue, BYTE maxValue);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
