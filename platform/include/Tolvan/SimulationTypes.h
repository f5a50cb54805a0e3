#pragma once
// Value types taken and returned by the simulation control.

#include <Kiv/StringBase.h>
#include <Tolvan/Export.h>
#include <Tolvan/Value.h>

#include <cstdint>

namespace Tolvan {

// A design object of the engine: a process, an instance, a signal.
class TOLVAN_API IObject {
public:
    virtual ~IObject() = default;
    virtual Kiv::String getFullName() const = 0;
};

// A scope of the engine (an instance, a block).
class TOLVAN_API IBlock : public IObject {};

struct BreakPoint {
    Kiv::String file;
    int line = 0;
    Kiv::String condition;  // empty: always
};

struct BreakpointListEntry {
    int id = 0;
    BreakPoint breakpoint;
    bool enabled = true;
};

struct ForceCriteria {
    Kiv::String value;
    int radix = RadixDefault;
    int64_t after = 0;         // delay before the force takes hold
    int64_t cancelAfter = -1;  // -1: until released
    int64_t repeatEvery = -1;  // -1: once
};

struct DriverInfo {
    Kiv::String description;
    Kiv::String file;
    int line = 0;
};

struct LoadInfo {
    Kiv::String description;
    Kiv::String file;
    int line = 0;
};

struct Condition {
    Kiv::String expression;
    Kiv::String command;
    Kiv::String label;
};

struct ConditionListEntry {
    int id = 0;
    Condition condition;
};

// Where the engine stands: the time the simulation has reached and texts for the user.
struct EngineStatus {
    int64_t time = 0;        // femtoseconds
    int state = 0;           // the type code of the last engine event
    Kiv::String statusText;  // "Paused", "Running", ...
    Kiv::String detailText;  // what the state came from
};

enum AnnotationType : int { AnnotateMinimum = 0, AnnotateTypical = 1, AnnotateMaximum = 2 };
enum PulseStyle : int { PulseOnEvent = 0, PulseOnDetect = 1 };

}  // namespace Tolvan
