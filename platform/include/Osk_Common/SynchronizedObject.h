#pragma once
// Base class holding one recursive mutex that derived classes lock around their
// operations with a scoped lock. A copy gets its own mutex.

#include <Osk_Common/Export.h>

#include <boost/thread/recursive_mutex.hpp>

namespace Osk_Common {

class OSK_COMMON_API SynchronizedObject {
public:
    using Mutex = boost::recursive_mutex;
    using ScopedLock = boost::recursive_mutex::scoped_lock;

    SynchronizedObject() = default;
    SynchronizedObject(const SynchronizedObject&) {}
    SynchronizedObject& operator=(const SynchronizedObject&) { return *this; }
    virtual ~SynchronizedObject() = default;

    Mutex& getMutex() const { return m_mutex; }

private:
    mutable Mutex m_mutex;
};

}  // namespace Osk_Common
