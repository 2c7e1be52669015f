// Speed of the run log, measured against the plainest way of doing the same work, in one run.
// The medians of five repetitions are compared at the end and the ratios printed with their
// goals. The configuration store's benchmarks are in StoreBench.cpp.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/RunLog.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

namespace {

constexpr int kRepetitions = 5;

// The bench's folder, the module folder of the run log.
struct Files {
    CString folder;

    Files() {
        folder = ToLogicalPath("/tmp/markui-bench-core-" + std::to_string(getpid())) + L"\\";
        RemoveFolderTree(folder);
        CreateFolders(folder + L"config");
        SetModuleFolder(folder);
    }
    ~Files() { RemoveFolderTree(folder); }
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
