#pragma once
// The engine's side of a live run as far as a live database uses it: the time
// reached, or the errors an engine gives when it cannot answer. Every other
// control call is refused as an engine refuses what it cannot serve.

#include <Tolvan/Exceptions.h>
#include <Tolvan/RefusingSimulationControl.h>

#include <atomic>

namespace dbtest {

class EngineClock : public Tolvan::RefusingSimulationControl {
public:
    enum class Answer { Time, CommandError, Interrupt };

    Tolvan::EngineStatus getStatus() override {
        switch (answer.load()) {
        case Answer::CommandError:
            throw Tolvan::CommandErrorException("engine busy");
        case Answer::Interrupt:
            throw Orvo::InterruptException();
        case Answer::Time:
            break;
        }
        Tolvan::EngineStatus status;
        status.time = time.load();
        status.statusText = "Paused";
        return status;
    }

    std::atomic<int64_t> time{0};  // femtoseconds reached
    std::atomic<Answer> answer{Answer::Time};
};

}  // namespace dbtest
