/*
 * ModelImp holds the state behind Model: the observed list of database references, the console,
 * the current Configuration, the factory and the markers it owns. getDataObj looks a name up in a
 * database reader. For a live database, checkTraceable finds a traceable scope and selects it for
 * tracing. After connect or disconnect events, update calls rebindAll, which walks the tree and
 * gives each bridged object the data object its name now resolves to. Objects of the wrong type
 * are replaced and child lists whose size no longer matches are rebuilt. Objects removed this way
 * are unregistered and kept in m_retired rather than deleted at once.
 */
#include "model/Osk_Model_ModelImp.h"

#include <Kiv/UT_STR.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/IDatabaseList.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Osk_Model/WVVBus.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IConsole.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/IType.h>

namespace Osk_Model {

namespace {

constexpr char kSourceFile[] = "Osk_Model_Model";
constexpr char kRevision[] = "$Revision: 1.1 $";
// Passed to fail as the AssertException line code when an incompatible object has no parent to be
// replaced in.
constexpr int kLineIncompatibleRoot = 1;  // an incompatible object without a parent

[[noreturn]] void fail(int line) {
    throw Orvo::AssertException("Simulator", kSourceFile, kRevision, line);
}

// Number of children of compound data, and 0 for any other data object.
int numDataChildren(const Tolvan::IDataObj* d) {
    const auto* compound = dynamic_cast<const Tolvan::ICompoundDataObj*>(d);
    return compound ? compound->getNumChildren() : 0;
}

}  // namespace

// Attaches itself to the reference list so that update receives its events.
ModelImp::ModelImp(Model& owner, IDatabaseList& databases, Tolvan::IConsole& console)
    : m_owner(owner)
    , m_references(databases)
    , m_console(&console)
    , m_configuration(std::make_unique<Configuration>("NoName"))
    , m_factory(WVDataObjectFactory::getInstance()) {
    m_references.attach(this);
}

// Detaching first stops reference events during teardown. The configuration, which owns the
// registered objects, is destroyed before the retired objects and markers are released.
ModelImp::~ModelImp() {
    m_references.detach(this);
    // Databases outlive models: leave none holding this client.
    for (int i = 0; i < m_references.getNumDbRefs(); ++i) {
        if (IDbRef* ref = m_references.getDbRef(i)) {
            if (IDatabase* db = ref->getDatabase())
                db->disconnectClient(*this);
        }
    }
    m_configuration.reset();
    m_retired.clear();
    m_markers.clear();
}

void ModelImp::send(const Osk_Common::Event& event) const {
    m_owner.sendEvent(&event);
}

void ModelImp::writeConsole(const StringBase& text) const {
    if (m_console && !text.IsEmpty())
        m_console->printText(text);
}

// Each distinct reason is printed once for the life of this ModelImp, and repeats are dropped.
void ModelImp::reportDataError(const std::string& reason) const {
    if (!m_console || !m_dataErrors.insert(reason).second)
        return;
    m_console->printError(StringBase("WARNING: " + reason + "\n"));
}

void ModelImp::addWVObject(WVDataObject* obj) {
    m_configuration->addWVObject(obj);
}

// A reference already in the list under its ID is returned as it is; any other is imported into
// the list.
IDbRef* ModelImp::importDbRef(IDbRef* ref) {
    if (!ref)
        return nullptr;
    if (m_references.getDbRefById(ref->getId()) == ref)
        return ref;
    return m_references.importDbRef(ref, true);
}

// A null reference, or a database without a reader, gives null with no message. A name that is not
// found, or whose type is the absent type, also puts a warning in message.
const Tolvan::IDataObj* ModelImp::getDataObj(IDbRef* ref, const StringBase& name,
                                             bool checkTraceable, StringBase& message) const {
    if (!ref)
        return nullptr;
    IDatabase* db = ref->getDatabase();
    if (!db || !db->getReader())
        return nullptr;
    const Tolvan::IDataObj* d = db->getReader()->findDataObject(name);
    if (!d || !d->getType() || d->getType()->isInstanceOf(Tolvan::kAbsentTypeId)) {
        message.Format("WARNING: Simulation object %s was not found in the design.\n",
                       name.c_str());
        return nullptr;
    }
    if (checkTraceable && !this->checkTraceable(db, d, name, message))
        return nullptr;
    return d;
}

// Non-live databases need no check. For a live one, the walk goes up the scopes from d until the
// reader reports a traceable object. Reaching the top scope or running out of scopes fails with a
// warning. The object found, which is d or an ancestor scope, is then selected for tracing under
// the database mutex.
bool ModelImp::checkTraceable(IDatabase* db, const Tolvan::IDataObj* d, const StringBase& name,
                              StringBase& message) const {
    if (!db || !d)
        return false;
    if (db->getType() != IDatabase::Live)
        return true;
    Tolvan::IReader* reader = db->getReader();
    if (!reader)
        return false;
    const Tolvan::IDataObj* root = reader->getTopScope();
    const Tolvan::IDataObj* c = d;
    while (!reader->isTraceable(c)) {
        c = c->getScope();
        if (!c || c == root) {
            const StringBase shown = name.IsEmpty() ? d->getFullName() : name;
            message.Format("WARNING: Simulation object %s was not traceable in the design.\n",
                           shown.c_str());
            return false;
        }
    }
    Osk_Common::SynchronizedObject::ScopedLock lock(db->getMutex());
    if (Tolvan::ISimulationControl* control = db->getSimulationControl())
        control->ntraceSelectObject(const_cast<Tolvan::IDataObj*>(c), true);
    return true;
}

// The Reversed property, compared case-insensitively with "true", is passed to each name getter.
void ModelImp::bindNames(WVDataObject* obj, WVBridgeData* bridge, const Tolvan::IDataObj* d) {
    if (!obj || !bridge || !d)
        return;
    obj->setName(d->getFullName());
    const bool reversed =
        UT_STR::ICompare(obj->getPropertyValue("Reversed", "false").c_str(), "true") == 0;
    IDbRef* ref = bridge->getDbRef();
    obj->setProperty("FullPathName",
                     Model::composeAbsoluteName(ref ? ref->getDatabase() : nullptr,
                                                d->getFullPathName(true, reversed)));
    obj->setProperty("ElementShortName", d->getElementShortName(true, reversed));
    obj->setProperty("ObjectShortName", d->getObjectShortName(true, reversed));
}

// Registers the new object and appends it to parent when one is given; with a null parent the
// caller places it. Returns null for data without a type or with a type the factory cannot map.
WVDataObject* ModelImp::createChildWVObject(IDbRef* ref, const Tolvan::IDataObj* data,
                                            WVCompound* parent) {
    if (!data || !data->getType())
        return nullptr;
    WVDataObject* obj = m_factory.create(data->getType());
    if (!obj)
        return nullptr;
    m_defaults.setDefaultProperty(obj, data->getFullName());
    if (auto* bridge = dynamic_cast<WVBridgeData*>(obj)) {
        bridge->setDbRef(ref);
        bridge->setDataObject(data);
        bindNames(obj, bridge, data);
    }
    m_configuration->addWVObject(obj);
    if (parent)
        parent->append(obj);
    if (auto* array = dynamic_cast<WVArray*>(obj)) {
        if (dynamic_cast<const Tolvan::ICompoundDataObj*>(data))
            array->setWVObjectSite(this);
    }
    return obj;
}

// Children are retired before their compound, recursively, through the base accessors as in
// rebindChildren.
void ModelImp::retire(WVDataObject* obj) {
    if (!obj)
        return;
    if (auto* compound = dynamic_cast<WVCompound*>(obj)) {
        for (int i = 0; i < compound->WVCompound::getSize(); ++i)
            retire(compound->WVCompound::getAt(i));
    }
    m_retired.emplace_back(obj);
}

void ModelImp::rebindAll() {
    rebindChildren(m_configuration.get());
    // Registered objects outside the tree must not keep data objects of a
    // database that is gone either: its reader and objects are freed.
    for (int i = 0; i < m_configuration->getNumRegisteredObjects(); ++i) {
        WVDataObject* obj = m_configuration->getRegisteredObject(i);
        auto* bridge = dynamic_cast<WVBridgeData*>(obj);
        if (!bridge || dynamic_cast<WVVBus*>(obj) || !bridge->getDataObject())
            continue;
        IDbRef* ref = bridge->getDbRef();
        if (!ref || !ref->getDatabase())
            bridge->setDataObject(nullptr);
    }
}

void ModelImp::rebindChildren(WVDataObject* obj) {
    auto* compound = dynamic_cast<WVCompound*>(obj);
    if (!compound)
        return;
    // Through the base accessors: an array whose elements were never made has
    // nothing to bind, and must not make them here (arrays can be huge).
    for (int i = 0; i < compound->WVCompound::getSize(); ++i)
        rebind(compound->WVCompound::getAt(i));
}

// A bus is only marked modified and has its children rebound. A bridge is rebound to its data. Any
// other compound just passes the walk on to its children.
void ModelImp::rebind(WVDataObject* obj) {
    if (!obj)
        return;
    if (auto* bus = dynamic_cast<WVVBus*>(obj)) {
        bus->setModified(true);
        rebindChildren(obj);
        return;
    }
    if (auto* bridge = dynamic_cast<WVBridgeData*>(obj)) {
        rebindBridge(obj, bridge);
        return;
    }
    rebindChildren(obj);
}

// With no database, the stale data object is cleared. A name that no longer resolves keeps the
// current data object, and only the children are visited.
void ModelImp::rebindBridge(WVDataObject* obj, WVBridgeData* bridge) {
    IDbRef* ref = bridge->getDbRef();
    IDatabase* db = ref ? ref->getDatabase() : nullptr;
    if (!db) {
        if (bridge->getDataObject())
            bridge->setDataObject(nullptr);
        rebindChildren(obj);
        return;
    }
    // Elements of an array are not checked for traceability one by one.
    WVCompound* parent = obj->getParent();
    // An element is an object whose parent is bridged but is not a bus. Elements skip the
    // traceability check.
    const bool isElement =
        parent && dynamic_cast<WVBridgeData*>(parent) && !dynamic_cast<WVVBus*>(parent);
    StringBase message;
    const Tolvan::IDataObj* data = getDataObj(ref, obj->getName(), !isElement, message);
    if (!data) {
        rebindChildren(obj);
        return;
    }
    bridge->setDataObject(data);
    bindNames(obj, bridge, data);

    // An object whose type no longer fits is replaced at the same index by a fresh one, and the
    // old object and its children are unregistered and retired. A root object cannot be replaced
    // and throws.
    if (!m_factory.isCompatibleType(obj, data->getType())) {
        if (!parent)
            fail(kLineIncompatibleRoot);
        WVDataObject* replacement = createChildWVObject(ref, data, nullptr);
        if (!replacement)
            return;  // nothing fits better: keep the object as it is
        const int index = parent->WVCompound::getIndex(obj);
        m_configuration->deleteWVObject(obj);
        parent->setAt(index, replacement);
        obj->setParent(nullptr);
        retire(obj);
        return;
    }

    if (auto* compound = dynamic_cast<WVCompound*>(obj)) {
        // When the child count differs from the data's, all children are removed back to front and
        // the registered ones are retired. Arrays have their installed flag reset and this object
        // set as their site again. Other compound data gets one new child per data child; for
        // example, 3 children against data with 4 give 4 new children.
        if (compound->WVCompound::getSize() != numDataChildren(data)) {
            for (int i = compound->WVCompound::getSize() - 1; i >= 0; --i) {
                WVDataObject* child = compound->WVCompound::getAt(i);
                compound->WVCompound::remove(child);
                if (m_configuration->deleteWVObject(child))
                    retire(child);
            }
            if (auto* array = dynamic_cast<WVArray*>(obj)) {
                array->resetChildInstalledFlag();
                array->setWVObjectSite(this);
            } else if (const auto* compoundData =
                           dynamic_cast<const Tolvan::ICompoundDataObj*>(data)) {
                for (int j = 0; j < compoundData->getNumChildren(); ++j) {
                    if (WVDataObject* child =
                            createChildWVObject(ref, compoundData->getChild(j), nullptr))
                        compound->append(child);
                }
            }
        }
    }
    rebindChildren(obj);
}

// Null is ignored. The previous configuration is destroyed on assignment. Owned markers the new
// configuration does not list are freed when kept replaces m_markers.
void ModelImp::setConfiguration(std::unique_ptr<Configuration> configuration) {
    if (!configuration)
        return;
    m_configuration = std::move(configuration);
    // Keep only the markers the new configuration shows.
    const Osk_Common::PtrArray<Marker*>& shown = m_configuration->getMarkers();
    std::vector<std::unique_ptr<Marker>> kept;
    for (auto& marker : m_markers) {
        if (shown.contains(marker.get()))
            kept.push_back(std::move(marker));
    }
    m_markers.swap(kept);
}

// Takes ownership of each marker.
void ModelImp::adoptMarkers(const std::vector<Marker*>& markers) {
    for (Marker* marker : markers)
        m_markers.emplace_back(marker);
}

// Every event returns true, and events that are not reference events are ignored. A connect marks
// precision stale, connects this client to auto references' databases, rebinds and sends
// UpdateEvent. A disconnect does the same without connecting and sends DisconnectedEvent.
// ConnectTypeChanged connects or disconnects the client according to isAuto, without rebinding.
bool ModelImp::update(const Osk_Common::Event* event) {
    const auto* refEvent = dynamic_cast<const IDbRef::Event*>(event);
    if (!refEvent)
        return true;
    IDbRef* ref = refEvent->getDbRef();
    switch (refEvent->getEventType()) {
    case IDbRef::DbConnected:
        if (ref && ref->isAuto()) {
            if (IDatabase* db = ref->getDatabase())
                db->connectClient(*this);
        }
        m_precisionStale = true;
        rebindAll();
        send(Model::UpdateEvent());
        break;
    case IDbRef::DbDisconnected:
        m_precisionStale = true;
        rebindAll();
        send(Model::DisconnectedEvent());
        break;
    case IDbRef::ConnectTypeChanged:
        if (ref) {
            if (IDatabase* db = ref->getDatabase()) {
                if (ref->isAuto())
                    db->connectClient(*this);
                else
                    db->disconnectClient(*this);
            }
        }
        break;
    }
    return true;
}

}  // namespace Osk_Model
