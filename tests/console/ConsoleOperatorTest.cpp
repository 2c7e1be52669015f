/*
 * Checks how a CConsoleOperator puts message boxes and file dialogs to the page as JSON, and how
 * the page's reply gets back to the asking code. A Begin call registers a question and its
 * callback, Questions() gives what the page would show, and Browse or Answer returns an empty
 * string when it accepts and the reason when it refuses. A refusal leaves the question open and
 * its callback uncalled, so the tests send bad replies first and then a good one to the same
 * question. The folder listing and the link resolution are fakes passed to the constructor, so the
 * tests touch no disk.
 */
#include "console/ConsoleOperator.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Opens the asking side to the test: the runtime's nested loop is not needed to check what
// the page sees and what the asking code gets back.
class TestOperator : public CConsoleOperator {
public:
    using CConsoleOperator::BeginFileDialog;
    using CConsoleOperator::BeginMessageBox;
    using CConsoleOperator::CConsoleOperator;
};

// The names differ in suffix, letter case and kind, so that filtering and ordering show in the
// result. A folder not known here lists as empty, not as an error.
std::vector<CConsoleOperator::SEntry> FakeListing(const std::string& folder) {
    if (folder == "/st") {
        return {{"plan.fcd", false}, {"notes.txt", false}, {"plans", true},
                {"a.FCD", false},    {"etc", true},        {"passwd.fcd", false}};
    }
    if (folder == "/st/plans") {
        return {{"one.fcd", false}};
    }
    return {};
}

// The station folder /st is reached through the link /station, and holds two links that lead
// out of it: the folder "etc" (to /etc) and the file "passwd.fcd" (to /etc/passwd).
std::optional<std::string> FakeRealPath(std::string path) {
    // The prefix "/station" is 8 characters, so "/station/plans" becomes "/st/plans". This comes
    // first because the two link checks below compare against "/st".
    if (path.rfind("/station", 0) == 0) {
        path = "/st" + path.substr(8);
    }
    // Dropping the 3 characters of "/st" turns "/st/etc/ssl" into "/etc/ssl", so names below the
    // linked folder lead out as well.
    if (path.rfind("/st/etc", 0) == 0) {
        return path.substr(3);
    }
    if (path == "/st/passwd.fcd") {
        return "/etc/passwd";
    }
    // A name that is in no listing resolves to itself, which lets a dialog accept a new file such
    // as /st/plans/new.fcd.
    return path;
}

}  // namespace

TEST(ConsoleOperator, MessageBoxAnsweredOnlyWithOfferedButtons) {
    TestOperator op("/st", FakeListing, FakeRealPath);
    int result = 0;
    platform::MessageBoxQuestion question;
    question.text = L"保存修改?";
    question.caption = L"markui";
    question.type = MB_YESNO | MB_ICONQUESTION;
    op.BeginMessageBox(question, [&](int r) { result = r; });

    // The first question of a new operator is 1: a string key in Questions(), but a number in the
    // replies.
    const json shown = op.Questions()["1"];
    EXPECT_EQ(shown["text"], "保存修改?");
    EXPECT_EQ(shown["buttons"], json::parse(R"(["yes","no"])"));
    EXPECT_EQ(shown["icon"], "question");

    EXPECT_EQ(op.Answer({{"question", 1}, {"button", "ok"}}),
              "the message box has no button \"ok\"");
    // 0 is no button's id, so it shows that the refused reply did not run the callback.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(op.Answer({{"question", 1}, {"button", "no"}}), "");
    EXPECT_EQ(result, IDNO);
    EXPECT_TRUE(op.Questions().empty());
    EXPECT_EQ(op.Answer({{"question", 1}, {"button", "no"}}),
              "no such question (already answered?)");
}

TEST(ConsoleOperator, FileDialogBrowsesOnlyTheStationFolder) {
    TestOperator op("/st", FakeListing, FakeRealPath);
    // "unset" is neither a path nor nullopt, so a callback that did not run can be told from a
    // cancelled dialog.
    std::optional<std::wstring> chosen = L"unset";
    platform::FileDialogQuestion question;
    question.open = false;
    question.filters = {{L"Plan files (*.fcd)", L"*.fcd"}};
    question.defaultExtension = L"fcd";
    question.initialFolder = L"/elsewhere";
    op.BeginFileDialog(question, [&](std::optional<std::wstring> path) { chosen = path; });

    json shown = op.Questions()["1"];
    EXPECT_EQ(shown["folder"], "") << "a folder outside the station opens at its top";
    // Folders come before files. The filter drops notes.txt but keeps a.FCD, so it ignores case;
    // "etc" and "passwd.fcd" are left out because they resolve outside /st.
    EXPECT_EQ(shown["entries"], json::parse(R"([{"name":"plans","dir":true},
                                                {"name":"a.FCD","dir":false},
                                                {"name":"plan.fcd","dir":false}])"));
    EXPECT_EQ(op.Browse({{"question", 1}, {"folder", "plans/../.."}}),
              "the file dialog stays inside the station folder");
    EXPECT_EQ(op.Browse({{"question", 1}, {"folder", "plans"}}), "");
    EXPECT_EQ(op.Questions()["1"]["entries"][0]["name"], "one.fcd");

    EXPECT_EQ(op.Answer({{"question", 1}, {"button", "ok"}, {"path", "../etc/passwd"}}),
              "choose a file inside the station folder");
    // The name has no extension, so the default one is added: "plans/new" becomes "plans/new.fcd".
    // The file is in no listing, which a dialog with open set to false accepts.
    EXPECT_EQ(op.Answer({{"question", 1}, {"button", "ok"}, {"path", "plans/new"}}), "");
    EXPECT_EQ(chosen, std::optional<std::wstring>(L"/st/plans/new.fcd"));
}

TEST(ConsoleOperator, FileDialogChecksWhereLinksReallyLead) {
    // The station folder is named through a link of its own: its real path is what counts.
    TestOperator op(
        "/station", [](const std::string& folder) { return FakeListing("/st" + folder.substr(8)); },
        FakeRealPath);
    std::optional<std::wstring> chosen = L"unset";
    platform::FileDialogQuestion question;
    question.filters = {{L"Plan files (*.fcd)", L"*.fcd"}};
    question.defaultExtension = L"fcd";
    op.BeginFileDialog(question, [&](std::optional<std::wstring> path) { chosen = path; });

    EXPECT_EQ(op.Questions()["1"]["entries"], json::parse(R"([{"name":"plans","dir":true},
                                                              {"name":"a.FCD","dir":false},
                                                              {"name":"plan.fcd","dir":false}])"))
        << "links that lead out are not listed";
    // "plans/../etc" stays below the root as text, since it reduces to "etc"; it is where the link
    // leads that gets it refused.
    for (const char* folder : {"etc", "etc/ssl", "plans/../etc"}) {
        EXPECT_EQ(op.Browse({{"question", 1}, {"folder", folder}}),
                  "the file dialog stays inside the station folder")
            << folder;
    }
    // "passwd" as typed would resolve inside the station. With the default extension it becomes
    // the link passwd.fcd, so the check has to look at the completed name.
    for (const char* path : {"passwd", "passwd.fcd", "etc/passwd", "etc/shadow.fcd"}) {
        EXPECT_EQ(op.Answer({{"question", 1}, {"button", "ok"}, {"path", path}}),
                  "choose a file inside the station folder")
            << path;
    }
    EXPECT_EQ(op.Answer({{"question", 1}, {"button", "ok"}, {"path", "plans/one.fcd"}}), "");
    EXPECT_EQ(chosen, std::optional<std::wstring>(L"/st/plans/one.fcd"));
}

TEST(ConsoleOperator, CancelAllUnwindsEveryQuestion) {
    TestOperator op("/st", FakeListing, FakeRealPath);
    std::vector<int> results;
    for (UINT type : {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL}) {
        platform::MessageBoxQuestion question;
        question.type = type;
        op.BeginMessageBox(question, [&](int r) { results.push_back(r); });
    }
    std::optional<std::wstring> chosen = L"unset";
    op.BeginFileDialog({}, [&](std::optional<std::wstring> path) { chosen = path; });
    // Taken after the five questions were asked, so the later comparison measures the change made
    // by CancelAll alone.
    const uint64_t before = op.Version();
    op.CancelAll();
    // Results come in the order of asking. A box with a Cancel button gives IDCANCEL, Yes/No gives
    // IDNO, and a lone OK can give nothing but IDOK.
    EXPECT_EQ(results, (std::vector<int>{IDOK, IDCANCEL, IDNO, IDCANCEL}));
    EXPECT_FALSE(chosen.has_value());
    EXPECT_TRUE(op.Questions().empty());
    EXPECT_GT(op.Version(), before);

    // Nobody is left to answer: a later question unwinds at once.
    int late = 0;
    platform::MessageBoxQuestion question;
    question.type = MB_YESNO;
    op.BeginMessageBox(question, [&](int r) { late = r; });
    EXPECT_EQ(late, IDNO);
    EXPECT_TRUE(op.Questions().empty());
}

TEST(ConsoleOperator, InsideRootNormalisesRelativeNames) {
    struct Case {
        const char* relative;
        std::optional<std::string> inside;
    };
    // An empty string is the root itself, while nullopt means outside. "a/../../b" goes down one
    // level, back to the top and then above it, so it is refused although it ends in a plain name.
    const Case cases[] = {
        {"", ""},
        {"a/./b//c", "a/b/c"},
        {"a\\b", "a/b"},
        {"a/../b", "b"},
        {"..", std::nullopt},
        {"a/../../b", std::nullopt},
        {"/etc", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CConsoleOperator::InsideRoot(c.relative), c.inside) << c.relative;
    }
}
