#pragma once
// Files and folders, addressed by logical names (platform/text/Paths.h). The only code of the
// library that reaches the file system. Every function is safe to call from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/CString.h"

// Size, times and identity of a file or folder. A file replaced by an atomic write gets a new
// identity (device, inode) even when its size and times look unchanged.
struct FileStatus {
    uint64_t size = 0;
    int64_t modifiedNs = 0;  // last change of the content, nanoseconds since 1970-01-01 UTC
    int64_t changedNs = 0;   // last change of the content or the entry (rename, permissions)
    uint64_t device = 0;
    uint64_t inode = 0;
    bool isFolder = false;

    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// One entry of a folder listing.
struct FolderEntry {
    CString name;  // the name inside the folder, without a path
    bool isFolder = false;
};

// Makes every file function of the process take a path inside the folder from as the same
// path inside the folder to (both logical or native folder names), so that a program working on
// a copy of a folder never reaches the original through the full paths its files name. An
// empty from ends the redirection. Call before other threads use the file functions.
void RedirectFolder(const CString& from, const CString& to);
// The native path the file functions use for path: ToNativePath, redirected as RedirectFolder
// says.
std::string FileNativePath(const CString& path);

// Reads a whole regular file. Returns false (bytes left empty) when it cannot be opened or
// read, or when the path names something else (a folder, a pipe, a device).
bool ReadFileBytes(const CString& path, std::string& bytes);

// As ReadFileBytes for a reader of outside input that holds at most maxBytes: a larger file is
// refused before anything is allocated for it (false, with tooLarge set when given), and a file
// that grows beyond maxBytes while it is read is refused too.
bool ReadFileBytesAtMost(const CString& path, std::string& bytes, uint64_t maxBytes,
                         bool* tooLarge = nullptr);

// Replaces the file with bytes atomically: they go to a temporary file in the same folder,
// which is flushed to disk and renamed over the file; the folder is flushed afterwards. The
// old file keeps its permissions (and, for a process run as root, its owner); a symbolic link
// keeps pointing at the file, which gets the new content. Fails wherever writing the file in
// place would fail: a file the process may not write, a folder in the way, a link that loops.
// Refused as WriteRefusal says. Returns false when any step fails: the old content (or its absence)
// is then left as it was and no temporary file remains. A temporary file is named "." + the file's
// name + "." + 16 hex digits + ".tmp" and is locked while it exists; one left by a killed writer is
// removed by the next save of the same file. With written, receives the status of the new file.
bool WriteFileAtomic(const CString& path, std::string_view bytes, FileStatus* written = nullptr);

// Why WriteFileAtomic refuses path before it tries, as the end of a sentence ("is read-only:
// ..."); empty when it may try. A file or folder without a write bit for anyone is read-only for
// every user, root included: it is how an operator protects a file. Only a regular file (or a
// link to one) is replaced; a pipe, a device or a folder at the path is refused.
std::string WriteRefusal(const CString& path);

// Opens the file for appending (creating it when missing), writes bytes in one call and
// closes it. Returns false when the file cannot be opened or written; the bytes are then
// written whole or not at all (what a short write on a full disk put there is cut off again).
bool AppendFileBytes(const CString& path, std::string_view bytes);
// Appends line followed by CR LF, as AppendFileBytes. A file that does not end in a line end
// holds the part line of an appender that was killed: that part is removed first.
bool AppendLine(const CString& path, std::string_view line);

// True when something (file or folder) exists at path.
bool PathExists(const CString& path);
bool FileExists(const CString& path);
bool FolderExists(const CString& path);
// Size and modification time; false when path does not exist.
bool GetFileStatus(const CString& path, FileStatus& status);
// As GetFileStatus, for a path already in native form (ToNativePath), for callers that look at
// one file over and over.
bool GetNativeFileStatus(const std::string& native, FileStatus& status);

// Creates one folder. True when it was created or already is a folder.
bool CreateFolder(const CString& path);
// Creates the folder and every missing folder above it. True when the folder exists afterwards.
bool CreateFolders(const CString& path);
// The entries of a folder (not "." and ".."), sorted by name in code-unit order. Empty when
// the folder cannot be read.
std::vector<FolderEntry> ListFolder(const CString& path);

// Removes one file. True when it was removed.
bool RemoveFile(const CString& path);
// Removes an empty folder. True when it was removed.
bool RemoveFolder(const CString& path);
// Removes a folder with everything inside it; symbolic links are removed, not followed. True
// when nothing is left at path.
bool RemoveFolderTree(const CString& path);

// Copies a file's bytes to a new or replaced file (atomically, as WriteFileAtomic). With
// failIfExists, an existing target is left alone and the result is false.
bool CopyFileTo(const CString& from, const CString& to, bool failIfExists = false);
// Renames (moves) a file or folder, replacing an existing target file. True when done.
bool RenamePath(const CString& from, const CString& to);
