// A posted message's hand-off from one thread to a user-interface thread and its dispatch there,
// measured against a bare mutex + condition-variable queue doing the same hand-off, in one run.
// Prints the ratio at the end.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"

namespace {

// The argument of each benchmark is how many messages may be in flight before the producer
// waits for the consumer: 1 measures one hand-off at a time (latency), 64 a stream (throughput).

class Counter : public CMessageTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_USER) {
            m_sum.fetch_add(wParam, std::memory_order_relaxed);
            m_count.fetch_add(1, std::memory_order_release);
        }
        return 0;
    }
    std::atomic<std::uint64_t> m_sum{0};
    std::atomic<std::uint64_t> m_count{0};
};

void WaitFor(const std::atomic<std::uint64_t>& count, std::uint64_t target) {
    while (count.load(std::memory_order_acquire) < target) {
        std::this_thread::yield();
    }
}

void BM_PostMessageToUiThread(benchmark::State& state) {
    const std::uint64_t batch = static_cast<std::uint64_t>(state.range(0));
    Counter counter;
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<DWORD> tid{0};
    HANDLE ui = platform::StartThread([&]() -> DWORD {
        tid = GetCurrentThreadId();
        hwnd = platform::RegisterTarget(&counter);
        platform::RunMessageLoop();
        platform::UnregisterTarget(hwnd);
        return 0;
    });
    while (!hwnd.load()) {
        std::this_thread::yield();
    }
    std::uint64_t posted = 0;
    for (auto _ : state) {
        PostMessage(hwnd, WM_USER, 1, 0);
        if (++posted % batch == 0) {
            WaitFor(counter.m_count, posted);
        }
    }
    WaitFor(counter.m_count, posted);
    platform::PostThreadTask(tid, [] { PostQuitMessage(0); });
    WaitForSingleObject(ui, INFINITE);
    CloseHandle(ui);
    state.SetItemsProcessed(static_cast<std::int64_t>(posted));
}

// The baseline: the least a queue between two threads can do.
class BareQueue {
public:
    struct Item {
        UINT message;
        WPARAM wParam;
    };
    void Push(Item item) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(item);
        }
        m_cv.notify_one();
    }
    Item Pop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return !m_items.empty(); });
        Item item = m_items.front();
        m_items.pop_front();
        return item;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Item> m_items;
};

void BM_BareMutexCvQueue(benchmark::State& state) {
    const std::uint64_t batch = static_cast<std::uint64_t>(state.range(0));
    Counter counter;
    BareQueue queue;
    std::thread consumer([&] {
        for (;;) {
            const BareQueue::Item item = queue.Pop();
            if (item.message == WM_QUIT) {
                return;
            }
            counter.WindowProc(item.message, item.wParam, 0);
        }
    });
    std::uint64_t posted = 0;
    for (auto _ : state) {
        queue.Push({WM_USER, 1});
        if (++posted % batch == 0) {
            WaitFor(counter.m_count, posted);
        }
    }
    WaitFor(counter.m_count, posted);
    queue.Push({WM_QUIT, 0});
    consumer.join();
    state.SetItemsProcessed(static_cast<std::int64_t>(posted));
}

// Repeated, so that the ratio compares medians on a busy machine.
BENCHMARK(BM_PostMessageToUiThread)->Arg(1)->Arg(64)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_BareMutexCvQueue)->Arg(1)->Arg(64)->UseRealTime()->Repetitions(5);

// Keeps the per-message times of both benchmarks, per argument, to print their ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // The median of the repetitions when there are several, else the one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const std::string arg = run.run_name.args;
            if (name == "BM_PostMessageToUiThread") {
                m_times[arg].first = run.GetAdjustedRealTime();
            } else if (name == "BM_BareMutexCvQueue") {
                m_times[arg].second = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // in flight -> (layer ns, bare ns)
    std::map<std::string, std::pair<double, double>> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [inFlight, times] : reporter.m_times) {
        if (times.first > 0 && times.second > 0) {
            std::printf(
                "post + dispatch vs bare mutex/condition-variable hand-off, %s in flight: %.2fx "
                "(goal: <= 2x)\n",
                inFlight.c_str(), times.first / times.second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
