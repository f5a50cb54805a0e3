#pragma once
// Base class holding one recursive mutex that derived classes lock around their
// operations with a scoped lock. A copy gets its own mutex. The mutex is a capability of
// clang's thread-safety analysis: fields it guards say OSK_GUARDED_BY(getMutex()).

#include <Osk_Common/Export.h>
#include <Osk_Common/ThreadSafety.h>

namespace Osk_Common {

class OSK_COMMON_API SynchronizedObject {
public:
    using Mutex = RecursiveMutex;
    using ScopedLock = RecursiveLock;

    SynchronizedObject() = default;
    SynchronizedObject(const SynchronizedObject&) {}
    SynchronizedObject& operator=(const SynchronizedObject&) { return *this; }
    virtual ~SynchronizedObject() = default;

    Mutex& getMutex() const OSK_RETURN_CAPABILITY(m_mutex) { return m_mutex; }

private:
    mutable Mutex m_mutex;
};

}  // namespace Osk_Common
