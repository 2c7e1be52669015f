#pragma once
// CFileLock: an advisory lock on a lock file, shared by the processes (and threads) that agree
// to take it before they touch what it guards. The lock file is made when missing and removed by
// the last holder, so none is left behind; a holder never ends up on a removed file.

#include "platform/text/CString.h"

class CFileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Result {
        Held,    // the lock is held now
        Busy,    // another holder has it (only when not waiting)
        Failed,  // the lock file cannot be made or opened (a missing or read-only folder)
    };

    CFileLock() = default;
    ~CFileLock() { Release(); }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Takes the lock of the lock file at path (a logical name). With wait, blocks until the lock
    // is free; otherwise answers Busy at once when another holder conflicts. A lock held already
    // is released first.
    Result Acquire(const CString& path, Mode mode, bool wait);
    // Releases the lock, removing the lock file when no one else holds it. Does nothing when no
    // lock is held.
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    // The lock file that guards a file's read-modify-write: "." + its name + ".lock" beside it.
    static CString BesidePath(const CString& path);

private:
    int m_fd = -1;
    std::string m_native;
};

// CPresenceLock: tells whether anyone is present at a place, marked by a lock file: processes
// that stay for long (a running station) Enter it, and a short change that must not happen
// while anyone is present (a configuration tool's write) holds it with HoldWhileAbsent, which
// also keeps new arrivals waiting until the change is done. Changes never wait for each other.
// Like CFileLock, the last one out removes the lock file.
class CPresenceLock {
public:
    enum class Result {
        Absent,   // HoldWhileAbsent: no one is present, and no one arrives until Release
        Present,  // HoldWhileAbsent: someone is present; nothing is held
        Entered,  // Enter: this process is present until Release
        Busy,     // Enter without waiting: a change is under way; nothing is held
        Failed,   // the lock file cannot be made or opened
    };

    CPresenceLock() = default;
    ~CPresenceLock() { Release(); }
    CPresenceLock(const CPresenceLock&) = delete;
    CPresenceLock& operator=(const CPresenceLock&) = delete;

    // Marks this process present at the lock file at path; waits while a change is held, or
    // without wait answers Busy at once.
    Result Enter(const CString& path, bool wait = true);
    // Holds off arrivals when no one is present at path.
    Result HoldWhileAbsent(const CString& path);
    // Leaves, or ends the change; the lock file is removed when no one else holds it.
    void Release();

private:
    int m_fd = -1;
    std::string m_native;
};
