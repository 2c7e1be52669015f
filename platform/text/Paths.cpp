/*
 * Converts between logical names with backslashes and native UTF-8 paths, takes path strings apart
 * and joins them, and holds the process-wide module folder. The path helpers work on the text
 * alone and never look at the disk. Only the module folder is shared state: it is set explicitly
 * or worked out on first use, and relative names are then resolved against it.
 */
#include "platform/text/Paths.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/text/CodePage.h"

namespace {

// Guards g_moduleFolder, which stays empty until the first set or get.
std::mutex g_moduleFolderMutex;
std::optional<CString> g_moduleFolder;

// An empty folder becomes "\", the root, so PathAppend handles that case before calling this.
CString WithFinalSeparator(CString folder) {
    if (folder.IsEmpty() || !IsPathSeparator(folder[folder.GetLength() - 1])) {
        folder += L'\\';
    }
    return folder;
}

CString WorkingFolder() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof(buffer))) {
        return CString(L"\\");
    }
    return ToLogicalPath(buffer);
}

CString ProgramFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return WithFinalSeparator(WorkingFolder());
    }
    // readlink writes no terminating zero, so the length bounds the view. PathFolder then drops
    // the program's name and keeps the final separator.
    return PathFolder(ToLogicalPath(std::string_view(buffer, static_cast<size_t>(length))));
}

// Position of the last separator, or -1.
int LastSeparator(const CString& path) {
    for (int i = path.GetLength() - 1; i >= 0; --i) {
        if (IsPathSeparator(path[i])) {
            return i;
        }
    }
    return -1;
}

// Position of the "." that starts the file name's extension, or -1.
int ExtensionDot(const CString& path) {
    const int dot = path.ReverseFind(L'.');
    // A dot before the last separator belongs to a folder: in "a.b\plan" the dot is at 1 and the
    // separator at 3, giving -1.
    return dot > LastSeparator(path) ? dot : -1;
}

}  // namespace

std::string ToNativePath(std::wstring_view logical) {
    // UTF-8 never uses the backslash's byte inside another character, so the separators can
    // be turned after the conversion.
    std::string native = WideToUtf8(logical);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

CString ToLogicalPath(std::string_view native) {
    CString logical(Utf8ToWide(native));
    logical.Replace(L'/', L'\\');
    return logical;
}

void SetModuleFolder(const CString& folder) {
    CString logical = folder;
    logical.Replace(L'/', L'\\');
    if (!IsAbsolutePath(logical)) {
        // Fixed against the working folder of this moment, so a later change of that folder has no
        // effect. An empty folder ends up as the working folder itself.
        logical = PathAppend(WorkingFolder(), logical);
    }
    std::lock_guard lock(g_moduleFolderMutex);
    g_moduleFolder = WithFinalSeparator(logical);
}

CString GetModuleFolder() {
    std::lock_guard lock(g_moduleFolderMutex);
    if (!g_moduleFolder) {
        g_moduleFolder = ProgramFolder();
    }
    return *g_moduleFolder;
}

CString GetModuleFilePath() {
    return GetModuleFolder() + kModuleFileName;
}

CString ResolveModulePath(const CString& name) {
    return IsAbsolutePath(name) ? name : GetModuleFolder() + name;
}

bool IsAbsolutePath(const CString& path) {
    if (path.IsEmpty()) {
        return false;
    }
    if (IsPathSeparator(path[0])) {
        return true;
    }
    // "C:plan" has no separator at index 2 and counts as relative.
    return path.GetLength() >= 3 && path[1] == L':' && IsPathSeparator(path[2]);
}

CString PathFileName(const CString& path) {
    return path.Mid(LastSeparator(path) + 1);
}

CString PathFileTitle(const CString& path) {
    const int dot = ExtensionDot(path);
    const int start = LastSeparator(path) + 1;
    // For "C:\a\plan.fcd" start is 5 and dot is 9, so four characters are taken: "plan".
    return dot < 0 ? path.Mid(start) : path.Mid(start, dot - start);
}

CString PathExtension(const CString& path) {
    const int dot = ExtensionDot(path);
    return dot < 0 ? CString() : path.Mid(dot);
}

CString PathFolder(const CString& path) {
    // Without a separator the position is -1, so the length is 0 and the result empty.
    return path.Left(LastSeparator(path) + 1);
}

CString PathReplaceExtension(const CString& path, const CString& extension) {
    const int dot = ExtensionDot(path);
    return (dot < 0 ? path : path.Left(dot)) + extension;
}

CString PathAppend(const CString& folder, const CString& name) {
    if (folder.IsEmpty()) {
        return name;
    }
    CString joined = WithFinalSeparator(folder);
    int skip = 0;
    // Leading separators of name are dropped, so "\a" and "\\b" give "\a\b".
    while (skip < name.GetLength() && IsPathSeparator(name[skip])) {
        ++skip;
    }
    return joined + name.Mid(skip);
}
