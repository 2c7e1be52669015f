/*
 * Turns message boxes and file dialogs into JSON questions, each held under a number with the
 * callback that takes its result, until an answer or a shutdown removes it. The Begin methods add
 * a question, Browse swaps the folder listing of an open file dialog, and Answer and CancelAll
 * take the callback out and erase the question. One mutex guards the questions, the version and
 * the listener; results are delivered only after it is released, while the change listener runs
 * with it held. Paths are checked twice, first as text by InsideRoot and then, with links
 * resolved, by RealInside.
 */
#include "console/ConsoleOperator.h"

#include <algorithm>
#include <cwctype>

#include "platform/text/CodePage.h"

using nlohmann::json;

namespace {

// The buttons of a message box as the page shows them, in the order Windows shows them.
std::vector<std::string> ButtonsOf(UINT buttons) {
    switch (buttons) {
        case MB_OKCANCEL:
            return {"ok", "cancel"};
        case MB_YESNO:
            return {"yes", "no"};
        case MB_YESNOCANCEL:
            return {"yes", "no", "cancel"};
        default:
            return {"ok"};
    }
}

// Accepts only a name that ButtonsOf gives for this box, so "yes" to an OK/Cancel box yields
// nothing instead of a result the asking code does not expect.
std::optional<int> ButtonResult(const std::string& name, UINT buttons) {
    const std::vector<std::string> offered = ButtonsOf(buttons);
    if (std::find(offered.begin(), offered.end(), name) == offered.end()) {
        return std::nullopt;
    }
    if (name == "ok")
        return IDOK;
    if (name == "cancel")
        return IDCANCEL;
    if (name == "yes")
        return IDYES;
    // Only "no" can be left here, because the lookup above has turned away names that no box
    // offers.
    return IDNO;
}

// What a box answers when nobody can: cancel when offered, else "No", else OK.
int UnwindResult(UINT buttons) {
    switch (buttons) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

const char* IconName(UINT icon) {
    switch (icon) {
        case MB_ICONERROR:
            return "error";
        case MB_ICONWARNING:
            return "warning";
        case MB_ICONQUESTION:
            return "question";
        case MB_ICONINFORMATION:
            return "information";
        default:
            return "";
    }
}

// Case-insensitive match of a name against a pattern with '*' and '?'.
bool Matches(std::wstring_view name, std::wstring_view pattern) {
    if (pattern.empty()) {
        return name.empty();
    }
    if (pattern[0] == L'*') {
        // The star tries each possible length, up to the whole name, so it may also stand for
        // nothing. For "ab.txt" against "*.txt", skips 0 and 1 fail and skip 2 leaves ".txt",
        // which matches.
        for (size_t skip = 0; skip <= name.size(); ++skip) {
            if (Matches(name.substr(skip), pattern.substr(1))) {
                return true;
            }
        }
        return false;
    }
    if (name.empty()) {
        return false;
    }
    const bool same = pattern[0] == L'?' || std::towlower(pattern[0]) == std::towlower(name[0]);
    return same && Matches(name.substr(1), pattern.substr(1));
}

// Cuts a filter such as "*.txt; *.csv" at the semicolons into "*.txt" and "*.csv". Leading blanks
// go, trailing ones stay part of the pattern, and empty pieces are dropped.
std::vector<std::wstring> SplitPatterns(const std::wstring& patterns) {
    std::vector<std::wstring> out;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(L';', start);
        if (end == std::wstring::npos)
            end = patterns.size();
        std::wstring one = patterns.substr(start, end - start);
        one.erase(0, one.find_first_not_of(L' '));
        if (!one.empty()) {
            // Windows takes "*.*" to mean every file, but Matches would insist on a dot and hide a
            // name like "README".
            out.push_back(one == L"*.*" ? L"*" : one);
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

// The real root is computed from the root and the resolver, so both must stay declared before it
// in the class: members are initialised in declaration order. A root that cannot be resolved is
// used as given.
CConsoleOperator::CConsoleOperator(std::string root, Lister lister, Resolver resolver)
    : m_root(std::move(root)),
      m_lister(std::move(lister)),
      m_resolver(std::move(resolver)),
      m_realRoot(m_resolver(m_root).value_or(m_root)) {}

std::optional<std::string> CConsoleOperator::RealInside(const std::string& relative) const {
    const std::optional<std::string> inside = InsideRoot(relative);
    if (!inside) {
        return std::nullopt;
    }
    // The names are checked where they really lead: a link inside the folder may point out.
    std::optional<std::string> real = m_resolver(inside->empty() ? m_root : m_root + "/" + *inside);
    if (!real) {
        return std::nullopt;
    }
    // Compares with a trailing slash, so that with the root "/srv/station" the path
    // "/srv/station2/a" does not pass as inside. A root of "/" already has its slash.
    const std::string top = m_realRoot.ends_with('/') ? m_realRoot : m_realRoot + "/";
    if (*real != m_realRoot && real->compare(0, top.size(), top) != 0) {
        return std::nullopt;
    }
    return real;
}

// Works on the text alone, without looking at the disk. Both slashes separate names and the result
// uses "/": "a/../b\c" gives "b/c", while "a/../../b" is refused because the second ".." finds
// nothing left to remove. An empty result means the station folder itself.
std::optional<std::string> CConsoleOperator::InsideRoot(const std::string& relative) {
    if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\')) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The "<=" lets an empty string, or the end after a last slash, pass as one empty part, which
    // is then skipped; start moves past the size and ends the loop.
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) {
                return std::nullopt;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : "/") + part;
    }
    return joined;
}

json CConsoleOperator::Questions() const {
    std::lock_guard<std::mutex> hold(m_lock);
    json all = json::object();
    for (const auto& [id, question] : m_questions) {
        all[std::to_string(id)] = question.shown;
    }
    return all;
}

void CConsoleOperator::SetChangeListener(std::function<void()> listener) {
    // Changed calls the listener under this same lock, so taking it waits for a running call to
    // finish before the listener is replaced.
    std::lock_guard<std::mutex> hold(m_lock);
    m_listener = std::move(listener);
}

// Call with m_lock held. The mutex is not recursive, so a listener must not call Questions,
// Version or another method that locks it.
void CConsoleOperator::Changed() {
    ++m_version;
    if (m_listener) {
        m_listener();
    }
}

uint64_t CConsoleOperator::Version() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_version;
}

void CConsoleOperator::BeginMessageBox(const platform::MessageBoxQuestion& question,
                                       std::function<void(int)> answer) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_closed) {
        // Released before answering, since the callback may lead straight to another question,
        // which needs this lock.
        hold.unlock();
        answer(UnwindResult(question.Buttons()));
        return;
    }
    // Numbers start at 1, so the 0 that Answer and Browse assume for an action without a number
    // finds no question.
    const int id = m_nextId++;
    SQuestion& q = m_questions[id];
    q.shown = {{"id", id},
               {"order", id},
               {"kind", "message"},
               {"caption", WideToUtf8(question.caption)},
               {"text", WideToUtf8(question.text)},
               {"icon", IconName(question.Icon())},
               {"buttons", ButtonsOf(question.Buttons())}};
    q.buttons = question.Buttons();
    // A set answerBox is what marks the question as a message box for Answer and CancelAll.
    // Changed comes last, so the listener is told of a complete question.
    q.answerBox = std::move(answer);
    Changed();
}

// Call with m_lock held, as it rewrites what the page is shown. The folder is relative to the
// station folder, "" being its top, and must have been checked by the caller.
void CConsoleOperator::ListInto(SQuestion& question, const std::string& folder) const {
    json entries = json::array();
    std::vector<SEntry> listed = m_lister(folder.empty() ? m_root : m_root + "/" + folder);
    std::sort(listed.begin(), listed.end(), [](const SEntry& a, const SEntry& b) {
        // Folders come before files, and each group is sorted by bytes, so "B" precedes "a".
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    for (const SEntry& entry : listed) {
        if (!RealInside(folder.empty() ? entry.name : folder + "/" + entry.name)) {
            continue;  // a link that leads out of the station folder
        }
        const std::wstring name = Utf8ToWide(entry.name);
        // Patterns hide files only; folders stay visible so that the person can still walk through
        // them.
        const bool shown = entry.folder || question.patterns.empty() ||
                           std::any_of(question.patterns.begin(), question.patterns.end(),
                                       [&](const std::wstring& p) { return Matches(name, p); });
        if (shown) {
            entries.push_back({{"name", entry.name}, {"dir", entry.folder}});
        }
    }
    question.shown["folder"] = folder;
    question.shown["entries"] = std::move(entries);
}

void CConsoleOperator::BeginFileDialog(const platform::FileDialogQuestion& question,
                                       std::function<void(std::optional<std::wstring>)> answer) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_closed) {
        hold.unlock();
        answer(std::nullopt);
        return;
    }
    const int id = m_nextId++;
    SQuestion& q = m_questions[id];
    json filters = json::array();
    for (const platform::FileFilter& filter : question.filters) {
        filters.push_back(
            {{"name", WideToUtf8(filter.name)}, {"pattern", WideToUtf8(filter.pattern)}});
    }
    if (!question.filters.empty()) {
        // Only the first filter narrows the listing; the page receives the others just as names
        // and patterns.
        q.patterns = SplitPatterns(question.filters.front().pattern);
    }
    q.defaultExtension = question.defaultExtension;
    q.shown = {{"id", id},
               {"order", id},
               {"kind", "file"},
               {"save", !question.open},
               {"caption", WideToUtf8(question.title.empty()
                                          ? std::wstring(question.open ? L"Open" : L"Save As")
                                          : question.title)},
               {"name", WideToUtf8(question.initialName)},
               {"filters", std::move(filters)}};
    // Start in the asked folder when it lies inside the station folder, else at its top.
    std::string folder;
    const std::string initial = WideToUtf8(question.initialFolder);
    if (initial.size() > m_root.size() && initial.compare(0, m_root.size(), m_root) == 0) {
        folder = InsideRoot(initial.substr(m_root.size() + 1)).value_or("");
    }
    // A starting folder that cannot be resolved, or that a link leads out of the station folder,
    // falls back to the top.
    if (!RealInside(folder)) {
        folder.clear();
    }
    // Must follow the assignment to q.shown, which replaces the whole object and would wipe the
    // folder and entries, and the setting of the patterns the listing uses.
    ListInto(q, folder);
    q.answerFile = std::move(answer);
    Changed();
}

// A refusal returns before the callback is moved or the question erased, so the question stays
// open and the page can try again.
std::string CConsoleOperator::Answer(const json& action) {
    const int id = action.value("question", 0);
    const std::string button = action.value("button", "");
    std::function<void()> deliver;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_questions.find(id);
        if (found == m_questions.end()) {
            return "no such question (already answered?)";
        }
        SQuestion& q = found->second;
        if (q.answerBox) {
            const std::optional<int> result = ButtonResult(button, q.buttons);
            if (!result) {
                return "the message box has no button \"" + button + "\"";
            }
            deliver = [answer = std::move(q.answerBox), value = *result] { answer(value); };
        } else if (button == "cancel") {
            deliver = [answer = std::move(q.answerFile)] { answer(std::nullopt); };
        } else {
            // Any button but "cancel" is taken as choosing the path. An empty result is refused
            // too, as it names the station folder and not a file.
            std::optional<std::string> inside = InsideRoot(action.value("path", ""));
            if (!inside || inside->empty()) {
                return "choose a file inside the station folder";
            }
            const size_t slash = inside->find_last_of('/');
            // Looks for a dot only from the last slash on, so one in a folder name does not count:
            // with the default extension "txt", "v1.2/job" becomes "v1.2/job.txt" and
            // "v1.2/job.csv" stays.
            if (inside->find('.', slash == std::string::npos ? 0 : slash) == std::string::npos &&
                !q.defaultExtension.empty()) {
                *inside += "." + WideToUtf8(q.defaultExtension);
            }
            // Checked after the extension is added, so the name that is resolved is the one
            // delivered.
            const std::optional<std::string> real = RealInside(*inside);
            if (!real) {
                return "choose a file inside the station folder";
            }
            deliver = [answer = std::move(q.answerFile), path = Utf8ToWide(*real)] {
                answer(path);
            };
        }
        // This ends the life of q; deliver holds the moved callback and its own copy of the
        // result, so it can still run afterwards.
        m_questions.erase(found);
        Changed();
    }
    deliver();  // outside the lock: the asking loop may ask again at once
    return "";
}

std::string CConsoleOperator::Browse(const json& action) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_questions.find(action.value("question", 0));
    // Message boxes have no answerFile, so their numbers are refused here as well.
    if (found == m_questions.end() || !found->second.answerFile) {
        return "no such file dialog";
    }
    const std::optional<std::string> folder = InsideRoot(action.value("folder", ""));
    if (!folder || !RealInside(*folder)) {
        return "the file dialog stays inside the station folder";
    }
    ListInto(found->second, *folder);
    Changed();
    return "";
}

void CConsoleOperator::CancelAll() {
    std::vector<std::function<void()>> deliveries;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto& [id, q] : m_questions) {
            if (q.answerBox) {
                const int result = UnwindResult(q.buttons);
                deliveries.push_back([answer = std::move(q.answerBox), result] { answer(result); });
            } else {
                deliveries.push_back([answer = std::move(q.answerFile)] { answer(std::nullopt); });
            }
        }
        m_questions.clear();
        // Set under the same lock that empties the questions, so one asked at this moment is
        // either collected above or sees the flag and answers itself; none is left waiting.
        m_closed = true;
        Changed();
    }
    for (auto& deliver : deliveries) {
        deliver();
    }
}
