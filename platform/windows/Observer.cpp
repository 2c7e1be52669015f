#include "platform/windows/Observer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace markui {

namespace {

struct ChangeFeed {
    std::atomic<std::uint64_t> version{1};
    std::mutex mutex;
    std::condition_variable changed;
    int waiters = 0;  // guarded by mutex
    int nextToken = 1;
    // Replaced, never changed in place, so a change can call a stable copy without the lock.
    using Listeners = std::vector<std::pair<int, std::function<void(std::uint64_t)>>>;
    std::shared_ptr<const Listeners> listeners = std::make_shared<Listeners>();  // guarded
    // The last change of each window that changed: of the window itself, and of any window
    // in it for a top-level window.
    struct WindowVersions {
        std::uint64_t own = 0;
        std::uint64_t tree = 0;
    };
    std::unordered_map<HWND, WindowVersions> windows;  // guarded
};

ChangeFeed& Feed() {
    static ChangeFeed* feed = new ChangeFeed;
    return *feed;
}

// One version of the window's records, 0 for a window without any.
std::uint64_t VersionOf(HWND window, std::uint64_t ChangeFeed::WindowVersions::*which) {
    ChangeFeed& feed = Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    const auto found = feed.windows.find(window);
    return found == feed.windows.end() ? 0 : found->second.*which;
}

}  // namespace

std::uint64_t ChangeVersion() {
    return Feed().version.load();
}

std::uint64_t WaitForChange(std::uint64_t seen, DWORD timeoutMs) {
    ChangeFeed& feed = Feed();
    std::unique_lock<std::mutex> lock(feed.mutex);
    ++feed.waiters;
    // Real time on purpose: watchers are console streams and test threads, not window code.
    feed.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return feed.version.load() > seen; });
    --feed.waiters;
    return feed.version.load();
}

int AddChangeListener(std::function<void(std::uint64_t)> listener) {
    ChangeFeed& feed = Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    const int token = feed.nextToken++;
    auto next = std::make_shared<ChangeFeed::Listeners>(*feed.listeners);
    next->emplace_back(token, std::move(listener));
    feed.listeners = std::move(next);
    return token;
}

void RemoveChangeListener(int token) {
    ChangeFeed& feed = Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    auto next = std::make_shared<ChangeFeed::Listeners>(*feed.listeners);
    std::erase_if(*next, [token](const auto& entry) { return entry.first == token; });
    feed.listeners = std::move(next);
}

std::uint64_t WindowChangeVersion(HWND topLevel) {
    return VersionOf(topLevel, &ChangeFeed::WindowVersions::tree);
}

std::uint64_t OwnChangeVersion(HWND window) {
    return VersionOf(window, &ChangeFeed::WindowVersions::own);
}

void ForgetWindow(HWND window) {
    ChangeFeed& feed = Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    feed.windows.erase(window);
}

void NotifyChanged(HWND window, HWND topLevel) {
    ChangeFeed& feed = Feed();
    std::shared_ptr<const ChangeFeed::Listeners> listeners;
    std::uint64_t version = 0;
    {
        std::lock_guard<std::mutex> lock(feed.mutex);
        version = ++feed.version;
        if (window != nullptr) {
            feed.windows[window].own = version;
        }
        if (topLevel != nullptr) {
            feed.windows[topLevel].tree = version;
        }
        if (feed.waiters > 0) {
            feed.changed.notify_all();
        }
        listeners = feed.listeners;
    }
    // Outside the lock, so a listener may add or remove listeners.
    for (const auto& entry : *listeners) {
        entry.second(version);
    }
}

}  // namespace markui
