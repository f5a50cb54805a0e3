/*
 * Applies the window's edits to whichever model is current, fetched through m_model on each call
 * because each open brings a new one. Every edit that goes through ends in done(), which refreshes
 * the wave area and then calls the modified callback. An edit that fails returns early and skips
 * it. The model holds raw pointers to the markers and measures made here, while this class owns
 * them in m_markers and m_measures. deleteMarker takes them out of the model before freeing them,
 * and forget frees them only when the model is about to go.
 */
#include "OskviewEdits.h"

#include "OskviewWaveArea.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Measure.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDataObject.h>
#include <WaveView.h>

#include <algorithm>
#include <cstdlib>

using Osk_Model::StringBase;
using Osk_Model::WVDataObject;

namespace Oskview {

Edits::Edits(std::function<Osk_Model::Model&()> model, WaveArea& area,
             std::function<void()> modified)
    : m_model(std::move(model))
    , m_area(area)
    , m_modified(std::move(modified)) {
}

Edits::~Edits() = default;

// The area is refreshed first, so the modified callback already sees the new rows.
void Edits::done() {
    m_area.refresh();
    m_modified();
}

// Walks the layout view's rows in display order, so the result runs top to bottom.
Edits::Objects Edits::selected() const {
    Objects objects;
    const auto view = m_area.layoutView();
    const Osk_Model::Configuration* configuration = m_model().getConfiguration();
    for (const Waveview::WaveView::Row& row : view->getRows())
        if (configuration->isWVDataObjectSelected(row.object))
            objects.push_back(row.object);
    return objects;
}

void Edits::setProperty(const Objects& objects, const char* name, const std::string& value) {
    for (WVDataObject* object : objects)
        setOwnProperty(object, name, value);
    done();
}

void Edits::rename(WVDataObject* object, const std::string& name) {
    // A row whose DisplayName is "label" shows its label property, so the label is changed. Any
    // other row gets CustomName and is switched to show it.
    if (object->getPropertyValue("DisplayName") == "label") {
        setOwnProperty(object, "label", name);
    } else {
        setOwnProperty(object, "CustomName", name);
        setOwnProperty(object, "DisplayName", "CustomName");
    }
    done();
}

void Edits::setColor(const Objects& objects, const std::string& rgb) {
    for (WVDataObject* object : objects) {
        // Both are set, so the row turns the custom colour on and holds its value.
        setOwnProperty(object, "UseCustomSignalColor", "true");
        setOwnProperty(object, "CustomSignalColor", rgb);
    }
    done();
}

void Edits::setHeight(const Objects& objects, int pixels) {
    // Goes through setProperty, so done() runs once for all the objects.
    setProperty(objects, "CellHeight", std::to_string(pixels));
}

// On an empty list, or when the group can't be made or placed, nothing is refreshed and null comes
// back.
WVDataObject* Edits::group(const Objects& objects) {
    if (objects.empty())
        return nullptr;
    Osk_Model::Model& model = m_model();
    WVDataObject* group = model.getWVDataObject(model.createSpecialWVObject("WVGroup"));
    // The group is placed at objects[0] while that object still stands there. After that the
    // objects are taken out and put into the group at index 0, in the order given.
    if (!group || !model.addWVObject(group, objects[0], -1))
        return nullptr;
    for (WVDataObject* object : objects)
        model.removeWVObject(object);
    model.addWVObject(objects, group, 0);
    // Expanded, so the moved rows stay visible inside the group.
    setOwnProperty(group, "Expanded", "true");
    done();
    return group;
}

WVDataObject* Edits::insertDivider(WVDataObject* after) {
    Osk_Model::Model& model = m_model();
    // The divider is added at offset 1 from `after`, that is, just after it.
    WVDataObject* divider = model.getWVDataObject(model.createSpecialWVObject("WVDivider"));
    if (!divider)
        return nullptr;
    model.addWVObject(divider, after, 1);
    done();
    return divider;
}

WVDataObject* Edits::virtualBus(const Objects& objects) {
    if (objects.empty())
        return nullptr;
    Osk_Model::Model& model = m_model();
    // The bus is a row of its own after the row that holds the first bit
    // (the bits may be elements of a vector).
    WVDataObject* holder = objects[0];
    // Climbs until the holder is a direct child of the configuration, or has no parent. A bit
    // inside a vector at the top level gives the vector, so the bus lands after the vector's row
    // and not inside it.
    while (holder->getParent() &&
           holder->getParent() != static_cast<Osk_Model::WVCompound*>(model.getConfiguration()))
        holder = holder->getParent();
    WVDataObject* bus = model.getWVDataObject(model.createSpecialWVObject("WVVBus"));
    if (!bus || !model.addWVObject(bus, holder, 1))
        return nullptr;
    // The bus holds copies of the bits: the signals stay where they are.
    Objects bits;
    // A clone that fails is skipped, so the bus can hold fewer bits than were given.
    for (WVDataObject* object : objects)
        if (WVDataObject* copy = model.cloneWVObject(object))
            bits.push_back(copy);
    model.addWVObject(bits, bus, 0);
    done();
    return bus;
}

void Edits::remove(const Objects& objects) {
    Osk_Model::Model& model = m_model();
    for (WVDataObject* object : objects) {
        // Dropped from the selection first, so the selection never names a row that has been
        // removed.
        model.getConfiguration()->removeSelection(object);
        model.removeWVObject(object);
    }
    done();
}

// One "name<TAB>value" line per selected row, joined by newlines with none at the end. Values are
// taken at the cursor in the area's default radix.
std::string Edits::namesAndValues() const {
    Osk_Model::Model& model = m_model();
    std::string lines;
    for (WVDataObject* object : selected()) {
        const std::string value = Waveview::valueText(
            model.getValue(object, m_area.getCursor(), m_area.getDefaultRadix()));
        if (!lines.empty())
            lines += '\n';
        lines += Osk_Model::ModelHelper::getDisplayName(object).str() + '\t' + value;
    }
    return lines;
}

Osk_Model::Marker* Edits::addMarker(int64_t time, const std::string& label) {
    // This class keeps the marker; the model gets only its pointer.
    m_markers.push_back(std::make_unique<Osk_Model::Marker>(time, StringBase(label)));
    m_model().addMarker(m_markers.back().get());
    done();
    return m_markers.back().get();
}

Osk_Model::Marker* Edits::nearestMarker(int64_t time) const {
    Osk_Model::Marker* best = nullptr;
    // The strict < keeps the earlier of two markers at the same distance. With markers at 10 and
    // 30 in that order, time 20 gives 10.
    for (Osk_Model::Marker* marker : m_model().getConfiguration()->getMarkers())
        if (!best || std::llabs(marker->getTime() - time) < std::llabs(best->getTime() - time))
            best = marker;
    return best;
}

void Edits::renameMarker(Osk_Model::Marker* marker, const std::string& label) {
    marker->setLabel(StringBase(label));
    done();
}

void Edits::deleteMarker(Osk_Model::Marker* marker) {
    Osk_Model::Model& model = m_model();
    // Measures of the marker go with it.
    std::vector<Osk_Model::Measure*> measures;
    for (Osk_Model::Measure* measure : model.getConfiguration()->getMeasures())
        if (measure->usesMarker(marker))
            measures.push_back(measure);
    for (Osk_Model::Measure* measure : measures) {
        // Each measure leaves the model before its owner here is freed, so the model never holds a
        // freed pointer. The marker follows in the same order.
        model.deleteMeasure(measure);
        m_measures.erase(std::remove_if(m_measures.begin(), m_measures.end(),
                                        [&](const auto& m) { return m.get() == measure; }),
                         m_measures.end());
    }
    model.deleteMarker(marker);
    m_markers.erase(std::remove_if(m_markers.begin(), m_markers.end(),
                                   [&](const auto& m) { return m.get() == marker; }),
                    m_markers.end());
    done();
}

bool Edits::measureAround(int64_t time) {
    Osk_Model::Model& model = m_model();
    Osk_Model::Marker* before = nullptr;
    Osk_Model::Marker* after = nullptr;
    for (Osk_Model::Marker* marker : model.getConfiguration()->getMarkers()) {
        // before is the latest marker at or before the time; after is the earliest strictly after
        // it. Markers 10, 20 and 40 with time 20 give 20 and 40.
        if (marker->getTime() <= time && (!before || marker->getTime() > before->getTime()))
            before = marker;
        if (marker->getTime() > time && (!after || marker->getTime() < after->getTime()))
            after = marker;
    }
    if (!before || !after)
        return false;
    // The measure gets an empty label and 0 for its last argument. Like markers, it is owned here.
    m_measures.push_back(std::make_unique<Osk_Model::Measure>(before, after, StringBase(), 0));
    model.addMeasure(m_measures.back().get());
    done();
    return true;
}

// Frees the objects without touching the model, which is on its way out and still holds pointers
// to them.
void Edits::forget() {
    m_markers.clear();
    m_measures.clear();
}

}  // namespace Oskview
