/*
 * Runs the modal name dialog against input queued beforehand and checks what it shows and which
 * name it hands back. DoModal blocks until the dialog closes, so clicks and typing are queued
 * first, and whether a click arrived is asked only afterwards. The fixture installs a language
 * that echoes its keys, so captions can be checked without real texts.
 */
#include "pens/DlgParaName.h"

#include <gtest/gtest.h>

#include "host/Lang.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/App.h"
#include "platform/windows/Input.h"
#include "platform/windows/Resources.h"
#include "res/DlgParaName.h"
#include "tests/pens/PensFixture.h"

namespace {

using markui::WindowRef;

// Answers every key with "<key>", so a caption shows which key it came from.
class BracketLang : public CLang {
public:
    CString GetString(const CString& key) override { return L"<" + key + L">"; }
};

class DlgParaNameTest : public ::testing::Test {
protected:
    DlgParaNameTest() { CLang::SetInstance(&m_lang); }
    ~DlgParaNameTest() override {
        // Handles leftover messages while m_lang is still installed; the language is then unset
        // before the member itself is destroyed.
        markui::PumpMessages();
        CLang::SetInstance(nullptr);
    }

    // Runs `check` inside the dialog's modal loop, before the input queued after it.
    void WhileOpen(std::function<void()> check) {
        MSG none;
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue
        // The task waits in the queue until DoModal pumps it, so locals that the check captures by
        // reference must live until DoModal returns.
        platform::PostThreadTask(GetCurrentThreadId(), std::move(check));
    }

    BracketLang m_lang;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
};

const WindowRef kDialog = WindowRef::Template(IDD_DLG_PARA_NAME);

TEST_F(DlgParaNameTest, OpensOnTheNameInLargeArialAndCancelKeepsIt) {
    CDlgParaName dialog;
    EXPECT_EQ(dialog.GetName(), CString(L"Default"));
    bool checked = false;
    WhileOpen([&] {
        // Set before the assertions, because a failed ASSERT leaves only this lambda; the flag
        // tells that the task ran at all.
        checked = true;
        CWnd* field = dialog.GetDlgItem(IDC_EDIT_PARA_NAME);
        ASSERT_NE(field, nullptr);
        CString text;
        field->GetWindowText(text);
        EXPECT_EQ(text, CString(L"Default"));
        const auto* font = static_cast<const CPointFont*>(field->GetFont());
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->m_strFace, CString(L"Arial"));
        // Point fonts are sized in tenths of a point, so 300 means 30 pt.
        EXPECT_EQ(font->m_nPointSize, 300);
        CString caption;
        dialog.GetWindowText(caption);
        EXPECT_EQ(caption, CString(L"<PARAMNAME>"));
        dialog.GetDlgItem(IDOK)->GetWindowText(caption);
        EXPECT_EQ(caption, CString(L"<IDOK>"));
        dialog.GetDlgItem(IDCANCEL)->GetWindowText(caption);
        EXPECT_EQ(caption, CString(L"<IDCANCEL>"));
    });
    markui::input::EnterText(kDialog, IDC_EDIT_PARA_NAME, L"Typed but cancelled");
    auto cancel = markui::input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancel->Delivered()) << cancel->Reason();
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialog.GetName(), CString(L"Default"));
}

TEST_F(DlgParaNameTest, OkTakesTheTypedNameEvenWhenEmpty) {
    for (const wchar_t* typed : {L"Wood 3mm", L""}) {
        CDlgParaName dialog;
        // A name other than the typed one makes the empty case count: L"" has to replace "Steel",
        // not leave it.
        dialog.SetName(L"Steel");
        markui::input::EnterText(kDialog, IDC_EDIT_PARA_NAME, typed);
        auto ok = markui::input::Click(kDialog, IDOK);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(ok->Delivered()) << ok->Reason();
        EXPECT_EQ(dialog.GetName(), CString(typed));
    }
}

}  // namespace
