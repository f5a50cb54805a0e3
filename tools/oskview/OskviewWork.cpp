/*
 * Runs a function on its own thread and signals the creating thread when it returns, by polling an
 * atomic flag with a timer; waitUntil runs a local event loop until a condition holds or a timeout
 * passes.
 */
#include "OskviewWork.h"

#include <QEventLoop>
#include <QTimer>

namespace Oskview {

namespace {

constexpr int kPollMs = 10;  // how often a flag is looked at: well under a frame

}  // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    // A condition already true returns without running any events.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(kPollMs);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (timeoutMs >= 0)
        limit.start(timeoutMs);
    loop.exec();
    // Checked again so a timeout that coincides with completion still returns true.
    return done();
}

Work::Work(std::function<void()> run, QObject* parent)
    : QObject(parent) {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        // m_told keeps `finished` from being emitted twice.
        if (!m_done || m_told)
            return;
        poll->stop();
        m_told = true;
        Q_EMIT finished();
    });
    poll->start(kPollMs);
    m_thread = std::thread([this, run = std::move(run)] {
        run();
        m_done = true;
    });
}

Work::~Work() {
    // Joined because the thread's lambda uses `this`.
    if (m_thread.joinable())
        m_thread.join();
}

void Work::wait() {
    // m_done also ends the wait, which can return before `finished` is emitted.
    waitUntil([this] { return m_told || m_done; });
}

}  // namespace Oskview
