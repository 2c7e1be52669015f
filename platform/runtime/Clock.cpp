/*
 * Supplies tick counts, sleeping, local calendar time and a manual clock that moves only when told
 * to. Ticks come from Now(), while calendar time comes either from the system or from a base and
 * an anchor tick kept in the shared kernel state. Advancing the manual clock steps from one due
 * timer or wait to the next and lets the threads settle after each step. That state is changed
 * under the kernel mutex, and Install has to come before the other manual settings, since it
 * resets them.
 */
#include "platform/runtime/Clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/runtime/Kernel.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/UiThread.h"

using namespace platform::detail;

namespace {

// Real milliseconds, measured with steady_clock, because the manual clock does not move while
// threads settle.
constexpr std::int64_t kSettleLimitMs = 5000;
// One hour. Install puts this value back, so a different limit has to be set after installing.
constexpr std::int64_t kDefaultAutoAdvanceLimitMs = 3600 * 1000;

// 2024-01-01 08:00:00 of the manual clock's calendar.
constexpr std::int64_t kManualLocalStartMs = 1704096000LL * 1000;

// timegm reads the fields as UTC, so no time zone or daylight saving shift is applied. It also
// normalises fields out of range: 32 January becomes 1 February.
std::int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&tm));
}

// The inverse of CalendarSeconds; gmtime_r applies no zone either, so the fields come back
// unchanged.
std::tm CalendarFields(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

// Local calendar milliseconds since 1970 (the local fields read as if they were UTC).
std::int64_t LocalCalendarMs() {
    Kernel& k = K();
    if (k.manual.load()) {
        Lock lk(k.mutex);
        // With Install(1000) the anchor is 1000 and the base is 08:00:00, so at tick 61000 this
        // gives 08:01:00.
        return k.localBaseMs + (k.manualNow.load() - k.localAnchor);
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // The local fields are encoded again as if they were UTC. In a zone two hours ahead, 10:00 UTC
    // is stored as 12:00, which CalendarFields then returns as it is.
    const std::int64_t seconds =
        CalendarSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec);
    return seconds * 1000 + ts.tv_nsec / 1000000;
}

// The earliest time-out of a thread waiting now (lock held).
std::int64_t EarliestWaitDeadline() {
    // Stays at kNoDeadline when no thread is blocked, so the minimum taken in Advance ignores it.
    std::int64_t next = kNoDeadline;
    for (auto& [tid, ts] : K().threads) {
        if (ts->blocked) {
            next = std::min(next, ts->deadline);
        }
    }
    return next;
}

// Handles the calling thread's queue until it is empty (as a loop would).
void PumpUntilEmpty() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has already taken the quit message out, so it is posted again for the caller's
        // own loop. Returning at once avoids fetching it here over and over.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateAndDispatch(platform::GetInnermostModalWindow(), msg);
    }
}

// Lets every consequence of the current instant happen: the caller's queue is handled and the
// other threads of the layer run until they all wait again.
void Settle(ThreadState& me) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleLimitMs);
    for (;;) {
        // Messages are handled before the lock is taken, so handlers do not run while this
        // function holds it.
        PumpUntilEmpty();
        Lock lk(K().mutex);
        // The caller is running, so it is left out of the count: with four participants, three
        // must be blocked. A pending quit ends settling even if messages remain.
        if (me.quit ||
            (me.posted.empty() && me.sent.empty() && K().blocked >= K().participants - 1)) {
            return;
        }
        // Something arrived between the pump and the lock. Blocking now would leave it unhandled,
        // so the queue is pumped again.
        if (!me.posted.empty() || !me.sent.empty()) {
            continue;
        }
        if (std::chrono::steady_clock::now() >= limit) {
            return;  // a thread that never waits: give up settling rather than hang
        }
        Block(lk, me, kNoDeadline, WaitKind::Settle, kSettleLimitMs);
    }
}

}  // namespace

// The cast keeps the low 32 bits, so the count wraps to 0 after 4294967295 ms, about 49.7 days.
// Differences taken in DWORD arithmetic stay correct across one wrap.
DWORD GetTickCount() {
    return static_cast<DWORD>(Now());
}

ULONGLONG GetTickCount64() {
    return static_cast<ULONGLONG>(Now());
}

void Sleep(DWORD milliseconds) {
    // A zero sleep only gives up the time slice; it does not register a wait, and the manual clock
    // need not move.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    ThreadState& me = Self();
    Lock lk(K().mutex);
    WaitScope scope(me);
    const std::int64_t deadline = Deadline(milliseconds);
    // Block may return before the time is up, so the clock decides. The deadline is fixed once,
    // and early wake-ups do not lengthen the sleep.
    while (Now() < deadline) {
        Block(lk, me, deadline, WaitKind::Sleep);
    }
}

void GetLocalTime(SYSTEMTIME* pTime) {
    // The clock is read once and all fields derive from that value, so they cannot straddle a
    // change of second or day.
    const std::int64_t ms = LocalCalendarMs();
    const std::int64_t seconds = ms / 1000;
    const std::tm tm = CalendarFields(seconds);
    pTime->wYear = static_cast<WORD>(tm.tm_year + 1900);
    pTime->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    pTime->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    pTime->wDay = static_cast<WORD>(tm.tm_mday);
    pTime->wHour = static_cast<WORD>(tm.tm_hour);
    pTime->wMinute = static_cast<WORD>(tm.tm_min);
    pTime->wSecond = static_cast<WORD>(tm.tm_sec);
    pTime->wMilliseconds = static_cast<WORD>(ms % 1000);
}

// ---- CTime ------------------------------------------------------------------------------------

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
    : m_local(CalendarSeconds(year, month, day, hour, minute, second)) {}

// The milliseconds are dropped, and the weekday is ignored because it follows from the date.
CTime::CTime(const SYSTEMTIME& st)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond) {}

// Going through GetLocalTime makes the result follow the manual clock when one is installed.
CTime CTime::GetCurrentTime() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return CTime(st);
}

int CTime::GetYear() const {
    return CalendarFields(m_local).tm_year + 1900;
}
int CTime::GetMonth() const {
    return CalendarFields(m_local).tm_mon + 1;
}
int CTime::GetDay() const {
    return CalendarFields(m_local).tm_mday;
}
int CTime::GetHour() const {
    return CalendarFields(m_local).tm_hour;
}
int CTime::GetMinute() const {
    return CalendarFields(m_local).tm_min;
}
int CTime::GetSecond() const {
    return CalendarFields(m_local).tm_sec;
}
// tm_wday starts at 0 for Sunday and CTime at 1, so Monday, 1 January 2024, gives 2.
int CTime::GetDayOfWeek() const {
    return CalendarFields(m_local).tm_wday + 1;
}

// Adds plain seconds on the local calendar: 23:30 plus one hour is 00:30 the next day, with no
// daylight saving correction.
CTime CTime::operator+(const CTimeSpan& span) const {
    CTime t = *this;
    t.m_local += span.GetTotalSeconds();
    return t;
}

// ---- The manual clock -------------------------------------------------------------------------

namespace platform {

void ManualClock::Install(ULONGLONG startTick) {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    Kernel& k = K();
    MakePersistent(me);
    const std::int64_t start = static_cast<std::int64_t>(startTick);
    // Now() has to be read before the manual flag is set, while it still gives the old clock's
    // time. Uninstall mirrors this by clearing the flag first.
    RebaseClock(Now(), start);
    k.manualNow.store(start);
    k.manual.store(true);
    k.autoAdvance = false;
    k.autoAdvanced = 0;
    k.autoAdvanceLimit = kDefaultAutoAdvanceLimitMs;
    // The calendar starts at the same date and time whatever startTick is, because the anchor is
    // set to that tick.
    k.localBaseMs = kManualLocalStartMs;
    k.localAnchor = start;
}

void ManualClock::Uninstall() {
    Lock lk(K().mutex);
    Kernel& k = K();
    if (!k.manual.load()) {
        return;
    }
    const std::int64_t manualNow = k.manualNow.load();
    k.manual.store(false);
    k.autoAdvance = false;
    RebaseClock(manualNow, Now());
}

bool ManualClock::IsInstalled() {
    return K().manual.load();
}

// Time moves in steps so that timers and waits fall due in order. From tick 1000, Advance(500)
// with a timer due at 1200 and a wait ending at 1350 stops at 1200, 1350 and 1500. The next step
// is worked out anew each round, since handlers may set timers or begin waits.
void ManualClock::Advance(DWORD milliseconds) {
    ThreadState& me = Self();
    std::int64_t target;
    {
        Lock lk(K().mutex);
        if (!K().manual.load()) {
            return;
        }
        MakePersistent(me);
        K().autoAdvanced = 0;
        target = K().manualNow.load() + milliseconds;
    }
    Settle(me);  // threads just started reach their first wait before time moves
    for (;;) {
        std::int64_t step;
        {
            Lock lk(K().mutex);
            step = std::min({target, EarliestTimerDue(0), EarliestWaitDeadline()});
            // A timer or wait already overdue would give an earlier tick; this keeps the clock
            // from running backwards.
            step = std::max(step, K().manualNow.load());
            SetManualTime(step);
        }
        Settle(me);
        // Tested after settling, so whatever falls due exactly at the target is handled before the
        // call returns.
        if (step >= target) {
            return;
        }
    }
}

// Only the calendar changes, not the tick count, so timers and waits are unaffected. The anchor is
// the current manual tick, from which the calendar runs on. The weekday in the argument is
// ignored.
void ManualClock::SetLocalTime(const SYSTEMTIME& localTime) {
    Lock lk(K().mutex);
    Kernel& k = K();
    k.localBaseMs = CalendarSeconds(localTime.wYear, localTime.wMonth, localTime.wDay,
                                    localTime.wHour, localTime.wMinute, localTime.wSecond) *
                        1000 +
                    localTime.wMilliseconds;
    k.localAnchor = k.manualNow.load();
}

void ManualClock::SetAutoAdvanceLimit(DWORD milliseconds) {
    Lock lk(K().mutex);
    K().autoAdvanceLimit = milliseconds;
}

void ManualClock::SetAutoAdvance(bool on) {
    Lock lk(K().mutex);
    K().autoAdvance = on;
    K().autoAdvanced = 0;
    // Turning it on resolves the current state at once, under the same lock, instead of leaving
    // that to a later wait.
    if (on) {
        ResolveQuiescence();
    }
}

}  // namespace platform
