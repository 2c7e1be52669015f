// The station program stopped by the system with a serial document it marked and nobody saved:
// it waits for the console only as long as --stop-wait says, writes the document to its
// recovery folder with the serial numbers it used, and the next start says so and offers it.
// Ctrl+C, the operator's own stop, keeps asking for as long as the operator takes.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>

#include "app/markui-station/Station.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/documents/SimDocFile.h"
#include "sim/documents/SimTextShape.h"
#include "tests/support/TestFolder.h"

#ifdef MARKUI_STATION_EXE

extern char** environ;

using nlohmann::json;

namespace {

constexpr int kStopWaitSeconds = 2;

std::string ReadText(const std::string& native) {
    std::string bytes;
    ReadFileBytes(CString(Utf8ToWide(native)), bytes);
    return bytes;
}

// The texts of the text shapes of a document file, in file order: a serial number reads as it
// will be marked next.
std::string TextsOf(const std::string& native) {
    std::vector<CBaseShape*> shapes;
    std::string error;
    std::string texts;
    if (sim::CSimDocFile::Decode(ReadText(native), shapes, error)) {
        for (CBaseShape* shape : shapes) {
            if (auto* text = dynamic_cast<sim::CSimTextShape*>(shape)) {
                texts += WideToUtf8(text->GetText()) + "|";
            }
            delete shape;
        }
    }
    return texts;
}

bool Eventually(const std::function<bool()>& done, int seconds = 20) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// A markui-station serving the console, its output in a file.
class CStationProcess {
public:
    CStationProcess(const std::string& home, const std::string& output) : m_output(output) {
        const std::string script = "exec " + std::string(MARKUI_STATION_EXE) + " --home " + home +
                                   " --port 0 --lang en --stop-wait " +
                                   std::to_string(kStopWaitSeconds) + " > " + output + " 2>&1";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        if (::posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            m_pid = 0;
        }
        const std::regex address(R"(console: http://127\.0\.0\.1:(\d+)/)");
        const std::regex token(R"(console token: ([0-9a-f]+))");
        Eventually([&] {
            std::smatch port;
            std::smatch secret;
            const std::string text = Output();
            if (!std::regex_search(text, port, address) ||
                !std::regex_search(text, secret, token)) {
                return false;
            }
            m_port = std::stoi(port[1]);
            m_token = secret[1];
            return true;
        });
    }
    ~CStationProcess() {
        if (m_pid > 0 && Wait(0) == -1) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool Serving() const { return m_port > 0; }
    std::string Output() const { return ReadText(m_output); }
    void Signal(int signal) const { ::kill(m_pid, signal); }

    // Waits up to seconds for the station to end: its exit status, or -1 while it runs.
    int Wait(int seconds) {
        if (m_status != -1) {
            return m_status;
        }
        Eventually(
            [&] {
                int status = 0;
                if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
                    return false;
                }
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            seconds);
        return m_status;
    }

    json Act(const json& action) {
        httplib::Client client = Client();
        const httplib::Result result =
            client.Post("/act", Headers(), action.dump(), "application/json");
        return result && result->status == 200 ? json::parse(result->body, nullptr, false)
                                               : json{{"ok", false}, {"error", "no answer"}};
    }

    // The state the page would start from: the snapshot that opens a stream.
    json State() {
        httplib::Client client = Client();
        std::string received;
        client.Get("/events", Headers(), [&](const char* data, size_t size) {
            received.append(data, size);
            return received.find("\n\n") == std::string::npos;
        });
        const size_t begin = received.find("data: ");
        const size_t end = received.find("\n\n");
        if (begin == std::string::npos || end == std::string::npos || end < begin) {
            return json::object();
        }
        return json::parse(received.substr(begin + 6, end - begin - 6), nullptr, false)
            .value("state", json::object());
    }

private:
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(10);
        return client;
    }
    httplib::Headers Headers() const { return {{"X-Markui-Token", m_token}}; }

    std::string m_output;
    pid_t m_pid = 0;
    int m_port = 0;
    std::string m_token;
    int m_status = -1;
};

// The document entry of the page's document panel with that title, or an empty object.
json DocEntry(const json& state, const std::string& title) {
    const json docs = state.value("panels", json::object())
                          .value("document", json::object())
                          .value("docs", json::array());
    for (const json& doc : docs) {
        if (doc.value("title", "") == title) {
            return doc;
        }
    }
    return json::object();
}

// The first question waiting in the console whose text holds `words`, or null.
json QuestionWith(const json& state, const std::string& words) {
    const auto questions = state.find("questions");
    if (questions == state.end() || !questions->is_object()) {
        return nullptr;
    }
    for (const json& question : *questions) {
        if (question.value("text", "").find(words) != std::string::npos) {
            return question;
        }
    }
    return nullptr;
}

}  // namespace

TEST(StationStop, ASystemStopKeepsUnsavedSerialNumbersForTheNextStartToOffer) {
    const std::string folder = ToNativePath(markui_test::MakeTestFolder("stationstop").View());
    const std::string home = folder + "home";
    ASSERT_EQ(CStation::PrepareHome(home), "");
    const std::string serial = home + "/docs/serial.orzx";
    const std::string serialPath = WideToUtf8(ToLogicalPath(serial).View());
    const std::string savedTexts = TextsOf(serial);
    ASSERT_NE(savedTexts, "");

    std::string recovered;  // the recovery copy of serial.orzx
    {
        CStationProcess station(home, folder + "first.txt");
        ASSERT_TRUE(station.Serving()) << station.Output();
        json act = station.Act(
            {{"kind", "panel"}, {"panel", "document"}, {"action", "select"}, {"path", serialPath}});
        ASSERT_TRUE(act.value("ok", false)) << act.dump();
        act = station.Act({{"kind", "input"},
                           {"action", "click"},
                           {"window", "CDlgMarkMcd"},
                           {"control", "IDC_BUTTON_MARK"}});
        ASSERT_TRUE(act.value("ok", false)) << act.dump();
        ASSERT_TRUE(Eventually([&] {
            return DocEntry(station.State(), "serial.orzx").value("modified", false);
        })) << station.Output();

        // Nobody answers in the console: the stop goes ahead once the wait is over.
        station.Signal(SIGTERM);
        const int status = station.Wait(kStopWaitSeconds + 15);
        ASSERT_EQ(status, 0) << station.Output();
        const std::string output = station.Output();
        EXPECT_NE(output.find("stop by the system"), std::string::npos) << output;
        const std::regex written(
            "unsaved \\S*serial\\.orzx written to (\\S*/Recovery/\\d{8}-\\d{6}/"
            "serial\\.orzx)");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(output, match, written)) << output;
        recovered = match[1];
    }
    // The copy holds the serial numbers the run used; the original is as it was saved.
    EXPECT_EQ(TextsOf(serial), savedTexts);
    EXPECT_NE(TextsOf(recovered), "");
    EXPECT_NE(TextsOf(recovered), savedTexts);

    {
        CStationProcess station(home, folder + "second.txt");
        ASSERT_TRUE(station.Serving()) << station.Output();
        const std::string output = station.Output();
        EXPECT_NE(output.find("warning: 1 document was recovered from the last stop"),
                  std::string::npos)
            << output;
        std::string log;  // Log/YYYYMMDD/run.log
        for (const FolderEntry& day : ListFolder(ToLogicalPath(home + "/Log"))) {
            log += ReadText(home + "/Log/" + WideToUtf8(day.name.View()) + "/run.log");
        }
        EXPECT_NE(log.find("recovered from the last stop"), std::string::npos) << log;

        json offer;
        ASSERT_TRUE(Eventually([&] {
            offer = QuestionWith(station.State(), "recovered from the last stop");
            return !offer.is_null();
        })) << station.Output();
        json act = station.Act({{"kind", "answer"}, {"question", offer["id"]}, {"button", "yes"}});
        ASSERT_TRUE(act.value("ok", false)) << act.dump();
        // Opened under its own path, with the changes still to save.
        json doc;
        ASSERT_TRUE(Eventually([&] {
            doc = DocEntry(station.State(), "serial.orzx");
            return doc.value("modified", false);
        })) << station.Output();
        EXPECT_EQ(doc.value("path", ""), serialPath);

        // Ctrl+C asks without a time limit: the station still runs well after the stop wait.
        station.Signal(SIGINT);
        json save;
        ASSERT_TRUE(Eventually([&] {
            save = QuestionWith(station.State(), "serial.orzx");
            return !save.is_null();
        })) << station.Output();
        EXPECT_EQ(station.Wait(kStopWaitSeconds + 2), -1) << station.Output();
        act = station.Act({{"kind", "answer"}, {"question", save["id"]}, {"button", "yes"}});
        ASSERT_TRUE(act.value("ok", false)) << act.dump();
        EXPECT_EQ(station.Wait(20), 0) << station.Output();
    }
    // Saved to the original: the next run goes on from the numbers already used.
    EXPECT_EQ(TextsOf(serial), TextsOf(recovered));
    RemoveFolderTree(CString(Utf8ToWide(folder)));
}

#endif
