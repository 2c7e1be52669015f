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
#include "platform/text/FileSystem.h"

namespace {

// A fresh folder name for the scenario's copy of the station, under TMPDIR.
std::string ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    return base + "/markui-scenario-" + std::to_string(getpid()) + "-" +
           std::to_string(GetTickCount());
}

}  // namespace

int RunStationScenario(const SStationOptions& options) {
    std::string text;
    if (!ReadFileBytes(CString(Utf8ToWide(options.scenario)), text)) {
        std::fprintf(stderr, "markui-station: cannot read the scenario %s\n",
                     options.scenario.c_str());
        return 2;
    }
    CScenario scenario;
    if (!scenario.Parse(text)) {
        std::fprintf(stderr, "markui-station: %s: %s\n", options.scenario.c_str(),
                     scenario.Error().c_str());
        return 2;
    }
    const std::string scratch = ScratchFolder();
    const std::string home = CStation::AbsoluteHome(options.home);
    std::string why = CStation::PrepareHome(home);
    if (why.empty()) {
        why = CStation::CopyHome(home, scratch);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "markui-station: %s\n", why.c_str());
        RemoveFolderTree(CString(Utf8ToWide(scratch)));
        return 2;
    }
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
    RemoveFolderTree(CString(Utf8ToWide(scratch)));
    return status;
}
