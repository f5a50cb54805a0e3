#include <Osk_Model/DatabaseLock.h>

#include <Osk_Model/IDatabaseList.h>

namespace Osk_Model {

Osk_Common::SynchronizedObject::Mutex& DatabaseLock::getOrderMutex() {
    // Never destroyed: databases closed during static destruction still lock it.
    static auto* const mutex = new Osk_Common::SynchronizedObject::Mutex;
    return *mutex;
}

DatabaseLock::DatabaseLock()
    : m_order(getOrderMutex())
    , m_listMutex(nullptr) {
}

DatabaseLock::DatabaseLock(const IDatabaseList& list)
    : m_order(getOrderMutex())
    , m_listMutex(&list.getMutex()) {
    m_listMutex->lock();
}

DatabaseLock::~DatabaseLock() {
    if (m_listMutex)
        m_listMutex->unlock();
}

}  // namespace Osk_Model
