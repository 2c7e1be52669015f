#pragma once
// The operator of tests and scenarios: answers questions from a queue of expected questions,
// records every question for the transcript, reports an unexpected question (and answers it
// with IDCANCEL / cancel so the code unwinds), and reports, when it is destroyed, the answers
// that nobody asked for. Constructing it installs it as the operator; destroying it restores the
// previous one.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Operator.h"

namespace platform {

class ScriptedOperator : public IOperator {
public:
    // Receives each failure as a readable sentence. Tests pass one that fails the current test;
    // see GTestFailure below.
    using FailureSink = std::function<void(const std::string&)>;

    explicit ScriptedOperator(FailureSink sink);
    ~ScriptedOperator() override;
    ScriptedOperator(const ScriptedOperator&) = delete;
    ScriptedOperator& operator=(const ScriptedOperator&) = delete;

    // Turns a language key into the text the windows show (the language service); a match that
    // is a key then also matches its text. Without one, matches are plain substrings.
    void SetKeyLookup(std::function<std::wstring(const std::wstring&)> lookup);

    // Queues an answer for a message box whose text (or caption) contains `match`, or the text
    // of the language key `match`. A question takes the first queued answer that matches it.
    void ExpectMessageBox(std::wstring match, int answer);
    // Queues an answer for a file dialog whose title, filter, default extension or initial name
    // contains `match` (empty: any file dialog). No path means the operator cancels.
    void ExpectFileDialog(std::wstring match, std::optional<std::wstring> path);

    struct Entry {
        enum class Kind { MessageBox, FileDialog } kind;
        std::wstring text;     // the message box text, or the file dialog's title
        std::wstring caption;  // the message box caption, or the filter string
        UINT type = 0;         // MB_* or OFN_* flags
        std::wstring answer;   // "IDOK", "IDCANCEL", "IDYES", "IDNO", a path or "cancel"
        bool expected = true;
    };
    // Every question asked so far, in order.
    std::vector<Entry> Transcript() const;
    // The transcript as text, one line per question: "MessageBox [caption] text -> IDYES".
    std::wstring TranscriptText() const;
    // Answers still waiting for their question.
    size_t PendingAnswers() const;

    int AskMessageBox(const MessageBoxQuestion& question) override;
    std::optional<std::wstring> AskFileDialog(const FileDialogQuestion& question) override;

private:
    struct Expected {
        bool fileDialog;
        std::wstring match;
        int answer;
        std::optional<std::wstring> path;
    };
    bool Matches(const std::wstring& match, const std::vector<const std::wstring*>& fields) const;
    void Fail(const std::string& message) const;

    FailureSink m_sink;
    std::function<std::wstring(const std::wstring&)> m_lookup;
    IOperator* m_previous;
    mutable std::mutex m_mutex;
    std::vector<Expected> m_expected;
    std::vector<Entry> m_transcript;
};

}  // namespace platform

#if __has_include(<gtest/gtest.h>)
#include <gtest/gtest.h>
namespace platform {
// A failure sink that fails the running GoogleTest test (non-fatally, so the code unwinds).
inline ScriptedOperator::FailureSink GTestFailure() {
    return [](const std::string& message) { ADD_FAILURE() << message; };
}
}  // namespace platform
#endif
