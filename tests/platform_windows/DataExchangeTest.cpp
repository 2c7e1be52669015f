#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/DataExchange.h"
#include "platform/Edit.h"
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
    auto stillOpen = input::Send(ref, WM_NULL);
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
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
    platform::PostThreadTask(GetCurrentThreadId(),
                             [&] { attached = dialog.GetDlgItem(1002) == &dialog.m_box; });
    input::Click(ref, IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(click->Delivered());
    EXPECT_TRUE(dialog.m_boxClicked);
    // The three-state box went from indeterminate to unchecked; Cancel reads nothing back.
    EXPECT_EQ(dialog.m_three, 2);
    EXPECT_EQ(dialog.m_box.m_hWnd, nullptr);
}

}  // namespace
}  // namespace markui::testing
