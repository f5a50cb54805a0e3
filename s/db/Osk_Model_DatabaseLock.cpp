#include <Osk_Model/DatabaseLock.h>

#include <Osk_Model/IDatabaseList.h>

namespace Osk_Model {

Osk_Common::SynchronizedObject::Mutex& DatabaseLock::getOrderMutex() {
    // Never destroyed: databases closed during static destruction still lock it.
    static auto* const mutex = new Osk_Common::SynchronizedObject::Mutex;
    return *mutex;
}

// The locks are held beyond the constructor, which the analysis cannot follow through a
// class that is not a scoped capability of one mutex.
DatabaseLock::DatabaseLock() OSK_NO_THREAD_SAFETY_ANALYSIS : m_order(getOrderMutex()),
                                                             m_listMutex(nullptr) {
}

DatabaseLock::DatabaseLock(const IDatabaseList& list) OSK_NO_THREAD_SAFETY_ANALYSIS
    : m_order(getOrderMutex()),
      m_listMutex(&list.getMutex()) {
    m_listMutex->lock();
}

DatabaseLock::~DatabaseLock() OSK_NO_THREAD_SAFETY_ANALYSIS {
    if (m_listMutex)
        m_listMutex->unlock();
}

}  // namespace Osk_Model
