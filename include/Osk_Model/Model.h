#pragma once
// The model of one wave window: owns its configuration and its database
// references, creates and binds wave objects, edits the tree, answers marker
// and signal data queries, reads and writes ".wcfg" files, and tells its
// observers what changed. Used from the viewer's thread only; takes no locks.
//
// Rows are made from absolute names ("@db/path", or "/path" in the database
// of the automatic reference) and bound at once: the row finds its data
// object by name, and a name that is not found or not traced writes a
// "WARNING: " line to the console and makes no row. Making registers a row;
// addWVObject shows it:
// ```
// Osk_Model::Model model(databases, console);
// model.getDbRefList().getAutoDbRef();            // connect to the active database
// Osk_Model::WVDataObject* clk = model.getWVDataObject(model.createWVObject("/top/clk"));
// Osk_Model::WVDataObject* count = model.getWVDataObject(model.createWVObject("/top/count"));
// model.addWVObject(clk, nullptr, 0);             // null ref: append to the top level
// model.addWVObject(count, clk, -1);              // just before clk
// std::vector<Tolvan::Transition> changes;
// model.getTransitions(count, 0, model.getLatestTime(), 1, Tolvan::ValueFormat(), changes);
// model.write("window.wcfg");
// ```
// When a referenced database closes the model sends DisconnectedEvent; when a
// reference connects again (or a live database turns into its result file) it
// binds every row anew and sends UpdateEvent.

#include <Osk_Common/Event.h>
#include <Osk_Common/PtrArray.h>
#include <Osk_Common/StringArray.h>
#include <Osk_Common/Subject.h>
#include <Osk_Model/Export.h>
#include <Tolvan/Value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Tolvan {
class IConsole;
class IDataObj;
class IReader;
}  // namespace Tolvan

namespace Osk_Model {

class Configuration;
class DbRefList;
class IDatabase;
class IDatabaseList;
class IReporter;
class Marker;
class Measure;
class ModelImp;
class WVCompound;
class WVDataObject;
class ZoomLevel;

class OSK_MODEL_API Model : public Osk_Common::Subject {
public:
    // Base of every model event.
    class OSK_MODEL_API Event : public Osk_Common::Event {};
    // Something in the configuration changed; redraw from the data.
    class OSK_MODEL_API UpdateEvent : public Event {};
    class OSK_MODEL_API RefreshEvent : public Event {};
    // Markers or measures changed.
    class OSK_MODEL_API VerticalItemsChangedEvent : public Event {};
    // A database reference disconnected.
    class OSK_MODEL_API DisconnectedEvent : public Event {};
    class OSK_MODEL_API ObjectDeletedEvent : public Event {
    public:
        explicit ObjectDeletedEvent(WVDataObject* obj = nullptr)
            : m_obj(obj) {}
        WVDataObject* getObject() const { return m_obj; }

    private:
        WVDataObject* m_obj;
    };
    // Sent by the configuration builder while it works.
    class OSK_MODEL_API processEvent : public Event {
    public:
        explicit processEvent(bool process = true)
            : m_process(process) {}
        bool getProcess() const { return m_process; }

    private:
        bool m_process;
    };
    class OSK_MODEL_API StartProgressBarEvent : public Event {
    public:
        explicit StartProgressBarEvent(int maximum = 100)
            : m_maximum(maximum) {}
        int getMaximum() const { return m_maximum; }

    private:
        int m_maximum;
    };
    class OSK_MODEL_API SetProgressBarValueEvent : public Event {
    public:
        explicit SetProgressBarValueEvent(int value = 1)
            : m_value(value) {}
        int getValue() const { return m_value; }

    private:
        int m_value;
    };
    class OSK_MODEL_API HideProgressBarEvent : public Event {};

    Model(IDatabaseList& databases, Tolvan::IConsole& console);
    // Destroys the configuration with all its wave objects, then the references.
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    Configuration* getConfiguration() const;
    DbRefList& getDbRefList();
    const DbRefList& getDbRefList() const;
    WVDataObject* getWVDataObject(int id) const;
    bool isModified() const { return false; }

    // "@db/path" into "db" and "/path"; a name without "@" and "/" is a path
    // in the automatic reference (empty database name).
    static void splitAbsoluteName(const StringBase& absolute, StringBase& dbName,
                                  StringBase& objName);
    static StringBase composeAbsoluteName(const IDatabase* db, const StringBase& name);

    // The objects of the configuration whose name equals `name`, depth first.
    Osk_Common::PtrArray<WVDataObject*> find(const StringBase& name);
    // The finest time step of the referenced databases, as a zoom level.
    const ZoomLevel& getPrecision() const;

    // Creating wave objects: they are registered but not put in the tree.
    int createWVObject(const StringBase& absoluteName) const;
    void createWVObject(const Osk_Common::StringArray& absoluteNames, std::vector<int>& ids) const;
    void createWVObject(const Osk_Common::PtrArray<const Tolvan::IDataObj*>& dataObjects,
                        std::vector<int>& ids) const;
    // An object without data (divider, group, virtual bus) by factory class name.
    int createSpecialWVObject(const StringBase& className) const;
    // A registered, bound deep copy; not in the tree.
    WVDataObject* cloneWVObject(WVDataObject* obj) const;
    // Adds the traced objects of the automatic reference's design, 1000 at most.
    void addTracedObjects();
    // The signals that addTracedObjects adds for a design, in its order: at
    // each scope, the traced signals of its child scopes; 1000 at most.
    static std::vector<const Tolvan::IDataObj*> tracedObjects(const Tolvan::IReader& reader);

    // Tree editing. `where`: 0 first child of ref, 1 after ref, -1 before ref;
    // a null ref appends to the configuration. False when ref takes no
    // children (0), has no parent (1, -1) or `where` is another number. A list
    // keeps its order.
    bool addWVObject(WVDataObject* obj, WVDataObject* ref, int where);
    bool addWVObject(const std::vector<WVDataObject*>& objs, WVDataObject* ref, int where);
    bool insertWVObjectAt(WVDataObject* parent, int index, WVDataObject* obj);
    // Out of the tree only; the objects stay registered.
    bool removeWVObject(WVDataObject* obj);
    bool removeWVObject(WVDataObject* first, WVDataObject* last);
    // Unregisters the object and its descendants; the caller owns them.
    void deleteWVObject(WVDataObject* obj);
    WVCompound* getAddParent(int id, int useParent) const;

    // Markers and measures are not owned.
    void addMarker(Marker* marker);
    void deleteMarker(Marker* marker);
    void deleteAllMarkers();
    void addMeasure(Measure* measure);
    void deleteMeasure(Measure* measure);
    Marker* findMarker(long long time, long long maxDistance) const;
    bool hasPreviousMarker(long long time) const;
    bool hasNextMarker(long long time) const;
    Marker* findNextMarker(long long time) const;
    Marker* findPreviousMarker(long long time) const;

    // Files. read replaces the configuration only on success; write replaces
    // the file only when the new one is complete, and answers false when it
    // could not be written.
    bool read(const StringBase& path, IReporter& reporter, bool useActive);
    // A read that tells how far it is: at each object, the top-level objects
    // read so far and the number the file announces (0 when it announces
    // none). Answering false stops the read, and the model is left as it was
    // before it: configuration, markers, file name and database references.
    // A large file takes long: the viewer keeps its window alive from here.
    using ReadProgress = std::function<bool(int done, int total)>;
    bool read(const StringBase& path, IReporter& reporter, bool useActive,
              const ReadProgress& progress);
    bool readString(const StringBase& text, IReporter& reporter, WVCompound& parent) const;
    bool write(const StringBase& path);

    void update() const;   // sends UpdateEvent
    void refresh() const;  // sends RefreshEvent

    // Signal data, clamped to the latest time of the object's database.
    void getTransitions(const WVDataObject* obj, int64_t start, int64_t end, int64_t resolution,
                        const Tolvan::ValueFormat& format,
                        std::vector<Tolvan::Transition>& out) const;
    Tolvan::Value getValue(const WVDataObject* obj, int64_t time, const Tolvan::Radix& radix);
    int64_t getNextTransitionTime(const WVDataObject* obj, int64_t time) const;
    int64_t getPrevTransitionTime(const WVDataObject* obj, int64_t time) const;
    int64_t getLatestTime() const;

private:
    friend class ModelImp;            // sends this model's events
    std::unique_ptr<ModelImp> m_imp;  // all state; never null
};

}  // namespace Osk_Model
