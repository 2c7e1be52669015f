/*
 * Implements events, mutexes, handle closing and the waits on them, with shared state kept under
 * the one kernel lock and a last error kept per thread. A handle is looked up to a shared object;
 * setting an event or fully releasing a mutex marks it free and signals its waiters, and a woken
 * wait looks at its objects again before it takes anything. Looking and taking are separate steps,
 * so a wait for several objects can test them all before changing one. The classes at the end own
 * a handle and forward to the free functions.
 */
#include "platform/runtime/Sync.h"

#include <memory>
#include <vector>

#include "platform/runtime/Kernel.h"

using namespace platform::detail;

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

// Only looks and changes nothing, so a wait may ask repeatedly. A mutex counts as signalled for
// the thread that already owns it, which lets that thread lock it again without blocking on
// itself.
bool IsSignaled(const KernelObject& object, DWORD tid) {
    switch (object.type) {
        case KernelObject::Type::Event:
            return static_cast<const EventObject&>(object).signaled;
        case KernelObject::Type::Mutex: {
            const auto& m = static_cast<const MutexObject&>(object);
            return m.owner == 0 || m.owner == tid;
        }
        case KernelObject::Type::Thread:
            return static_cast<const ThreadObject&>(object).finished;
    }
    return false;
}

// Takes a signalled object for the waiter; true when it was an abandoned mutex.
bool Acquire(const std::shared_ptr<KernelObject>& object, ThreadState& me) {
    switch (object->type) {
        case KernelObject::Type::Event: {
            auto& e = static_cast<EventObject&>(*object);
            // An auto-reset event is used up by the one wait that takes it; a manual-reset event
            // stays set for the others.
            if (!e.manualReset) {
                e.signaled = false;
            }
            return false;
        }
        case KernelObject::Type::Mutex: {
            auto mutex = std::static_pointer_cast<MutexObject>(object);
            // A new owner starts from count 0 and gets 1 below; a repeated lock by the owner only
            // raises the count, say from 1 to 2, and must not add a second entry to ownedMutexes.
            if (mutex->owner != me.tid) {
                mutex->owner = me.tid;
                mutex->count = 0;
                me.ownedMutexes.push_back(mutex);
            }
            mutex->count++;
            // The abandoned state is reported once: the first thread to take the mutex learns of
            // it, later ones see an ordinary mutex.
            const bool abandoned = mutex->abandoned;
            mutex->abandoned = false;
            return abandoned;
        }
        case KernelObject::Type::Thread:
            return false;
    }
    return false;
}

// Comparing the type tag first is what makes the static cast valid; a handle of another type gives
// nullptr, just like an unknown one.
template <class T>
std::shared_ptr<T> FindTyped(HANDLE handle, KernelObject::Type type) {
    auto object = FindHandle(handle);
    return object && object->type == type ? std::static_pointer_cast<T>(object) : nullptr;
}

// Finds or creates a named object (lock held); `created` tells which.
template <class T>
std::shared_ptr<T> NamedObject(std::unordered_map<std::wstring, std::weak_ptr<T>>& names,
                               LPCWSTR name, bool& created) {
    created = true;
    // Without a name the object is not entered in the map, so no later call can find it and
    // `created` stays true.
    if (!name || !*name) {
        return std::make_shared<T>();
    }
    if (auto existing = names[name].lock()) {
        created = false;
        return existing;
    }
    // The lookup above leaves an empty entry when the name was missing. This sweep removes it
    // along with the names of objects that have died, since the map holds weak references and does
    // not keep an object alive.
    std::erase_if(names, [](auto& entry) { return entry.second.expired(); });
    auto object = std::make_shared<T>();
    names[name] = object;
    return object;
}

// Whether a waiter could take the object now (an event that is set, a mutex nobody owns).
bool IsFree(const KernelObject& object) {
    // A mutex is tested by owner alone, because one held by the asking thread is signalled for
    // that thread but of no use to another waiter.
    return object.type == KernelObject::Type::Mutex
               ? static_cast<const MutexObject&>(object).owner == 0
               : IsSignaled(object, 0);
}

// One thread's wait on its objects (lock held throughout). It joins the objects' waiter lists
// when it first blocks, so that a signal wakes only the threads it can release; whenever it
// looks at the objects it marks their signals seen, and a signal of an object one waiter takes
// that it leaves untaken (it took another object, needs all of them, or gives up) goes on to the
// next waiter, so that no signal is lost while another thread waits for it.
class ObjectWait {
public:
    ObjectWait(ThreadState& me, const std::vector<std::shared_ptr<KernelObject>>& objects)
        : m_me(me), m_objects(objects) {}
    // Must run while the lock is held. A wait that never blocked is in no waiter list and has
    // nothing to hand on.
    ~ObjectWait() {
        if (!m_registered) {
            return;
        }
        // Hands on untaken signals before this thread leaves the lists, whether the wait
        // succeeded, timed out or was left by an exception.
        PassOn();
        for (const auto& object : m_objects) {
            // Removes each entry of this thread, as an object passed twice in one wait has two.
            std::erase_if(object->waiters, [this](const KernelObject::Waiter& waiter) {
                return waiter.thread == &m_me;
            });
        }
    }
    ObjectWait(const ObjectWait&) = delete;
    ObjectWait& operator=(const ObjectWait&) = delete;

    // The thread has just looked at every object.
    void Looked() {
        if (!m_registered) {
            return;
        }
        for (const auto& object : m_objects) {
            for (KernelObject::Waiter& waiter : object->waiters) {
                if (waiter.thread == &m_me) {
                    waiter.seen = object->signals;
                }
            }
        }
    }

    // The thread is about to block again without having taken anything.
    void BeforeBlock() {
        if (!m_registered) {
            m_registered = true;
            for (const auto& object : m_objects) {
                // Starts with the current signal count as seen, because the thread has just looked
                // and found nothing it could take.
                object->waiters.push_back({&m_me, object->signals});
            }
            return;
        }
        PassOn();
    }

private:
    void PassOn() {
        for (const auto& object : m_objects) {
            if (TakenByOne(*object) && IsFree(*object)) {
                WakeNextWaiter(*object, &m_me);
            }
        }
    }

    ThreadState& m_me;
    // A reference, so the vector must outlive the wait; WaitObjects declares it first.
    const std::vector<std::shared_ptr<KernelObject>>& m_objects;
    bool m_registered = false;
};

}  // namespace

namespace platform::detail {

DWORD WaitObjects(const HANDLE* handles, DWORD count, BOOL waitAll, DWORD milliseconds,
                  bool pumpSent) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ThreadState& me = Self();
    // Declared before the lock so that these references are dropped after it is released; the last
    // one to a thread object may join that thread. They also keep the objects alive if their
    // handles are closed during the wait.
    std::vector<std::shared_ptr<KernelObject>> objects;
    Lock lk(K().mutex);
    for (DWORD i = 0; i < count; i++) {
        auto object = FindHandle(handles[i]);
        if (!object) {
            // Every handle is resolved before anything is taken, so a bad one leaves nothing to
            // undo.
            lk.unlock();
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    WaitScope scope(me);
    ObjectWait wait(me, objects);
    // Fixed once, so being woken without getting an object does not lengthen the time-out.
    const std::int64_t deadline = Deadline(milliseconds);
    for (;;) {
        // Sent messages are handled one at a time until none is left, and only then are the
        // objects examined, since handling one may have changed them.
        if (pumpSent && !me.sent.empty()) {
            HandleOneSent(lk, me);
            continue;
        }
        wait.Looked();
        if (waitAll) {
            bool all = true;
            for (auto& o : objects) {
                all = all && IsSignaled(*o, me.tid);
            }
            // Nothing is taken until all objects are available together, so a partly satisfied
            // wait holds none of them.
            if (all) {
                bool abandoned = false;
                for (auto& o : objects) {
                    // Acquire stands on the left so that it runs for each object; the other way
                    // round, the first abandoned mutex would stop the rest from being taken.
                    abandoned = Acquire(o, me) || abandoned;
                }
                return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; i++) {
                if (IsSignaled(*objects[i], me.tid)) {
                    // The lowest signalled index wins. An abandoned mutex at index 2 gives 0x80 +
                    // 2 = 0x82, an ordinary object there gives 2.
                    return (Acquire(objects[i], me) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                }
            }
        }
        // Tested after the objects, so one that is already signalled is taken even when the time
        // is up.
        if (Now() >= deadline) {
            return WAIT_TIMEOUT;
        }
        // The lock is held from the look at the objects up to Block, so no signal can slip in
        // unnoticed between them.
        wait.BeforeBlock();
        Block(lk, me, deadline, WaitKind::Objects);
    }
}

}  // namespace platform::detail

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    Lock lk(K().mutex);
    bool created = false;
    // Events and mutexes have separate name maps, so an event and a mutex may bear the same name.
    auto event = NamedObject(K().namedEvents, name, created);
    if (created) {
        event->manualReset = manualReset != FALSE;
        event->signaled = initialState != FALSE;
    }
    HANDLE handle = AddHandle(event);
    lk.unlock();
    // Success is stored too; otherwise an old ERROR_ALREADY_EXISTS could make a new object look
    // like an existing one.
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL SetEvent(HANDLE event) {
    Lock lk(K().mutex);
    auto e = FindTyped<EventObject>(event, KernelObject::Type::Event);
    if (!e) {
        return FALSE;
    }
    // The state is a flag, not a count: setting an auto-reset event twice before a wait takes it
    // still releases only one wait.
    e->signaled = true;
    SignalObject(*e);
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    Lock lk(K().mutex);
    auto e = FindTyped<EventObject>(event, KernelObject::Type::Event);
    if (!e) {
        return FALSE;
    }
    e->signaled = false;
    return TRUE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    bool created = false;
    auto mutex = NamedObject(K().namedMutexes, name, created);
    if (created && initialOwner) {
        // The object is new and unowned, so this cannot block; it sets count to 1 and records the
        // mutex with the thread.
        Acquire(mutex, me);
    }
    HANDLE handle = AddHandle(mutex);
    lk.unlock();
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

HANDLE OpenMutex(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        return nullptr;
    }
    Lock lk(K().mutex);
    // Uses find, as indexing would add an empty entry for an unknown name. An entry whose mutex
    // has died also gives nullptr.
    auto it = K().namedMutexes.find(name);
    auto mutex = it == K().namedMutexes.end() ? nullptr : it->second.lock();
    return mutex ? AddHandle(mutex) : nullptr;
}

BOOL ReleaseMutex(HANDLE handle) {
    ThreadState& me = Self();
    Lock lk(K().mutex);
    auto mutex = FindTyped<MutexObject>(handle, KernelObject::Type::Mutex);
    if (!mutex || mutex->owner != me.tid || mutex->count == 0) {
        lk.unlock();
        SetLastError(mutex ? ERROR_NOT_OWNER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only the last release frees the mutex: after two locks the first call takes count from 2 to
    // 1 and wakes nobody.
    if (--mutex->count == 0) {
        mutex->owner = 0;
        // Forgets this mutex and clears out entries whose mutex no longer exists.
        std::erase_if(me.ownedMutexes, [&](auto& weak) {
            auto locked = weak.lock();
            return !locked || locked == mutex;
        });
        SignalObject(*mutex);
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> object;  // released after the lock: a thread may be joined
    Lock lk(K().mutex);
    auto it = K().handles.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == K().handles.end()) {
        lk.unlock();
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Moving the reference out leaves erase an empty pointer to destroy, so the object cannot die
    // while the lock is held.
    object = std::move(it->second);
    K().handles.erase(it);
    lk.unlock();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitObjects(&handle, 1, FALSE, milliseconds, false);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    return WaitObjects(handles, count, waitAll, milliseconds, false);
}

// ---- Classes ----------------------------------------------------------------------------------

CSyncObject::~CSyncObject() {
    if (m_hObject) {
        CloseHandle(m_hObject);
    }
}

BOOL CSyncObject::Lock(DWORD timeout) {
    const DWORD result = WaitForSingleObject(m_hObject, timeout);
    // An abandoned mutex counts as locked, because the wait has already made the caller its owner.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED ? TRUE : FALSE;
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCWSTR name, LPSECURITY_ATTRIBUTES sa) {
    // The two flags swap places here: the constructor takes the initial state first, CreateEvent
    // takes manualReset first.
    m_hObject = CreateEvent(sa, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent() {
    // The leading :: selects the free function; without it the method would call itself.
    return ::SetEvent(m_hObject);
}

BOOL CEvent::ResetEvent() {
    return ::ResetEvent(m_hObject);
}

CMutex::CMutex(BOOL initiallyOwn, LPCWSTR name, LPSECURITY_ATTRIBUTES sa) {
    m_hObject = CreateMutex(sa, initiallyOwn, name);
}

BOOL CMutex::Unlock() {
    return ReleaseMutex(m_hObject);
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object) {
    if (initialLock) {
        Lock();
    }
}

CSingleLock::~CSingleLock() {
    // Skipped when the lock was never obtained or has already been given back.
    if (m_locked) {
        Unlock();
    }
}

BOOL CSingleLock::Lock(DWORD timeout) {
    if (!m_object) {
        return FALSE;
    }
    m_locked = m_object->Lock(timeout);
    return m_locked;
}

BOOL CSingleLock::Unlock() {
    if (!m_object || !m_locked) {
        return FALSE;
    }
    // If the object refuses to unlock, m_locked stays TRUE and the call returns FALSE.
    m_locked = m_object->Unlock() ? FALSE : TRUE;
    return m_locked ? FALSE : TRUE;
}
