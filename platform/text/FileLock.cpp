#include "platform/text/FileLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

namespace {

bool SameFile(int fd, const std::string& native) {
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::stat(native.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

CFileLock::Result CFileLock::Acquire(const CString& path, Mode mode, bool wait) {
    Release();
    const std::string native = FileNativePath(path);
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
    for (;;) {
        // Read-only is enough for a lock, and lets users who may not write the file share it.
        const int fd = ::open(native.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            return Result::Failed;
        }
        int locked = -1;
        do {
            locked = ::flock(fd, operation);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? Result::Busy : Result::Failed;
        }
        // The last holder removes the file: a lock taken on a file that was removed meanwhile
        // guards nothing, so take the one now at the path instead.
        if (SameFile(fd, native)) {
            m_fd = fd;
            m_native = native;
            return Result::Held;
        }
        ::close(fd);
    }
}

void CFileLock::Release() {
    if (m_fd < 0) {
        return;
    }
    // Only a holder that can have the lock to itself removes the file; the others leave that
    // to whoever is last.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && SameFile(m_fd, m_native)) {
        ::unlink(m_native.c_str());
    }
    ::close(m_fd);
    m_fd = -1;
    m_native.clear();
}

CString CFileLock::BesidePath(const CString& path) {
    return PathFolder(path) + L"." + PathFileName(path) + L".lock";
}

namespace {

// Byte 0 of the lock file is held shared by everyone present; byte 1 shared by every change
// under way, and for a moment exclusively by each arrival.
constexpr off_t kPresentByte = 0;
constexpr off_t kChangeByte = 1;

bool LockRange(int fd, short type, off_t start, off_t length, bool wait) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    int result = -1;
    do {
        result = ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool SomeoneHolds(int fd, off_t byte) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

CPresenceLock::Result CPresenceLock::Enter(const CString& path, bool wait) {
    Release();
    const std::string native = FileNativePath(path);
    for (;;) {
        const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            return Result::Failed;
        }
        // The exclusive hold of the change byte waits for the changes under way and keeps new
        // ones out until this process is marked present.
        if (!LockRange(fd, F_WRLCK, kChangeByte, 1, wait)) {
            const bool busy = !wait && (errno == EACCES || errno == EAGAIN);
            ::close(fd);
            return busy ? Result::Busy : Result::Failed;
        }
        const bool entered = LockRange(fd, F_RDLCK, kPresentByte, 1, true) &&
                             LockRange(fd, F_UNLCK, kChangeByte, 1, false);
        if (entered && SameFile(fd, native)) {
            m_fd = fd;
            m_native = native;
            return Result::Entered;
        }
        ::close(fd);
        if (!entered) {
            return Result::Failed;
        }
    }
}

CPresenceLock::Result CPresenceLock::HoldWhileAbsent(const CString& path) {
    Release();
    const std::string native = FileNativePath(path);
    for (;;) {
        const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            return Result::Failed;
        }
        if (!LockRange(fd, F_RDLCK, kChangeByte, 1, true)) {
            ::close(fd);
            return Result::Failed;
        }
        if (!SameFile(fd, native)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_native = native;
        if (SomeoneHolds(fd, kPresentByte)) {
            Release();
            return Result::Present;
        }
        return Result::Absent;
    }
}

void CPresenceLock::Release() {
    if (m_fd < 0) {
        return;
    }
    // Both bytes to itself: no one else is present or changing, so the file can go.
    if (LockRange(m_fd, F_WRLCK, kPresentByte, 2, false) && SameFile(m_fd, m_native)) {
        ::unlink(m_native.c_str());
    }
    ::close(m_fd);
    m_fd = -1;
    m_native.clear();
}
