/*
 * Tests Subject delivery of an Event to attached Observers in attach order. Delivery goes on after
 * a refusal and returns false if any observer answered false. Observers may detach, attach,
 * destroy each other, destroy the subject or send again during delivery, and attach/detach may run
 * on another thread. Also checks that a copied SynchronizedObject gets its own recursive mutex.
 */
#include <Osk_Common/Subject.h>

#include <Osk_Common/Event.h>
#include <Osk_Common/Observer.h>
#include <Osk_Common/SynchronizedObject.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Osk_Common::Event;
using Osk_Common::Observer;
using Osk_Common::Subject;

namespace {

// Records each delivery into a shared log and runs an action on it.
class Probe : public Observer {
public:
    Probe(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log) {}
    // Logs the name before running the action, so the log shows who was called even when the
    // action tears things down.
    bool update(const Event*) override {
        m_log.push_back(m_name);
        if (action)
            action();
        return answer;
    }
    std::function<void()> action;
    bool answer = true;

private:
    std::string m_name;
    // Held by reference: the log must outlive the probe.
    std::vector<std::string>& m_log;
};

}  // namespace

TEST(SubjectTest, DeliversToEveryObserverAndAnswersFalseOnAnyRefusal) {
    std::vector<std::string> log;
    Subject s;
    Probe a("a", log), b("b", log), c("c", log);
    s.attach(&a);
    s.attach(&b);
    s.attach(&b);  // once only
    s.attach(&c);
    const Event e;
    EXPECT_TRUE(s.sendEvent(&e));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));

    b.answer = false;
    log.clear();
    EXPECT_FALSE(s.sendEvent(&e));
    EXPECT_EQ(log.size(), 3u);  // a refusal does not stop delivery

    s.detach(&b);
    log.clear();
    EXPECT_TRUE(s.sendEvent(&e));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST(SubjectTest, ObserversMayDetachAndAttachDuringDelivery) {
    std::vector<std::string> log;
    Subject s;
    Probe a("a", log), b("b", log), c("c", log), late("late", log);
    s.attach(&a);
    s.attach(&b);
    s.attach(&c);
    // a detaches itself and c, and attaches a newcomer.
    a.action = [&] {
        s.detach(&a);
        s.detach(&c);
        s.attach(&late);
    };
    const Event e;
    s.sendEvent(&e);
    // c was detached before its turn; the newcomer was not attached when delivery began.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    s.sendEvent(&e);
    // a and c are gone, and the newcomer, attached last, comes after b.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "late"}));
}

TEST(SubjectTest, AnObserverDestroyedByAnEarlierOneIsNotCalled) {
    std::vector<std::string> log;
    Subject s;
    Probe a("a", log);
    auto b = std::make_unique<Probe>("b", log);
    s.attach(&a);
    s.attach(b.get());
    a.action = [&] {
        s.detach(b.get());
        // b is detached before it is destroyed, so the subject may not touch the pointer
        // afterwards.
        b.reset();
    };
    const Event e;
    s.sendEvent(&e);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST(SubjectTest, SubjectDestroyedDuringDeliveryStopsSafely) {
    std::vector<std::string> log;
    auto s = std::make_unique<Subject>();
    Probe a("a", log), b("b", log);
    s->attach(&a);
    s->attach(&b);
    a.action = [&] { s.reset(); };  // the owner tears the subject down
    const Event e;
    // `s` becomes null inside the delivery, so the call goes through a saved raw pointer.
    Subject* raw = s.get();
    // No observer refused, so true comes back even though delivery stopped early.
    EXPECT_TRUE(raw->sendEvent(&e));
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(s, nullptr);
}

TEST(SubjectTest, NestedDeliveryFromAnObserver) {
    std::vector<std::string> log;
    Subject s;
    Probe a("a", log), b("b", log);
    s.attach(&a);
    s.attach(&b);
    bool nested = false;
    const Event e;
    a.action = [&] {
        if (!nested) {
            nested = true;
            s.sendEvent(&e);
        }
    };
    s.sendEvent(&e);
    // The inner delivery finishes (a, b) before the outer one goes on to b, giving a, a, b, b.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b", "b"}));
}

TEST(SubjectTest, AttachAndSendFromSeveralThreads) {
    Subject s;
    // logA is only written by deliveries on this thread.
    std::vector<std::string> logA, logB;
    Probe a("a", logA);
    s.attach(&a);
    // The other thread's observer outlives every delivery: detach does not wait for a
    // delivery in progress on another thread.
    std::vector<std::string> logP;
    Probe p("p", logP);
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i) {
            s.attach(&p);
            s.detach(&p);
        }
    });
    const Event e;
    for (int i = 0; i < 2000; ++i)
        s.sendEvent(&e);
    other.join();
    // The other thread's attach/detach churn must not cost a any of the 2000 deliveries.
    EXPECT_EQ(logA.size(), 2000u);
}

TEST(SynchronizedObjectTest, CopyHasItsOwnRecursiveMutex) {
    Osk_Common::SynchronizedObject a;
    Osk_Common::SynchronizedObject b(a);
    EXPECT_NE(&a.getMutex(), &b.getMutex());
    Osk_Common::SynchronizedObject::ScopedLock outer(a.getMutex());
    // Locking the same mutex twice on one thread works only because it is recursive.
    Osk_Common::SynchronizedObject::ScopedLock inner(a.getMutex());  // recursive
    // Although a's mutex is held twice, b's is separate and free, so try_lock succeeds and must be
    // undone.
    EXPECT_TRUE(b.getMutex().try_lock());
    b.getMutex().unlock();
}
