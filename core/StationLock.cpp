/*
 * Turns a station's and the tool's requests into calls on one presence lock, whose file is
 * station.lock in the given home folder.
 */
#include "core/StationLock.h"

#include "platform/text/Paths.h"

bool CStationLock::HoldWhileRunning(const CString& home) {
    return m_lock.Enter(PathAppend(home, kFileName)) == CPresenceLock::Result::Entered;
}

CPresenceLock::Result CStationLock::TryHoldWhileRunning(const CString& home) {
    return m_lock.Enter(PathAppend(home, kFileName), false);
}

CPresenceLock::Result CStationLock::HoldForChange(const CString& home) {
    return m_lock.HoldWhileAbsent(PathAppend(home, kFileName));
}
