#pragma once
// Clang thread-safety annotations and the annotated mutex and locks that carry them.
//
// A member written `int m_count OSK_GUARDED_BY(m_mutex);` may only be touched with m_mutex
// held, and a helper declared `void flushLocked() OSK_REQUIRES(m_mutex);` may only be called
// with it held: a clang build with -Wthread-safety checks both. Other compilers see nothing.

#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#if defined(__clang__)
#define OSK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define OSK_THREAD_ANNOTATION(x)
#endif

#define OSK_CAPABILITY(x) OSK_THREAD_ANNOTATION(capability(x))
#define OSK_SCOPED_CAPABILITY OSK_THREAD_ANNOTATION(scoped_lockable)
#define OSK_GUARDED_BY(x) OSK_THREAD_ANNOTATION(guarded_by(x))
#define OSK_PT_GUARDED_BY(x) OSK_THREAD_ANNOTATION(pt_guarded_by(x))
#define OSK_ACQUIRED_BEFORE(...) OSK_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define OSK_ACQUIRED_AFTER(...) OSK_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define OSK_REQUIRES(...) OSK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define OSK_REQUIRES_SHARED(...) OSK_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define OSK_ACQUIRE(...) OSK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define OSK_ACQUIRE_SHARED(...) OSK_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define OSK_RELEASE(...) OSK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define OSK_RELEASE_SHARED(...) OSK_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define OSK_RELEASE_GENERIC(...) OSK_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define OSK_TRY_ACQUIRE(...) OSK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define OSK_TRY_ACQUIRE_SHARED(...)                                                                \
    OSK_THREAD_ANNOTATION(try_acquire_shared_capability(__VA_ARGS__))
#define OSK_EXCLUDES(...) OSK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define OSK_RETURN_CAPABILITY(x) OSK_THREAD_ANNOTATION(lock_returned(x))
#define OSK_NO_THREAD_SAFETY_ANALYSIS OSK_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace Osk_Common {

// A plain (non-recursive) mutex the analysis knows as a capability.
class OSK_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() OSK_ACQUIRE() { m_mutex.lock(); }
    void unlock() OSK_RELEASE() { m_mutex.unlock(); }
    bool try_lock() OSK_TRY_ACQUIRE(true) { return m_mutex.try_lock(); }

private:
    friend class UniqueLock;
    std::mutex m_mutex;
};

// A recursive mutex the analysis knows as a capability. Clang has no re-entrant capability,
// but its analysis looks at one function at a time: taking the mutex again inside a call
// made with it held is not seen, and that is the re-entry these mutexes are for. Taking it
// twice in one function is reported; write such code as two functions.
class OSK_CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() OSK_ACQUIRE() { m_mutex.lock(); }
    void unlock() OSK_RELEASE() { m_mutex.unlock(); }
    bool try_lock() OSK_TRY_ACQUIRE(true) { return m_mutex.try_lock(); }

private:
    friend class RecursiveLock;
    std::recursive_mutex m_mutex;
};

// A shared mutex the analysis knows as a capability: writers hold it alone (lock), readers
// together (lock_shared). It meets the standard's SharedMutex requirements, so that
// std::unique_lock and std::shared_lock can hold it where a lock outlives a scope (a batch of
// appends, a query's lock handed to its caller); the analysis does not follow those.
class OSK_CAPABILITY("mutex") SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock() OSK_ACQUIRE() { m_mutex.lock(); }
    void unlock() OSK_RELEASE() { m_mutex.unlock(); }
    bool try_lock() OSK_TRY_ACQUIRE(true) { return m_mutex.try_lock(); }
    void lock_shared() OSK_ACQUIRE_SHARED() { m_mutex.lock_shared(); }
    void unlock_shared() OSK_RELEASE_SHARED() { m_mutex.unlock_shared(); }
    bool try_lock_shared() OSK_TRY_ACQUIRE_SHARED(true) { return m_mutex.try_lock_shared(); }

private:
    std::shared_mutex m_mutex;
};

// Holds a SharedMutex shared for its scope.
class OSK_SCOPED_CAPABILITY SharedLockGuard {
public:
    explicit SharedLockGuard(SharedMutex& mutex) OSK_ACQUIRE_SHARED(mutex)
        : m_mutex(mutex) {
        m_mutex.lock_shared();
    }
    ~SharedLockGuard() OSK_RELEASE_GENERIC() { m_mutex.unlock_shared(); }
    SharedLockGuard(const SharedLockGuard&) = delete;
    SharedLockGuard& operator=(const SharedLockGuard&) = delete;

private:
    SharedMutex& m_mutex;
};

// Holds a SharedMutex alone for its scope.
class OSK_SCOPED_CAPABILITY ExclusiveLockGuard {
public:
    explicit ExclusiveLockGuard(SharedMutex& mutex) OSK_ACQUIRE(mutex)
        : m_mutex(mutex) {
        m_mutex.lock();
    }
    ~ExclusiveLockGuard() OSK_RELEASE() { m_mutex.unlock(); }
    ExclusiveLockGuard(const ExclusiveLockGuard&) = delete;
    ExclusiveLockGuard& operator=(const ExclusiveLockGuard&) = delete;

private:
    SharedMutex& m_mutex;
};

// Holds a RecursiveMutex for its scope; a condition may wait on it when it is held once.
class OSK_SCOPED_CAPABILITY RecursiveLock {
public:
    explicit RecursiveLock(RecursiveMutex& mutex) OSK_ACQUIRE(mutex)
        : m_lock(mutex.m_mutex) {}
    ~RecursiveLock() OSK_RELEASE() {}
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // Releases early; the destructor then does nothing.
    void unlock() OSK_RELEASE() { m_lock.unlock(); }
    // Releases the mutex while waiting and holds it again on return. Callers test their
    // condition in a loop, where the analysis sees the guarded fields read under the lock.
    void wait(std::condition_variable_any& cv) { cv.wait(m_lock); }

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

// Holds a Mutex for its scope.
class OSK_SCOPED_CAPABILITY LockGuard {
public:
    explicit LockGuard(Mutex& mutex) OSK_ACQUIRE(mutex)
        : m_mutex(mutex) {
        m_mutex.lock();
    }
    ~LockGuard() OSK_RELEASE() { m_mutex.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Mutex& m_mutex;
};

// Holds a Mutex for its scope and lets a condition variable wait on it. A wait releases and
// retakes the mutex inside; to the analysis the capability stays held throughout.
class OSK_SCOPED_CAPABILITY UniqueLock {
public:
    explicit UniqueLock(Mutex& mutex) OSK_ACQUIRE(mutex)
        : m_lock(mutex.m_mutex) {}
    ~UniqueLock() OSK_RELEASE() {}
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;

    // Releases early; the destructor then does nothing.
    void unlock() OSK_RELEASE() { m_lock.unlock(); }

    template <class Predicate> void wait(std::condition_variable& cv, Predicate ready) {
        cv.wait(m_lock, ready);
    }
    // Returns ready() at the end: false when the time ran out first.
    template <class Duration, class Predicate>
    bool waitFor(std::condition_variable& cv, const Duration& timeout, Predicate ready) {
        return cv.wait_for(m_lock, timeout, ready);
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

}  // namespace Osk_Common
