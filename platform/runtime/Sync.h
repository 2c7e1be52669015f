#pragma once
// Kernel objects and waits: events (auto- and manual-reset), mutexes (named ones are shared by
// name across the process), and waits with time-outs on the one clock (Clock.h). Thread handles
// (Thread.h) are waited for the same way. Handles are ids into a registry: a closed or unknown
// handle never reaches freed memory, it just fails.

#include <string>

#include "platform/runtime/Messages.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NOT_OWNER = 288;

// The calling thread's last error, set by the calls below that document it.
DWORD GetLastError();
void SetLastError(DWORD error);

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// A new event. With a name that already exists, a new handle to the existing event (its flags
// and state unchanged) and GetLastError() == ERROR_ALREADY_EXISTS. Never fails.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCWSTR name);
// FALSE for a handle that is not an open event.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A new mutex (owned by the caller when `initialOwner`). With a name that already exists, a new
// handle to the existing mutex and GetLastError() == ERROR_ALREADY_EXISTS; ownership is then
// only requested, as Windows does, by waiting.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name);
// A new handle to an existing named mutex, or nullptr.
HANDLE OpenMutex(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// Releases one level of ownership. FALSE (ERROR_NOT_OWNER) when the caller does not own it.
BOOL ReleaseMutex(HANDLE mutex);

// Closes one handle; the object lives on while other handles refer to it. FALSE for an unknown
// handle.
BOOL CloseHandle(HANDLE handle);

// Waits until the object is signalled or `milliseconds` of the clock have passed (INFINITE: no
// limit). WAIT_OBJECT_0 when signalled (an auto-reset event is reset, a mutex becomes owned),
// WAIT_ABANDONED for a mutex whose owner thread ended while owning it (now owned by the caller),
// WAIT_TIMEOUT, or WAIT_FAILED for an unknown handle. Does not handle messages (see
// platform::WaitPumpingSent).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Waits for any (WAIT_OBJECT_0 + index of the first signalled) or all of `count` objects.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- Classes ----------------------------------------------------------------------------------

// Base of the synchronisation classes: owns one handle, closed with the object.
class CSyncObject {
public:
    virtual ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
    // TRUE when the object was acquired within `timeout` ms.
    virtual BOOL Lock(DWORD timeout = INFINITE);
    virtual BOOL Unlock() = 0;
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;

protected:
    CSyncObject() = default;
};

class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCWSTR name = nullptr,
                    LPSECURITY_ATTRIBUTES sa = nullptr);
    BOOL SetEvent();
    BOOL ResetEvent();
    // An event is not released: Unlock does nothing and returns TRUE.
    BOOL Unlock() override { return TRUE; }
};

class CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL initiallyOwn = FALSE, LPCWSTR name = nullptr,
                    LPSECURITY_ATTRIBUTES sa = nullptr);
    BOOL Unlock() override;
};

// Locks a CSyncObject for one scope.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    BOOL Lock(DWORD timeout = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return m_locked; }

private:
    CSyncObject* m_object;
    BOOL m_locked = FALSE;
};
