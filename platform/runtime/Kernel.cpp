/*
 * Keeps the shared state of the runtime's threads and puts them to sleep and wakes them under one
 * lock. A waiting thread goes through Block, which counts it as blocked and then calls
 * ResolveQuiescence; whoever changes what it waits for calls Wake, which takes it off the count.
 * When no counted thread runs, ResolveQuiescence picks the next step: wake a settling thread, move
 * the manual clock through SetManualTime, or release stalled loops. Timers become WM_TIMER entries
 * in their owner's queue, which WaitForMessage watches. Except for Now, Deadline and the functions
 * that take the lock themselves, the functions here expect the caller to hold it.
 */
#include "platform/runtime/Kernel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/runtime/Sync.h"

namespace platform::detail {

namespace {

// Ids start at 1 because 0 is taken: a mutex with owner 0 is free, and EarliestTimerDue(0) means
// every owner.
std::atomic<DWORD> g_nextTid{1};

// The steady clock does not jump when the system's date or time is changed, so deadlines built on
// it hold.
std::int64_t RealNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Owns the calling thread's state; its destructor ends the thread's part in the layer for
// threads that were not started by Thread.cpp (the main thread, foreign threads).
struct StateHolder {
    std::shared_ptr<ThreadState> state;
    ~StateHolder() {
        if (state) {
            auto s = std::move(state);
            ThreadExit(s);
        }
    }
};
thread_local StateHolder t_holder;

// Needs the lock, as it adds to the thread table. The new state is not a participant yet;
// MakePersistent or a WaitScope counts it.
std::shared_ptr<ThreadState> NewState() {
    auto ts = std::make_shared<ThreadState>();
    ts->tid = g_nextTid.fetch_add(1);
    K().threads[ts->tid] = ts;
    return ts;
}

const char* KindName(WaitKind kind) {
    switch (kind) {
        case WaitKind::Objects:
            return "object wait";
        case WaitKind::Sleep:
            return "sleep";
        case WaitKind::Messages:
            return "message wait";
        case WaitKind::Send:
            return "send";
        case WaitKind::Settle:
            return "advance";
        case WaitKind::None:
            break;
    }
    return "none";
}

bool AnyStallable() {
    for (auto& [tid, ts] : K().threads) {
        if (ts->blocked && ts->kind == WaitKind::Messages && ts->stallable) {
            return true;
        }
    }
    return false;
}

bool IsQuiescent() {
    Kernel& k = K();
    // The first test keeps an idle process, with 0 blocked of 0 participants, from passing as
    // quiescent.
    return k.blocked > 0 && k.blocked >= k.participants;
}

}  // namespace

// Never destroyed: threads may still use it while the process exits.
Kernel& K() {
    static Kernel* kernel = new Kernel;
    return *kernel;
}

// The first call on a thread takes the kernel mutex, which is not recursive, so making that call
// with the lock held would deadlock.
ThreadState& Self() {
    if (!t_holder.state) {
        Lock lk(K().mutex);
        t_holder.state = NewState();
    }
    return *t_holder.state;
}

std::shared_ptr<ThreadState> SelfShared() {
    Self();
    return t_holder.state;
}

void MakePersistent(ThreadState& me) {
    // The flag lets repeated calls count the thread once, and ThreadExit takes back exactly that
    // one count.
    if (!me.persistent) {
        me.persistent = true;
        K().participants++;
    }
}

void EnsureQueue(ThreadState& me) {
    me.hasQueue = true;
    MakePersistent(me);
}

std::shared_ptr<ThreadState> CreateThreadState() {
    auto ts = NewState();
    // Counted before the new thread runs; otherwise the process could look quiescent between its
    // creation and its first step, and the manual clock could move too early.
    MakePersistent(*ts);
    return ts;
}

// Adopting null empties the holder, so its destructor then has nothing to end.
void AdoptThreadState(std::shared_ptr<ThreadState> state) {
    t_holder.state = std::move(state);
}

ThreadState* FindThread(DWORD tid) {
    auto it = K().threads.find(tid);
    return it == K().threads.end() ? nullptr : it->second.get();
}

void ThreadExit(const std::shared_ptr<ThreadState>& state,
                const std::function<void()>& beforeLeaving) {
    Kernel& k = K();
    DroppedMessages dropped;
    std::vector<std::shared_ptr<SentMessage>> unanswered;
    {
        Lock lk(k.mutex);
        ThreadState& ts = *state;
        // What was sent to this thread will never be handled: let the senders go with 0.
        for (auto& rec : ts.sent) {
            rec->done = true;
            rec->result = 0;
            if (rec->sender) {
                Wake(*rec->sender);
            }
            // Keeps the record alive past the lock, since letting go of the last reference
            // destroys its task and whatever that captured.
            unanswered.push_back(std::move(rec));
        }
        ts.sent.clear();
        for (auto& queued : ts.posted) {
            dropped.push_back(std::move(queued.msg));
        }
        ts.posted.clear();
        // Makes targets remembered in queued messages count as stale, so they are not used after
        // the entries below are erased.
        k.lookupGeneration++;
        for (auto it = k.targets.begin(); it != k.targets.end();) {
            it = it->second.owner == ts.tid ? k.targets.erase(it) : std::next(it);
        }
        std::erase_if(k.timers, [&](const Timer& t) { return t.ownerTid == ts.tid; });
        for (auto& weak : ts.ownedMutexes) {
            // The list may hold mutexes that are gone or have since passed to another thread; the
            // owner check leaves those alone.
            if (auto mutex = weak.lock(); mutex && mutex->owner == ts.tid) {
                mutex->owner = 0;
                mutex->count = 0;
                mutex->abandoned = true;
                SignalObject(*mutex);
            }
        }
        ts.ownedMutexes.clear();
        // Runs while this thread is still counted. Waiters it wakes lower the blocked count before
        // the quiescence check below sees it.
        if (beforeLeaving) {
            beforeLeaving();
        }
        if (ts.persistent) {
            ts.persistent = false;
            k.participants--;
        }
        k.threads.erase(ts.tid);
        // One participant fewer may leave only blocked threads behind, and no later Block call
        // would notice that.
        ResolveQuiescence();
    }
    // `dropped` and `unanswered` go here, without the lock: payload destructors may post.
}

std::int64_t Now() {
    Kernel& k = K();
    return k.manual.load(std::memory_order_acquire) ? k.manualNow.load(std::memory_order_acquire)
                                                    : RealNow();
}

std::int64_t Deadline(DWORD milliseconds) {
    // At time 5000, 30 gives 5030 and 0 gives 5000, which has already passed; INFINITE gives
    // kNoDeadline, which no clock value reaches in practice.
    return milliseconds == INFINITE ? kNoDeadline : Now() + milliseconds;
}

// `blocked` is the wait's condition, so a notification that leaves it set only starts another pass
// of the loop. The quiescence check comes after this thread is counted, because it may be the last
// one to stop. That check may even wake this same thread, and then the loop is not entered at all.
void Block(Lock& lk, ThreadState& me, std::int64_t deadline, WaitKind kind,
           std::int64_t realLimitMs) {
    Kernel& k = K();
    me.blocked = true;
    me.deadline = deadline;
    me.kind = kind;
    k.blocked++;
    ResolveQuiescence();
    const auto realLimit =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(realLimitMs);
    while (me.blocked) {
        // Read again on each pass, because RebaseClock can change both the clock and the deadline
        // during the wait. On the manual clock the deadline is not timed here; SetManualTime wakes
        // the thread when it is reached.
        const bool timed = !k.manual.load() && me.deadline != kNoDeadline;
        if (timed) {
            const std::int64_t remaining = std::max<std::int64_t>(0, me.deadline - RealNow());
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(remaining);
            // The earlier limit wins: with 500 ms to the deadline and a real limit of 200 ms, the
            // wait ends after 200 ms.
            if (realLimitMs > 0) {
                until = std::min(until, realLimit);
            }
            if (me.cv.wait_until(lk, until) == std::cv_status::timeout) {
                break;
            }
        } else if (realLimitMs > 0) {
            if (me.cv.wait_until(lk, realLimit) == std::cv_status::timeout) {
                break;
            }
        } else {
            me.cv.wait(lk);
        }
    }
    // Still set only when the wait timed out. If Wake got in first, it has already lowered the
    // count, and lowering it again would break the quiescence test.
    if (me.blocked) {
        me.blocked = false;
        k.blocked--;
    }
    me.kind = WaitKind::None;
    me.deadline = kNoDeadline;
}

// The waker lowers the count, not the woken thread, so the process stops looking quiescent at
// once, even before that thread runs. A second Wake finds `blocked` clear and changes nothing.
void Wake(ThreadState& ts) {
    if (ts.blocked) {
        ts.blocked = false;
        K().blocked--;
        ts.cv.notify_one();
    }
}

std::shared_ptr<ThreadState> WakeAfterUnlock(DWORD tid) {
    auto it = K().threads.find(tid);
    if (it == K().threads.end() || !it->second->blocked) {
        return nullptr;
    }
    it->second->blocked = false;
    K().blocked--;
    // The caller must notify `cv`, or the thread sleeps on while counted as running. The shared
    // pointer keeps the state alive until then.
    return it->second;
}

bool TakenByOne(const KernelObject& object) {
    switch (object.type) {
        case KernelObject::Type::Event:
            return !static_cast<const EventObject&>(object).manualReset;
        case KernelObject::Type::Mutex:
            return true;
        case KernelObject::Type::Thread:
            return false;
    }
    return false;
}

void WakeNextWaiter(KernelObject& object, const ThreadState* except) {
    for (KernelObject::Waiter& waiter : object.waiters) {
        // With `signals` at 3, a waiter that has seen 3 is passed over and the next one, which has
        // seen 2, is woken.
        if (waiter.thread != except && waiter.seen != object.signals) {
            // A waiter that is not blocked is about to look again anyway.
            Wake(*waiter.thread);
            return;
        }
    }
}

void SignalObject(KernelObject& object) {
    // Raised before the search, so that waiters which looked earlier and found nothing qualify
    // again.
    object.signals++;
    if (TakenByOne(object)) {
        WakeNextWaiter(object, nullptr);
        return;
    }
    for (KernelObject::Waiter& waiter : object.waiters) {
        Wake(*waiter.thread);
    }
}

void ResolveQuiescence() {
    Kernel& k = K();
    if (!IsQuiescent()) {
        return;
    }
    // An Advance waiting for the others to settle goes first: time must not move under it.
    for (auto& [tid, ts] : k.threads) {
        if (ts->blocked && ts->kind == WaitKind::Settle) {
            Wake(*ts);
            return;
        }
    }
    std::int64_t next = kNoDeadline;
    for (auto& [tid, ts] : k.threads) {
        if (ts->blocked) {
            // kNoDeadline is the largest value, so threads without a time-out do not affect the
            // minimum.
            next = std::min(next, ts->deadline);
        }
    }
    if (k.manual.load()) {
        // Step through the timers on the way to a time-out, so they fire in order; with auto
        // advance, timers alone move time on too.
        if (k.autoAdvance || next != kNoDeadline) {
            // With a sleeper due at 100 and a timer at 30, time goes to 30 first and reaches 100
            // in a later step. With auto advance off and no time-out, `next` stays unset and the
            // timer moves nothing.
            next = std::min(next, EarliestTimerDue(0));
        }
        if (next != kNoDeadline) {
            const std::int64_t now = k.manualNow.load();
            // A deadline that already lies behind must not turn the clock back.
            const std::int64_t to = std::max(next, now);
            // With the limit at 3600000 and 3599990 already used, a step of 30 ms would go over
            // it, so a stallable loop is released below instead.
            if (k.autoAdvanced + (to - now) <= k.autoAdvanceLimit || !AnyStallable()) {
                k.autoAdvanced += to - now;
                SetManualTime(to);
                return;
            }
            std::fprintf(stderr,
                         "markui: the manual clock moved %lld ms on its own and the modal loop "
                         "still waits: stalled\n",
                         static_cast<long long>(k.autoAdvanced));
        }
    } else if (next != kNoDeadline || !k.timers.empty()) {
        return;  // real time will wake someone
    }
    // Nothing can ever wake anyone: let stallable loops end.
    bool released = false;
    for (auto& [tid, ts] : k.threads) {
        if (ts->blocked && ts->kind == WaitKind::Messages && ts->stallable) {
            // Set before the wake, because WaitForMessage reads it to tell a stall from an
            // ordinary wake-up.
            ts->stalled = true;
            Wake(*ts);
            released = true;
        }
    }
    // In a test (a stall handler is installed) say why it is about to hang.
    if (!released && k.stallHandler) {
        std::string waits;
        for (auto& [tid, ts] : k.threads) {
            if (ts->blocked) {
                waits += " thread " + std::to_string(tid) + ":" + KindName(ts->kind);
            }
        }
        std::fprintf(stderr, "markui: every thread waits for ever (deadlock):%s\n", waits.c_str());
    }
}

// The choice is remembered in `m_counted`: a thread that becomes persistent during the wait gets
// its own lasting count, and the destructor takes back only the temporary one.
WaitScope::WaitScope(ThreadState& me) : m_me(me), m_counted(!me.persistent) {
    if (m_counted) {
        K().participants++;
    }
}

WaitScope::~WaitScope() {
    if (m_counted) {
        K().participants--;
        ResolveQuiescence();
    }
}

void SetManualTime(std::int64_t t) {
    Kernel& k = K();
    // The new time is stored first, so whatever the timers and expired waits wake already reads
    // it.
    k.manualNow.store(t, std::memory_order_release);
    FireDueTimers(t);
    for (auto& [tid, ts] : k.threads) {
        if (ts->blocked && ts->deadline <= t) {
            Wake(*ts);
        }
    }
}

void FireDueTimers(std::int64_t now) {
    Kernel& k = K();
    // In due order; timers due at the same moment in creation order.
    for (;;) {
        Timer* first = nullptr;
        for (auto& t : k.timers) {
            if (!t.pending && t.due <= now && (!first || t.due < first->due)) {
                first = &t;
            }
        }
        if (!first) {
            return;
        }
        auto owner = FindThread(first->ownerTid);
        // Counts from `now`, not from the old due time, so missed periods are not made up: due
        // 100, period 30, handled at 175 gives one message and a next due time of 205.
        first->due = now + first->period;
        if (!owner) {
            continue;
        }
        first->pending = true;
        MSG msg;
        msg.hwnd = first->hwnd;
        msg.message = WM_TIMER;
        msg.wParam = first->id;
        // Cut to 32 bits, so it wraps as GetTickCount does.
        msg.time = static_cast<DWORD>(now);
        owner->posted.push_back(QueuedMessage{std::move(msg)});
        Wake(*owner);
    }
}

std::int64_t EarliestTimerDue(DWORD ownerTid) {
    std::int64_t due = kNoDeadline;
    for (const auto& t : K().timers) {
        // A pending timer cannot post again yet, so its due time would end a wait with nothing new
        // to handle.
        if (!t.pending && (ownerTid == 0 || t.ownerTid == ownerTid)) {
            due = std::min(due, t.due);
        }
    }
    return due;
}

// Keeps the remaining time: going from 1000 to 0, a timer due at 1030 becomes due at 30, and one
// overdue since 900 becomes due at 0, at once. kNoDeadline must stay as it is, or an endless wait
// would get an end.
void RebaseClock(std::int64_t oldNow, std::int64_t newNow) {
    Kernel& k = K();
    auto rebase = [&](std::int64_t& when) {
        if (when != kNoDeadline) {
            when = newNow + std::max<std::int64_t>(0, when - oldNow);
        }
    };
    for (auto& t : k.timers) {
        rebase(t.due);
    }
    for (auto& [tid, ts] : k.threads) {
        rebase(ts->deadline);
        if (ts->blocked) {
            ts->cv.notify_one();  // re-arm its wait on the other clock
        }
    }
}

namespace {

LRESULT RunSent(SentMessage& rec) {
    if (rec.task) {
        rec.task();
        return 0;
    }
    // Looked up when handled, not when sent, so a target that has gone in between gives 0.
    CMessageTarget* target = TargetFromHandle(rec.hwnd);
    return target ? target->WindowProc(rec.message, rec.wParam, rec.lParam) : 0;
}

}  // namespace

// `sent` must not be empty. The lock is held again on return, even when the handler throws; the
// sender then gets 0.
void HandleOneSent(Lock& lk, ThreadState& me) {
    std::shared_ptr<SentMessage> rec = std::move(me.sent.front());
    me.sent.pop_front();
    lk.unlock();
    LRESULT result = 0;
    // The sender must be released even if the handler throws.
    struct Finish {
        Lock& lk;
        SentMessage& rec;
        LRESULT& result;
        ~Finish() {
            lk.lock();
            rec.result = result;
            rec.done = true;
            if (rec.sender) {
                Wake(*rec.sender);
            }
        }
    } finish{lk, *rec, result};
    result = RunSent(*rec);
}

bool HasMessage(const ThreadState& me) {
    return !me.sent.empty() || !me.posted.empty() || me.quit;
}

bool WaitForMessage(Lock& lk, ThreadState& me, bool stallable) {
    Kernel& k = K();
    me.stalled = false;
    me.stallable = stallable;
    while (!HasMessage(me)) {
        FireDueTimers(Now());
        if (HasMessage(me)) {
            break;
        }
        // On the manual clock ResolveQuiescence looks at the timers itself. Given as a deadline, a
        // timer would pass for a wait time-out and move time even with auto advance off.
        const std::int64_t deadline = k.manual.load() ? kNoDeadline : EarliestTimerDue(me.tid);
        Block(lk, me, deadline, WaitKind::Messages);
        if (me.stalled) {
            break;
        }
    }
    me.stallable = false;
    // A message that arrived after the stall was declared wins, and the loop carries on.
    const bool stalled = me.stalled && !HasMessage(me);
    me.stalled = false;
    return stalled;
}

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    Kernel& k = K();
    // Raised before use, so the first handle is 0x1004 and the next 0x1008. The handle is only a
    // key into the table, not an address.
    k.nextHandle += 4;
    k.handles[k.nextHandle] = std::move(object);
    return reinterpret_cast<HANDLE>(k.nextHandle);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
    auto it = K().handles.find(reinterpret_cast<UINT_PTR>(handle));
    return it == K().handles.end() ? nullptr : it->second;
}

// A std::thread destroyed while joinable ends the process, and a thread cannot join itself, hence
// the detach. The join may wait for a thread that still needs the kernel lock in ThreadExit, so
// the last reference must be let go without holding it.
ThreadObject::~ThreadObject() {
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

}  // namespace platform::detail
