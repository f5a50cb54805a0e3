#pragma once
// Read access to the data of one result: hierarchy and signal transitions.
// Readers are safe to query from several threads at once.

#include <Kiv/StringBase.h>
#include <Tolvan/Export.h>
#include <Tolvan/Value.h>

#include <cstdint>
#include <vector>

namespace Tolvan {

class IDataObj;
class IScope;

class TOLVAN_API IReader {
public:
    virtual ~IReader() = default;

    // The latest time with data, in femtoseconds.
    virtual int64_t getLatestTime() const = 0;
    // The object of that full name. Never null: a missing object comes back as
    // an object whose type is of class kAbsentTypeId.
    virtual const IDataObj* findDataObject(const Kiv::String& name) const = 0;
    // The root of the design; its children are the top modules.
    virtual const IScope* getTopScope() const = 0;

    // The transitions of obj for the window [start, end): first the transition
    // in effect at start (its time may lie before start), then every later one
    // before end, in time order. With resolution r > 0, transitions closer
    // together than r are merged into one transition whose value is a box, so
    // the result holds about two transitions per r of window at most.
    virtual void getTransitions(const IDataObj* obj, int64_t start, int64_t end, int64_t resolution,
                                const ValueFormat& format, std::vector<Transition>& out) const = 0;
    // The first transition time after `time`; `time` itself when there is none.
    virtual int64_t getNextTransitionTime(const IDataObj* obj, int64_t time) const = 0;
    // The last transition time before `time`; `time` itself when there is none.
    virtual int64_t getPrevTransitionTime(const IDataObj* obj, int64_t time) const = 0;
    // The value in effect at `time`; empty before the first transition.
    virtual void getValue(const IDataObj* obj, int64_t time, const ValueFormat& format,
                          Value& value) const = 0;

    // A vector whose bits are the members' bits in order; its transitions are
    // the merged transitions of the members. The caller gives it back with
    // release().
    virtual const IDataObj* createBusDataObj(const std::vector<const IDataObj*>& members) const = 0;
    // True when a running simulation can record the object.
    virtual bool isTraceable(const IDataObj* obj) const = 0;
    // The result file this reader reads or will write.
    virtual Kiv::String getDataFilePath() const = 0;
    // The decimal exponent of the time unit in femtoseconds (3: picoseconds).
    virtual int getPrecision() const = 0;
};

}  // namespace Tolvan
