#pragma once
// One wave configuration: the root of the wave object tree, the index that
// finds every registered wave object by ID and owns it, the markers and
// measures, and the selected objects. Used from the viewer's thread only.

#include <Osk_Common/PtrArray.h>
#include <Osk_Model/WVCompound.h>

#include <memory>
#include <utility>
#include <vector>

namespace Osk_Model {

class ConfigurationImp;
class Marker;
class Measure;

class OSK_MODEL_API Configuration : public WVCompound {
public:
    explicit Configuration(const StringBase& name);
    // Destroys every registered wave object; markers and measures are not owned.
    ~Configuration() override;

    // Registers the object (which the configuration then owns); not put in the tree.
    void addWVObject(WVDataObject* obj);
    // Unregisters the object and, first, its descendants; the caller owns them
    // afterwards. False for null or an object that is not registered.
    bool deleteWVObject(WVDataObject* obj);
    // Null for IDs below 1 and unknown IDs. Logarithmic.
    WVDataObject* getWVDataObject(int id) const;
    int getNumRegisteredObjects() const;
    // The registered objects in order of registration; null out of range.
    WVDataObject* getRegisteredObject(int index) const;

    // Unlinks the top-level objects, then destroys every registered object and
    // empties the selection. Markers and measures stay.
    void clear() override;
    int getSize() const override;

    void addMarker(Marker* marker);
    void deleteMarker(Marker* marker);
    void deleteAllMarkers();
    Osk_Common::PtrArray<Marker*>& getMarkers();
    const Osk_Common::PtrArray<Marker*>& getMarkers() const;
    void addMeasure(Measure* measure);
    void deleteMeasure(Measure* measure);
    const Osk_Common::PtrArray<Measure*>& getMeasures() const;

    // The viewer's state saved with the configuration (the cursor, the window
    // in time, ...): names and texts, kept in the order first set.
    using State = std::vector<std::pair<StringBase, StringBase>>;
    // The heights of the rows are not kept here: the writer adds them to the
    // saved state under this name (the builder gives them back to the rows).
    static constexpr const char* kRowHeightsState = "row_heights";
    void setState(const StringBase& name, const StringBase& value);
    // Empty when not set.
    StringBase getState(const StringBase& name) const;
    const State& getStates() const;

    void addSelection(WVDataObject* obj);
    void removeSelection(WVDataObject* obj);
    bool isWVDataObjectSelected(WVDataObject* obj) const;
    void clearAllSelctions();

    // The next object after `start` in tree order whose name (useName) or
    // display name contains the pattern; null after the last. A null start
    // searches from the first object.
    WVDataObject* findNext(const WVDataObject* start, const StringBase& pattern, bool caseSensitive,
                           bool useName) const;
    // The mirror image, backwards.
    WVDataObject* findPrevious(const WVDataObject* start, const StringBase& pattern,
                               bool caseSensitive, bool useName) const;

private:
    std::unique_ptr<ConfigurationImp> m_imp;  // never null
};

}  // namespace Osk_Model
