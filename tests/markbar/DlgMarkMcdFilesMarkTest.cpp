// The control bar beside the multi-file dialog: the dialog ends the bar's automatic red light as
// it opens, for good, so that the red light no longer holds the card its triggers mark on.

#include <gtest/gtest.h>

#include "filesmark/DlgFilesMark.h"
#include "markbar/DlgMarkMcd.h"
#include "res/DlgFilesMark.h"
#include "tests/markbar/MarkBarFixture.h"

using markbar_test::MarkBarTest;
namespace input = markui::input;

namespace {

const markui::WindowRef kFilesMark = markui::WindowRef::Class("CDlgFilesMark");
// Item 0 of the sample plan marks on card 1 when its input 0 goes low.
constexpr uint16_t kIdle = 0b011;
constexpr uint16_t kStart = 0b010;

bool RedLightShows(CSimCard& card) {
    const tagMarkerState state = card.GetState();
    return state.m_nState == 2 && state.m_ctlData.m_nRedLight != 0;
}

}  // namespace

class MarkBarFilesMarkTest : public MarkBarTest {
protected:
    MarkBarFilesMarkTest() { DialogStore().SetInt(L"MUTIL_FILE_MARK", L"EXITSAVE", 0); }

    // Runs `script` inside the dialog's modal loop.
    static void WhileOpen(std::function<void()> script) {
        MSG none;
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
        platform::PostThreadTask(GetCurrentThreadId(), std::move(script));
    }
    static void DeliverNow(const markui::InputResult& input) {
        markui::PumpMessages();
        EXPECT_TRUE(input->Delivered()) << input->Reason();
    }
};

TEST_F(MarkBarFilesMarkTest, OpeningMultiFileMarkingEndsTheAutomaticRedLightAndTriggersMark) {
    Open();
    Check(IDC_CHECK_CONTINUOUSRED, 1);
    Click(IDC_CHECK_AUTO_REDLIGHT);
    Doc().SelectShape(0, true);
    ASSERT_TRUE(markui::WaitFor([&] { return RedLightShows(Card()); }, 2000));
    Card().SetInputs(kIdle);
    CDlgFilesMark dialog;
    dialog.SetParam(Frame().GetParaMgr());
    bool bThreadAtStart = true;
    UINT nAutoBoxAtStart = BST_CHECKED;
    WhileOpen([&] {
        bThreadAtStart = BarApi().AutoRedLightThreadRunning();
        nAutoBoxAtStart = BarWindow().IsDlgButtonChecked(IDC_CHECK_AUTO_REDLIGHT);
        EXPECT_FALSE(markui::WaitFor([&] { return RedLightShows(Card()); }, 300))
            << "the pilot light no longer follows the selection";
        DeliverNow(input::Key(kFilesMark, VK_F2));
        Card().SetInputs(kStart);
        EXPECT_TRUE(markui::WaitFor([&] { return Card().GetMarkCount() == 1; }))
            << "the trigger marked";
        DeliverNow(input::Key(kFilesMark, VK_ESCAPE));
        input::Key(kFilesMark, VK_F5);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(bThreadAtStart) << "the thread ended as the dialog opened";
    EXPECT_EQ(nAutoBoxAtStart, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(BarWindow().IsAutoRedLight(), 0);
    EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHECK_CONTINUOUSRED), BST_UNCHECKED);
    EXPECT_FALSE(BarApi().AutoRedLightThreadRunning()) << "nor started again";
}
