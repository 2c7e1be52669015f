// markui-example-host: a small CAD host on the installed markui. It makes a station folder
// from the installed sample, starts the simulated host in it (device service, frame, documents,
// language, host dialogs), runs one scripted operator session headless and prints what the
// operator saw.
//   markui-example-host [FOLDER]    the station folder (default: a new temporary one)
// Built by pkg-config (markui-sim) instead of CMake, it finds the sample in MARKUI_SAMPLE_DIR.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "HostSession.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/frame/SimStation.h"

namespace {

// The installed sample station: as CMakeLists.txt found it in the package, else where
// MARKUI_SAMPLE_DIR says (a build by pkg-config: its variable sampledir).
CString SampleFolder() {
#ifdef MARKUI_EXAMPLE_SAMPLE
    return ToLogicalPath(MARKUI_EXAMPLE_SAMPLE);
#else
    return sim::CSimStation::FindSampleFolder();
#endif
}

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
    const CString sample = SampleFolder();
    if (sample.IsEmpty()) {
        std::fprintf(stderr, "markui-example-host: no sample station (set MARKUI_SAMPLE_DIR)\n");
        return 2;
    }
    if (!sim::CSimStation::CreateFromSample(sample, folder, error)) {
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
