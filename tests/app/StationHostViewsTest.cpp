/*
 * Runs a whole station against a scripted operator to check the multi-file marking dialog, then
 * checks how a help page's HTML is reduced to plain text. The dialog is modal, so its checks sit
 * in a task posted to the same thread: pumping messages delivers the click that opens the dialog,
 * and the task then works inside the dialog's own loop and closes it. The images it takes are kept
 * in strings outside the task and compared once the dialog has gone.
 */
#include "app/markui-station/StationHostViews.h"

#include <gtest/gtest.h>

#include "app/markui-station/Station.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/Input.h"
#include "platform/windows/Snapshot.h"
#include "tests/support/TestFolder.h"

namespace input = markui::input;
using markui::WindowRef;
using nlohmann::json;

namespace {

const WindowRef kFilesMark = WindowRef::Class("CDlgFilesMark");
constexpr int kFilesMarkCommand = 32900;  // the frame's "Multi-file marking" button
constexpr int kPlanList = 20053;
constexpr int kPreview = 20048;
constexpr int kHelp = 30050;

// Searches depth first and returns the first match, or null. A dialog node with the wanted id is
// passed over, but its children are still searched. The result points into `node`, so the snapshot
// must outlive it.
const json* FindControl(const json& node, int id) {
    if (!node.is_object()) {
        return nullptr;
    }
    if (node.value("id", 0) == id && node.value("kind", "") != "dialog") {
        return &node;
    }
    const auto children = node.find("children");
    if (children == node.end()) {
        return nullptr;
    }
    for (const json& child : *children) {
        if (const json* found = FindControl(child, id)) {
            return found;
        }
    }
    return nullptr;
}

// The multi-file dialog as the station's operator meets it: opened from the frame's command,
// a row clicked draws its document in the preview the console shows, and Help shows the help
// page that ships with the station.
TEST(StationHostViews, ThePreviewShowsTheClickedItemsDocumentAndHelpShowsTheStationsPage) {
    const std::string home = ToNativePath(markui_test::MakeTestFolder("station").View()) + "home";
    ASSERT_EQ(CStation::PrepareHome(home), "");
    CStation station;
    ASSERT_EQ(station.Start(home, {}, "en", 0.01), "");
    platform::ScriptedOperator op(platform::GTestFailure());
    op.ExpectMessageBox(L"A plan lists document files", IDOK);
    std::string image;
    std::string empty;
    // The click is only queued here; whether it was delivered can be asked after the pump below
    // has returned.
    auto command = input::Click(WindowRef::Class("CSimFrame"), kFilesMarkCommand);
    // Runs inside the dialog's modal loop, which the command's click starts.
    platform::PostThreadTask(GetCurrentThreadId(), [&] {
        const json before = markui::SnapshotWindow(markui::ResolveWindow(kFilesMark));
        const json* preview = FindControl(before, kPreview);
        ASSERT_NE(preview, nullptr);
        empty = preview->value("image", "");  // the origin cross alone
        auto row = input::ListClick(kFilesMark, kPlanList, 0, 0);
        markui::PumpMessages();
        EXPECT_TRUE(row->Delivered()) << row->Reason();
        const json after = markui::SnapshotWindow(markui::ResolveWindow(kFilesMark));
        ASSERT_TRUE(after.is_object()) << "the dialog is still open";
        // Without a preview `image` stays empty and the prefix check below fails, as rfind on an
        // empty string gives npos, not 0.
        if (const json* drawn = FindControl(after, kPreview)) {
            image = drawn->value("image", "");
        }
        auto help = input::Click(kFilesMark, kHelp);
        markui::PumpMessages();
        EXPECT_TRUE(help->Delivered()) << help->Reason();
        // Ends the modal loop, which lets the outer PumpMessages return.
        input::Click(kFilesMark, IDCANCEL);
    });
    markui::PumpMessages();
    EXPECT_TRUE(command->Delivered()) << command->Reason();
    EXPECT_EQ(markui::ResolveWindow(kFilesMark), nullptr);
    EXPECT_EQ(image.rfind("data:image/png;base64,", 0), 0u) << image.substr(0, 40);
    EXPECT_NE(image, empty) << "the clicked item's document is drawn";
    // Zero answers left means that the expected message box did appear.
    EXPECT_EQ(op.PendingAnswers(), 0u);
    station.Stop();
    RemoveFolderTree(CString(Utf8ToWide(home)));
}

TEST(StationHostViews, AHelpPageReadsAsItsTextWithoutTheMarkup) {
    // The title is dropped, line breaks and runs of spaces inside a paragraph become one space,
    // and a break at the very end adds no empty line.
    const struct {
        const char* html;
        const wchar_t* text;
    } cases[] = {
        {"<html><head><title>T</title></head><body><h1>Help</h1><p>One\n  two</p></body>",
         L"Help\nOne two"},
        {"<ul><li>a &amp; b</li><li>&lt;c&gt;</li></ul>", L"- a & b\n- <c>"},
        {"line<br>next<br/>", L"line\nnext"},
        {"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelpPageText(c.html), std::wstring(c.text)) << c.html;
    }
}

}  // namespace
