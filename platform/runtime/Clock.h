#pragma once
// The one clock of the process. GetTickCount, Sleep, local time, timer periods and wait time-outs
// all read it. It is the real clock unless a test installs the manual clock, whose time moves
// only when the test says so (Advance) or, in auto-advance mode, whenever every thread of the
// layer waits: then it jumps to the earliest wait time-out or timer, so a dialog with a 30 ms poll
// runs in a test without real time passing and no timed wait can hang the test.

#include <cstdint>

#include "platform/runtime/Messages.h"

// Local calendar time with milliseconds, as GetLocalTime fills it.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1..12
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;        // 1..31
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// Milliseconds of the clock, 32 bits: wraps to 0 after 2^32 - 1 (about 49.7 days).
DWORD GetTickCount();
// The same clock without the wrap.
ULONGLONG GetTickCount64();
// Waits `milliseconds` of the clock (0: just yields). Does not handle messages.
void Sleep(DWORD milliseconds);
// The local date and time of the clock.
void GetLocalTime(SYSTEMTIME* pTime);

class CTimeSpan {
public:
    CTimeSpan() = default;
    explicit CTimeSpan(std::int64_t seconds) : m_seconds(seconds) {}
    CTimeSpan(long days, int hours, int minutes, int seconds)
        : m_seconds(((days * 24LL + hours) * 60 + minutes) * 60 + seconds) {}
    std::int64_t GetTotalSeconds() const { return m_seconds; }
    std::int64_t GetTotalMinutes() const { return m_seconds / 60; }
    std::int64_t GetTotalHours() const { return m_seconds / 3600; }
    std::int64_t GetDays() const { return m_seconds / 86400; }
    int GetHours() const { return static_cast<int>(m_seconds / 3600 % 24); }
    int GetMinutes() const { return static_cast<int>(m_seconds / 60 % 60); }
    int GetSeconds() const { return static_cast<int>(m_seconds % 60); }

private:
    std::int64_t m_seconds = 0;
};

// A local date and time to the second.
class CTime {
public:
    CTime() = default;
    CTime(int year, int month, int day, int hour, int minute, int second);
    explicit CTime(const SYSTEMTIME& st);
    // The clock's local time now.
    static CTime GetCurrentTime();

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
    // Seconds since 1970-01-01 00:00:00 of the same (local) calendar.
    std::int64_t GetTime() const { return m_local; }

    CTimeSpan operator-(const CTime& other) const { return CTimeSpan(m_local - other.m_local); }
    CTime operator+(const CTimeSpan& span) const;
    bool operator==(const CTime& o) const { return m_local == o.m_local; }
    bool operator<(const CTime& o) const { return m_local < o.m_local; }

private:
    std::int64_t m_local = 0;
};

namespace platform {

// The test clock. Install it before a test starts threads or timers and uninstall it (or let
// ScopedManualClock do both) after they have ended; timers and waits running at the switch are
// carried over with their remaining time.
class ManualClock {
public:
    // Switches the process to the manual clock at `startTick` (64-bit: a test may start just
    // below 2^32 to see GetTickCount wrap) and local time 2024-01-01 08:00:00.000. The calling
    // thread counts as a running thread of the layer until Uninstall, so time does not move on
    // by itself while the test's own code runs.
    static void Install(ULONGLONG startTick = 0);
    // Back to the real clock.
    static void Uninstall();
    static bool IsInstalled();

    // Moves time on by `milliseconds` in steps: at each timer due on the way the time is set,
    // due timers post WM_TIMER to their owners, expired waits wake, and then the calling thread
    // handles its queue until it is empty and waits until every other thread of the layer is
    // waiting again. So after Advance every consequence of the elapsed time has happened.
    static void Advance(DWORD milliseconds);
    // Sets the local date and time shown from now on (the tick count is not touched).
    static void SetLocalTime(const SYSTEMTIME& localTime);
    // On: whenever every thread of the layer waits, time jumps to the earliest wait time-out or
    // timer. Off (the default after Install): only wait time-outs are jumped to that way, and a
    // modal loop waiting for a timer that nothing advances to stalls.
    static void SetAutoAdvance(bool on);
    // How far the clock may move on by itself (default one hour) while a modal loop waits before
    // that loop is declared stalled (UiThread.h); counted from the last Install, Advance or
    // SetAutoAdvance. Install sets it back to the default. Without a stall handler the clock
    // just goes on.
    static void SetAutoAdvanceLimit(DWORD milliseconds);
};

// Installs the manual clock for one scope.
class ScopedManualClock {
public:
    explicit ScopedManualClock(ULONGLONG startTick = 0, bool autoAdvance = false) {
        ManualClock::Install(startTick);
        ManualClock::SetAutoAdvance(autoAdvance);
    }
    ~ScopedManualClock() { ManualClock::Uninstall(); }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
};

}  // namespace platform
