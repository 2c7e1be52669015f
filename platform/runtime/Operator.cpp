/*
 * Turns message box and file dialog calls into question objects and hands them to the installed
 * operator, held in one atomic pointer. With none installed, a message box goes to the stderr
 * fallback and a file dialog counts as cancelled. An asynchronous operator starts its question,
 * then keeps the asking thread in a nested loop until an answer arrives. The application name and
 * the window resolver share one mutex, which is released before an operator is asked.
 */
#include "platform/runtime/Operator.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/runtime/Kernel.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"

namespace platform {

namespace {

std::atomic<IOperator*> g_operator{nullptr};

std::mutex g_namesMutex;
std::wstring g_appName = L"markui";
std::function<HWND(CWnd*)> g_wndResolver;

// The answer of the fallback when nobody can be asked: the cancelling button of the box.
int FallbackAnswer(UINT buttons) {
    switch (buttons) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

int AskFallback(const MessageBoxQuestion& q) {
    const int answer = FallbackAnswer(q.Buttons());
    std::fprintf(stderr, "markui: message box with no operator: [%s] %s -> %s\n",
                 Utf8(q.caption).c_str(), Utf8(q.text).c_str(), Utf8(AnswerName(answer)).c_str());
    return answer;
}

// Index where the file name begins: 9 for "C:\plans\a.fcd", 0 for a path with neither separator.
size_t NameStart(const std::wstring& path) {
    const size_t sep = path.find_last_of(L"\\/");
    return sep == std::wstring::npos ? 0 : sep + 1;
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(const std::wstring& filter) {
    // "Plan|*.fcd||" splits into "Plan", "*.fcd" and two empty parts; the pair at index 0 is kept
    // and the empty name at index 2 ends the pairing. An empty filter gives one empty part and so
    // no pairs.
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        const size_t bar = filter.find(L'|', start);
        if (bar == std::wstring::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<FileFilter> filters;
    // The pairs end at the first empty name ("||").
    for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        filters.push_back(FileFilter{parts[i], parts[i + 1]});
    }
    return filters;
}

IOperator* SetOperator(IOperator* op) {
    return g_operator.exchange(op);
}

IOperator* GetOperator() {
    return g_operator.load();
}

namespace {

// Shared between the asking thread and whoever answers, from any thread.
template <class Answer>
struct PendingAnswer {
    std::mutex mutex;
    bool done = false;
    Answer answer{};
};

// Runs a nested loop on the calling thread until `begin`'s answer has arrived.
template <class Answer>
Answer WaitForAnswer(const std::function<void(std::function<void(Answer)>)>& begin,
                     Answer unanswered) {
    // Shared ownership keeps this state alive for a late extra call of the answer function, which
    // may come after the wait has returned.
    auto pending = std::make_shared<PendingAnswer<Answer>>();
    // Stays the result if the loop ends before an answer has come.
    pending->answer = unanswered;
    const DWORD tid = GetCurrentThreadId();
    {
        // The queue is set up before asking, since the answer may come from another thread, and
        // post its wake-up here, before the loop starts.
        detail::ThreadState& me = detail::Self();
        detail::Lock lk(detail::K().mutex);
        detail::EnsureQueue(me);
    }
    begin([pending, tid](Answer answer) {
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            if (pending->done) {
                return;
            }
            pending->done = true;
            pending->answer = std::move(answer);
        }
        PostThreadTask(tid, [] {});  // wakes the loop
    });
    RunModalLoop(nullptr, [&] {
        std::lock_guard<std::mutex> lock(pending->mutex);
        return pending->done;
    });
    std::lock_guard<std::mutex> lock(pending->mutex);
    return pending->answer;
}

}  // namespace

int AsyncOperator::AskMessageBox(const MessageBoxQuestion& question) {
    return WaitForAnswer<int>(
        [&](std::function<void(int)> answer) { BeginMessageBox(question, std::move(answer)); },
        IDCANCEL);
}

std::optional<std::wstring> AsyncOperator::AskFileDialog(const FileDialogQuestion& question) {
    using Answer = std::optional<std::wstring>;
    return WaitForAnswer<Answer>(
        [&](std::function<void(Answer)> answer) { BeginFileDialog(question, std::move(answer)); },
        std::nullopt);
}

void SetAppName(std::wstring name) {
    std::lock_guard<std::mutex> lock(g_namesMutex);
    g_appName = std::move(name);
}

void SetWndHandleResolver(std::function<HWND(CWnd*)> resolver) {
    std::lock_guard<std::mutex> lock(g_namesMutex);
    g_wndResolver = std::move(resolver);
}

}  // namespace platform

using namespace platform;

LPCWSTR AfxGetAppName() {
    std::lock_guard<std::mutex> lock(g_namesMutex);
    return g_appName.c_str();
}

int MessageBox(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type) {
    MessageBoxQuestion question;
    question.owner = hWnd;
    // A std::wstring cannot be built from a null pointer, so a null text becomes an empty one.
    question.text = text ? text : L"";
    question.caption = caption ? caption : L"Error";
    question.type = type;
    IOperator* op = GetOperator();
    return op ? op->AskMessageBox(question) : AskFallback(question);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    std::wstring caption;
    {
        // The name is copied so the lock is free while the box is up. An asynchronous operator
        // runs a nested loop meanwhile, and a handler in it that opens another box would need this
        // same non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_namesMutex);
        caption = g_appName;
    }
    return MessageBox(nullptr, text, caption.c_str(), type);
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags,
                         LPCWSTR filter, CWnd* parentWnd)
    : m_open(openFileDialog != FALSE),
      m_defaultExt(defaultExt ? defaultExt : L""),
      m_fileName(fileName ? fileName : L""),
      m_filter(filter ? filter : L""),
      m_parent(parentWnd) {
    m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
    std::function<HWND(CWnd*)> resolver;
    {
        // Copied out so that the resolver runs unlocked and may itself use functions that take
        // this mutex.
        std::lock_guard<std::mutex> lock(g_namesMutex);
        resolver = g_wndResolver;
    }
    FileDialogQuestion question;
    question.owner = m_parent && resolver ? resolver(m_parent) : nullptr;
    question.open = m_open;
    question.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : L"";
    question.filters = ParseFileFilter(m_filter);
    question.defaultExtension = m_defaultExt;
    question.initialName = m_fileName;
    question.initialFolder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : L"";
    question.flags = m_ofn.Flags;

    std::optional<std::wstring> chosen;
    if (IOperator* op = GetOperator()) {
        chosen = op->AskFileDialog(question);
    } else {
        std::fprintf(stderr, "markui: file dialog with no operator: %s -> cancel\n",
                     Utf8(m_filter).c_str());
    }
    // An empty path counts as a cancel. Clearing m_path keeps a path from an earlier DoModal from
    // being read as this one's result.
    if (!chosen || chosen->empty()) {
        m_path.clear();
        return IDCANCEL;
    }
    m_path = *chosen;
    // The search starts at the name, so a dot in a folder does not count: with default "fcd",
    // "plans.old\a" becomes "plans.old\a.fcd", while "a.txt" stays as it is.
    if (!m_defaultExt.empty() && m_path.find(L'.', NameStart(m_path)) == std::wstring::npos) {
        m_path += L"." + m_defaultExt;
    }
    return IDOK;
}

std::wstring CFileDialog::GetFileName() const {
    return m_path.substr(NameStart(m_path));
}

std::wstring CFileDialog::GetFileExt() const {
    const std::wstring name = GetFileName();
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? L"" : name.substr(dot + 1);
}

std::wstring CFileDialog::GetFileTitle() const {
    const std::wstring name = GetFileName();
    // Without a dot rfind gives npos, and substr then returns the whole name. Only the last
    // extension goes: "a.b.fcd" gives "a.b".
    return name.substr(0, name.rfind(L'.'));
}

std::wstring CFileDialog::GetFolderPath() const {
    const size_t start = NameStart(m_path);
    // Leaves out the separator before the name: "C:\plans\a.fcd" gives "C:\plans".
    return start == 0 ? L"" : m_path.substr(0, start - 1);
}
