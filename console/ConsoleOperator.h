#pragma once
// The operator of a station served to a browser: every message box and file dialog of the
// process becomes a question in the console page, and the thread that asked keeps pumping
// its messages (AsyncOperator's nested loop) until the person answers. A file dialog browses
// the station folder only: the page never sees or names anything outside it, not even through
// a symbolic link that leads out of it.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/Operator.h"

class CConsoleOperator : public platform::AsyncOperator {
public:
    struct SEntry {
        std::string name;  // UTF-8, no path
        bool folder = false;
    };
    // Lists one folder (a native path, UTF-8); an empty list for a missing folder.
    using Lister = std::function<std::vector<SEntry>(const std::string& folder)>;
    // The real path of a native path (UTF-8): every symbolic link and ".." resolved, also for a
    // last name that does not exist yet (its folder must); nothing when it cannot be resolved.
    using Resolver = std::function<std::optional<std::string>(const std::string& path)>;

    // root: the station folder (native path, UTF-8) a file dialog may browse.
    CConsoleOperator(std::string root, Lister lister, Resolver resolver);

    // The questions waiting for an answer, as the page draws them: {"ID": {...}}. Any thread.
    nlohmann::json Questions() const;
    // Counts every change of the questions, so a publisher can tell when to look again.
    uint64_t Version() const;
    // Calls `listener` after every change of the questions, on the changing thread and under
    // the operator's lock (keep it short: post work elsewhere). Null removes it; once this
    // returns, the previous listener is not running and will not be called again.
    void SetChangeListener(std::function<void()> listener);

    // Answers a question from the page: {"question":ID,"button":"yes"|"no"|"ok"|"cancel",
    // "path":"relative/name"}. Returns "" when answered, otherwise why not. Any thread.
    std::string Answer(const nlohmann::json& action);
    // Shows another folder in a file dialog: {"question":ID,"folder":"relative"}. Returns ""
    // or why not.
    std::string Browse(const nlohmann::json& action);

    // Answers every waiting question with cancel (or "No", or OK for an OK-only box), so the
    // code that asked unwinds: the station is stopping. Questions asked afterwards get the
    // same answer at once, since nobody is left to answer them.
    void CancelAll();

    // Resolves a path relative to the station folder, refusing any that leaves it (".."
    // past the top, absolute names). Returns nothing when refused.
    static std::optional<std::string> InsideRoot(const std::string& relative);

protected:
    void BeginMessageBox(const platform::MessageBoxQuestion& question,
                         std::function<void(int)> answer) override;
    void BeginFileDialog(const platform::FileDialogQuestion& question,
                         std::function<void(std::optional<std::wstring>)> answer) override;

private:
    struct SQuestion {
        nlohmann::json shown;  // what the page draws
        UINT buttons = MB_OK;  // message boxes: MB_OK, MB_OKCANCEL, ...
        std::function<void(int)> answerBox;
        std::function<void(std::optional<std::wstring>)> answerFile;
        std::vector<std::wstring> patterns;  // file dialogs: the patterns listed files match
        std::wstring defaultExtension;
    };

    void ListInto(SQuestion& question, const std::string& folder) const;
    // The real path of a name relative to the station folder when it lies inside the station
    // folder's real path, else nothing.
    std::optional<std::string> RealInside(const std::string& relative) const;
    void Changed();

    const std::string m_root;
    const Lister m_lister;
    const Resolver m_resolver;
    const std::string m_realRoot;
    mutable std::mutex m_lock;
    std::map<int, SQuestion> m_questions;
    int m_nextId = 1;
    uint64_t m_version = 0;
    std::function<void()> m_listener;
    bool m_closed = false;  // CancelAll ran
};
