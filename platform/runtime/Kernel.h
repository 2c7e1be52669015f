#pragma once
// Internal to the message runtime (MessageQueue, UiThread, Clock, Sync, Thread): the one lock,
// the per-thread state, the target and handle registries, timers and the clock core. Nothing
// outside platform/ includes this.
//
// Every piece of shared state below is guarded by Kernel::mutex. A thread that has to wait
// blocks on its own condition variable through Block(); whoever changes what it waits for wakes
// it through Wake(). The kernel counts the "threads of the layer" (participants) and how many of
// them are blocked: when all are, the process is quiescent and ResolveQuiescence() decides what
// happens (let an Advance settle, move the manual clock on, or declare a modal loop stalled).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/UiThread.h"

namespace platform::detail {

constexpr std::int64_t kNoDeadline = INT64_MAX;

enum class WaitKind { None, Objects, Sleep, Messages, Send, Settle };

struct ThreadState;

// A message sent from another thread (or a sent task), waiting for the owner to handle it.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> task;  // set for SendThreadTask
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadState> sender;
};

struct MutexObject;

// A posted message in its queue, with the target it was posted to, looked up when it was posted:
// still that message's target as long as lookupGeneration has not moved on.
struct QueuedMessage {
    MSG msg;
    CMessageTarget* target = nullptr;
    std::uint64_t generation = 0;
    std::uint64_t sequence = 0;  // its place in the thread's queue, set when it is queued
    std::chrono::steady_clock::time_point queuedAt{};  // real time, for the message-loop lag
};

// The posted messages of one thread, oldest first. A vector with a moving head: in steady
// state posting and taking allocate nothing (a deque would allocate and free a block every few
// messages, on two threads).
class PostedQueue {
public:
    using iterator = std::vector<QueuedMessage>::iterator;
    iterator begin() { return m_items.begin() + static_cast<std::ptrdiff_t>(m_head); }
    iterator end() { return m_items.end(); }
    bool empty() const { return m_head == m_items.size(); }
    void push_back(QueuedMessage&& q) {
        q.sequence = m_nextSequence++;
        q.queuedAt = std::chrono::steady_clock::now();
        m_items.push_back(std::move(q));
    }
    // The place the next message queued will take.
    std::uint64_t NextSequence() const { return m_nextSequence; }
    // Whether a message queued before place `sequence` is still waiting (the queue keeps the
    // order messages were queued in, so the oldest one answers).
    bool HoldsOneBefore(std::uint64_t sequence) const {
        return !empty() && m_items[m_head].sequence < sequence;
    }
    // Drops the front entry (already moved from).
    void pop_front() {
        m_items[m_head] = QueuedMessage{};
        if (++m_head == m_items.size()) {
            m_items.clear();
            m_head = 0;
        } else if (m_head >= 64 && m_head * 2 >= m_items.size()) {
            m_items.erase(m_items.begin(), begin());
            m_head = 0;
        }
    }
    iterator erase(iterator it) {
        if (it == begin()) {
            pop_front();
            return begin();
        }
        return m_items.erase(it);
    }
    void clear() {
        m_items.clear();
        m_head = 0;
    }

private:
    std::vector<QueuedMessage> m_items;
    size_t m_head = 0;
    std::uint64_t m_nextSequence = 0;
};

struct ThreadState {
    DWORD tid = 0;
    std::condition_variable cv;
    bool persistent = false;  // a participant for as long as the thread lives
    bool hasQueue = false;
    PostedQueue posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    // The quit's place in the queue: it is handed out once every message queued before it has
    // been taken, ahead of what came after it and of timers that fall due meanwhile.
    std::uint64_t quitSequence = 0;
    // Wait state.
    bool blocked = false;
    std::int64_t deadline = kNoDeadline;
    WaitKind kind = WaitKind::None;
    bool stallable = false;
    bool stalled = false;
    std::vector<std::weak_ptr<MutexObject>> ownedMutexes;
    std::vector<HWND> modalStack;
};

struct KernelObject {
    enum class Type { Event, Mutex, Thread };
    explicit KernelObject(Type t) : type(t) {}
    virtual ~KernelObject() = default;
    const Type type;

    // The threads blocked in a wait for this object, in the order they began to wait, each
    // with the number of signals it has looked at: a signal wakes only waiters it can release.
    struct Waiter {
        ThreadState* thread;
        std::uint64_t seen;
    };
    std::vector<Waiter> waiters;
    std::uint64_t signals = 0;  // how often the object was signalled
};

struct EventObject : KernelObject {
    EventObject() : KernelObject(Type::Event) {}
    bool manualReset = false;
    bool signaled = false;
};

struct MutexObject : KernelObject {
    MutexObject() : KernelObject(Type::Mutex) {}
    DWORD owner = 0;
    int count = 0;
    bool abandoned = false;
};

struct ThreadObject : KernelObject {
    ThreadObject() : KernelObject(Type::Thread) {}
    ~ThreadObject() override;
    bool launched = false;  // `thread` has been stored by the creator
    bool suspended = false;
    bool finished = false;
    DWORD exitCode = 0;
    DWORD tid = 0;
    std::thread thread;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    DWORD ownerTid;
    std::int64_t period;
    std::int64_t due;
    bool pending;  // its WM_TIMER waits in the owner's queue
};

struct TargetEntry {
    CMessageTarget* target;
    DWORD owner;
    ThreadState* ownerState;  // lives longer than the entry: a thread's targets go first
};

struct Kernel {
    std::mutex mutex;

    // Clock. Read without the lock (GetTickCount is called everywhere); written under it.
    std::atomic<bool> manual{false};
    std::atomic<std::int64_t> manualNow{0};
    bool autoAdvance = false;
    // Time the manual clock moved on by itself since the test last moved it; past the limit a
    // waiting modal loop is declared stalled instead (a poll that never ends would spin for ever).
    std::int64_t autoAdvanced = 0;
    std::int64_t autoAdvanceLimit = 3600 * 1000;
    std::int64_t localBaseMs = 0;  // local calendar ms since 1970 at localAnchor (manual clock)
    std::int64_t localAnchor = 0;

    // Threads.
    std::unordered_map<DWORD, std::shared_ptr<ThreadState>> threads;
    int participants = 0;
    int blocked = 0;

    // Targets.
    std::unordered_map<std::uint32_t, TargetEntry> targets;
    // Moves on with every unregistration and parent-resolver change, so that a dispatcher can
    // tell that what it looked up (a target, the resolver) is still current.
    std::atomic<std::uint64_t> lookupGeneration{0};
    std::uint32_t nextHwnd = 1;
    std::shared_ptr<const std::function<HWND(HWND)>> parentResolver;

    // Timers, in creation order.
    std::vector<Timer> timers;

    // Kernel object handles.
    std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> handles;
    UINT_PTR nextHandle = 0x1000;
    std::unordered_map<std::wstring, std::weak_ptr<EventObject>> namedEvents;
    std::unordered_map<std::wstring, std::weak_ptr<MutexObject>> namedMutexes;

    // Loops.
    StallHandler stallHandler;
    std::vector<std::pair<int, std::shared_ptr<std::function<bool()>>>> idleHooks;
    int nextIdleToken = 1;
};

using Lock = std::unique_lock<std::mutex>;

Kernel& K();

// The calling thread's state, created on first use. Call it before taking the kernel lock.
ThreadState& Self();
std::shared_ptr<ThreadState> SelfShared();
// Makes the calling thread a participant with a queue (lock held).
void EnsureQueue(ThreadState& me);
void MakePersistent(ThreadState& me);
// Creates the state of a thread about to be started (lock held); the new thread adopts it.
std::shared_ptr<ThreadState> CreateThreadState();
void AdoptThreadState(std::shared_ptr<ThreadState> state);
// The end of a thread: completes what was sent to it, drops its queue, targets and timers,
// abandons its mutexes, runs `beforeLeaving` (lock held) and stops counting it.
void ThreadExit(const std::shared_ptr<ThreadState>& state,
                const std::function<void()>& beforeLeaving = {});
// The state of a live thread, valid while the lock is held.
ThreadState* FindThread(DWORD tid);

// The clock in milliseconds (64-bit, never wraps).
std::int64_t Now();
std::int64_t Deadline(DWORD milliseconds);

// Blocks the calling thread until woken, its deadline passes (real clock) or `realLimitMs` of
// real time pass (0: no limit). The caller re-checks what it waits for afterwards.
void Block(Lock& lk, ThreadState& me, std::int64_t deadline, WaitKind kind,
           std::int64_t realLimitMs = 0);
// Wakes one blocked thread (lock held).
void Wake(ThreadState& ts);
// Marks a blocked thread woken (lock held) and returns it to be notified once the lock is
// released, so that it does not wake only to wait for the lock; nullptr when it was not blocked.
std::shared_ptr<ThreadState> WakeAfterUnlock(DWORD tid);
// The object became signalled (lock held): an auto-reset event or a mutex, which one waiter
// takes, wakes the first waiter that has not looked at it since; any other object wakes all its
// waiters.
void SignalObject(KernelObject& object);
// Whether one waiter takes the object when it is signalled (auto-reset event, mutex).
bool TakenByOne(const KernelObject& object);
// Wakes the first waiter of the object other than `except` that has not looked at its latest
// signal (lock held): a waiter that was woken for it and did not take it passes it on this way.
void WakeNextWaiter(KernelObject& object, const ThreadState* except);
// See the file comment (lock held).
void ResolveQuiescence();

// A participant for the length of a wait, when the thread is not one anyway.
class WaitScope {
public:
    WaitScope(ThreadState& me);
    ~WaitScope();

private:
    ThreadState& m_me;
    bool m_counted;
};

// Sets the manual clock to `t` (lock held): fires due timers, wakes expired waits.
void SetManualTime(std::int64_t t);
// Posts WM_TIMER for every due timer that has none pending (lock held).
void FireDueTimers(std::int64_t now);
std::int64_t EarliestTimerDue(DWORD ownerTid);  // 0: every owner
void RebaseClock(std::int64_t oldNow, std::int64_t newNow);

// Handles one message sent to the calling thread; the lock is released while it runs.
void HandleOneSent(Lock& lk, ThreadState& me);
// Waits (lock held) until the thread has something to handle; returns true when the wait was
// declared stalled instead.
bool WaitForMessage(Lock& lk, ThreadState& me, bool stallable);
bool HasMessage(const ThreadState& me);

// Handle registry (lock held).
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);

// Wait on kernel objects, optionally handling sent messages meanwhile.
DWORD WaitObjects(const HANDLE* handles, DWORD count, BOOL waitAll, DWORD milliseconds,
                  bool pumpSent);

// What a loop does with a message it took: posted tasks run, other messages walk
// PreTranslateMessage up to `stop` and, unless swallowed, go to their target's WindowProc.
void TranslateAndDispatch(HWND stop, MSG& msg);

// Moves messages out of a queue so that their payloads are destroyed after the lock is gone.
using DroppedMessages = std::vector<MSG>;

}  // namespace platform::detail
