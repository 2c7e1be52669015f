// A posted message's hand-off from one thread to a user-interface thread and its dispatch there,
// measured against a bare mutex + condition-variable queue doing the same hand-off, in one run.
// Prints the ratio at the end.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

namespace {

constexpr int kBatch = 64;  // messages in flight before the producer waits for the consumer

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
        if (++posted % kBatch == 0) {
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
        if (++posted % kBatch == 0) {
            WaitFor(counter.m_count, posted);
        }
    }
    WaitFor(counter.m_count, posted);
    queue.Push({WM_QUIT, 0});
    consumer.join();
    state.SetItemsProcessed(static_cast<std::int64_t>(posted));
}

// Repeated, so that the ratio compares medians on a busy machine.
BENCHMARK(BM_PostMessageToUiThread)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_BareMutexCvQueue)->UseRealTime()->Repetitions(5);

// Keeps the per-message times of both benchmarks to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // The median of the repetitions when there are several, else the one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            const double ns = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("BM_PostMessageToUiThread") == 0) {
                m_layer = ns;
            } else if (run.benchmark_name().find("BM_BareMutexCvQueue") == 0) {
                m_bare = ns;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double m_layer = 0;
    double m_bare = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.m_layer > 0 && reporter.m_bare > 0) {
        std::printf(
            "post + dispatch vs bare mutex/condition-variable hand-off: %.2fx (goal: <= 2x)\n",
            reporter.m_layer / reporter.m_bare);
    }
    benchmark::Shutdown();
    return 0;
}
