#include <Osk_Common/Subject.h>

#include <Osk_Common/Observer.h>
#include <Osk_Common/ThreadSafety.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Osk_Common {

// The observer list lives apart from the subject, so that a delivery in
// progress keeps it alive when an observer destroys the subject.
struct Subject::State {
    mutable Mutex mutex;  // protects observers and alive; never held during update
    std::vector<Observer*> observers;
    bool alive = true;

    bool contains(const Observer* o) const {
        return std::find(observers.begin(), observers.end(), o) != observers.end();
    }
};

Subject::Subject()
    : m_state(std::make_shared<State>()) {
}

Subject::Subject(const Subject&)
    : m_state(std::make_shared<State>()) {
}

Subject& Subject::operator=(const Subject&) {
    return *this;
}

Subject::~Subject() {
    LockGuard lock(m_state->mutex);
    m_state->alive = false;
    m_state->observers.clear();
}

void Subject::attach(Observer* observer) {
    if (!observer)
        return;
    LockGuard lock(m_state->mutex);
    if (!m_state->contains(observer))
        m_state->observers.push_back(observer);
}

void Subject::detach(Observer* observer) {
    LockGuard lock(m_state->mutex);
    auto& list = m_state->observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

bool Subject::isAttached(const Observer* observer) const {
    LockGuard lock(m_state->mutex);
    return m_state->contains(observer);
}

int Subject::getNumObservers() const {
    LockGuard lock(m_state->mutex);
    return static_cast<int>(m_state->observers.size());
}

bool Subject::sendEvent(const Event* event) const {
    const std::shared_ptr<State> state = m_state;  // survives the subject
    std::vector<Observer*> snapshot;
    {
        LockGuard lock(state->mutex);
        snapshot = state->observers;
    }
    bool result = true;
    for (Observer* observer : snapshot) {
        {
            // An observer detached (and perhaps destroyed) by an earlier one is
            // skipped; a destroyed subject delivers no further.
            LockGuard lock(state->mutex);
            if (!state->alive || !state->contains(observer))
                continue;
        }
        if (!observer->update(event))
            result = false;
    }
    return result;
}

}  // namespace Osk_Common
