#pragma once
// The lines a person types for the interpreter of a live run: the program's
// thread gives them, the run's thread waits for them. Both programs' consoles
// keep their input here.

#include <Kiv/StringBase.h>
#include <Osk_Common/ThreadSafety.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <string>

namespace Waveview {

class LineQueue {
public:
    // Told, with the queue's lock held, when the run's thread starts (true)
    // or stops (false) waiting for a line: it must not call the queue.
    using AskingChanged = std::function<void(bool asking)>;

    // `accepting`: lines are taken from the start, before any run starts.
    explicit LineQueue(bool accepting, AskingChanged changed = AskingChanged())
        : m_changed(std::move(changed))
        , m_accepting(accepting) {}
    LineQueue(const LineQueue&) = delete;
    LineQueue& operator=(const LineQueue&) = delete;

    // The run's thread: the next line, waiting for it; false once the input
    // has ended. A read before the run's start waits as well: the run's
    // thread may ask before the host says it started.
    bool readLine(Kiv::String& line);
    // A run starts: its input is open again and lines are taken.
    void open();
    // No more lines: lines not read yet are dropped, a waiting read and every
    // later one answer false, and lines given are refused until open().
    void close();
    // The program's side: a line for the interpreter, which reads it when it
    // asks for its next one; false when lines are not taken.
    bool giveLine(const std::string& line);
    // The run's thread waits for a line and none is queued.
    bool isAsking() const;

private:
    const AskingChanged m_changed;
    mutable Osk_Common::Mutex m_mutex;  // protects everything below
    std::condition_variable m_ready;
    bool m_accepting;      // giveLine takes lines
    bool m_ended = false;  // readLine answers false
    bool m_asking = false;
    std::deque<std::string> m_lines;  // given, not yet read
};

}  // namespace Waveview
