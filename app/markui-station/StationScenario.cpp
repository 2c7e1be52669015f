#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/markui-station/ScenarioRunner.h"
#include "app/markui-station/Station.h"
#include "app/markui-station/StationPrograms.h"
#include "app/markui-station/StationScenarioHost.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileLock.h"
#include "platform/text/FileSystem.h"

namespace {

constexpr const char* kScratchPrefix = "markui-scenario-";
// The largest scenario a run reads: scenarios are typed by people, a few hundred lines.
constexpr uint64_t kMaxScenarioBytes = 4ull << 20;

std::string TempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

CString Wide(const std::string& utf8) {
    return CString(Utf8ToWide(utf8));
}

// A fresh folder name for the scenario's copy of the station, under TMPDIR.
std::string ScratchFolder() {
    return TempBase() + "/" + kScratchPrefix + std::to_string(getpid()) + "-" +
           std::to_string(GetTickCount());
}

// The lock a run holds on its copy for as long as it runs: a copy whose lock no one holds was
// left by a run that was killed.
CString ScratchLock(const std::string& scratch) {
    return Wide(scratch + ".lock");
}

// Removes the copies killed runs left under TMPDIR.
void RemoveLeftCopies() {
    const CString base = Wide(TempBase());
    for (const FolderEntry& entry : ListFolder(base)) {
        std::string name = WideToUtf8(entry.name.View());
        if (name.rfind(kScratchPrefix, 0) != 0) {
            continue;
        }
        // A lock file alone was left by a run killed before it made its copy.
        if (!entry.isFolder && name.ends_with(".lock")) {
            name.resize(name.size() - 5);
        }
        const std::string folder = TempBase() + "/" + name;
        CFileLock probe;
        if (probe.Acquire(ScratchLock(folder), CFileLock::Mode::Exclusive, false) ==
            CFileLock::Result::Held) {
            RemoveFolderTree(Wide(folder));
        }
    }
}

// Reads the scenario file; "" or why not.
std::string ReadScenario(const std::string& file, std::string& text) {
    bool tooLarge = false;
    if (ReadFileBytesAtMost(Wide(file), text, kMaxScenarioBytes, &tooLarge)) {
        return "";
    }
    return tooLarge ? "the scenario " + file + " is larger than 4 MiB, more than any scenario holds"
                    : "cannot read the scenario " + file;
}

}  // namespace

int RunStationScenario(const SStationOptions& options) {
    std::string text;
    if (const std::string why = ReadScenario(options.scenario, text); !why.empty()) {
        std::fprintf(stderr, "markui-station: %s\n", why.c_str());
        return 2;
    }
    CScenario scenario;
    if (!scenario.Parse(text)) {
        std::fprintf(stderr, "markui-station: %s: %s\n", options.scenario.c_str(),
                     scenario.Error().c_str());
        return 2;
    }
    text = std::string();
    const std::string scratch = ScratchFolder();
    CFileLock scratchLock;
    scratchLock.Acquire(ScratchLock(scratch), CFileLock::Mode::Exclusive, false);
    RemoveLeftCopies();
    const std::string home = CStation::AbsoluteHome(options.home);
    std::string why = CStation::PrepareHome(home);
    if (why.empty()) {
        why = CStation::CopyHome(home, scratch);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "markui-station: %s\n", why.c_str());
        RemoveFolderTree(Wide(scratch));
        return 2;
    }
    // The station's files name each other by full paths into the home: the run reaches the
    // copy through them, so that it never writes into the home.
    RedirectFolder(Wide(home), Wide(scratch));
    std::printf("scenario %s in %s\n", options.scenario.c_str(), scratch.c_str());
    std::fflush(stdout);

    int status = 1;
    {
        CStationScenarioHost host(scratch);
        const DWORD uiThread = GetCurrentThreadId();
        // The runner sends to this thread from its first line on, and a thread without a
        // queue yet would refuse it: give this thread its queue before the runner starts.
        MSG ignored;
        PeekMessage(&ignored, nullptr, 0, 0, PM_NOREMOVE);
        HANDLE runner = platform::StartThread([&] {
            CScenarioRunner run(
                host,
                [](const std::string& line) {
                    std::printf("%s\n", line.c_str());
                    std::fflush(stdout);
                },
                options.lang);
            status = run.Run(scenario);
            // Ends every loop of the UI thread, modal ones included.
            platform::PostThreadTask(uiThread, [] { PostQuitMessage(0); });
            return DWORD{0};
        });
        platform::RunMessageLoop();
        WaitForSingleObject(runner, INFINITE);
        CloseHandle(runner);
        host.Stop();
    }
    RedirectFolder(CString(), CString());
    RemoveFolderTree(Wide(scratch));
    return status;
}
