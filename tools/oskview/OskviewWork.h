#pragma once
// The one way the window waits for work on other threads: the worker sets a
// flag, and a timer on the window's thread looks at it. Nothing of a worker
// goes through Qt, and the window keeps painting and hearing its buttons.

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

namespace Oskview {

// Runs the window's events until `done` holds, or for `timeoutMs` at most
// (negative: no limit); false at the timeout. `done` is called on the
// window's thread.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = -1);

// A function on a thread of its own, started at once. `finished` is emitted
// on the window's thread once it has returned; destroying the work waits for
// the function (a long one is told to stop by its own flag first).
class Work : public QObject {
    Q_OBJECT
public:
    explicit Work(std::function<void()> run, QObject* parent = nullptr);
    ~Work() override;
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    bool isDone() const { return m_done; }
    // Waits for the end as waitUntil does.
    void wait();

Q_SIGNALS:
    void finished();

private:
    std::atomic<bool> m_done{false};
    bool m_told = false;  // `finished` was emitted
    std::thread m_thread;
};

}  // namespace Oskview
