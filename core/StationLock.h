#pragma once
// CStationLock: the lock a running station holds in its home folder ("station.lock"). A station
// writes its configuration back when it stops, so a change made to the home's files while it
// runs would be lost: the configuration tool refuses to change them while a station holds the
// lock, and keeps stations from starting while it changes one. Tools never wait for each other.

#include "platform/text/CString.h"
#include "platform/text/FileLock.h"

class CStationLock {
public:
    // For a station: holds the lock of home (a logical folder name) until Release or
    // destruction; several stations may hold it at once. Waits while a tool changes a file.
    // False when the lock file cannot be made in home (the station then runs without it).
    bool HoldWhileRunning(const CString& home);
    // As HoldWhileRunning without waiting: Entered, Busy while a tool changes a file, or Failed.
    CPresenceLock::Result TryHoldWhileRunning(const CString& home);
    // For the tool: Absent (and held until Release, so that no station starts meanwhile) when
    // no station runs on home; Present when one does; Failed when the lock file cannot be made
    // there (no station can hold it either).
    CPresenceLock::Result HoldForChange(const CString& home);
    void Release() { m_lock.Release(); }

    static constexpr const wchar_t* kFileName = L"station.lock";

private:
    CPresenceLock m_lock;
};
