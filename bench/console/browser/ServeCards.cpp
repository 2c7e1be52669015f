// A station for the console's browser benchmark: the simulated host with CARDS cards, each
// associated with four documents in a multi-card scheme the control bar has loaded, its windows
// and the console on a free port. Prints the console's address and serves until its standard
// input closes.   bench_console_serve HOME CARDS
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/markui-station/Station.h"
#include "app/markui-station/WindowQuery.h"
#include "console/ConsoleBridge.h"
#include "console/ConsoleServer.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "platform/windows/Input.h"
#include "res/DlgMarkMcd.h"
#include "res/ResourceNames.h"

using nlohmann::json;

namespace {

// The sample's documents name the station's own two cards: the first two keep those names.
std::string CardId(int i) {
    return i <= 2 ? "SIM-CARD-" + std::to_string(i) : "SIM-" + std::to_string(i);
}

constexpr UINT kLoadScheme = WM_USER + 1029;  // the host asks the bar to load DEVDOCSCHEME

// The station's scheme file, rewritten: every card marks the sample's three documents and the
// plate again, four in all. The station folder is named as the copied sample names it.
void WriteScheme(const std::string& home, int cards) {
    const std::string file = home + "/schemes/two-cards.mfa";
    std::string folder;
    {
        std::ifstream sample(file);
        std::string line;
        while (std::getline(sample, line) && folder.empty()) {
            if (const size_t at = line.find("docs\\plate.orzx"); at != std::string::npos) {
                folder = line.substr(line.find('=') + 1, at - line.find('=') - 1);
            }
        }
    }
    std::ofstream scheme(file, std::ios::trunc);
    scheme << "[DEVCOUNT]\r\nCOUNT=" << cards << "\r\n";
    for (int i = 0; i < cards; ++i) {
        scheme << "[DEV" << i << "]\r\nDEVID=" << CardId(i + 1)
               << "\r\nMainDev=" << (i == 0 ? "YES" : "") << "\r\nAssDocNames=";
        for (const char* doc : {"plate.orzx", "serial.orzx", "logo.orz", "plate.orzx"}) {
            scheme << folder << "docs\\" << doc << ";";
        }
        scheme << "\r\nDevAliasName=card " << i + 1 << "\r\nParamName=Default\r\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_console_serve HOME CARDS\n");
        return 2;
    }
    const std::string home = CStation::AbsoluteHome(argv[1]);
    const int count = std::atoi(argv[2]);
    RemoveFolderTree(ToLogicalPath(home));
    if (std::string why = CStation::PrepareHome(home); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::vector<SScenarioCard> cards;
    if (count > 2) {
        WriteScheme(home, count);
        for (int i = 1; i <= count; ++i) {
            cards.push_back({CardId(i), 8, "card " + std::to_string(i)});
        }
    }
    CStation station;
    if (std::string why = station.Start(home, cards, "en", 1.0); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    CChangeHub hub;
    CConsoleOperator op(
        "/", [](const std::string&) { return std::vector<CConsoleOperator::SEntry>(); },
        [](const std::string& path) { return std::optional<std::string>(path); });
    platform::IOperator* previous = platform::SetOperator(&op);
    auto bridge = std::make_unique<CConsoleBridge>(hub, op);
    bridge->AddPanel(station.Simulator());
    bridge->AddPanel(station.Document());
    bridge->SetStation({{"title", "markui station"},
                        {"lang", station.Language()},
                        {"home", station.Folder()},
                        {"windows", station.Windows().Opened()},
                        {"controlNames", ControlNames()}});
    bridge->PublishNow();
    CConsoleServer::SOptions options;
    options.port = 0;
    CConsoleServer server(
        hub, [&](const json& action) { return bridge->Act(action); }, options);
    if (!server.Start()) {
        std::fprintf(stderr, "%s\n", server.Error().c_str());
        return 1;
    }
    const DWORD uiThread = GetCurrentThreadId();
    MSG ignored;
    PeekMessage(&ignored, nullptr, 0, 0, PM_NOREMOVE);
    // The bar loads the scheme as the host has it load it: multi-card on, then the message.
    // The bench opens its pages with the token itself (a script may), not the address's
    // login code, which is good for one page.
    const std::string address =
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/#token=" + server.Guard().Token();
    std::thread watch([uiThread, count, address] {
        if (count > 2) {
            using markui::WindowRef;
            markui::InputResult check =
                markui::input::SetCheck(WindowRef::Class("CDlgMarkMcd"), IDC_CHK_MULTIMARK, 1);
            while (check->Status() == markui::InputStatus::Pending) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            platform::SendThreadTask(uiThread, [] {
                SendMessage(markui::ResolveWindow(WindowRef::Class("CDlgMarkMcd")), kLoadScheme, 0,
                            0);
            });
        }
        std::printf("console: %s\n", address.c_str());
        std::fflush(stdout);
        char byte;
        while (read(0, &byte, 1) > 0) {
        }
        platform::PostThreadTask(uiThread, [] { PostQuitMessage(0); });
    });
    platform::RunMessageLoop();
    watch.join();
    bridge->Stop();
    server.Stop();
    bridge.reset();
    station.Stop();
    platform::SetOperator(previous);
    RemoveFolderTree(ToLogicalPath(home));
    return 0;
}
