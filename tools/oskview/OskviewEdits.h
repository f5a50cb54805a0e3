#pragma once
// The edit commands of the wave window: what the Signal and Markers menus,
// the context menu and the script commands do to the rows and markers of
// the model shown. No dialog is here: the window asks the user first, a
// script gives its words.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Osk_Model {
class Marker;
class Measure;
class Model;
class WVDataObject;
}  // namespace Osk_Model

namespace Oskview {

class WaveArea;

class Edits {
public:
    using Objects = std::vector<Osk_Model::WVDataObject*>;

    // `model` gives the model shown now (a new one after each open);
    // `modified` is called after every edit.
    Edits(std::function<Osk_Model::Model&()> model, WaveArea& area, std::function<void()> modified);
    ~Edits();
    Edits(const Edits&) = delete;
    Edits& operator=(const Edits&) = delete;

    // The selected rows, top to bottom.
    Objects selected() const;
    // Gives each object this property of its own.
    void setProperty(const Objects& objects, const char* name, const std::string& value);
    // A divider, group or virtual bus shows its label; a signal a name of its own.
    void rename(Osk_Model::WVDataObject* object, const std::string& name);
    // "R G B", 0 to 255 each.
    void setColor(const Objects& objects, const std::string& rgb);
    void setHeight(const Objects& objects, int pixels);
    // A group before the first of the objects, holding them all; null when none was made.
    Osk_Model::WVDataObject* group(const Objects& objects);
    // After `after` (at the end when null).
    // The new divider, after that row; null when none was made.
    Osk_Model::WVDataObject* insertDivider(Osk_Model::WVDataObject* after);
    // A bus of copies of the objects, a row after the row holding the first.
    Osk_Model::WVDataObject* virtualBus(const Objects& objects);
    void remove(const Objects& objects);
    // "name<TAB>value" per selected row, the values at the cursor.
    std::string namesAndValues() const;

    Osk_Model::Marker* addMarker(int64_t time, const std::string& label);
    // The marker nearest to a time; null when there is none.
    Osk_Model::Marker* nearestMarker(int64_t time) const;
    void renameMarker(Osk_Model::Marker* marker, const std::string& label);
    // With the measures that use it.
    void deleteMarker(Osk_Model::Marker* marker);
    // A measure between the markers around a time; false when one of them is missing.
    bool measureAround(int64_t time);

    // The model is about to go: the markers and measures made here go with it.
    void forget();

private:
    void done();

    std::function<Osk_Model::Model&()> m_model;
    WaveArea& m_area;
    std::function<void()> m_modified;
    std::vector<std::unique_ptr<Osk_Model::Marker>> m_markers;
    std::vector<std::unique_ptr<Osk_Model::Measure>> m_measures;
};

}  // namespace Oskview
