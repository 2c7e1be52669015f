#include "platform/text/FileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>

#include "platform/text/Paths.h"

namespace {

constexpr int kTemporaryAttempts = 16;
// Longest name of a folder entry, in bytes.
constexpr size_t kNameMax = 255;
constexpr size_t kRandomHexDigits = 16;
constexpr std::string_view kTemporarySuffix = ".tmp";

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

// The name of a folder entry of a native path.
std::string NativeNameOf(const std::string& native) {
    const size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Temporary files of a file are named "." + its name + "." + 16 hex digits + ".tmp" (the name
// cut short where the whole would not fit a folder entry), so that the next save of that file
// finds what a killed save left.
std::string TemporaryPrefix(const std::string& name) {
    const size_t room = kNameMax - 2 - kRandomHexDigits - kTemporarySuffix.size();
    return "." + name.substr(0, room) + ".";
}

bool IsTemporaryName(const std::string& entry, const std::string& prefix) {
    if (entry.size() != prefix.size() + kRandomHexDigits + kTemporarySuffix.size() ||
        entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - kTemporarySuffix.size(), std::string::npos,
                      kTemporarySuffix) != 0) {
        return false;
    }
    return std::all_of(entry.begin() + static_cast<ptrdiff_t>(prefix.size()),
                       entry.end() - static_cast<ptrdiff_t>(kTemporarySuffix.size()),
                       [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

std::string RandomHex() {
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        static std::random_device device;
        value = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    char text[kRandomHexDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Removes the temporary files of earlier saves of the file that no writer holds any more: a
// writer locks its temporary file for as long as it exists under its name.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> stale;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (IsTemporaryName(entry->d_name, prefix)) {
                stale.push_back(folder + "/" + entry->d_name);
            }
        }
        ::closedir(dir);
    }
    for (const std::string& path : stale) {
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held;
        struct stat named;
        if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstat(fd.get(), &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            ::unlink(path.c_str());
        }
    }
}

// A temporary file on its way to replace a file: created unnamed where the file system allows
// it, so that a killed writer leaves nothing behind, and named only just before the rename.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folder, const std::string& prefix)
        : m_folder(folder), m_prefix(prefix) {}
    ~TemporaryFile() {
        if (!m_name.empty()) {
            ::unlink(m_name.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Opens the file and locks it for as long as it lives; false when the folder does not
    // take new files.
    bool Create() {
        m_fd = std::make_unique<FileDescriptor>(
            ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (!m_fd->valid()) {
            // Only a file system without unnamed files gets a named one; a folder that is
            // missing or not writable fails either way.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return false;
            }
            if (!CreateNamed()) {
                return false;
            }
        }
        ::flock(m_fd->get(), LOCK_EX);
        return true;
    }

    // Gives the file its name, when it has none yet. False when it cannot be named.
    bool Name() {
        if (!m_name.empty()) {
            return true;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd->get());
        for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
            const std::string name = NewName();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(m_fd->get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
                m_name = name;
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    // Renames the file over target; the name is gone afterwards, whatever the outcome.
    bool RenameOver(const std::string& target) {
        const bool renamed = ::rename(m_name.c_str(), target.c_str()) == 0;
        if (renamed) {
            m_name.clear();
        }
        return renamed;
    }

    FileDescriptor& Descriptor() { return *m_fd; }

private:
    std::string NewName() const { return m_folder + "/" + m_prefix + RandomHex() + ".tmp"; }

    bool CreateNamed() {
        for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
            const std::string name = NewName();
            m_fd = std::make_unique<FileDescriptor>(
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (m_fd->valid()) {
                m_name = name;
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    std::string m_folder;
    std::string m_prefix;
    std::string m_name;  // empty while unnamed
    std::unique_ptr<FileDescriptor> m_fd;
};

// A symbolic link is replaced through: the file it names gets the new content, the link stays.
// False when the link cannot be followed (a loop, a folder that cannot be searched), which an
// in-place write could not get through either.
bool ResolveLink(const std::string& native, std::string& target) {
    struct stat info;
    if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        target = native;
        return true;
    }
    char* resolved = ::realpath(native.c_str(), nullptr);
    if (!resolved) {
        // A dangling link is replaced by a regular file.
        target = native;
        return errno == ENOENT;
    }
    target = resolved;
    ::free(resolved);
    return true;
}

void FillStatus(const struct stat& info, FileStatus& status) {
    status.size = static_cast<uint64_t>(info.st_size);
    status.modifiedNs =
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    status.changedNs =
        static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    status.device = static_cast<uint64_t>(info.st_dev);
    status.inode = static_cast<uint64_t>(info.st_ino);
    status.isFolder = S_ISDIR(info.st_mode);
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

// No write bit for anyone: protected by the operator, whoever the process runs as.
bool HasNoWriteBit(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// WriteRefusal on the resolved native path and its folder. The replace must fail wherever
// writing the file in place would: a file the process may not write keeps its content,
// although a rename would not ask.
std::string RefusalOf(const std::string& native, const std::string& folder) {
    struct stat info;
    if (StatNative(native, info)) {
        if (!S_ISREG(info.st_mode)) {
            return "is not a regular file (a folder, a pipe or a device)";
        }
        if (HasNoWriteBit(info)) {
            return "is read-only: it has no write permission for anyone";
        }
        if (::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0) {
            return "is read-only: this user may not write it";
        }
    }
    struct stat folderInfo;
    if (StatNative(folder, folderInfo) && S_ISDIR(folderInfo.st_mode) &&
        HasNoWriteBit(folderInfo)) {
        return "is in a read-only folder: the folder has no write permission for anyone";
    }
    return "";
}

// The folder RedirectFolder set, native, without a final "/"; empty: none.
struct Redirection {
    std::mutex mutex;
    std::string from;
    std::string to;
};

Redirection& TheRedirection() {
    static Redirection* redirection = new Redirection;  // used until the process ends
    return *redirection;
}

std::atomic<bool> g_redirecting{false};

std::string NativeFolderName(const CString& folder) {
    std::string native = ToNativePath(folder.View());
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

}  // namespace

void RedirectFolder(const CString& from, const CString& to) {
    Redirection& redirection = TheRedirection();
    const std::lock_guard lock(redirection.mutex);
    redirection.from = from.IsEmpty() ? std::string() : NativeFolderName(from);
    redirection.to = from.IsEmpty() ? std::string() : NativeFolderName(to);
    g_redirecting = !redirection.from.empty();
}

std::string FileNativePath(const CString& path) {
    std::string native = ToNativePath(path.View());
    if (!g_redirecting.load(std::memory_order_relaxed)) {
        return native;
    }
    Redirection& redirection = TheRedirection();
    const std::lock_guard lock(redirection.mutex);
    const std::string& from = redirection.from;
    if (!from.empty() && native.compare(0, from.size(), from) == 0 &&
        (native.size() == from.size() || native[from.size()] == '/' || from == "/")) {
        native = redirection.to + native.substr(from.size());
    }
    return native;
}

std::string WriteRefusal(const CString& path) {
    std::string native;
    if (!ResolveLink(FileNativePath(path), native)) {
        return "is a link that leads nowhere it can be followed";
    }
    return RefusalOf(native, NativeFolderOf(native));
}

bool ReadFileBytes(const CString& path, std::string& bytes) {
    return ReadFileBytesAtMost(path, bytes, UINT64_MAX);
}

bool ReadFileBytesAtMost(const CString& path, std::string& bytes, uint64_t maxBytes,
                         bool* tooLarge) {
    bytes.clear();
    if (tooLarge != nullptr) {
        *tooLarge = false;
    }
    // Not blocking on open, and refusing anything but a regular file: a pipe or a device at the
    // path would otherwise hang the reader or never end.
    FileDescriptor fd(::open(FileNativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const auto refuse = [&] {
        bytes.clear();
        bytes.shrink_to_fit();
        if (tooLarge != nullptr) {
            *tooLarge = true;
        }
        return false;
    };
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        return refuse();
    }
    // Read straight into the result, sized as the file is; a file that grows meanwhile is read
    // on in steps to its end.
    constexpr size_t kStep = 65536;
    size_t filled = 0;
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                return refuse();
            }
            bytes.resize(filled + kStep);
        }
        const ssize_t count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return false;
        }
        if (count == 0) {
            if (filled > maxBytes) {
                return refuse();
            }
            bytes.resize(filled);
            return true;
        }
        filled += static_cast<size_t>(count);
    }
}

bool WriteFileAtomic(const CString& path, std::string_view bytes, FileStatus* written) {
    std::string native;
    if (!ResolveLink(FileNativePath(path), native)) {
        return false;
    }
    struct stat old;
    const bool exists = StatNative(native, old);
    const std::string folder = NativeFolderOf(native);
    if (!RefusalOf(native, folder).empty()) {
        return false;
    }
    const std::string prefix = TemporaryPrefix(NativeNameOf(native));
    RemoveStaleTemporaries(folder, prefix);
    TemporaryFile temporary(folder, prefix);
    if (!temporary.Create()) {
        return false;
    }
    const int fd = temporary.Descriptor().get();
    if (exists) {
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        if (::geteuid() == 0) {
            (void)::fchown(fd, old.st_uid, old.st_gid);
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0 || !temporary.Name() ||
        !temporary.RenameOver(native)) {
        return false;
    }
    struct stat info;
    if (written && ::fstat(fd, &info) == 0) {
        FillStatus(info, *written);
    }
    // Closed only now: the lock on the temporary file lasts until it has its final name.
    temporary.Descriptor().Close();
    SyncFolder(folder);
    return true;
}

namespace {

// The part line a writer killed in the middle of a line left at the end of the file: the bytes
// after the last line end, when the file does not end in one. Only the last 64 KiB are looked
// at; a longer part line is left as it is.
off_t CutLineStart(const std::string& native, off_t size) {
    constexpr off_t kTail = 65536;
    FileDescriptor reader(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!reader.valid() || size == 0) {
        return size;
    }
    const off_t from = std::max<off_t>(0, size - kTail);
    std::string tail(static_cast<size_t>(size - from), '\0');
    if (::pread(reader.get(), tail.data(), tail.size(), from) !=
            static_cast<ssize_t>(tail.size()) ||
        tail.back() == '\n') {
        return size;
    }
    const size_t lastEnd = tail.rfind('\n');
    if (lastEnd == std::string::npos) {
        return from == 0 ? 0 : size;
    }
    return from + static_cast<off_t>(lastEnd) + 1;
}

// Appends bytes whole or not at all. The appenders of a file take turns (an exclusive lock on
// it), so that each sees the end the one before it left; with wholeLines, a part line a killed
// appender left is removed first.
bool AppendWhole(const CString& path, std::string_view bytes, bool wholeLines) {
    const std::string native = FileNativePath(path);
    // Not blocking: a pipe without a reader at the path fails instead of hanging the writer.
    FileDescriptor fd(
        ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd.valid()) {
        return false;
    }
    struct stat before;
    const bool regular = ::fstat(fd.get(), &before) == 0 && S_ISREG(before.st_mode);
    if (regular) {
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        if (::fstat(fd.get(), &before) != 0) {
            return false;
        }
        if (wholeLines) {
            const off_t cut = CutLineStart(native, before.st_size);
            if (cut < before.st_size && ::ftruncate(fd.get(), cut) == 0) {
                before.st_size = cut;
            }
        }
    }
    if (WriteAll(fd.get(), bytes)) {
        return fd.Close();
    }
    // A part of the bytes is worse than none (a reader takes a cut line for a whole one): cut
    // it off again.
    if (regular) {
        (void)::ftruncate(fd.get(), before.st_size);
    }
    return false;
}

}  // namespace

bool AppendFileBytes(const CString& path, std::string_view bytes) {
    return AppendWhole(path, bytes, false);
}

bool AppendLine(const CString& path, std::string_view line) {
    std::string bytes(line);
    bytes += "\r\n";
    return AppendWhole(path, bytes, true);
}

bool PathExists(const CString& path) {
    struct stat info;
    return StatNative(FileNativePath(path), info);
}

bool FileExists(const CString& path) {
    struct stat info;
    return StatNative(FileNativePath(path), info) && !S_ISDIR(info.st_mode);
}

bool FolderExists(const CString& path) {
    struct stat info;
    return StatNative(FileNativePath(path), info) && S_ISDIR(info.st_mode);
}

bool GetFileStatus(const CString& path, FileStatus& status) {
    return GetNativeFileStatus(FileNativePath(path), status);
}

bool GetNativeFileStatus(const std::string& native, FileStatus& status) {
    struct stat info;
    if (!StatNative(native, info)) {
        return false;
    }
    FillStatus(info, status);
    return true;
}

bool CreateFolder(const CString& path) {
    const std::string native = FileNativePath(path);
    return ::mkdir(native.c_str(), 0777) == 0 || FolderExists(path);
}

bool CreateFolders(const CString& path) {
    const std::string native = FileNativePath(path);
    for (size_t slash = native.find('/', 1); slash != std::string::npos;
         slash = native.find('/', slash + 1)) {
        ::mkdir(native.substr(0, slash).c_str(), 0777);
    }
    ::mkdir(native.c_str(), 0777);
    return FolderExists(path);
}

std::vector<FolderEntry> ListFolder(const CString& path) {
    std::vector<FolderEntry> entries;
    const std::string native = FileNativePath(path);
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
    return ::unlink(FileNativePath(path).c_str()) == 0;
}

bool RemoveFolder(const CString& path) {
    return ::rmdir(FileNativePath(path).c_str()) == 0;
}

bool RemoveFolderTree(const CString& path) {
    std::string native = FileNativePath(path);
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
    return ::rename(FileNativePath(from).c_str(), FileNativePath(to).c_str()) == 0;
}
