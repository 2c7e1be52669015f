// Speed of the configuration store and the run log, each measured against the plainest way of
// doing the same work, in one run. The medians of five repetitions are compared at the end and
// the ratios printed with their goals.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ini.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/IniFile.h"
#include "core/RunLog.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/core/FullConfig.h"

namespace {

using fullconfig::KeyType;

constexpr int kRepetitions = 5;
// Names of files that are not saved when their store is destroyed, so that construction is
// measured alone.
constexpr const wchar_t* kFullName = L"config\\DlgPar.cfg";
constexpr const wchar_t* kTenfoldName = L"config\\CardPar.cfg";

// The bench's files, written once at start-up.
struct Files {
    CString folder;
    std::string fullBytes;
    CString fullPath;     // 256 pens x 44 keys
    CString tenfoldPath;  // ten times as large
    CString directPath;   // the full configuration, read in direct mode
    CString schemePath;   // a 1 KB scheme file
    CString savePath;     // rewritten by the save benchmarks
    CString floorPath;
    std::vector<CString> penKeys;
    std::vector<std::string> penKeysNarrow;

    Files() {
        folder = ToLogicalPath("/tmp/markui-bench-core-" + std::to_string(getpid())) + L"\\";
        RemoveFolderTree(folder);
        CreateFolders(folder + L"config");
        SetModuleFolder(folder);
        fullBytes = fullconfig::Bytes(0);
        fullPath = folder + kFullName;
        tenfoldPath = folder + kTenfoldName;
        directPath = folder + L"direct.cfg";
        schemePath = folder + L"scheme.mfa";
        savePath = folder + L"config\\QorCustom.cfg";
        floorPath = folder + L"floor.cfg";
        WriteFileAtomic(fullPath, fullBytes);
        WriteFileAtomic(directPath, fullBytes);
        WriteFileAtomic(savePath, fullBytes);
        WriteFileAtomic(tenfoldPath, TenfoldBytes());
        WriteFileAtomic(schemePath, SchemeBytes());
        penKeys = fullconfig::PenKeyNames();
        for (const CString& key : penKeys) {
            penKeysNarrow.push_back(WideToUtf8(key.View()));
        }
    }
    ~Files() { RemoveFolderTree(folder); }

    // Ten sections of 256 pens each.
    static std::string TenfoldBytes() {
        std::string text = "[FileBegin]\r\n";
        const std::string pens = fullconfig::Bytes(0);
        const size_t begin = pens.find("[PENPAR]\r\n") + 10;
        const size_t end = pens.find("[SYSPAR]");
        for (int copy = 0; copy < 10; ++copy) {
            text += "[PENPAR" + std::to_string(copy) + "]\r\n" + pens.substr(begin, end - begin);
        }
        return text + "[FileEnd]\r\n";
    }

    static std::string SchemeBytes() {
        std::string text;
        for (int device = 0; text.size() < 1000; ++device) {
            const std::string n = std::to_string(device);
            text += "[DEV" + n + "]\r\nID=" + n + "\r\nPARNAME=Default\r\nDOCS=C:\\jobs\\part" + n +
                    ".orz\r\n";
        }
        return text;
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

class BenchLog : public CRunLog {};

BenchLog& TheLog() {
    TheFiles();
    static BenchLog log;
    return log;
}

void RunLog_Line(benchmark::State& state) {
    BenchLog& log = TheLog();
    for (auto _ : state) {
        log.Write(2, L"OnRedLight state=%d text=%s", 3, L"marking");
    }
}

// The floor of a line that is on disk when the call returns: open, append, close.
void RunLog_BareAppend(benchmark::State& state) {
    const std::string path = ToNativePath((TheFiles().folder + L"bare.log").View());
    const std::string line = "[2024-03-15 09:07:02.045]OnRedLight state=3 text=marking\r\n";
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(write(fd, line.data(), line.size()));
        close(fd);
    }
}

#define CORE_BENCH(name)             \
    BENCHMARK(name)                  \
        ->Repetitions(kRepetitions)  \
        ->ReportAggregatesOnly(true) \
        ->Unit(benchmark::kMicrosecond)

CORE_BENCH(RunLog_Line)->UseRealTime();
CORE_BENCH(RunLog_BareAppend)->UseRealTime();
CORE_BENCH(RunLog_Line)->Threads(4)->UseRealTime();
CORE_BENCH(RunLog_BareAppend)->Threads(4)->UseRealTime();

// Collects the medians and prints the ratios after the console's table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_medians[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
    }

    void PrintRatios() const {
        std::printf("\nRatios of medians (goal in brackets):\n");
        Ratio("RunLog_Line/repeats:5/real_time", "RunLog_BareAppend/repeats:5/real_time",
              "run-log line vs bare append, 1 thread", 2.0);
        Ratio("RunLog_Line/repeats:5/real_time/threads:4",
              "RunLog_BareAppend/repeats:5/real_time/threads:4",
              "run-log line vs bare append, 4 threads", 2.0);
    }

private:
    double Median(const std::string& name) const {
        for (const auto& [runName, median] : m_medians) {
            if (runName == name || runName == name + "/repeats:5") {
                return median;
            }
        }
        return 0.0;
    }

    void Ratio(const char* ours, const char* floor, const char* what, double goal) const {
        const double a = Median(ours);
        const double b = Median(floor);
        if (a <= 0.0 || b <= 0.0) {
            return;
        }
        const double ratio = a / b;
        std::printf("  %-44s %6.2fx  [<= %.1fx] %s\n", what, ratio, goal,
                    ratio <= goal ? "ok" : "OVER");
    }

    std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TheFiles();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
