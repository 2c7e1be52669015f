// markui-config: reads and changes the library's settings files from the command line, through
// the same store the library uses, so every answer is the one the library would see.
//
//   markui-config [--home DIR] [--direct] get FILE SECTION KEY [DEFAULT]
//   markui-config [--home DIR] [--direct] set FILE SECTION KEY VALUE
//   markui-config [--home DIR] [--direct] getint FILE SECTION KEY DEFAULT
//   markui-config [--home DIR] [--direct] list FILE [SECTION]
//
// Without --direct, FILE is relative to the module folder (--home, default the station's folder
// ./station) and the store is cached; set saves it, and is refused while a station runs on that
// folder (the station writes its configuration back when it stops). With --direct, FILE is an
// absolute path and every call goes to the file; a missing file reads as the defaults; set is
// refused while a station runs on the home or on a folder above FILE. A cached read of a file
// the store cannot read faithfully (not ANSI text, cut short) fails. Reading commands never
// write. Exit status: 0 done, 1 the file cannot be read or written, 2 bad usage.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/StationLock.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileLock.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/text/Profile.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;
constexpr const char* kUsage =
    "usage: markui-config [--home DIR] [--direct] get FILE SECTION KEY [DEFAULT] | set FILE "
    "SECTION KEY VALUE | getint FILE SECTION KEY DEFAULT | list FILE [SECTION]";

struct Options {
    CString home = L"station";
    bool direct = false;
    std::string command;
    std::vector<CString> args;  // FILE first
};

CString Arg(const char* text) {
    return CString(Utf8ToWide(text));
}

void PrintLine(const CString& text) {
    std::cout << WideToUtf8(text.View()) << '\n';
}

int Fail(int code, const std::string& message) {
    std::cerr << "markui-config: " << message << '\n';
    return code;
}

// False when the command line is not of the documented form.
bool ParseOptions(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--direct") {
            options.direct = true;
        } else if (option == "--home" && i + 1 < argc) {
            options.home = Arg(argv[++i]);
        } else {
            return false;
        }
    }
    if (i >= argc) {
        return false;
    }
    options.command = argv[i++];
    for (; i < argc; ++i) {
        options.args.push_back(Arg(argv[i]));
    }
    return true;
}

// The argument counts (FILE included) each command takes.
bool ArgumentCountFits(const Options& options) {
    const size_t count = options.args.size();
    if (options.command == "get")
        return count == 3 || count == 4;
    if (options.command == "set" || options.command == "getint")
        return count == 4;
    if (options.command == "list")
        return count == 1 || count == 2;
    return false;
}

// True when the file the store stands for can be read: a cached store that loaded (perhaps from
// its backup), or a direct file that exists.
bool Readable(const CIniFile& ini) {
    std::string bytes;
    return ini.IsLoaded() || (ini.GetAppFolder().IsEmpty() && ReadFileBytes(ini.GetPath(), bytes));
}

// A direct read of a missing file answers the defaults, as the library does; one that exists
// but cannot be read is an error.
bool ReadableOrMissing(const CIniFile& ini) {
    return Readable(ini) || (ini.GetAppFolder().IsEmpty() && !PathExists(ini.GetPath()));
}

void ListCached(const CIniFile& ini, const CString* onlySection) {
    for (const auto& [lowerName, section] : ini.GetSections()) {
        // Sections without entries are not stored, as the saved file shows.
        if (section.mapEntries.empty() ||
            (onlySection && section.strName.CompareNoCase(*onlySection) != 0)) {
            continue;
        }
        if (!onlySection) {
            PrintLine(L"[" + section.strName + L"]");
        }
        for (const auto& [lowerKey, entry] : section.mapEntries) {
            PrintLine(entry.strKey + L"=" + entry.strValue);
        }
    }
}

void ListDirect(const CIniFile& ini, const CString* onlySection) {
    for (const CString& name : GetProfileSectionNames(ini.GetPath())) {
        if (onlySection && name.CompareNoCase(*onlySection) != 0) {
            continue;
        }
        if (!onlySection) {
            PrintLine(L"[" + name + L"]");
        }
        for (const CString& key : GetProfileKeyNames(ini.GetPath(), name)) {
            PrintLine(key + L"=" + ini.GetString(name, key, L""));
        }
    }
}

std::string NativeOf(const CString& path) {
    return ToNativePath(path.View());
}

// The file and, when there is one, why it could not be read faithfully.
std::string Describe(const CIniFile& ini) {
    const std::string path = NativeOf(ini.GetPath());
    return ini.GetReadProblem().IsEmpty()
               ? path
               : path + ": it " + WideToUtf8(ini.GetReadProblem().View());
}

// Locks of one process on one file are one lock (closing any of its descriptors drops them
// all), so a home is held once.
bool SameFolder(const CString& a, const CString& b) {
    auto native = [](const CString& folder) {
        std::string path = ToNativePath(folder.View());
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        return path;
    };
    return native(a) == native(b);
}

// The station homes a change of the file must wait for: the home named (or the default), and
// for a direct file every folder above it where a station's lock file is present.
std::vector<CString> HomesOf(const CString& name, bool direct) {
    std::vector<CString> homes{GetModuleFolder()};
    if (!direct) {
        return homes;
    }
    for (CString folder = PathFolder(name); !folder.IsEmpty();) {
        while (folder.GetLength() > 1 && IsPathSeparator(folder[folder.GetLength() - 1])) {
            folder = folder.Left(folder.GetLength() - 1);
        }
        if (PathExists(PathAppend(folder, CStationLock::kFileName)) &&
            !SameFolder(folder, homes.front())) {
            homes.push_back(folder);
        }
        const CString above = PathFolder(folder);
        if (above.GetLength() >= folder.GetLength()) {
            break;
        }
        folder = above;
    }
    return homes;
}

int Set(const CString& name, bool direct, const CString& section, const CString& key,
        const CString& value) {
    // Held until the write is done, so that no station starts on a home meanwhile.
    std::vector<std::unique_ptr<CStationLock>> stations;
    for (const CString& home : HomesOf(name, direct)) {
        stations.push_back(std::make_unique<CStationLock>());
        if (stations.back()->HoldForChange(home) == CPresenceLock::Result::Present) {
            return Fail(kExitFile, "a station runs on " + NativeOf(home) +
                                       ": stop it first (it writes its configuration back when "
                                       "it stops)");
        }
    }
    // The read-modify-write of a cached file holds the lock beside it, as direct writes do
    // inside the profile functions, so that tools run at once lose none of each other's keys.
    CFileLock fileLock;
    if (!direct) {
        fileLock.Acquire(CFileLock::BesidePath(GetModuleFolder() + name),
                         CFileLock::Mode::Exclusive, true);
    }
    CIniFile ini(name, direct);
    if (!ini.IsLoaded()) {
        // A store that could not load writes through the profile functions, which take the
        // same lock themselves: holding it here would have the write wait on this process.
        fileLock.Release();
    }
    const bool written = ini.SetString(section, key, value) && (!ini.IsLoaded() || ini.Save());
    if (written) {
        return kExitOk;
    }
    const std::string refusal = WriteRefusal(ini.GetPath());
    return Fail(kExitFile,
                "cannot write " + Describe(ini) + (refusal.empty() ? "" : ": it " + refusal));
}

int Read(const Options& options, const CString& name) {
    const CIniFile ini(name, options.direct, CIniFile::Access::ReadOnly);
    const bool isList = options.command == "list";
    if (isList ? !Readable(ini) : !ReadableOrMissing(ini)) {
        return Fail(kExitFile, "cannot read " + Describe(ini));
    }
    // What a cached store holds of a file it could not read faithfully is not what the file
    // says; the profile functions of --direct read such files their own way.
    if (ini.IsLoaded() && !ini.GetReadProblem().IsEmpty()) {
        return Fail(kExitFile, "cannot read " + Describe(ini) + " in cached mode (try --direct)");
    }
    if (options.command == "get") {
        PrintLine(ini.GetString(options.args[1], options.args[2],
                                options.args.size() > 3 ? options.args[3] : CString()));
    } else if (options.command == "getint") {
        PrintLine(CString(WinFormat(
            L"%d", ini.GetInt(options.args[1], options.args[2], _wtoi(options.args[3])))));
    } else {
        const CString* section = options.args.size() > 1 ? &options.args[1] : nullptr;
        if (ini.IsLoaded()) {
            ListCached(ini, section);
        } else {
            ListDirect(ini, section);
        }
    }
    return kExitOk;
}

int Run(const Options& options) {
    const CString& file = options.args[0];
    if (options.direct != IsAbsolutePath(file)) {
        return Fail(kExitUsage, options.direct ? "FILE must be an absolute path with --direct"
                                               : "FILE must be relative to the home folder "
                                                 "(use --direct for an absolute path)");
    }
    SetModuleFolder(options.home);
    // Logical names use backslashes, whichever separator was typed.
    const CString name = ToLogicalPath(WideToUtf8(file.View()));
    if (options.command == "set") {
        return Set(name, options.direct, options.args[1], options.args[2], options.args[3]);
    }
    return Read(options, name);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return Fail(kExitUsage, kUsage);
    }
    if (!ArgumentCountFits(options)) {
        return Fail(kExitUsage,
                    "unknown command or wrong arguments: " + options.command + "; " + kUsage);
    }
    return Run(options);
}
