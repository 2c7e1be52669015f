#include "platform/text/FileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>

#include "platform/text/Paths.h"

namespace {

// Temporary files of concurrent atomic writes to the same folder get distinct names.
std::atomic<unsigned> g_temporaryCounter{0};
constexpr int kTemporaryAttempts = 16;

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; false when the close reports an error (for example a failed write-back).
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The native folder that holds a native path ("." for a bare name).
std::string NativeFolderOf(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return native.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());
    }
}

// Creates a fresh temporary file in folder; returns its descriptor and name. The name is
// short so that a file whose own name is near the length limit can still be replaced.
int CreateTemporary(const std::string& folder, std::string& temporaryName) {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        temporaryName = folder + "/.markui-" + std::to_string(::getpid()) + "-" +
                        std::to_string(g_temporaryCounter.fetch_add(1)) + ".tmp";
        const int fd = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// A symbolic link is replaced through: the file it names gets the new content, the link stays.
std::string ResolveLink(const std::string& native) {
    struct stat info;
    if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return native;
    }
    char* resolved = ::realpath(native.c_str(), nullptr);
    if (!resolved) {
        return native;  // a dangling link is replaced by a regular file
    }
    std::string target = resolved;
    ::free(resolved);
    return target;
}

bool StatNative(const std::string& native, struct stat& info) {
    return ::stat(native.c_str(), &info) == 0;
}

bool RemoveTreeNative(const std::string& native) {
    struct stat info;
    if (::lstat(native.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ::unlink(native.c_str()) == 0;
    }
    if (DIR* dir = ::opendir(native.c_str())) {
        std::vector<std::string> children;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                children.push_back(native + "/" + name);
        }
        ::closedir(dir);
        for (const std::string& child : children) {
            RemoveTreeNative(child);
        }
    }
    return ::rmdir(native.c_str()) == 0;
}

}  // namespace

bool ReadFileBytes(const CString& path, std::string& bytes) {
    bytes.clear();
    // Not blocking on open, and refusing anything but a regular file: a pipe or a device at the
    // path would otherwise hang the reader or never end.
    FileDescriptor fd(::open(ToNativePath(path.View()).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof(buffer));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return false;
        }
        if (count == 0) {
            return true;
        }
        bytes.append(buffer, static_cast<size_t>(count));
    }
}

bool WriteFileAtomic(const CString& path, std::string_view bytes) {
    const std::string native = ResolveLink(ToNativePath(path.View()));
    const std::string folder = NativeFolderOf(native);
    std::string temporaryName;
    FileDescriptor fd(CreateTemporary(folder, temporaryName));
    if (!fd.valid()) {
        return false;
    }
    struct stat old;
    if (StatNative(native, old)) {
        ::fchmod(fd.get(), old.st_mode & 07777);
    }
    const bool written = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.Close();
    if (!written || ::rename(temporaryName.c_str(), native.c_str()) != 0) {
        fd.Close();
        ::unlink(temporaryName.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool AppendFileBytes(const CString& path, std::string_view bytes) {
    // Not blocking: a pipe without a reader at the path fails instead of hanging the writer.
    FileDescriptor fd(::open(ToNativePath(path.View()).c_str(),
                             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    return fd.valid() && WriteAll(fd.get(), bytes) && fd.Close();
}

bool AppendLine(const CString& path, std::string_view line) {
    std::string bytes(line);
    bytes += "\r\n";
    return AppendFileBytes(path, bytes);
}

bool PathExists(const CString& path) {
    struct stat info;
    return StatNative(ToNativePath(path.View()), info);
}

bool FileExists(const CString& path) {
    struct stat info;
    return StatNative(ToNativePath(path.View()), info) && !S_ISDIR(info.st_mode);
}

bool FolderExists(const CString& path) {
    struct stat info;
    return StatNative(ToNativePath(path.View()), info) && S_ISDIR(info.st_mode);
}

bool GetFileStatus(const CString& path, FileStatus& status) {
    struct stat info;
    if (!StatNative(ToNativePath(path.View()), info)) {
        return false;
    }
    status.size = static_cast<uint64_t>(info.st_size);
    status.modifiedNs =
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    status.changedNs =
        static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    status.device = static_cast<uint64_t>(info.st_dev);
    status.inode = static_cast<uint64_t>(info.st_ino);
    status.isFolder = S_ISDIR(info.st_mode);
    return true;
}

bool CreateFolder(const CString& path) {
    const std::string native = ToNativePath(path.View());
    return ::mkdir(native.c_str(), 0777) == 0 || FolderExists(path);
}

bool CreateFolders(const CString& path) {
    const std::string native = ToNativePath(path.View());
    for (size_t slash = native.find('/', 1); slash != std::string::npos;
         slash = native.find('/', slash + 1)) {
        ::mkdir(native.substr(0, slash).c_str(), 0777);
    }
    ::mkdir(native.c_str(), 0777);
    return FolderExists(path);
}

std::vector<FolderEntry> ListFolder(const CString& path) {
    std::vector<FolderEntry> entries;
    const std::string native = ToNativePath(path.View());
    DIR* dir = ::opendir(native.c_str());
    if (!dir) {
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        const bool isFolder = StatNative(native + "/" + name, info) && S_ISDIR(info.st_mode);
        entries.push_back({ToLogicalPath(name), isFolder});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

bool RemoveFile(const CString& path) {
    return ::unlink(ToNativePath(path.View()).c_str()) == 0;
}

bool RemoveFolder(const CString& path) {
    return ::rmdir(ToNativePath(path.View()).c_str()) == 0;
}

bool RemoveFolderTree(const CString& path) {
    std::string native = ToNativePath(path.View());
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return RemoveTreeNative(native);
}

bool CopyFileTo(const CString& from, const CString& to, bool failIfExists) {
    std::string bytes;
    if (!ReadFileBytes(from, bytes) || (failIfExists && PathExists(to))) {
        return false;
    }
    return WriteFileAtomic(to, bytes);
}

bool RenamePath(const CString& from, const CString& to) {
    return ::rename(ToNativePath(from.View()).c_str(), ToNativePath(to.View()).c_str()) == 0;
}
