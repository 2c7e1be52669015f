#include "platform/text/FileLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const std::string native = ToNativePath(path.View());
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
