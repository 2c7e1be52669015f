#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/markui-station/Station.h"
#include "app/markui-station/StationMetrics.h"
#include "app/markui-station/StationOptions.h"
#include "app/markui-station/StationPrograms.h"
#include "app/markui-station/StationRecord.h"
#include "app/markui-station/StationSignals.h"
#include "app/markui-station/WindowQuery.h"
#include "console/ConsoleBridge.h"
#include "console/ConsoleServer.h"
#include "core/IniFile.h"
#include "core/StationLock.h"
#include "host/BaseMarkMgr.h"
#include "host/CardMetricsWatch.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "res/ResourceNames.h"
#include "sim/device/SimMarkMgr.h"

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

// Installs the station's metrics for one scope: every report from then on reaches them, and the
// UI thread's loop reports its lag.
class CInstalledMetrics {
public:
    explicit CInstalledMetrics(platform::IMetrics* metrics)
        : m_previous(platform::SetMetrics(metrics)) {
        platform::WatchMessageLag(GetCurrentThreadId());
    }
    ~CInstalledMetrics() {
        platform::WatchMessageLag(0);
        platform::SetMetrics(m_previous);
    }
    CInstalledMetrics(const CInstalledMetrics&) = delete;
    CInstalledMetrics& operator=(const CInstalledMetrics&) = delete;

private:
    platform::IMetrics* m_previous;
};

// The token a scrape of /metrics must send, from its file. Returns "" or what is wrong.
std::string ReadMetricsToken(const std::string& file, std::string& token) {
    std::string bytes;
    bool tooLarge = false;
    if (!ReadFileBytesAtMost(ToLogicalPath(file), bytes, kMaxMetricsTokenFileBytes, &tooLarge)) {
        return tooLarge ? "the metrics token file " + file +
                              " is larger than 64 KiB, far more "
                              "than a token"
                        : "cannot read the metrics token file " + file;
    }
    return ParseMetricsToken(bytes, file, token);
}

// "http://HOST:PORT/metrics", an IPv6 HOST in brackets and a wildcard one as loopback.
std::string MetricsAddress(std::string host, int port) {
    if (host.empty() || host == "0.0.0.0") {
        host = "127.0.0.1";
    } else if (host == "::") {
        host = "::1";
    }
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    return "http://" + host + ":" + std::to_string(port) + "/metrics";
}

// The page offers no close box for the host's main window: closing it is stopping the station.
uint32_t MainWindowHandle() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? HwndId(main->GetSafeHwnd()) : 0;
}

// Input from the page or another client may name its window, control and menu command as a
// scenario does; the input door takes handles and numbers. The names are looked up in the
// state the page sees.
json ActByName(CChangeHub& hub, CConsoleBridge& bridge, json action) {
    const auto named = [&](const char* field) {
        auto found = action.find(field);
        return found != action.end() && found->is_string();
    };
    if (action.is_object() && action.value("kind", json()) == "input" &&
        (named("window") || named("control") || named("item"))) {
        const json state = json::parse(hub.Snapshot().data).value("state", json::object());
        const std::string why = ResolveInputNames(state, action);
        if (!why.empty()) {
            return {{"ok", false}, {"error", why}};
        }
    }
    return bridge.Act(action);
}

// How the station stops on a signal. Stopping with unsaved documents asks about them in the
// console, as a host asks when it closes, and the person at the terminal is told where the
// question is. Ctrl+C waits for the answers as long as the operator takes, and Cancel keeps the
// station running. A stop by the system (SIGTERM) cannot be called off and must not hang: it
// asks for at most the stop wait, and then (or after Cancel, or at a second SIGTERM) the
// documents still unsaved go to a recovery folder, serial numbers and all, before it stops.
class CStopFlow {
public:
    CStopFlow(CStation& station, CConsoleOperator& op, DWORD uiThread, DWORD waitMs)
        : m_station(station), m_op(op), m_uiThread(uiThread), m_waitMs(waitMs), m_deadline([this] {
              platform::PostThreadTask(m_uiThread, [this] { Expire(); });
          }) {}

    void Watch(CStopSignals* signals) { m_signals = signals; }

    // The watch thread, for each signal it passes on.
    void OnSignal(int signal) {
        if (signal == SIGTERM && !m_deadline.Start(m_waitMs)) {
            m_deadline.Hurry();
        }
        platform::PostThreadTask(m_uiThread, [this, signal] {
            if (signal == SIGTERM) {
                m_system = true;
            }
            if (!m_asking && !m_done) {
                Stop();
            }
        });
    }

private:
    // The deadline ran out: a question still open unwinds as if cancelled.
    void Expire() {
        m_system = true;
        m_expired = true;
        if (m_asking) {
            m_op.CancelAll();
        } else if (!m_done) {
            Stop();
        }
    }

    void Stop() {
        m_asking = true;
        const bool mayStop = !m_expired && Confirm();
        m_asking = false;
        if (!mayStop && !m_system) {
            std::puts("markui-station: the station keeps running");
            std::fflush(stdout);
            m_station.ForgetStopAnswers();
            m_signals->Rearm();
            return;
        }
        if (m_system) {
            Recover();
        }
        m_done = true;
        m_deadline.Finish();
        // Questions still open are answered with cancel so the code that asked unwinds and its
        // modal loops can end with the quit.
        m_op.CancelAll();
        PostQuitMessage(0);
    }

    bool Confirm() {
        const size_t unsaved = m_station.ModifiedDocuments().size();
        if (unsaved == 0) {
            return true;
        }
        const char* verb = unsaved == 1 ? " has" : "s have";
        if (m_system) {
            std::printf(
                "markui-station: stop by the system: %zu document%s unsaved changes: answer in "
                "the console within %lu s; after that, or at Cancel, they are written to the "
                "recovery folder %s/Recovery\n",
                unsaved, verb, static_cast<unsigned long>(m_waitMs / 1000),
                m_station.Folder().c_str());
        } else {
            std::printf(
                "markui-station: %zu document%s unsaved changes: answer in the console (Ctrl+C "
                "again stops at once without saving)\n",
                unsaved, verb);
        }
        std::fflush(stdout);
        return m_station.ConfirmStop();
    }

    void Recover() {
        std::vector<std::string> errors;
        const SRecovery recovery = m_station.WriteRecovery(errors);
        for (const SRecoveredDoc& doc : recovery.docs) {
            std::printf("markui-station: unsaved %s written to %s%s\n",
                        ToNativePath(CString(Utf8ToWide(doc.original)).View()).c_str(),
                        doc.copy.c_str(),
                        doc.variable ? ", serial numbers and counters as marked" : "");
        }
        for (const std::string& error : errors) {
            std::fprintf(stderr, "markui-station: %s\n", error.c_str());
        }
        std::fflush(stdout);
    }

    CStation& m_station;
    CConsoleOperator& m_op;
    const DWORD m_uiThread;
    const DWORD m_waitMs;
    CStopSignals* m_signals = nullptr;
    // UI thread only.
    bool m_asking = false;   // Stop waits for the operator
    bool m_system = false;   // a SIGTERM came
    bool m_expired = false;  // the stop wait ran out
    bool m_done = false;     // the quit is posted
    // Last: its thread calls Expire until it is destroyed.
    CStopDeadline m_deadline;
};

// The recovered documents of the last stops are offered once the console serves: the question
// waits in the page like any other.
void OfferRecoveries(CStation& station) {
    for (const std::string& sentence : station.OfferRecoveries()) {
        std::printf("markui-station: %s\n", sentence.c_str());
    }
    std::fflush(stdout);
}

// Enters the home's lock, waiting, with word of it, while markui-config changes a file there.
// False when told to stop meanwhile.
bool EnterHome(CStationLock& lock, const std::string& home) {
    bool told = false;
    while (lock.TryHoldWhileRunning(ToLogicalPath(home)) == CPresenceLock::Result::Busy) {
        if (!told) {
            std::printf(
                "markui-station: the station folder %s is locked by markui-config changing a "
                "file there; waiting for it to finish (Ctrl+C stops)\n",
                home.c_str());
            std::fflush(stdout);
            told = true;
        }
        constexpr DWORD kPollMs = 100;
        if (const int signal = CStopSignals::WaitForStop(kPollMs); signal != 0) {
            std::fprintf(stderr,
                         "markui-station: stopped (signal %d) while waiting for the lock of the "
                         "station folder %s\n",
                         signal, home.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int ServeStation(const SStationOptions& options) {
    std::string metricsToken;
    if (!options.metricsTokenFile.empty()) {
        if (std::string why = ReadMetricsToken(options.metricsTokenFile, metricsToken);
            !why.empty()) {
            std::fprintf(stderr, "markui-station: %s\n", why.c_str());
            return 1;
        }
    }
    // Installed before the station starts and removed after it stopped, so the saves and log
    // lines of both count.
    CStationMetrics metrics;
    CInstalledMetrics installedMetrics(&metrics);
    const std::string home = CStation::AbsoluteHome(options.home);
    std::string why = CStation::PrepareHome(home);
    const std::string stationName = StationName(options, home);
    metrics.SetStation(stationName);
    // Held until the station has stopped and written its configuration back: markui-config
    // refuses to change the home's files meanwhile.
    CStationLock homeLock;
    if (!EnterHome(homeLock, home)) {
        return 1;
    }
    // Before the station: the frame reports to it until the station has stopped.
    CStationRecord record;
    CStation station;
    if (why.empty()) {
        why = station.Start(home, {}, options.lang, 1.0);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "markui-station: %s\n", why.c_str());
        return 1;
    }
    std::vector<std::string> recordWarnings;
    if (std::string recordWhy =
            record.Start(station.Folder(), stationName,
                         *CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0),
                         {options.mqttBroker, options.mqttAuthFile});
        !recordWhy.empty()) {
        recordWarnings.push_back(recordWhy);
    }
    station.Sim().GetFrame().SetRunRecorder(record.Recorder());
    for (std::string& notice : record.TakeNotices()) {
        recordWarnings.push_back(std::move(notice));
    }

    CChangeHub hub;
    CConsoleOperator op(station.Folder(), ListStationFolder, RealStationPath);
    CInstalledOperator installed(&op);
    // The bridge reads the station's panels: it goes before the station stops.
    auto bridgeOwner = std::make_unique<CConsoleBridge>(hub, op);
    CConsoleBridge& bridge = *bridgeOwner;
    station.Simulator().SetLanguage(station.Language());
    station.Document().SetLanguage(station.Language());
    bridge.AddPanel(station.Simulator());
    bridge.AddPanel(station.Document());
    bridge.SetStation({{"title", "markui station · " + stationName},
                       {"stationName", stationName},
                       {"lang", station.Language()},
                       {"home", station.Folder()},
                       {"windows", station.Windows().Opened()},
                       {"mainWindow", MainWindowHandle()},
                       {"controlNames", ControlNames()}});
    bridge.PublishNow();

    CCardMetricsWatch cardWatch(station.Sim().GetMarkMgr());
    cardWatch.Start();

    CConsoleServer::SOptions serverOptions;
    serverOptions.listenHost = options.listen;
    serverOptions.port = options.port;
    serverOptions.extraHosts = options.allowHosts;
    serverOptions.metrics = [&metrics] { return metrics.Scrape(); };
    serverOptions.metricsContentType = CStationMetrics::ContentType();
    serverOptions.metricsHost = options.metricsHost;
    serverOptions.metricsPort = options.metricsPort;
    serverOptions.metricsToken = metricsToken;
    // A page spent the login code of the address: the next page opens the new one.
    serverOptions.addressChanged = [](const std::string& address) {
        std::printf("console: %s\n", address.c_str());
        std::fflush(stdout);
    };
    serverOptions.production = record.Recorder() ? &record : nullptr;
    CConsoleServer server(
        hub, [&hub, &bridge](const json& action) { return ActByName(hub, bridge, action); },
        serverOptions);
    if (!server.Start()) {
        std::fprintf(stderr, "markui-station: %s\n", server.Error().c_str());
        return 1;
    }
    std::printf("markui-station: station folder %s\n", station.Folder().c_str());
    for (const std::string& warning : station.StartWarnings()) {
        std::printf("markui-station: warning: %s\n", warning.c_str());
    }
    for (const std::string& warning : recordWarnings) {
        std::printf("markui-station: warning: %s\n", warning.c_str());
    }
    if (record.Recorder()) {
        std::printf("production record: %s%s\n",
                    CStationRecord::DatabasePath(station.Folder()).c_str(),
                    record.Publisher() ? " (published over MQTT)" : "");
    }
    std::printf("console: %s\n", server.Address().c_str());
    std::printf("console token: %s (scripts: X-Markui-Token header)\n",
                server.Guard().Token().c_str());
    std::printf("metrics: %s%s\n", MetricsAddress(options.listen, server.Port()).c_str(),
                metricsToken.empty() ? " (clients on this machine only)" : " (bearer token)");
    if (server.MetricsPort() > 0) {
        std::printf("metrics: %s\n",
                    MetricsAddress(options.metricsHost, server.MetricsPort()).c_str());
        if (metricsToken.empty()) {
            std::fprintf(stderr,
                         "markui-station: without --metrics-token-file /metrics answers clients "
                         "on this machine only\n");
        }
    }
    std::fflush(stdout);

    const DWORD uiThread = GetCurrentThreadId();
    MSG ignored;  // the stop signal posts to this thread: it needs its queue from now on
    PeekMessage(&ignored, nullptr, 0, 0, PM_NOREMOVE);
    // Outlives the loops below: a task it posted may still run while the station stops.
    constexpr DWORD kMsPerSecond = 1000;
    CStopFlow stop(station, op, uiThread,
                   static_cast<DWORD>(options.stopWaitSeconds) * kMsPerSecond);
    {
        CStopSignals signals([&stop](int signal) { stop.OnSignal(signal); });
        stop.Watch(&signals);
        if (!station.Recoveries().empty()) {
            platform::PostThreadTask(uiThread, [&station] { OfferRecoveries(station); });
        }
        platform::RunMessageLoop();
    }
    std::puts("markui-station: stopping");
    bridge.Stop();
    server.Stop();
    bridgeOwner.reset();
    cardWatch.Stop();
    const std::vector<std::string> lost = station.Stop();
    record.Stop();
    for (const std::string& notice : record.TakeNotices()) {
        std::printf("markui-station: %s\n", notice.c_str());
    }
    for (const std::string& file : lost) {
        std::fprintf(stderr,
                     "markui-station: cannot write %s: the changes made while the station ran "
                     "are lost\n",
                     file.c_str());
    }
    std::puts(lost.empty() ? "markui-station: stopped"
                           : "markui-station: stopped, but the configuration was not all written");
    return lost.empty() ? 0 : 1;
}
