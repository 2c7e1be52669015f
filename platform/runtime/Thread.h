#pragma once
// Threads of the layer. A thread started here has a handle that is signalled when its function
// has returned (wait for it with WaitForSingleObject or platform::WaitPumpingSent, with a
// time-out if wanted); the system thread is joined when its last handle is closed after it ended.
// Threads started here count for the manual clock (Clock.h): time moves on by itself only while
// every one of them waits.

#include <functional>

#include "platform/runtime/Messages.h"
#include "platform/runtime/Sync.h"

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using AFX_THREADPROC = UINT (*)(LPVOID);

// The layer's id of the calling thread (small, never 0, not reused).
DWORD GetCurrentThreadId();

// Starts `start(parameter)` on a new thread (suspended with CREATE_SUSPENDED, until
// ResumeThread). Returns its handle (close it with CloseHandle) and stores its id in `threadId`.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Lets a suspended thread start. Returns the previous suspend count (1, then 0), or
// 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its function returned. FALSE for a handle
// that is not a thread.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// A thread object as the window framework hands it out.
class CWinThread {
public:
    virtual ~CWinThread();
    // Lets a thread started with CREATE_SUSPENDED run.
    DWORD ResumeThread();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // When TRUE (the default) the object deletes itself, closing its handle, once the thread
    // function has returned; start suspended and clear it to keep waiting on m_hThread safely.
    BOOL m_bAutoDelete = TRUE;
};

// Starts `proc(param)` on a new thread. The priority and stack size are accepted and ignored.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = 0, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES sa = nullptr);

namespace platform {

// Starts `body` on a new thread; the handle is signalled with its result when it returns.
// Close the handle with CloseHandle.
HANDLE StartThread(std::function<DWORD()> body, DWORD* threadId = nullptr);

}  // namespace platform
