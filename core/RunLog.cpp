#include "core/RunLog.h"

#include <algorithm>
#include <vector>

#include "core/IniFile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Sync.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

namespace {

constexpr DWORD kLockWaitMs = 10000;
constexpr size_t kMaxMessageChars = 2046;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr const wchar_t* kConfigFile = L"config\\QorCAD.cfg";
constexpr const wchar_t* kDefaultFileName = L"run.log";

// Creates every folder along path up to its last separator, ignoring errors.
void MakeDirs(const CString& path) {
    const int last = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    if (last < 0) {
        return;
    }
    const CString folder = path.Left(last + 1);
    if (FolderExists(folder)) {
        return;
    }
    for (int i = 0; i < folder.GetLength(); ++i) {
        if (IsPathSeparator(folder[i])) {
            CreateFolder(folder.Left(i));
        }
    }
}

// The file was opened in text mode: every LF of the line reaches the disk as CR LF.
std::wstring TextModeLine(std::wstring line) {
    if (line.find(L'\n') == std::wstring::npos) {
        return line;
    }
    std::wstring converted;
    converted.reserve(line.size() + 8);
    for (wchar_t ch : line) {
        if (ch == L'\n') {
            converted.push_back(L'\r');
        }
        converted.push_back(ch);
    }
    return converted;
}

}  // namespace

int RunLogKeepDays(int leaveDayCode) {
    switch (leaveDayCode) {
        case 0:
            return 1;
        case 1:
            return 7;
        case 2:
        case 3:
            return 30;
        default:
            // 4, and codes no release defined: keep everything rather than delete on a guess.
            return 99999;
    }
}

CRunLog* CRunLog::Instance() {
    static CRunLog log;
    return &log;
}

CRunLog::CRunLog() {
    m_hLock = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    const CString modulePath = GetModuleFilePath();
    const int last = std::max(modulePath.ReverseFind(L'\\'), modulePath.ReverseFind(L'/'));
    m_strLogFolder = modulePath.Left(std::max(last, 0)) + L"\\Log\\";
    {
        const CIniFile config(kConfigFile, false);
        m_nLevel = config.GetInt(L"SYSPAR", L"ILOGLEVEL", kRunLogWarning);
        m_nKeepDays = RunLogKeepDays(config.GetInt(L"SYSPAR", L"ILOGLEAVEDAY", 4));
    }
    m_bCleaned = false;
    m_tLastClean = CTime::GetCurrentTime().GetTime();
}

CRunLog::~CRunLog() {
    CloseHandle(m_hLock);
}

void CRunLog::WriteV(int level, const wchar_t* format, va_list args) {
    if (level > m_nLevel) {
        return;
    }
    platform::Metrics().CountRunLogLine(level);
    WriteMessage(WinFormatV(format, args));
}

void CRunLog::WriteMessage(std::wstring message) {
    if (WaitForSingleObject(m_hLock, kLockWaitMs) != WAIT_OBJECT_0) {
        // A writer that never released the lock must not block the log for ever.
        SetEvent(m_hLock);
        return;
    }
    if (message.size() > kMaxMessageChars) {
        message.resize(kMaxMessageChars);
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::wstring line =
        WinFormat(L"[%04d-%02d-%02d %02d:%02d:%02d.%03d]", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, now.wMilliseconds) +
        message;
    const CString path = m_strLogFolder +
                         CString(WinFormat(L"%04d%02d%02d", now.wYear, now.wMonth, now.wDay)) +
                         L"\\";
    const CString file =
        path + (m_strFileName.IsEmpty() ? CString(kDefaultFileName) : m_strFileName);
    const std::int64_t seconds = CTime(now).GetTime();
    if (!m_bCleaned) {
        // The clean-up counts the current day's folder, so it is made first.
        MakeDirs(path);
        CleanUp();
        m_bCleaned = true;
        m_tLastClean = seconds;
    } else if (m_tLastClean + kSecondsPerDay < seconds) {
        m_bCleaned = false;
    }
    // The day folder almost always exists: it is made when the first append finds it missing,
    // rather than looked up before every line.
    const std::string bytes = WideToAnsi(TextModeLine(line));
    if (!AppendLine(file, bytes)) {
        MakeDirs(path);
        AppendLine(file, bytes);
    }
    SetEvent(m_hLock);
}

void CRunLog::CleanUp() {
    std::vector<CString> days;
    for (const FolderEntry& entry : ListFolder(m_strLogFolder)) {
        if (entry.isFolder) {
            days.push_back(entry.name);
        }
    }
    if (static_cast<int>(days.size()) <= m_nKeepDays) {
        return;
    }
    const size_t removeCount = days.size() - static_cast<size_t>(m_nKeepDays);
    for (size_t i = 0; i < removeCount; ++i) {
        const CString folder = m_strLogFolder + days[i];
        for (const FolderEntry& entry : ListFolder(folder)) {
            if (!entry.isFolder) {
                RemoveFile(folder + L"\\" + entry.name);
            }
        }
        // A folder that still holds sub-folders stays.
        RemoveFolder(folder);
    }
}
