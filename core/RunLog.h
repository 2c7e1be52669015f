#pragma once
// CRunLog: the process-wide run log, a plain text trace with one file per day
// ("Log\YYYYMMDD\run.log" beside the library's module file). Any thread may write; lines above
// the configured level ("ILOGLEVEL" of section "SYSPAR" in "config\QorCAD.cfg") are dropped, and
// old day folders are removed so that the configured number of days ("ILOGLEAVEDAY") remains.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/runtime/Messages.h"
#include "platform/runtime/Metrics.h"
#include "platform/text/CString.h"
#include "platform/text/WinFormat.h"

// The levels the library writes at: problems worth keeping, and the trace of operator commands.
constexpr int kRunLogWarning = 2;
constexpr int kRunLogTrace = 3;

class CRunLog {
public:
    // The one run log, created and initialised on first use (safe from several threads).
    static CRunLog* Instance();

    // Writes one line, "[YYYY-MM-DD hh:mm:ss.mmm]" followed by the formatted message (at most
    // 2046 characters), when level is not above the configured level. Failures are silent: a
    // line that cannot be written is dropped.
    template <typename... Args>
    void Write(int level, const wchar_t* format, const Args&... args) {
        if (level > m_nLevel) {
            return;
        }
        platform::Metrics().CountRunLogLine(level);
        WriteMessage(WinFormatArgs(format, {FormatArg(args)...}));
    }
    // As Write, with C variable arguments (a CString must be passed as GetString()).
    void WriteV(int level, const wchar_t* format, va_list args);

    int GetLevel() const { return m_nLevel; }
    int GetKeepDays() const { return m_nKeepDays; }
    const CString& GetLogFolder() const { return m_strLogFolder; }

    virtual ~CRunLog();
    CRunLog(const CRunLog&) = delete;
    CRunLog& operator=(const CRunLog&) = delete;

protected:
    // The writers' lock, an auto-reset event (tests hold it to see a writer give up).
    HANDLE GetLock() const { return m_hLock; }
    // Reads the settings from a temporary store of "config\QorCAD.cfg" (which rewrites that file
    // in the store's saved form). Only Instance builds the library's log; tests build their own.
    CRunLog();

private:
    void WriteMessage(std::wstring message);
    void CleanUp();

    HANDLE m_hLock = nullptr;
    CString m_strFileName;  // empty: the file is "run.log"
    CString m_strLogFolder;
    int m_nLevel = kRunLogWarning;
    int m_nKeepDays = 99999;
    bool m_bCleaned = false;
    std::int64_t m_tLastClean = 0;
};

// How many day folders survive a clean-up for an "ILOGLEAVEDAY" code: 0 keeps 1, 1 keeps 7,
// 2 and 3 keep 30, 4 (and any other code) keeps 99999, in effect all.
int RunLogKeepDays(int leaveDayCode);
