#pragma once
// Logical path names and the module folder.
//
// The library names files the Windows way, with backslashes ("config\QorCAD.cfg", "AutoSave\",
// "Log\"). Those logical names travel unchanged through the library and become native paths
// (forward slashes, UTF-8) only at the file-system edge, in platform/text/FileSystem.cpp. A native
// absolute path such as /tmp/station has the logical form "\tmp\station"; both separators are
// accepted everywhere a logical name is read.

#include <string>
#include <string_view>

#include "platform/text/CString.h"

// The name of the library's own module file inside the module folder.
inline constexpr const wchar_t* kModuleFileName = L"libmarkui.so";

// Logical name -> native path: every "\" becomes "/", the text is encoded as UTF-8. A drive
// prefix ("C:") has no meaning here and is kept as written.
std::string ToNativePath(std::wstring_view logical);
// Native path -> logical name: every "/" becomes "\".
CString ToLogicalPath(std::string_view native);

// "The folder of the library's own module file": a process setting, in logical form ending
// in "\". Until set it is the folder of the running program. Accepts logical or native form,
// with or without the final separator; relative folders are made absolute against the working
// folder. Thread-safe.
void SetModuleFolder(const CString& folder);
CString GetModuleFolder();
// The module folder followed by kModuleFileName.
CString GetModuleFilePath();
// A relative name resolved against the module folder; an absolute path comes back unchanged.
CString ResolveModulePath(const CString& name);

// True for "\..." or "/..." and for a drive prefix such as "C:\".
bool IsAbsolutePath(const CString& path);
// True when the character separates folders in a logical name ("\" or "/").
inline bool IsPathSeparator(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

// Document path helpers, as windows show them.
// "C:\a\plan.fcd" -> "plan.fcd"
CString PathFileName(const CString& path);
// "C:\a\plan.fcd" -> "plan" (the file name without its last extension)
CString PathFileTitle(const CString& path);
// "C:\a\plan.fcd" -> ".fcd"; "" when the file name has no "."
CString PathExtension(const CString& path);
// "C:\a\plan.fcd" -> "C:\a\" (up to and including the last separator); "" without one
CString PathFolder(const CString& path);
// The path with its extension replaced by extension (given with its ".", or "" to remove it).
CString PathReplaceExtension(const CString& path, const CString& extension);
// folder + name with exactly one "\" between them (none added to an empty folder).
CString PathAppend(const CString& folder, const CString& name);
