/*
 * Keeps a queue of posted and a list of sent messages for each thread, all in one shared record
 * guarded by one mutex. A post appends to the owner's queue and wakes it, while a send adds a
 * record to the owner's list and blocks until that record is done. Retrieval handles what was sent
 * first, then a quit that has become due, then timers and posted messages. Dispatch finds the
 * target under the lock but calls it after releasing the lock, since handlers call back into these
 * functions. A generation counter, raised when a target or the parent resolver changes, tells
 * whether a target remembered from an earlier lookup may still be used.
 */
#include "platform/runtime/MessageQueue.h"

#include <algorithm>

#include "platform/runtime/Kernel.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"

using namespace platform::detail;

namespace {

// Lock held. The result points into the registry, so copy what is needed from it before unlocking.
const TargetEntry* FindTarget(HWND hWnd) {
    auto it = K().targets.find(HwndId(hWnd));
    return it == K().targets.end() ? nullptr : &it->second;
}

// The queue a message for `hWnd` goes to, or nullptr (lock held).
ThreadState* OwnerQueue(HWND hWnd) {
    const TargetEntry* entry = FindTarget(hWnd);
    return entry && entry->ownerState->hasQueue ? entry->ownerState : nullptr;
}

// A null `hWnd` accepts every message, thread messages included. The range includes both ends:
// 0x0100 to 0x0109 accepts WM_CHAR (0x0102) but not WM_TIMER (0x0113). Only a pair of zeros lifts
// the number filter; otherwise min above max matches nothing.
bool Matches(const MSG& m, HWND hWnd, UINT min, UINT max) {
    if (hWnd && m.hwnd != hWnd) {
        return false;
    }
    if (min == 0 && max == 0) {
        return true;
    }
    return m.message >= min && m.message <= max;
}

// Lock held. Called when a WM_TIMER leaves the queue, to clear the mark that one is still waiting
// there. Does nothing if the timer has been killed meanwhile.
void ClearTimerPending(const MSG& m) {
    if (m.message != WM_TIMER) {
        return;
    }
    for (auto& t : K().timers) {
        if (t.hwnd == m.hwnd && t.id == m.wParam) {
            t.pending = false;
        }
    }
}

// A target of the calling thread and what is needed to walk up from it.
struct OwnLookup {
    // Null when the handle is unknown or belongs to another thread.
    CMessageTarget* target = nullptr;
    // Shared ownership lets a walk call the resolver without the lock even while SetParentResolver
    // replaces it.
    std::shared_ptr<const std::function<HWND(HWND)>> parentOf;
    // The lookup may be reused only while the kernel's counter still has this value.
    std::uint64_t generation = 0;
};

// Lock held.
OwnLookup LookUpOwnLocked(HWND hWnd, DWORD self) {
    OwnLookup found;
    const TargetEntry* entry = FindTarget(hWnd);
    // For another thread's target only `target` stays null; the resolver and generation are still
    // filled in, so a walk can pass over that level and go on to its parent.
    if (entry && entry->owner == self) {
        found.target = entry->target;
    }
    found.parentOf = K().parentResolver;
    found.generation = K().lookupGeneration.load();
    return found;
}

// The target of the message the calling thread took last, looked up while taking it, so that
// dispatching it needs no second trip through the lock.
struct LastTaken {
    HWND hwnd = nullptr;
    OwnLookup lookup;
};
thread_local LastTaken t_lastTaken;

// The wait of the message the watched thread took last, in real time whatever the layer's
// clock. Taken under the lock, reported when the message is dispatched, without it: a metrics
// implementation may call into the runtime.
thread_local double t_takenLag = -1;

// Lock held. A value of -1 in `t_takenLag` means that nothing waits to be reported.
void NoteLag(const ThreadState& me, std::chrono::steady_clock::time_point queuedAt) {
    if (me.tid == platform::WatchedLagThread()) {
        t_takenLag =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - queuedAt).count();
    }
}

void ReportLag() {
    if (t_takenLag >= 0) {
        const double lag = t_takenLag;
        // Cleared before the call, so that a dispatch made from inside the metrics code does not
        // report the same wait again.
        t_takenLag = -1;
        platform::Metrics().ObserveMessageLag(lag);
    }
}

// Takes (or copies) WM_QUIT once every message posted before the quit has been taken, whatever
// timers are due; otherwise the first matching posted message.
bool TakeMessage(ThreadState& me, MSG* out, HWND hWnd, UINT min, UINT max, bool remove) {
    // The quit ignores the caller's filters. With quitSequence 7, a queued message 6 holds it
    // back, even one the filter hides, while message 8 does not.
    if (me.quit && !me.posted.HoldsOneBefore(me.quitSequence)) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(me.quitCode);
        // A peek without removal leaves the quit in place for the next retrieval.
        if (remove) {
            me.quit = false;
        }
        return true;
    }
    // Comes after the quit check, so due timers cannot delay a quit, and before the search, so
    // that a timer due now can be found by it.
    if (!K().timers.empty()) {
        FireDueTimers(Now());
    }
    auto it = std::find_if(me.posted.begin(), me.posted.end(),
                           [&](const QueuedMessage& q) { return Matches(q.msg, hWnd, min, max); });
    if (it != me.posted.end()) {
        // A plain peek leaves the timer mark, the lag and the remembered lookup alone, because the
        // message has not been taken yet.
        if (!remove) {
            *out = it->msg;
            return true;
        }
        *out = std::move(it->msg);
        NoteLag(me, it->queuedAt);
        t_lastTaken.hwnd = out->hwnd;
        // The target noted when the message was posted still holds if the generation has not
        // moved, which saves a search of the registry.
        if (it->target && it->generation == K().lookupGeneration.load()) {
            t_lastTaken.lookup = OwnLookup{it->target, K().parentResolver, it->generation};
        } else {
            t_lastTaken.lookup = LookUpOwnLocked(out->hwnd, me.tid);
        }
        // Ends the use of `it`; what follows must read `*out`.
        me.posted.erase(it);
        ClearTimerPending(*out);
        return true;
    }
    return false;
}

// The list is tested again after each message, so whatever is sent during the handling is handled
// too.
void DrainSent(Lock& lk, ThreadState& me) {
    while (!me.sent.empty()) {
        HandleOneSent(lk, me);
    }
}

// Removes the posted messages that satisfy `drop` from every queue (lock held).
template <class Pred>
void DropPosted(DroppedMessages& dropped, Pred drop) {
    for (auto& [tid, ts] : K().threads) {
        for (auto it = ts->posted.begin(); it != ts->posted.end();) {
            if (drop(it->msg)) {
                // Moved out rather than destroyed here, because a payload's destructor may call
                // into the runtime, which would need the lock again. The caller frees `dropped`
                // after unlocking.
                dropped.push_back(std::move(it->msg));
                it = ts->posted.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Reuses the lookup made by TakeMessage when the handle is the same and the generation unchanged,
// without taking the lock. Otherwise it searches again and leaves the remembered entry as it was.
OwnLookup LookUpOwn(HWND hWnd) {
    LastTaken& last = t_lastTaken;
    if (last.hwnd && last.hwnd == hWnd && K().lookupGeneration.load() == last.lookup.generation) {
        return last.lookup;
    }
    const DWORD self = Self().tid;
    Lock lk(K().mutex);
    return LookUpOwnLocked(hWnd, self);
}

// Walks PreTranslateMessage from the message's own target (already looked up) upwards.
bool WalkFrom(HWND stop, MSG* pMsg, const OwnLookup& first) {
    HWND h = pMsg->hwnd;
    OwnLookup level = first;
    while (h) {
        if (level.target && level.target->PreTranslateMessage(pMsg)) {
            return true;
        }
        // Tested after the target was asked, so `stop` itself sees the message. With handle 3
        // inside 2 inside 1 and `stop` 2, the walk asks 3, then 2, and never 1.
        if (h == stop || !level.parentOf) {
            break;
        }
        h = (*level.parentOf)(h);
        // Looked up afresh for each level, since a PreTranslateMessage call may have unregistered
        // targets or replaced the resolver.
        level = LookUpOwn(h);
    }
    return false;
}

BOOL PostToThread(DWORD threadId, MSG msg) {
    Lock lk(K().mutex);
    auto ts = FindThread(threadId);
    if (!ts || !ts->hasQueue) {
        lk.unlock();  // the payload dies without the lock
        return FALSE;
    }
    // Carries no target, so TakeMessage does the lookup when the message is taken.
    ts->posted.push_back(QueuedMessage{std::move(msg)});
    Wake(*ts);
    return TRUE;
}

// Queues `rec` for thread `owner` and waits for it, handling what is sent to the caller.
LRESULT SendAndWait(Lock& lk, ThreadState& me, ThreadState& owner,
                    std::shared_ptr<SentMessage> rec) {
    // The record is shared by the owner's list and this caller, so it outlives whichever side lets
    // go first.
    owner.sent.push_back(rec);
    Wake(owner);
    WaitScope scope(me);
    while (!rec->done) {
        // If two threads send to each other, each must handle the other's message while it waits;
        // blocking here without doing so would leave both waiting for ever.
        if (!me.sent.empty()) {
            HandleOneSent(lk, me);
            continue;
        }
        // A wake may only mean that something was sent to this thread, so the loop checks both
        // conditions again.
        Block(lk, me, kNoDeadline, WaitKind::Send);
    }
    return rec->result;
}

}  // namespace

namespace platform {

HWND RegisterTarget(CMessageTarget* target) {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    EnsureQueue(me);
    Kernel& k = K();
    // Id 0 is the null handle, so numbering starts at 1.
    if (k.nextHwnd == 0) {
        k.nextHwnd = 1;
    }
    const std::uint32_t id = k.nextHwnd++;
    // Posts and sends reach the owner through the stored state pointer without searching for the
    // thread, so the entry must not outlive that state.
    k.targets[id] = TargetEntry{target, me.tid, &me};
    return HwndFromId(id);
}

BOOL UnregisterTarget(HWND hWnd) {
    // Declared before the lock, so it is destroyed after it on every return path.
    DroppedMessages dropped;
    Lock lk(K().mutex);
    Kernel& k = K();
    // Makes remembered lookups stale, so LookUpOwn, TakeMessage and TranslateAndDispatch go back
    // to the registry.
    k.lookupGeneration++;
    if (k.targets.erase(HwndId(hWnd)) == 0) {
        return FALSE;
    }
    std::erase_if(k.timers, [&](const Timer& t) { return t.hwnd == hWnd; });
    DropPosted(dropped, [&](const MSG& m) { return m.hwnd == hWnd; });
    lk.unlock();
    return TRUE;
}

CMessageTarget* TargetFromHandle(HWND hWnd) {
    Lock lk(K().mutex);
    const TargetEntry* entry = FindTarget(hWnd);
    return entry ? entry->target : nullptr;
}

void SetParentResolver(std::function<HWND(HWND)> resolver) {
    // An empty function becomes a null pointer, which WalkFrom takes to mean that no target has a
    // parent.
    auto shared =
        resolver ? std::make_shared<const std::function<HWND(HWND)>>(std::move(resolver)) : nullptr;
    Lock lk(K().mutex);
    // Remembered lookups hold the old resolver and must stop matching.
    K().lookupGeneration++;
    std::swap(K().parentResolver, shared);
    lk.unlock();  // the old resolver dies without the lock
}

BOOL PostMessageOwning(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                       std::shared_ptr<void> payload) {
    MSG msg;
    msg.hwnd = hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.payload = std::move(payload);
    Lock lk(K().mutex);
    const TargetEntry* entry = FindTarget(hWnd);
    if (!entry || !entry->ownerState->hasQueue) {
        lk.unlock();
        return FALSE;
    }
    ThreadState* owner = entry->ownerState;
    // Target and generation travel with the message, so that TakeMessage can usually skip the
    // registry.
    owner->posted.push_back(
        QueuedMessage{std::move(msg), entry->target, K().lookupGeneration.load()});
    // An owner that is not blocked needs no wake, since it searches its queue before it blocks.
    // Notifying after the unlock keeps the woken thread from running straight into a held mutex.
    auto sleeper = owner->blocked ? WakeAfterUnlock(owner->tid) : nullptr;
    lk.unlock();
    if (sleeper) {
        sleeper->cv.notify_one();
    }
    return TRUE;
}

BOOL PostThreadTask(DWORD threadId, std::function<void()> task) {
    auto owned = std::make_shared<std::function<void()>>(std::move(task));
    MSG msg;
    msg.message = kTaskMessage;
    // Read before `owned` is moved from on the next line. DispatchMessage runs the task only when
    // this address equals the payload's.
    msg.lParam = reinterpret_cast<LPARAM>(owned.get());
    msg.payload = std::move(owned);
    return PostToThread(threadId, std::move(msg));
}

BOOL SendThreadTask(DWORD threadId, std::function<void()> task) {
    ThreadState& me = Self();
    if (threadId == me.tid) {
        // Runs without the lock, so the task may call into the runtime.
        task();
        return TRUE;
    }
    Lock lk(K().mutex);
    auto owner = FindThread(threadId);
    if (!owner || !owner->hasQueue) {
        return FALSE;
    }
    auto rec = std::make_shared<SentMessage>();
    rec->task = std::move(task);
    rec->sender = SelfShared();
    SendAndWait(lk, me, *owner, rec);
    return TRUE;
}

int PumpSentMessages() {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    int handled = 0;
    while (!me.sent.empty()) {
        HandleOneSent(lk, me);
        handled++;
    }
    return handled;
}

DWORD WaitPumpingSent(HANDLE handle, DWORD milliseconds) {
    return WaitObjects(&handle, 1, FALSE, milliseconds, true);
}

BOOL WalkPreTranslateTree(HWND stop, MSG* pMsg) {
    return WalkFrom(stop, pMsg, LookUpOwn(pMsg->hwnd)) ? TRUE : FALSE;
}

}  // namespace platform

using namespace platform;

BOOL IsWindow(HWND hWnd) {
    if (!hWnd) {
        return FALSE;
    }
    Lock lk(K().mutex);
    return FindTarget(hWnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD processId) {
    // Written for unknown handles too; only the returned thread id, 0, tells those apart.
    if (processId) {
        *processId = 1;
    }
    Lock lk(K().mutex);
    const TargetEntry* entry = FindTarget(hWnd);
    return entry ? entry->owner : 0;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hWnd) {
        return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
    }
    return PostMessageOwning(hWnd, message, wParam, lParam, nullptr);
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    const TargetEntry* entry = FindTarget(hWnd);
    if (!entry) {
        return 0;
    }
    if (entry->owner == me.tid) {
        // Copied while the lock protects the entry. WindowProc then runs unlocked, as it may post,
        // send or unregister.
        CMessageTarget* target = entry->target;
        lk.unlock();
        return target->WindowProc(message, wParam, lParam);
    }
    ThreadState* owner = OwnerQueue(hWnd);
    if (!owner) {
        return 0;
    }
    auto rec = std::make_shared<SentMessage>();
    rec->hwnd = hWnd;
    rec->message = message;
    rec->wParam = wParam;
    rec->lParam = lParam;
    rec->sender = SelfShared();
    return SendAndWait(lk, me, *owner, rec);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return PostToThread(threadId, std::move(msg));
}

void PostQuitMessage(int exitCode) {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    EnsureQueue(me);
    // The first call fixes the quit's place in the queue; a later one must not move it behind
    // messages posted in between.
    if (!me.quit) {
        me.quitSequence = me.posted.NextSequence();
    }
    me.quit = true;
    me.quitCode = exitCode;
}

BOOL GetMessage(MSG* pMsg, HWND hWnd, UINT msgFilterMin, UINT msgFilterMax) {
    // The previous message's payload goes before the lock is taken: its destructor may call
    // into the runtime (close a handle, post a message).
    pMsg->payload.reset();
    ThreadState& me = Self();
    Lock lk(K().mutex);
    EnsureQueue(me);
    for (;;) {
        // Repeated after every wake, so sent messages go ahead of posted ones on each turn.
        DrainSent(lk, me);
        if (TakeMessage(me, pMsg, hWnd, msgFilterMin, msgFilterMax, true)) {
            break;
        }
        // A filtered GetMessage may wait while unrelated messages are queued.
        const std::int64_t deadline = K().manual.load() ? kNoDeadline : EarliestTimerDue(me.tid);
        Block(lk, me, deadline, WaitKind::Messages);
    }
    return pMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* pMsg, HWND hWnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeMsg) {
    pMsg->payload.reset();  // outside the lock, as in GetMessage
    ThreadState& me = Self();
    Lock lk(K().mutex);
    EnsureQueue(me);
    DrainSent(lk, me);
    // A quit counts as a found message and gives TRUE here, unlike in GetMessage.
    return TakeMessage(me, pMsg, hWnd, msgFilterMin, msgFilterMax, (removeMsg & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

LRESULT DispatchMessage(const MSG* pMsg) {
    ReportLag();
    if (pMsg->message == kTaskMessage && !pMsg->hwnd) {
        // Only a task posted by PostThreadTask carries its function as the payload.
        if (pMsg->payload && pMsg->payload.get() == reinterpret_cast<void*>(pMsg->lParam)) {
            (*static_cast<std::function<void()>*>(pMsg->payload.get()))();
        }
        return 0;
    }
    CMessageTarget* target = nullptr;
    {
        const DWORD self = Self().tid;
        Lock lk(K().mutex);
        // Searched again by handle, so a message whose target was unregistered after it was taken
        // yields 0.
        const TargetEntry* entry = FindTarget(pMsg->hwnd);
        if (entry && entry->owner == self) {
            target = entry->target;
        }
    }
    return target ? target->WindowProc(pMsg->message, pMsg->wParam, pMsg->lParam) : 0;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

void platform::detail::TranslateAndDispatch(HWND stop, MSG& msg) {
    ReportLag();
    // Posted tasks have no target, so there is nobody to offer them to first.
    if (msg.message == kTaskMessage && !msg.hwnd) {
        DispatchMessage(&msg);
        return;
    }
    const OwnLookup own = LookUpOwn(msg.hwnd);
    if (WalkFrom(stop, &msg, own)) {
        return;
    }
    // Skip the second lookup when nothing has gone away since the first.
    if (own.target && K().lookupGeneration.load() == own.generation) {
        own.target->WindowProc(msg.message, msg.wParam, msg.lParam);
    } else {
        DispatchMessage(&msg);
    }
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR idEvent, UINT elapse, void*) {
    if (idEvent == 0) {
        return 0;
    }
    Lock lk(K().mutex);
    const TargetEntry* entry = FindTarget(hWnd);
    if (!entry) {
        return 0;
    }
    Kernel& k = K();
    // A zero period would fire for ever within one instant of the manual clock.
    const std::int64_t period = std::max<UINT>(elapse, 1);
    // Counted from now, also on a restart: a 500 ms timer set again at 1200 is next due at 1700.
    // With `elapse` 0 at 1000 it is due at 1001.
    const std::int64_t due = Now() + period;
    auto it = std::find_if(k.timers.begin(), k.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == idEvent; });
    // A restart keeps the pending mark, as an earlier WM_TIMER may still be queued.
    if (it != k.timers.end()) {
        it->period = period;
        it->due = due;
    } else {
        k.timers.push_back(Timer{hWnd, idEvent, entry->owner, period, due, false});
    }
    // The owner may be waiting with a later deadline, or none: let it look again.
    if (auto owner = FindThread(entry->owner)) {
        // Only a wait for messages takes its deadline from the timers; a thread waiting in a send
        // has no deadline to shorten.
        if (owner->blocked && owner->kind == WaitKind::Messages) {
            Wake(*owner);
        }
    }
    return idEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR idEvent) {
    DroppedMessages dropped;
    Lock lk(K().mutex);
    const auto removed = std::erase_if(
        K().timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == idEvent; });
    if (removed == 0) {
        return FALSE;
    }
    // Without this, a WM_TIMER queued before the call would still reach the target after its timer
    // was stopped.
    DropPosted(dropped, [&](const MSG& m) {
        return m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == idEvent;
    });
    lk.unlock();
    return TRUE;
}
