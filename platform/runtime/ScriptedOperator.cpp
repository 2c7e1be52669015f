/*
 * Answers message boxes and file dialogs from a list of expectations prepared beforehand. The
 * object installs itself as the process's operator when constructed and restores the previous one
 * when destroyed. Each question takes the first expectation of its kind that matches, removes it
 * and adds an entry to the transcript. A question without a match is cancelled and reported to the
 * failure sink, as are expectations left over at destruction. One mutex guards the list, the
 * transcript and the key lookup.
 */
#include "platform/runtime/ScriptedOperator.h"

#include <algorithm>

namespace platform {

namespace {

std::wstring ButtonsName(UINT buttons) {
    switch (buttons) {
        case MB_OK:
            return L"OK";
        case MB_OKCANCEL:
            return L"OK/Cancel";
        case MB_YESNO:
            return L"Yes/No";
        case MB_YESNOCANCEL:
            return L"Yes/No/Cancel";
        default:
            return L"buttons " + std::to_wstring(buttons);
    }
}

}  // namespace

// Also names the answers in the stderr fallback; a code without a name here is written as its
// number.
std::wstring AnswerName(int answer) {
    switch (answer) {
        case IDOK:
            return L"IDOK";
        case IDCANCEL:
            return L"IDCANCEL";
        case IDYES:
            return L"IDYES";
        case IDNO:
            return L"IDNO";
        case IDABORT:
            return L"IDABORT";
        case IDRETRY:
            return L"IDRETRY";
        case IDIGNORE:
            return L"IDIGNORE";
        default:
            return std::to_wstring(answer);
    }
}

ScriptedOperator::ScriptedOperator(FailureSink sink)
    : m_sink(std::move(sink)), m_previous(SetOperator(this)) {}

ScriptedOperator::~ScriptedOperator() {
    // Uninstalled first, so new questions go to the previous operator while the leftovers are
    // reported. Nested instances must therefore be destroyed in reverse order of construction.
    SetOperator(m_previous);
    std::vector<Expected> unused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied so that the sink is called without the lock and may call back into this object.
        unused = m_expected;
    }
    for (const auto& e : unused) {
        Fail("scripted operator: answer never asked for: " +
             Utf8(e.fileDialog ? L"file dialog \"" + e.match + L"\" -> " +
                                     (e.path ? *e.path : std::wstring(L"cancel"))
                               : L"message box \"" + e.match + L"\" -> " + AnswerName(e.answer)));
    }
}

void ScriptedOperator::SetKeyLookup(std::function<std::wstring(const std::wstring&)> lookup) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lookup = std::move(lookup);
}

void ScriptedOperator::ExpectMessageBox(std::wstring match, int answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_expected.push_back(Expected{false, std::move(match), answer, std::nullopt});
}

void ScriptedOperator::ExpectFileDialog(std::wstring match, std::optional<std::wstring> path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_expected.push_back(Expected{true, std::move(match), 0, std::move(path)});
}

std::vector<ScriptedOperator::Entry> ScriptedOperator::Transcript() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transcript;
}

std::wstring ScriptedOperator::TranscriptText() const {
    std::wstring text;
    // Transcript() returns a copy taken under the lock, so the formatting runs unlocked. A line
    // reads, for example, "MessageBox [markui] Save? (Yes/No) -> IDYES".
    for (const auto& e : Transcript()) {
        if (e.kind == Entry::Kind::MessageBox) {
            text += L"MessageBox [" + e.caption + L"] " + e.text + L" (" +
                    ButtonsName(e.type & MB_TYPEMASK) + L")";
        } else {
            text += L"FileDialog [" + e.text + L"] " + e.caption;
        }
        text += L" -> " + e.answer + (e.expected ? L"" : L" (unexpected)") + L"\n";
    }
    return text;
}

size_t ScriptedOperator::PendingAnswers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_expected.size();
}

// Lock held.
bool ScriptedOperator::Matches(const std::wstring& match,
                               const std::vector<const std::wstring*>& fields) const {
    // An empty match accepts whatever question of its kind comes next.
    if (match.empty()) {
        return true;
    }
    // The match is tried both literally and as the text the lookup gives for it. If "save_prompt"
    // looks up to "Save the plan?", a field containing either one matches. The lookup runs with
    // the lock held, so it must not call this object's locking methods.
    std::vector<std::wstring> needles{match};
    if (m_lookup) {
        std::wstring text = m_lookup(match);
        if (!text.empty() && text != match) {
            needles.push_back(std::move(text));
        }
    }
    for (const auto* field : fields) {
        for (const auto& needle : needles) {
            if (field->find(needle) != std::wstring::npos) {
                return true;
            }
        }
    }
    return false;
}

void ScriptedOperator::Fail(const std::string& message) const {
    if (m_sink) {
        m_sink(message);
    }
}

int ScriptedOperator::AskMessageBox(const MessageBoxQuestion& question) {
    Entry entry{Entry::Kind::MessageBox, question.text, question.caption, question.type, L"", true};
    int answer = IDCANCEL;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Expectations are tried in the order they were added, but one that does not match is
        // passed over and stays for a later question. A used one is erased, so a box that appears
        // twice needs two expectations.
        auto it = std::find_if(m_expected.begin(), m_expected.end(), [&](const Expected& e) {
            return !e.fileDialog && Matches(e.match, {&question.text, &question.caption});
        });
        entry.expected = it != m_expected.end();
        if (entry.expected) {
            answer = it->answer;
            m_expected.erase(it);
        }
        entry.answer = AnswerName(answer);
        // Recorded under the same lock that took the expectation, so transcript order is the order
        // in which answers were given out.
        m_transcript.push_back(entry);
    }
    if (!entry.expected) {
        Fail("scripted operator: unexpected message box [" + Utf8(question.caption) + "] \"" +
             Utf8(question.text) + "\" (" + Utf8(ButtonsName(question.Buttons())) +
             "), answered IDCANCEL");
    }
    return answer;
}

std::optional<std::wstring> ScriptedOperator::AskFileDialog(const FileDialogQuestion& question) {
    // Joins the parsed pairs back into one string for matching and for the transcript: one pair
    // gives "Plan|*.fcd|", without the second closing bar.
    std::wstring filter;
    for (const auto& f : question.filters) {
        filter += f.name + L"|" + f.pattern + L"|";
    }
    // For a file dialog the entry's text holds the title and its caption holds the filter, the
    // order TranscriptText prints them in.
    Entry entry{Entry::Kind::FileDialog, question.title, filter, question.flags, L"", true};
    std::optional<std::wstring> answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_expected.begin(), m_expected.end(), [&](const Expected& e) {
            return e.fileDialog &&
                   Matches(e.match, {&question.title, &filter, &question.defaultExtension,
                                     &question.initialName});
        });
        entry.expected = it != m_expected.end();
        if (entry.expected) {
            // An expected cancel has no path and so gives the same answer as an unexpected dialog;
            // only entry.expected tells them apart.
            answer = it->path;
            m_expected.erase(it);
        }
        entry.answer = answer ? *answer : L"cancel";
        m_transcript.push_back(entry);
    }
    // Reported after the lock is released, for the sink may call back into this object.
    if (!entry.expected) {
        Fail("scripted operator: unexpected " + std::string(question.open ? "open" : "save") +
             " file dialog [" + Utf8(question.title) + "] " + Utf8(filter) + ", cancelled");
    }
    return answer;
}

}  // namespace platform
