#pragma once
// Engine events, delivered on the engine's own thread.

#include <Tolvan/Export.h>

#include <Kiv/StringBase.h>

#include <cstdint>

namespace Tolvan {

class TOLVAN_API Event {
public:
    // Type codes.
    enum Type : int {
        Paused = 0,         // a run ended at its time limit or by a break
        BreakpointHit = 1,  // stopped at a breakpoint or condition
        Finished = 2,       // the design has nothing more to simulate
        Output = 3,         // text written by the design
        Restarted = 4,      // back at time 0
        TraceChanged = 5,   // the set of recorded objects changed
        Timeout = 6,        // the engine did not answer in time
        Running = 7,        // a run began
    };

    Event(int type, int64_t time, Kiv::String text = Kiv::String())
        : m_type(type)
        , m_time(time)
        , m_text(std::move(text)) {}

    int getType() const { return m_type; }
    int64_t getTime() const { return m_time; }  // simulation time when sent
    const Kiv::String& getText() const { return m_text; }

private:
    int m_type;
    int64_t m_time;
    Kiv::String m_text;
};

class TOLVAN_API IEventHandler {
public:
    virtual void handleEvent(const Event& event) = 0;
    virtual ~IEventHandler() = default;
};

}  // namespace Tolvan
