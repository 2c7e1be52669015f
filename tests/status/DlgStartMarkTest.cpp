#include "status/DlgStartMark.h"

#include <gtest/gtest.h>

#include "host/Lang.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/Input.h"
#include "res/DlgStartMark.h"
#include "tests/status/StatusFixture.h"

using markui::WindowRef;
namespace input = markui::input;

namespace {

const WindowRef kQuestion = WindowRef::Class("CDlgStartMark");

class DlgStartMarkTest : public status_test::StatusWindowTest {};

TEST_F(DlgStartMarkTest, KeysAndTheCloseBoxAnswerTheQuestion) {
    const struct {
        const char* name;
        std::function<markui::InputResult()> answer;
        INT_PTR result;
    } cases[] = {
        {"Ctrl+O", [] { return input::Key(kQuestion, 'O', markui::KeyModifiers::Ctrl); }, IDOK},
        {"Ctrl+C", [] { return input::Key(kQuestion, 'C', markui::KeyModifiers::Ctrl); }, IDCANCEL},
        {"Enter", [] { return input::Key(kQuestion, VK_RETURN); }, IDOK},
        {"Esc", [] { return input::Key(kQuestion, VK_ESCAPE); }, IDCANCEL},
        {"close box", [] { return input::Close(kQuestion); }, IDCANCEL},
        {"OK button", [] { return input::Click(kQuestion, IDOK); }, IDOK},
        {"Cancel button", [] { return input::Click(kQuestion, IDCANCEL); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgStartMark dlg;
        // Must come before DoModal: with no answer queued, the modal loop would have nothing from
        // this test to end it.
        auto receipt = c.answer();
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_TRUE(receipt->Delivered()) << receipt->Reason();
    }
}

TEST_F(DlgStartMarkTest, CtrlKeysAnswerWhateverControlHasTheFocus) {
    CDlgStartMark dlg;
    // The focus on Cancel: Enter would cancel, Ctrl+O still confirms.
    input::Key(kQuestion, VK_TAB);
    auto receipt = input::Key(kQuestion, 'O', markui::KeyModifiers::Ctrl);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(receipt->Delivered()) << receipt->Reason();
}

TEST_F(DlgStartMarkTest, CaptionsComeFromTheLanguageService) {
    CDlgStartMark dlg;
    CString caption, label, ok, cancel;
    // Read the captions from inside the loop, then confirm. Pumping first gives the thread
    // its queue.
    markui::PumpMessages();
    // Capturing the locals by reference works because DoModal keeps this stack frame alive while
    // its loop runs the task.
    platform::PostThreadTask(GetCurrentThreadId(), [&] {
        CWnd* pWnd = CWnd::FromHandle(markui::ResolveWindow(kQuestion));
        pWnd->GetWindowText(caption);
        pWnd->GetDlgItem(IDC_STATIC_ISSTART)->GetWindowText(label);
        pWnd->GetDlgItem(IDOK)->GetWindowText(ok);
        pWnd->GetDlgItem(IDCANCEL)->GetWindowText(cancel);
        // Comes after the reads, since confirming ends the dialog and its controls go with it.
        input::Click(kQuestion, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    CLang* pLang = CLang::Instance();
    EXPECT_EQ(caption, pLang->GetString(L"DLG_DLLTIP_TITLE"));
    EXPECT_EQ(label, pLang->GetString(L"IDC_STATIC_ISSTART"));
    EXPECT_EQ(ok, pLang->GetString(L"TIP_IDOK"));
    EXPECT_EQ(cancel, pLang->GetString(L"IDCANCEL"));
    // Guards the comparisons above: if a lookup merely echoed its key, both sides would match
    // without any translation.
    EXPECT_NE(caption, L"DLG_DLLTIP_TITLE") << "the station's language has the key";
}

}  // namespace
