/*
 * Checks how dialogs move values between their members and their controls, and how a refused value
 * is reported. Each small dialog class lists its exchanges in DoDataExchange, which serves both
 * directions: UpdateData(FALSE) writes members to controls, UpdateData(TRUE) reads and validates
 * them. Expected message boxes are registered with m_operator before the action that raises them,
 * in the order they will appear. For modal dialogs the input is queued beforehand too, since
 * DoModal returns only when the dialog has closed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/windows/Button.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Edit.h"
#include "tests/platform_windows/WindowTestSupport.h"

namespace markui::testing {
namespace {

// The simple dialog with its edit bound to a total limited to 0..999999999.
class CDlgTotal : public CDialog {
public:
    CDlgTotal() : CDialog(kSimpleDialog) {}
    int m_total = 1;
    int m_three = 2;
    double m_real = 0.5;
    CButton m_box;
    bool m_boxClicked = false;

    // Each DDV check must directly follow the DDX call for its control, since it concerns the
    // control exchanged last. The range 1.0 to 2.0 would refuse the 0.5 in m_real, so this dialog
    // can close with OK only because that check is skipped.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 1002, m_box);
        DDX_Text(dx, 1001, m_total);
        DDV_MinMaxInt(dx, m_total, 0, 999999999);
        DDX_Check(dx, 1002, m_three);
        DDX_Text(dx, 4711, m_real);  // no such control: skipped with its check
        DDV_MinMaxDouble(dx, m_real, 1.0, 2.0);
    }
    void OnBnClickedBox() { m_boxClicked = true; }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDlgTotal, CDialog)
ON_BN_CLICKED(1002, &CDlgTotal::OnBnClickedBox)
END_MESSAGE_MAP()

TEST_F(WindowTest, RangeValidationRefusesWithTheStandardMessageAndKeepsTheDialogOpen) {
    m_operator.ExpectMessageBox(L"Please enter an integer between 0 and 999999999.", IDOK);
    m_operator.ExpectMessageBox(L"Please enter an integer.", IDOK);
    CDlgTotal dialog;
    const WindowRef ref = WindowRef::Class("CDlgTotal");
    // Digits only drops the letters; the number is still too large.
    input::EnterText(ref, 1001, L"12345678901x");
    input::Click(ref, IDOK);
    // This message is queued behind the refused OK. It can be delivered only if the dialog still
    // exists by then.
    auto stillOpen = input::Send(ref, WM_NULL);
    // An empty edit fails while being read as a number, before the range check, and so brings up
    // the second, shorter message.
    input::EnterText(ref, 1001, L"");
    input::Click(ref, IDOK);
    input::EnterText(ref, 1001, L"42");
    input::Click(ref, IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(stillOpen->Delivered()) << "the dialog closed on a refused value";
    EXPECT_EQ(dialog.m_total, 42);
    EXPECT_EQ(dialog.m_three, 2);
    EXPECT_EQ(dialog.m_real, 0.5);
    const auto transcript = m_operator.Transcript();
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_EQ(transcript[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

TEST_F(WindowTest, AttachedControlObjectGetsTheControlsMessagesAndNotifiesTheDialog) {
    CDlgTotal dialog;
    const WindowRef ref = WindowRef::Class("CDlgTotal");
    bool attached = false;
    auto click = input::Click(ref, 1002);
    MSG none;
    // PM_NOREMOVE leaves the queued click in place. On Windows a call like this also makes sure
    // that the thread has a message queue.
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
    // The task sits between the click and Cancel, so it runs inside DoModal while the dialog's
    // controls exist. Comparing the addresses shows that GetDlgItem returns the member bound by
    // DDX_Control and not some other wrapper.
    platform::PostThreadTask(GetCurrentThreadId(),
                             [&] { attached = dialog.GetDlgItem(1002) == &dialog.m_box; });
    input::Click(ref, IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(click->Delivered());
    EXPECT_TRUE(dialog.m_boxClicked);
    // The three-state box went from indeterminate to unchecked; Cancel reads nothing back.
    EXPECT_EQ(dialog.m_three, 2);
    // Once the dialog is gone, the member no longer holds a window handle.
    EXPECT_EQ(dialog.m_box.m_hWnd, nullptr);
}

}  // namespace
}  // namespace markui::testing

namespace markui::testing {
namespace {

// Reals through an edit: written with the type's significant digits, read back whole.
class CDlgReal : public CDialog {
public:
    CDlgReal() : CDialog(kSimpleDialog) {}
    double m_value = 0.0;
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 1003, m_value);
        DDV_MinMaxDouble(dx, m_value, 0.0, 100.5);
    }
};

TEST_F(WindowTest, RealsAreWrittenWithTheirSignificantDigitsAndRangeChecked) {
    CDlgReal dialog;
    ASSERT_TRUE(dialog.Create(kSimpleDialog));
    struct Case {
        double value;
        const wchar_t* text;
    };
    // A double is written with up to 15 significant digits and no trailing zeros, so 1/3 gets
    // fifteen threes and 100.25 stays short. Very small values switch to an exponent.
    for (const Case& c : {Case{0.5, L"0.5"}, Case{1e-7, L"1e-07"}, Case{100.25, L"100.25"},
                          Case{1.0 / 3.0, L"0.333333333333333"}}) {
        dialog.m_value = c.value;
        dialog.UpdateData(FALSE);
        CString text;
        dialog.GetDlgItemText(1003, text);
        EXPECT_EQ(text, c.text);
    }
    m_operator.ExpectMessageBox(L"Please enter a number between 0 and 100.5.", IDOK);
    m_operator.ExpectMessageBox(L"Please enter a number.", IDOK);
    // 250 is a number but above 100.5, so it gets the range message. "1,5" is refused as a whole
    // rather than read as 1 up to the comma. Blanks around a number do no harm.
    dialog.SetDlgItemText(1003, L"250");
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    dialog.SetDlgItemText(1003, L"1,5");
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    dialog.SetDlgItemText(1003, L" 42.5 ");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_value, 42.5);
}

// A dialog whose exchange reads the edit, then runs one range check.
class CDlgRangeCheck : public CDialog {
public:
    explicit CDlgRangeCheck(std::function<void(CDataExchange*)> check)
        : CDialog(kSimpleDialog), m_check(std::move(check)) {}
    void DoDataExchange(CDataExchange* dx) override {
        CString text;
        // The text itself is not used. Reading it makes edit 1001 the control that the following
        // range check refers to.
        DDX_Text(dx, 1001, text);
        m_check(dx);
    }

private:
    std::function<void(CDataExchange*)> m_check;
};

TEST_F(WindowTest, EveryRangeCheckNamesItsBoundsAsTheExchangeWritesThem) {
    struct Case {
        std::function<void(CDataExchange*)> check;
        const wchar_t* message;  // null: within the range
    };
    // The checks get fixed values, so the edit's content plays no part. Both bounds belong to the
    // range: 5 passes for -5 to 5, and 1.5 passes as an upper bound. Bounds are written with their
    // type's digits, six for a float and fifteen for a double, and 4000000000 must appear unsigned
    // because it does not fit an int.
    const Case cases[] = {
        {[](CDataExchange* dx) { DDV_MinMaxInt(dx, -6, -5, 5); },
         L"Please enter an integer between -5 and 5."},
        {[](CDataExchange* dx) { DDV_MinMaxLong(dx, 5L, -5L, 5L); }, nullptr},
        {[](CDataExchange* dx) { DDV_MinMaxLong(dx, 6L, -5L, 5L); },
         L"Please enter an integer between -5 and 5."},
        {[](CDataExchange* dx) { DDV_MinMaxUInt(dx, 0u, 1u, 4000000000u); },
         L"Please enter an integer between 1 and 4000000000."},
        {[](CDataExchange* dx) { DDV_MinMaxShort(dx, short{-300}, short{-200}, short{200}); },
         L"Please enter an integer between -200 and 200."},
        {[](CDataExchange* dx) { DDV_MinMaxByte(dx, BYTE{250}, BYTE{1}, BYTE{200}); },
         L"Please enter an integer between 1 and 200."},
        {[](CDataExchange* dx) { DDV_MinMaxFloat(dx, 2.0f, 1.0f / 3.0f, 1.5f); },
         L"Please enter a number between 0.333333 and 1.5."},
        {[](CDataExchange* dx) { DDV_MinMaxDouble(dx, 0.25, 1.0 / 3.0, 1.5); },
         L"Please enter a number between 0.333333333333333 and 1.5."},
        {[](CDataExchange* dx) { DDV_MinMaxDouble(dx, 1.5, 1.0 / 3.0, 1.5); }, nullptr},
    };
    for (const Case& c : cases) {
        CDlgRangeCheck dialog(c.check);
        ASSERT_TRUE(dialog.Create(kSimpleDialog));
        if (c.message) {
            // Registered after Create, because the message should come from the reading exchange
            // below and not from setting up the dialog.
            m_operator.ExpectMessageBox(c.message, IDOK);
        }
        EXPECT_EQ(dialog.UpdateData(TRUE), c.message ? FALSE : TRUE);
        dialog.DestroyWindow();
    }
}

}  // namespace
}  // namespace markui::testing
