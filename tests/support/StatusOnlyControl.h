#pragma once
// A simulation control that only reports a status and records what it is
// asked to trace: where a test needs a live database whose latest time it
// sets, without an engine. Every other call is refused as an engine refuses
// what it cannot serve.

#include <Tolvan/RefusingSimulationControl.h>

#include <vector>

namespace OskTest {

class StatusOnlyControl : public Tolvan::RefusingSimulationControl {
public:
    Tolvan::EngineStatus status;
    mutable std::vector<const Tolvan::IDataObj*> traced;  // objects the model asked to record

    Tolvan::EngineStatus getStatus() override { return status; }
    void ntraceSelectObject(Tolvan::IDataObj* obj, bool select) const override {
        if (select)
            traced.push_back(obj);
    }
};

}  // namespace OskTest
