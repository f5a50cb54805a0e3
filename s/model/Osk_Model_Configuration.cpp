/*
 * Keeps a configuration's registry of wave objects beside its compound tree, along with markers
 * and measures it does not own, a list of named state values and a selection set. ConfigurationImp
 * holds an index of IDs parallel to the owned object pointers. Registration appends to that index,
 * lookups binary-search it, and deleteWVObject only unregisters. The tree lives in the WVCompound
 * base, which clear and the destructor empty before the registered objects are deleted. findNext
 * and findPrevious collect candidate positions after or before a starting object and ask each
 * candidate's parent to match a substring pattern.
 */
#include <Osk_Model/Configuration.h>

#include <Osk_Model/Marker.h>
#include <Osk_Model/Measure.h>

#include <algorithm>
#include <set>
#include <vector>

namespace Osk_Model {

// Private state of a Configuration. ids and objects stay the same length and are edited together,
// so index i names the same object in both.
class ConfigurationImp {
public:
    std::set<WVDataObject*> selection;  // ordered by address
    // The object index: IDs ascending in registration order (IDs are handed
    // out rising and objects are registered when made), so searched by
    // binary search. Parallel to objects.
    std::vector<int> ids;
    std::vector<WVDataObject*> objects;       // owned
    Osk_Common::PtrArray<Marker*> markers;    // not owned
    Osk_Common::PtrArray<Measure*> measures;  // not owned
    Configuration::State state;

    // Position of the first ID not less than id.
    std::size_t lowerBound(int id) const {
        // Example: with ids {3, 5, 8}, lowerBound(5) is 1 and lowerBound(6) is 2. Callers then
        // compare ids[at] to tell a hit from an insertion point.
        return static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
    }

    // Deletes every registered object and leaves the index empty. Swapping the vector out first
    // empties the index before any destructor runs, so a lookup made while they run finds nothing
    // rather than a freed object.
    void destroyObjects() {
        std::vector<WVDataObject*> doomed;
        doomed.swap(objects);
        ids.clear();
        // Children first is not needed: compounds do not own or touch their
        // children when destroyed.
        for (WVDataObject* obj : doomed)
            delete obj;
    }
};

Configuration::Configuration(const StringBase& name)
    : m_imp(std::make_unique<ConfigurationImp>()) {
    setName(name);
}

// The tree in the WVCompound base is emptied before the registered objects it points to are
// deleted.
Configuration::~Configuration() {
    WVCompound::clear();
    m_imp->destroyObjects();
}

// Null is ignored. The ID is appended without checks, so lowerBound's binary search needs objects
// registered in rising ID order.
void Configuration::addWVObject(WVDataObject* obj) {
    if (!obj)
        return;
    m_imp->ids.push_back(obj->getObjectID());
    m_imp->objects.push_back(obj);
}

// Unregisters obj and, recursively, a compound's children, without deleting any of them, so the
// configuration no longer owns them. Returns false for null or an ID missing from the index; the
// children's results are ignored. Example: with ids {3, 5, 8} and obj of ID 5, at is 1 and both
// vectors lose entry 1.
bool Configuration::deleteWVObject(WVDataObject* obj) {
    if (!obj)
        return false;
    if (auto* compound = dynamic_cast<WVCompound*>(obj)) {
        for (int i = 0; i < compound->getSize(); ++i)
            deleteWVObject(compound->getAt(i));
    }
    const std::size_t at = m_imp->lowerBound(obj->getObjectID());
    if (at == m_imp->ids.size() || m_imp->ids[at] != obj->getObjectID())
        return false;
    m_imp->ids.erase(m_imp->ids.begin() + static_cast<std::ptrdiff_t>(at));
    m_imp->objects.erase(m_imp->objects.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

WVDataObject* Configuration::getWVDataObject(int id) const {
    // IDs below 1 are never searched and give null.
    if (id < 1)
        return nullptr;
    const std::size_t at = m_imp->lowerBound(id);
    if (at == m_imp->ids.size() || m_imp->ids[at] != id)
        return nullptr;
    return m_imp->objects[at];
}

int Configuration::getNumRegisteredObjects() const {
    return static_cast<int>(m_imp->ids.size());
}

// index is a position in registration order, from 0 to getNumRegisteredObjects() - 1. Anything
// else gives null.
WVDataObject* Configuration::getRegisteredObject(int index) const {
    if (index < 0 || index >= getNumRegisteredObjects())
        return nullptr;
    return m_imp->objects[static_cast<std::size_t>(index)];
}

// Same steps as the destructor, then drops the selection, which would otherwise keep pointers to
// the deleted objects.
void Configuration::clear() {
    WVCompound::clear();
    m_imp->destroyObjects();
    m_imp->selection.clear();
}

int Configuration::getSize() const {
    return WVCompound::getSize();
}

// Markers and measures are held but not owned, so remove and clear only unlink them.
void Configuration::addMarker(Marker* marker) {
    m_imp->markers.add(marker);
}
void Configuration::deleteMarker(Marker* marker) {
    m_imp->markers.remove(marker);
}
void Configuration::deleteAllMarkers() {
    m_imp->markers.clear();
}
Osk_Common::PtrArray<Marker*>& Configuration::getMarkers() {
    return m_imp->markers;
}
const Osk_Common::PtrArray<Marker*>& Configuration::getMarkers() const {
    return m_imp->markers;
}
void Configuration::addMeasure(Measure* measure) {
    m_imp->measures.add(measure);
}
void Configuration::deleteMeasure(Measure* measure) {
    m_imp->measures.remove(measure);
}
const Osk_Common::PtrArray<Measure*>& Configuration::getMeasures() const {
    return m_imp->measures;
}

// Names stay unique: a known name has its value replaced in place and a new one is appended, so
// getStates lists names in the order they were first set.
void Configuration::setState(const StringBase& name, const StringBase& value) {
    for (auto& [known, text] : m_imp->state)
        if (known == name) {
            text = value;
            return;
        }
    m_imp->state.emplace_back(name, value);
}

StringBase Configuration::getState(const StringBase& name) const {
    for (const auto& [known, text] : m_imp->state)
        if (known == name)
            return text;
    // An unknown name gives an empty StringBase.
    return StringBase();
}

const Configuration::State& Configuration::getStates() const {
    return m_imp->state;
}

// The selection is a set, so selecting an object twice keeps one entry. It is not checked against
// the registry.
void Configuration::addSelection(WVDataObject* obj) {
    m_imp->selection.insert(obj);
}
void Configuration::removeSelection(WVDataObject* obj) {
    m_imp->selection.erase(obj);
}
bool Configuration::isWVDataObjectSelected(WVDataObject* obj) const {
    return m_imp->selection.count(obj) != 0;
}
void Configuration::clearAllSelctions() {
    m_imp->selection.clear();
}

// Wraps pattern in '*' on both sides so it matches anywhere in a name. With no start, the whole
// configuration is searched from the beginning. Otherwise the candidates are, in order, start's
// first child if start is a compound, then the next sibling of start and of each ancestor below
// this configuration. Each candidate's parent is asked to match from that candidate, and the first
// hit wins. Example: for start B in folder A that holds B then C, with A followed by D, the
// candidates are C then D.
WVDataObject* Configuration::findNext(const WVDataObject* start, const StringBase& pattern,
                                      bool caseSensitive, bool useName) const {
    const StringBase wildcard = StringBase("*") + pattern + "*";
    if (!start)
        return match(nullptr, wildcard, caseSensitive, useName);
    std::vector<WVDataObject*> candidates;
    if (const auto* compound = dynamic_cast<const WVCompound*>(start)) {
        if (compound->getSize() > 0)
            candidates.push_back(compound->getAt(0));
    }
    for (const WVDataObject* x = start; x && x != this; x = x->getParent()) {
        if (WVDataObject* next = x->next())
            candidates.push_back(next);
    }
    for (WVDataObject* c : candidates) {
        if (!c || !c->getParent())
            continue;
        if (WVDataObject* hit = c->getParent()->match(c, wildcard, caseSensitive, useName))
            return hit;
    }
    return nullptr;
}

// Mirror of findNext: the candidates are start's last child, then the previous sibling of start
// and of each ancestor, each searched backward through its parent.
WVDataObject* Configuration::findPrevious(const WVDataObject* start, const StringBase& pattern,
                                          bool caseSensitive, bool useName) const {
    const StringBase wildcard = StringBase("*") + pattern + "*";
    if (!start)
        return matchBackward(nullptr, wildcard, caseSensitive, useName);
    std::vector<WVDataObject*> candidates;
    if (const auto* compound = dynamic_cast<const WVCompound*>(start)) {
        if (compound->getSize() > 0)
            candidates.push_back(compound->getAt(compound->getSize() - 1));
    }
    for (const WVDataObject* x = start; x && x != this; x = x->getParent()) {
        if (WVDataObject* previous = x->previous())
            candidates.push_back(previous);
    }
    for (WVDataObject* c : candidates) {
        if (!c || !c->getParent())
            continue;
        if (WVDataObject* hit = c->getParent()->matchBackward(c, wildcard, caseSensitive, useName))
            return hit;
    }
    return nullptr;
}

}  // namespace Osk_Model
