// Speed of the run log against the plainest way of doing the same work, in one run, the ratios
// printed with their goals over rounds of their own, with their spread. The configuration
// store's benchmarks are bench_store's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/RunLog.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

namespace {

// The run log's folder, made at start-up and removed at the end.
struct Files {
    CString folder;

    Files() {
        folder = ToLogicalPath("/tmp/markui-bench-core-" + std::to_string(getpid())) + L"\\";
        RemoveFolderTree(folder);
        CreateFolders(folder);
        SetModuleFolder(folder);
    }
    ~Files() { RemoveFolderTree(folder); }
};

// Built on the first call. main makes that call before any benchmark runs, so writing the files is
// never part of a measurement.
Files& TheFiles() {
    static Files files;
    return files;
}

// ---- Run log -------------------------------------------------------------------------------
// The run log against what a user would write for the same promise: each line whole, in time
// order in the file and on disk when the call returns, so it is stamped and appended (open,
// append, close) under one lock. Both sides write the same lines from the same threads in
// rounds that take turns, each side timed on its own; the per-line costs of each round give the
// ratios, printed as the median with the spread over the rounds.

class BenchLog : public CRunLog {};

BenchLog& TheLog() {
    // Called first so that the files are constructed before the log. Statics are destroyed in
    // reverse order, so the log is gone before the folder is removed.
    TheFiles();
    static BenchLog log;
    return log;
}

// The reference: the message formatted outside the lock, the stamp and the append under it.
class LockedAppendLog {
public:
    void Write(int state, const char* text) {
        char message[128];
        std::snprintf(message, sizeof message, "OnRedLight state=%d text=%s", state, text);
        std::lock_guard<std::mutex> lock(m_mutex);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        char line[192];
        const int size = std::snprintf(
            line, sizeof line, "[%04d-%02d-%02d %02d:%02d:%02d.%03d]%s\r\n", local.tm_year + 1900,
            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<int>(now.tv_nsec / 1000000), message);
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(write(fd, line, static_cast<size_t>(size)));
        close(fd);
    }

private:
    std::mutex m_mutex;
    const std::string m_path = ToNativePath((TheFiles().folder + L"locked.log").View());
};

// Writer threads that run one round of lines at a time, started once.
class Writers {
public:
    explicit Writers(int count) {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this] { Serve(); });
        }
    }
    ~Writers() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_start.notify_all();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

    // Every writer calls `line` `perWriter` times; returns the wall time of the round.
    double Round(int perWriter, const std::function<void()>& line) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_line = &line;
        m_perWriter = perWriter;
        m_busy = static_cast<int>(m_threads.size());
        const auto begin = std::chrono::steady_clock::now();
        ++m_round;
        m_start.notify_all();
        m_done.wait(lock, [this] { return m_busy == 0; });
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }

private:
    void Serve() {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_start.wait(lock, [&] { return m_stop || m_round != seen; });
            if (m_stop) {
                return;
            }
            seen = m_round;
            const std::function<void()>& line = *m_line;
            const int count = m_perWriter;
            lock.unlock();
            for (int i = 0; i < count; ++i) {
                line();
            }
            lock.lock();
            if (--m_busy == 0) {
                m_done.notify_one();
            }
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    const std::function<void()>* m_line = nullptr;
    int m_perWriter = 0;
    int m_busy = 0;
    std::uint64_t m_round = 0;
    bool m_stop = false;
};

constexpr int kRunLogRounds = 15;
constexpr int kRunLogLinesPerRound = 4000;

// The per-line costs of every round: the run log and the reference, from one and four threads.
struct RunLogCosts {
    std::vector<double> line1, locked1, line4, locked4;
};
RunLogCosts g_runLogCosts;

void RunLog_Rounds(benchmark::State& state) {
    BenchLog& log = TheLog();
    LockedAppendLog locked;
    const std::function<void()> ours = [&log] {
        log.Write(2, L"OnRedLight state=%d text=%s", 3, L"marking");
    };
    const std::function<void()> reference = [&locked] { locked.Write(3, "marking"); };
    Writers one(1);
    Writers four(4);
    struct Side {
        Writers& writers;
        int count;
        const std::function<void()>& line;
        std::vector<double>& costs;
    };
    Side sides[] = {{one, 1, ours, g_runLogCosts.line1},
                    {one, 1, reference, g_runLogCosts.locked1},
                    {four, 4, ours, g_runLogCosts.line4},
                    {four, 4, reference, g_runLogCosts.locked4}};
    int round = 0;
    for (auto _ : state) {
        // Each round starts with the next side, so that no side always runs first.
        for (int i = 0; i < 4; ++i) {
            Side& side = sides[(round + i) % 4];
            const double seconds = side.writers.Round(kRunLogLinesPerRound / side.count, side.line);
            side.costs.push_back(seconds / kRunLogLinesPerRound);
        }
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * 4 * kRunLogLinesPerRound);
}

// "median (lowest-highest)" of a / b over the rounds.
void PrintRunLogRatio(const char* what, const std::vector<double>& a, const std::vector<double>& b,
                      double goal) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        ratios.push_back(a[i] / b[i]);
    }
    if (ratios.empty()) {
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("  %-44s %6.2fx  (%.2f-%.2f over %zu rounds)  [<= %.1fx] %s\n", what, median,
                ratios.front(), ratios.back(), ratios.size(), goal, median <= goal ? "ok" : "OVER");
}

void PrintRunLogRatios() {
    const RunLogCosts& c = g_runLogCosts;
    PrintRunLogRatio("run-log line vs one-lock append, 1 thread", c.line1, c.locked1, 2.0);
    PrintRunLogRatio("run-log line vs one-lock append, 4 threads", c.line4, c.locked4, 2.0);
    PrintRunLogRatio("run-log line, 4 threads vs 1 thread", c.line4, c.line1, 2.0);
    PrintRunLogRatio("one-lock append, 4 threads vs 1 thread", c.locked4, c.locked1, 2.0);
}

BENCHMARK(RunLog_Rounds)->Iterations(kRunLogRounds)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TheFiles();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nRatios (goal in brackets):\n");
    PrintRunLogRatios();
    benchmark::Shutdown();
    return 0;
}
