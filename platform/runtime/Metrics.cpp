/*
 * Keeps the installed metrics object and the watched thread's id in process-wide atomics, so
 * reports take no lock here.
 */
#include "platform/runtime/Metrics.h"

#include <atomic>

namespace {

platform::IMetrics g_none;
std::atomic<platform::IMetrics*> g_metrics{nullptr};
std::atomic<DWORD> g_lagThread{0};

}  // namespace

namespace platform {

IMetrics& Metrics() {
    // Acquire pairs with the exchange's release, making the object's construction visible before
    // use.
    IMetrics* metrics = g_metrics.load(std::memory_order_acquire);
    return metrics != nullptr ? *metrics : g_none;
}

IMetrics* SetMetrics(IMetrics* metrics) {
    return g_metrics.exchange(metrics, std::memory_order_acq_rel);
}

void WatchMessageLag(DWORD threadId) {
    g_lagThread.store(threadId, std::memory_order_relaxed);
}

DWORD WatchedLagThread() {
    return g_lagThread.load(std::memory_order_relaxed);
}

}  // namespace platform
