#include "core/StationLock.h"

#include "platform/text/Paths.h"

bool CStationLock::HoldWhileRunning(const CString& home) {
    return m_lock.Acquire(PathAppend(home, kFileName), CFileLock::Mode::Shared, true) ==
           CFileLock::Result::Held;
}

CFileLock::Result CStationLock::HoldForChange(const CString& home) {
    return m_lock.Acquire(PathAppend(home, kFileName), CFileLock::Mode::Exclusive, false);
}
