#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/markui-station/Station.h"
#include "app/markui-station/StationPrograms.h"
#include "app/markui-station/StationSignals.h"
#include "console/ConsoleBridge.h"
#include "console/ConsoleServer.h"
#include "platform/windows/App.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"

using nlohmann::json;

namespace {

std::vector<CConsoleOperator::SEntry> ListStationFolder(const std::string& folder) {
    std::vector<CConsoleOperator::SEntry> entries;
    for (const FolderEntry& entry : ListFolder(CString(Utf8ToWide(folder)))) {
        entries.push_back({WideToUtf8(entry.name.View()), entry.isFolder});
    }
    return entries;
}

// The real path of a path in the station folder, for the console's file dialogs (see
// CConsoleOperator::Resolver): a name that does not exist yet is resolved through its folder,
// and a link that leads nowhere is not resolved at all (writing through it would create its
// target, wherever that is).
std::optional<std::string> RealStationPath(const std::string& path) {
    auto resolved = [](const std::string& name) -> std::optional<std::string> {
        char* real = ::realpath(name.c_str(), nullptr);
        if (real == nullptr) {
            return std::nullopt;
        }
        std::string out(real);
        std::free(real);
        return out;
    };
    if (std::optional<std::string> real = resolved(path)) {
        return real;
    }
    struct stat entry;
    const size_t slash = path.find_last_of('/');
    if (errno != ENOENT || ::lstat(path.c_str(), &entry) == 0 || slash == std::string::npos) {
        return std::nullopt;
    }
    const std::string name = path.substr(slash + 1);
    std::optional<std::string> folder = resolved(slash == 0 ? "/" : path.substr(0, slash));
    if (!folder || name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    return (folder->ends_with('/') ? *folder : *folder + "/") + name;
}

// Installs an operator for one scope and puts the previous one back.
class CInstalledOperator {
public:
    explicit CInstalledOperator(platform::IOperator* op) : m_previous(platform::SetOperator(op)) {}
    ~CInstalledOperator() { platform::SetOperator(m_previous); }
    CInstalledOperator(const CInstalledOperator&) = delete;
    CInstalledOperator& operator=(const CInstalledOperator&) = delete;

private:
    platform::IOperator* m_previous;
};

// The page offers no close box for the host's main window: closing it is stopping the station.
uint32_t MainWindowHandle() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? HwndId(main->GetSafeHwnd()) : 0;
}

}  // namespace

int ServeStation(const SStationOptions& options) {
    std::string why = CStation::PrepareHome(options.home);
    CStation station;
    if (why.empty()) {
        why = station.Start(options.home, {}, options.lang, 1.0);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "markui-station: %s\n", why.c_str());
        return 1;
    }

    CChangeHub hub;
    CConsoleOperator op(station.Folder(), ListStationFolder, RealStationPath);
    CInstalledOperator installed(&op);
    // The bridge reads the station's panels: it goes before the station stops.
    auto bridgeOwner = std::make_unique<CConsoleBridge>(hub, op);
    CConsoleBridge& bridge = *bridgeOwner;
    bridge.AddPanel(station.Simulator());
    bridge.AddPanel(station.Document());
    bridge.SetStation({{"title", "markui station"},
                       {"lang", options.lang},
                       {"home", station.Folder()},
                       {"windows", station.Windows().Opened()},
                       {"mainWindow", MainWindowHandle()}});
    bridge.PublishNow();

    CConsoleServer::SOptions serverOptions;
    serverOptions.listenHost = options.listen;
    serverOptions.port = options.port;
    serverOptions.extraHosts = options.allowHosts;
    CConsoleServer server(
        hub, [&bridge](const json& action) { return bridge.Act(action); }, serverOptions);
    if (!server.Start()) {
        std::fprintf(stderr, "markui-station: %s\n", server.Error().c_str());
        return 1;
    }
    std::printf("markui-station: station folder %s\n", station.Folder().c_str());
    std::printf("console: %s\n", server.Address().c_str());
    std::fflush(stdout);

    const DWORD uiThread = GetCurrentThreadId();
    MSG ignored;  // the stop signal posts to this thread: it needs its queue from now on
    PeekMessage(&ignored, nullptr, 0, 0, PM_NOREMOVE);
    {
        CStopSignals signals([uiThread, &op](int) {
            platform::PostThreadTask(uiThread, [&op] {
                // Questions still open are answered with cancel so the code that asked unwinds
                // and its modal loops can end with the quit.
                op.CancelAll();
                PostQuitMessage(0);
            });
        });
        platform::RunMessageLoop();
    }
    std::puts("markui-station: stopping");
    bridge.Stop();
    server.Stop();
    bridgeOwner.reset();
    station.Stop();
    std::puts("markui-station: stopped");
    return 0;
}
