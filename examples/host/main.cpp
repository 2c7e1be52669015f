// markui-example-host: a small CAD host on the installed markui. It makes a station folder
// from the installed sample, starts the simulated host in it (device service, frame, documents,
// language, host dialogs), runs one scripted operator session headless and prints what the
// operator saw.
//   markui-example-host [FOLDER]    the station folder (default: a new temporary one)

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "HostSession.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/frame/SimStation.h"

#ifndef MARKUI_EXAMPLE_SAMPLE
#error "MARKUI_EXAMPLE_SAMPLE names the installed sample station (CMakeLists.txt)"
#endif

namespace {

std::string Narrow(const std::wstring& text) {
    return WideToUtf8(text);
}

std::string TemporaryFolder() {
    return (std::filesystem::temp_directory_path() /
            ("markui-example-host-" + std::to_string(getpid())))
        .string();
}

}  // namespace

int main(int argc, char** argv) {
    const bool temporary = argc < 2;
    const CString folder = ToLogicalPath(temporary ? TemporaryFolder() : std::string(argv[1]));
    std::wstring error;
    if (!sim::CSimStation::CreateFromSample(ToLogicalPath(MARKUI_EXAMPLE_SAMPLE), folder, error)) {
        std::fprintf(stderr, "markui-example-host: cannot make the station folder: %s\n",
                     Narrow(error).c_str());
        return 2;
    }

    bool passed = false;
    {
        sim::SimStationConfig config;
        config.m_strFolder = folder;
        config.m_strLanguage = L"en";
        config.m_dTimeScale = 0.01;
        sim::CSimStation station(std::move(config));
        if (!station.Start(error)) {
            std::fprintf(stderr, "markui-example-host: the station does not start: %s\n",
                         Narrow(error).c_str());
            return 2;
        }
        CHostSession session(station);
        passed = session.Run();
        for (const std::string& line : session.Transcript()) {
            std::printf("%s\n", line.c_str());
        }
    }
    if (temporary) {
        RemoveFolderTree(folder);
    }
    std::printf("%s\n", passed ? "session passed" : "session failed");
    return passed ? 0 : 1;
}
