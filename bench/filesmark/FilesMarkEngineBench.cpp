// The I/O-triggered engine polling 24 simulated cards: the time from an input edge (a card's
// start input going low) to the engine's DoMark call, median and 99th percentile over 1000
// edges at random moments of the poll cycle (goal: p99 at most 25 ms); and the CPU the process
// takes while the engine waits for inputs that do not come.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "filesmark/FilesMarkEngine.h"
#include "host/FileUtil.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDocFile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCards = 24;
constexpr int kEdges = 1000;
constexpr uint16_t kIdle = 0b11;   // start input 0 high, input 1 high
constexpr uint16_t kStart = 0b10;  // start input low: the card's item matches

// The device service, noting when the engine hands a run over.
class CTimedMarkMgr : public CSimMarkMgr {
public:
    bool DoMark(std::vector<tagDevDocs>& devDocs, tagMarkCtlData* pCtlData, void* pReserved,
                bool bAsync) override {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_lastCall = Clock::now();
            ++m_nCalls;
        }
        m_changed.notify_all();
        return CSimMarkMgr::DoMark(devDocs, pCtlData, pReserved, bAsync);
    }
    // Waits for the call after `calls`; false when none came within 2 s.
    bool WaitForCall(int nCalls, Clock::time_point& at) {
        std::unique_lock<std::mutex> hold(m_mutex);
        const bool bCalled =
            m_changed.wait_for(hold, std::chrono::seconds(2), [&] { return m_nCalls > nCalls; });
        at = m_lastCall;
        return bCalled;
    }
    int Calls() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_nCalls;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_lastCall;
    int m_nCalls = 0;
};

// 24 cards, each with one item of a small document wanting input 1 high, started by input 0.
class CEngineRig {
public:
    CEngineRig() {
        m_folder = ToLogicalPath("/tmp/markui-bench-filesmark-" + std::to_string(getpid())) + L"\\";
        CreateFolders(m_folder);
        SetModuleFolder(m_folder);  // the run log goes here
        CFileUtil::SetImpl(&m_files);
        m_markMgr.SetTimeScale(0.01);
        const std::string body =
            "{\"shapes\":[{\"kind\":1,\"pen\":0,\"points\":[[0,0],[10,5]],\"closed\":false}]}";
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08x", sim::Crc32(body));
        const CString document = m_folder + L"part.orz";
        WriteFileAtomic(document,
                        "MARKUI-ORZ 1 " + std::to_string(body.size()) + " " + crc + "\n" + body);
        for (int i = 0; i < kCards; ++i) {
            SimCardConfig card;
            card.m_strDevID.Format(L"BENCH-%02d", i);
            m_cards.push_back(m_markMgr.AddCard(card));
            m_cards.back()->SetInputs(kIdle);
            tagFileItem item;
            item.m_strDevID = card.m_strDevID;
            item.m_strParName = L"Default";
            item.m_ports = {0, 1};
            item.m_strFileName = document;
            item.LoadItemDocument(document);
            m_items.push_back(std::move(item));
        }
        tagEngineSetup setup;
        setup.m_nStartPort = 0;
        setup.m_nPulsePattern = 1;
        setup.m_nTimeInterval = 50;
        m_engine.SetHost(&m_markMgr, nullptr);
        m_engine.SetRunning(true);
        m_engine.BuildJobs(m_items);
        m_engine.StartWorker(&m_items, setup);
    }
    ~CEngineRig() {
        m_engine.SetRunning(false);
        m_markMgr.StopMark(L"", 1);
        m_engine.JoinWorker();
        CFileUtil::SetImpl(nullptr);
        RemoveFolderTree(m_folder);
    }

    CTimedMarkMgr& MarkMgr() { return m_markMgr; }
    CSimCard& Card(int i) { return *m_cards[i]; }

private:
    CString m_folder;
    sim::CSimDocFile m_files;
    CTimedMarkMgr m_markMgr;
    std::vector<CSimCard*> m_cards;
    std::vector<tagFileItem> m_items;
    CFilesMarkEngine m_engine;
};

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t index = static_cast<size_t>(fraction * (values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

void BM_InputEdgeToDoMark(benchmark::State& state) {
    CEngineRig rig;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pause(0, 30);
    std::vector<double> latencies;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // first polls
        for (int edge = 0; edge < kEdges; ++edge) {
            // A random moment of the poll cycle, then the next card in turn.
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            CSimCard& card = rig.Card(edge % kCards);
            const int nCalls = rig.MarkMgr().Calls();
            const Clock::time_point start = Clock::now();
            card.SetInputs(kStart);
            Clock::time_point called;
            if (!rig.MarkMgr().WaitForCall(nCalls, called)) {
                state.SkipWithError("an edge was not handed over");
                return;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(called - start).count());
            card.SetInputs(kIdle);
        }
    }
    state.counters["edges"] = static_cast<double>(latencies.size());
    state.counters["median_ms"] = Percentile(latencies, 0.5);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
}
BENCHMARK(BM_InputEdgeToDoMark)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpuWhileWaitingForInputs(benchmark::State& state) {
    CEngineRig rig;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto _ : state) {
        const double cpu = CpuSeconds();
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["cpu_percent_of_one_core"] = 100.0 * (CpuSeconds() - cpu) / wall;
    }
    state.counters["handovers"] = rig.MarkMgr().Calls();
}
BENCHMARK(BM_CpuWhileWaitingForInputs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
