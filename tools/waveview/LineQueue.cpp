/*
 * Hands typed lines from the program's thread to the run's thread under one mutex. giveLine queues
 * a line and wakes readLine, close ends the input and wakes every waiter, and open starts taking
 * lines again.
 */
#include "LineQueue.h"

namespace Waveview {

bool LineQueue::readLine(Kiv::String& line) {
    Osk_Common::UniqueLock lock(m_mutex);
    // An ended input answers at once, without reporting the thread as asking.
    if (m_ended)
        return false;
    m_asking = true;
    if (m_changed)
        m_changed(true);
    lock.wait(m_ready, [this] { return !m_lines.empty() || m_ended; });
    m_asking = false;
    if (m_changed)
        m_changed(false);
    // Only close wakes the wait with nothing queued, and it has cleared the queue, so this read
    // fails.
    if (m_lines.empty())
        return false;
    line = Kiv::String(m_lines.front());
    m_lines.pop_front();
    return true;
}

void LineQueue::open() {
    Osk_Common::LockGuard lock(m_mutex);
    m_ended = false;
    m_accepting = true;
}

void LineQueue::close() {
    Osk_Common::LockGuard lock(m_mutex);
    m_ended = true;
    m_accepting = false;
    m_lines.clear();
    m_ready.notify_all();
}

bool LineQueue::giveLine(const std::string& line) {
    Osk_Common::LockGuard lock(m_mutex);
    if (!m_accepting)
        return false;
    m_lines.push_back(line);
    m_ready.notify_all();
    return true;
}

bool LineQueue::isAsking() const {
    Osk_Common::LockGuard lock(m_mutex);
    return m_asking && m_lines.empty() && !m_ended;
}

}  // namespace Waveview
