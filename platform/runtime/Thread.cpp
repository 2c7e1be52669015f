#include "platform/runtime/Thread.h"

#include <cstdio>
#include <exception>
#include <system_error>

#include "platform/runtime/Kernel.h"

using namespace platform::detail;

namespace {

// The life of a thread started here: wait while suspended, run, then leave the layer and
// signal the handle in one step, so that no one sees the process quiescent in between.
void ThreadMain(std::shared_ptr<ThreadObject> self, std::shared_ptr<ThreadState> state,
                std::function<DWORD()> body) {
    AdoptThreadState(state);
    {
        Lock lk(K().mutex);
        while (!self->launched || self->suspended) {
            Block(lk, *state, kNoDeadline, WaitKind::Objects);
        }
    }
    DWORD exitCode = 0;
    try {
        exitCode = body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "markui: thread %u ended by an exception: %s\n", state->tid, e.what());
        exitCode = 1;
    } catch (...) {
        std::fprintf(stderr, "markui: thread %u ended by an exception\n", state->tid);
        exitCode = 1;
    }
    body = nullptr;  // what the function captured dies on its own thread, before the signal
    AdoptThreadState(nullptr);
    ThreadExit(state, [&] {
        self->finished = true;
        self->exitCode = exitCode;
        SignalObject(*self);
    });
    self.reset();  // may be the last reference: then the object detaches this thread
}

HANDLE Start(std::function<DWORD()> body, bool suspended, DWORD* threadId) {
    ThreadState& me = Self();
    auto object = std::make_shared<ThreadObject>();
    std::shared_ptr<ThreadState> state;
    HANDLE handle;
    {
        Lock lk(K().mutex);
        // The starter launches the new thread, may resume it and will talk to it: it is a thread
        // of the layer from now on. Were it not counted, the new thread waiting for its launch or
        // for an event the starter is about to set would look like every thread waiting for
        // ever.
        MakePersistent(me);
        state = CreateThreadState();
        object->tid = state->tid;
        object->suspended = suspended;
        handle = AddHandle(object);
    }
    try {
        object->thread = std::thread(ThreadMain, object, state, std::move(body));
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "markui: cannot start a thread: %s\n", e.what());
        ThreadExit(state, [&] {
            object->finished = true;
            object->exitCode = 1;
            SignalObject(*object);
        });
        CloseHandle(handle);
        return nullptr;
    }
    {
        Lock lk(K().mutex);
        object->launched = true;
        Wake(*state);
    }
    if (threadId) {
        *threadId = object->tid;
    }
    return handle;
}

}  // namespace

DWORD GetCurrentThreadId() {
    return Self().tid;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Start([start, parameter] { return start(parameter); },
                 (creationFlags & CREATE_SUSPENDED) != 0, threadId);
}

DWORD ResumeThread(HANDLE thread) {
    Lock lk(K().mutex);
    auto object = FindHandle(thread);
    if (!object || object->type != KernelObject::Type::Thread) {
        return 0xFFFFFFFF;
    }
    auto& t = static_cast<ThreadObject&>(*object);
    if (!t.suspended) {
        return 0;
    }
    t.suspended = false;
    if (ThreadState* started = FindThread(t.tid)) {
        Wake(*started);
    }
    lk.unlock();  // `object` may be the last reference; it is released without the lock
    return 1;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    Lock lk(K().mutex);
    auto object = FindHandle(thread);
    if (!object || object->type != KernelObject::Type::Thread || !exitCode) {
        return FALSE;
    }
    auto& t = static_cast<ThreadObject&>(*object);
    *exitCode = t.finished ? t.exitCode : STILL_ACTIVE;
    lk.unlock();
    return TRUE;
}

CWinThread::~CWinThread() {
    if (m_hThread) {
        CloseHandle(m_hThread);
    }
}

DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES) {
    if (!proc) {
        return nullptr;
    }
    auto* thread = new CWinThread;
    // Started suspended so the object is complete before the function can end and delete it.
    HANDLE handle = Start(
        [thread, proc, param]() -> DWORD {
            const UINT code = proc(param);
            if (thread->m_bAutoDelete) {
                delete thread;
            }
            return code;
        },
        true, &thread->m_nThreadID);
    if (!handle) {
        delete thread;
        return nullptr;
    }
    thread->m_hThread = handle;
    if ((createFlags & CREATE_SUSPENDED) == 0) {
        ::ResumeThread(handle);
    }
    return thread;
}

namespace platform {

HANDLE StartThread(std::function<DWORD()> body, DWORD* threadId) {
    return Start(std::move(body), false, threadId);
}

}  // namespace platform
