/*
 * Checks how message boxes and file dialogs are answered without a screen: by a scripted operator,
 * by an asynchronous one, or by none. A scripted operator takes over on construction, hands out
 * queued answers as questions arrive, and on destruction reports the unused ones through its
 * failure callback. The asynchronous path hands the operator a callback and keeps the asking
 * thread handling its messages until that callback runs. The installed operator is shared state,
 * so a test that installs one must also take it away.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Operator.h"
#include "platform/runtime/ScriptedOperator.h"
#include "tests/platform_runtime/RuntimeTestSupport.h"

namespace {

// Unknown keys come back unchanged, so an expectation can also name plain text: "overflow" passes
// through and then matches inside "field overflow".
std::wstring Lookup(const std::wstring& key) {
    if (key == L"IDS_NO_AVAILABLE_DEVICE")
        return L"No device available";
    if (key == L"ID_STOP_ALL_WARNING")
        return L"Stop all devices?";
    return key;
}

TEST(ScriptedOperator, AnswersByKeyOrTextAndKeepsATranscript) {
    platform::SetAppName(L"QorCAD");
    platform::ScriptedOperator op(platform::GTestFailure());
    op.SetKeyLookup(Lookup);
    op.ExpectMessageBox(L"ID_STOP_ALL_WARNING", IDYES);
    op.ExpectMessageBox(L"IDS_NO_AVAILABLE_DEVICE", IDOK);
    op.ExpectMessageBox(L"overflow", IDCANCEL);
    // This answer was queued second but is taken first, because its text matches. The transcript
    // follows the order of the questions, not of the expectations.
    EXPECT_EQ(AfxMessageBox(L"No device available"), IDOK) << "first matching answer, any order";
    EXPECT_EQ(MessageBox(nullptr, L"Stop all devices?", L"Task", MB_YESNO | MB_ICONQUESTION),
              IDYES);
    EXPECT_EQ(AfxMessageBox(L"field overflow", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(op.PendingAnswers(), 0u);
    EXPECT_EQ(op.TranscriptText(),
              L"MessageBox [QorCAD] No device available (OK) -> IDOK\n"
              L"MessageBox [Task] Stop all devices? (Yes/No) -> IDYES\n"
              L"MessageBox [QorCAD] field overflow (OK/Cancel) -> IDCANCEL\n");
}

TEST(ScriptedOperator, AnUnexpectedQuestionFailsTheTestWithItsText) {
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            platform::ScriptedOperator op(platform::GTestFailure());
            answer = MessageBox(nullptr, L"Door open", L"Mark", MB_YESNO);
        },
        "unexpected message box [Mark] \"Door open\"");
    EXPECT_EQ(answer, IDCANCEL);
}

TEST(ScriptedOperator, AnswersNeverAskedForFailAtTheEnd) {
    std::vector<std::string> failures;
    {
        // The leftovers are reported by the destructor, so the inner block must end before
        // `failures` is examined, and `failures` must outlive the operator.
        platform::ScriptedOperator op([&](const std::string& m) { failures.push_back(m); });
        op.ExpectMessageBox(L"IDS_MARK_FINISH", IDOK);
        op.ExpectFileDialog(L"fcd", std::nullopt);
    }
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("IDS_MARK_FINISH"), std::string::npos);
    EXPECT_NE(failures[1].find("file dialog \"fcd\" -> cancel"), std::string::npos);
}

TEST(FileDialog, AsksWithItsSettingsAndAddsTheDefaultExtension) {
    std::vector<std::string> failures;
    platform::ScriptedOperator op([&](const std::string& m) { failures.push_back(m); });
    // A path without an extension gets the default one, ".txt" is kept, and the dot in the folder
    // "v1.2" does not count as an extension.
    struct Case {
        std::wstring answer, path, name, ext, title, folder;
    } cases[] = {
        {L"D:\\plans\\line1", L"D:\\plans\\line1.fcd", L"line1.fcd", L"fcd", L"line1",
         L"D:\\plans"},
        {L"D:\\plans\\line2.txt", L"D:\\plans\\line2.txt", L"line2.txt", L"txt", L"line2",
         L"D:\\plans"},
        {L"D:\\v1.2\\plan", L"D:\\v1.2\\plan.fcd", L"plan.fcd", L"fcd", L"plan", L"D:\\v1.2"},
    };
    for (const auto& c : cases) {
        op.ExpectFileDialog(L"*.fcd", c.answer);
        CFileDialog dlg(FALSE, L"fcd", L"plan", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        L"Plan files (*.fcd)|*.fcd|All files (*.*)|*.*||");
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetPathName(), c.path);
        EXPECT_EQ(dlg.GetFileName(), c.name);
        EXPECT_EQ(dlg.GetFileExt(), c.ext);
        EXPECT_EQ(dlg.GetFileTitle(), c.title);
        EXPECT_EQ(dlg.GetFolderPath(), c.folder);
    }
    op.ExpectFileDialog(L"", std::nullopt);
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, L"Scheme (*.mfa)|*.mfa||");
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(open.GetPathName(), L"");
    const auto transcript = op.Transcript();
    ASSERT_EQ(transcript.size(), 4u);
    // For a file dialog the transcript keeps the flags as type and the filter as caption, here
    // with one of its two closing bars gone.
    EXPECT_EQ(transcript[0].type, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(transcript[3].caption, L"Scheme (*.mfa)|*.mfa|");
    EXPECT_TRUE(failures.empty());
}

TEST(FileDialog, FilterStringsSplitIntoPairs) {
    // The double bar ends the list, so the pair after it is dropped; a name without a pattern
    // makes no pair.
    const auto filters =
        platform::ParseFileFilter(L"Plan (*.fcd)|*.fcd|Any|*.fcd;*.mfa||ignored|x");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].name, L"Plan (*.fcd)");
    EXPECT_EQ(filters[0].pattern, L"*.fcd");
    EXPECT_EQ(filters[1].pattern, L"*.fcd;*.mfa");
    EXPECT_TRUE(platform::ParseFileFilter(L"").empty());
    EXPECT_TRUE(platform::ParseFileFilter(L"name only").empty());
}

TEST(Operator, WithoutAnOperatorQuestionsAreAnsweredWithCancel) {
    ASSERT_EQ(platform::GetOperator(), nullptr);
    // Without an operator the answer depends on the buttons: OK alone gives IDOK, and Yes/No,
    // which has no Cancel, gives IDNO.
    EXPECT_EQ(MessageBox(nullptr, L"t", nullptr, MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, L"t", nullptr, MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, L"t", nullptr, MB_YESNOCANCEL), IDCANCEL);
    CFileDialog dlg(TRUE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Answers from another thread later, as the console does from a browser.
class LaterOperator : public platform::AsyncOperator {
public:
    std::function<void(int)> pending;
    std::wstring asked;

protected:
    void BeginMessageBox(const platform::MessageBoxQuestion& q,
                         std::function<void(int)> answer) override {
        asked = q.text;
        pending = std::move(answer);
    }
    void BeginFileDialog(const platform::FileDialogQuestion&,
                         std::function<void(std::optional<std::wstring>)> answer) override {
        // Answers before returning, so the caller must cope with a callback that runs inside
        // BeginFileDialog.
        answer(L"/tmp/a.fcd");
    }
};

TEST(Operator, AnAsyncAnswerIsAwaitedWhileTheThreadKeepsWorking) {
    LaterOperator op;
    platform::IOperator* previous = platform::SetOperator(&op);
    Recorder bar;
    int served = 0;
    HANDLE answerer = nullptr;
    bar.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        // The browser answers only after the asking thread has handled other work.
        if (message == WM_USER + 1 && ++served == 2) {
            answerer = platform::StartThread([&]() -> DWORD {
                op.pending(IDYES);
                op.pending(IDNO);  // a second answer is ignored
                return 0;
            });
        }
        return 0;
    };
    // Posting only queues these. They are handled while AfxMessageBox waits, and the second one
    // starts the answering thread, so a wait that did not dispatch messages would hang here. By
    // then BeginMessageBox has stored the callback which that thread calls.
    PostMessage(bar.hwnd(), WM_USER + 1);
    PostMessage(bar.hwnd(), WM_USER + 1);
    EXPECT_EQ(AfxMessageBox(L"Continue marking?", MB_YESNO), IDYES);
    // AfxMessageBox can return after the first answer while the thread is still giving the second.
    // The thread uses locals by reference, so it must finish before they go.
    EXPECT_EQ(WaitForSingleObject(answerer, INFINITE), WAIT_OBJECT_0);
    CloseHandle(answerer);
    EXPECT_EQ(op.asked, L"Continue marking?");
    EXPECT_EQ(served, 2);
    CFileDialog dlg(TRUE);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), L"/tmp/a.fcd");
    platform::SetOperator(previous);
}

}  // namespace
