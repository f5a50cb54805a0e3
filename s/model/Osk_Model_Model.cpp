/*
 * Model is the public face of a waveform configuration and hands its state to ModelImp, which
 * holds the current Configuration, the database references, the console and the object factory. It
 * makes wave objects from database data objects found by absolute name, edits the object tree and
 * manages markers and measures. It sends events such as UpdateEvent and VerticalItemsChangedEvent
 * through ModelImp::send. A read builds into a fresh Configuration, installs it only if the whole
 * read succeeds, then rebinds the objects to the current databases. Value and transition queries
 * go through resolve, which turns a bridged wave object into its data object, database and reader.
 */
#include <Osk_Model/Model.h>

#include "model/Osk_Model_ModelImp.h"

#include <Kiv/File.h>
#include <Osk_Common/Debug.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/ConfigurationWriter.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/IReporter.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/OskBuilder.h>
#include <Osk_Model/OskReader.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDataObjectFactory.h>

#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>

#include <algorithm>
#include <filesystem>

namespace Osk_Model {

namespace {

constexpr char kSourceFile[] = "Osk_Model_Model";
constexpr char kRevision[] = "$Revision: 1.1 $";
// Passed to AssertException as the line code when a bound object's reference yields no database or
// no reader.
constexpr int kLineNoDatabase = 2;  // a bound object whose reference has no database
// Cap on the number of traced signals tracedObjects returns.
constexpr std::size_t kTracedObjectLimit = 1000;

// What a query needs of an object: its data object, database and reader.
struct Resolved {
    const Tolvan::IDataObj* data = nullptr;
    IDatabase* database = nullptr;
    Tolvan::IReader* reader = nullptr;
};

// False when the object has no data (not bridged or no data object).
bool resolve(const WVDataObject* obj, Resolved& out) {
    const auto* bridge = dynamic_cast<const WVBridgeData*>(obj);
    if (!bridge)
        return false;
    out.data = bridge->getDataObject();
    if (!out.data)
        return false;
    IDbRef* ref = bridge->getDbRef();
    out.database = ref ? ref->getDatabase() : nullptr;
    // A data object without a database or reader counts as a broken invariant and throws. The
    // query methods below catch only OpenException, so this exception reaches their callers.
    if (!out.database)
        throw Orvo::AssertException("Simulator", kSourceFile, kRevision, kLineNoDatabase);
    out.reader = out.database->getReader();
    if (!out.reader)
        throw Orvo::AssertException("Simulator", kSourceFile, kRevision, kLineNoDatabase);
    return true;
}

// True, with the reason given to the reporter, when the builder had to skip
// objects nested too deep: the document was not read as it is.
bool reportTooDeep(const OskBuilder& builder, IReporter& reporter) {
    if (!builder.isNestedTooDeep())
        return false;
    reporter.setError(StringBase::doFormat(
        "\nError: wave objects are nested more than %d levels deep; the deeper ones were not "
        "read.\n",
        OskBuilder::kMaxObjectDepth));
    return true;
}

}  // namespace

Model::Model(IDatabaseList& databases, Tolvan::IConsole& console)
    : m_imp(std::make_unique<ModelImp>(*this, databases, console)) {
}

Model::~Model() = default;

Configuration* Model::getConfiguration() const {
    return m_imp->m_configuration.get();
}
DbRefList& Model::getDbRefList() {
    return m_imp->m_references;
}
const DbRefList& Model::getDbRefList() const {
    return m_imp->m_references;
}

WVDataObject* Model::getWVDataObject(int id) const {
    return m_imp->m_configuration->getWVDataObject(id);
}

// Splits "@db/path" into the database name and the object path, keeping the slash on the path.
// Example: "  @sim/top/clk " trims to "@sim/top/clk", the slash is at 4, so dbName is "sim" and
// objName is "/top/clk". Text without a leading '@' or without a slash gives an empty dbName and
// the whole trimmed text as objName.
void Model::splitAbsoluteName(const StringBase& absolute, StringBase& dbName, StringBase& objName) {
    StringBase text = absolute;
    text.Trim(" \t", Kiv::TrimBoth);
    const std::size_t slash = text.GetIndexOfFirstChar('/', 0);
    if (!text.IsEmpty() && text[0] == '@' && slash != Kiv::kNotFound) {
        dbName = text.Mid(1, slash - 1);
        objName = text.Mid(slash);
        return;
    }
    dbName.Empty();
    objName = text;
}

// The database is ignored and the name is returned unchanged.
StringBase Model::composeAbsoluteName(const IDatabase*, const StringBase& name) {
    return name;
}

Osk_Common::PtrArray<WVDataObject*> Model::find(const StringBase& name) {
    Osk_Common::PtrArray<WVDataObject*> results;
    m_imp->m_configuration->find(name, results);
    return results;
}

const ZoomLevel& Model::getPrecision() const {
    // Recomputed only after ModelImp marks the value stale on connect or disconnect events. The
    // exponent is the smallest precision among references that have a reader, except that a reader
    // at index 0 replaces the starting -12 outright. Example: readers at -9 and -12 give -12 and
    // ZoomLevel(1, 3, 100). With no readers, -12 stays.
    if (m_imp->m_precisionStale) {
        int exponent = -12;
        const DbRefList& refs = m_imp->m_references;
        for (int i = 0; i < refs.getNumDbRefs(); ++i) {
            IDbRef* ref = refs.getDbRef(i);
            IDatabase* db = ref ? ref->getDatabase() : nullptr;
            if (!db || !db->getReader())
                continue;
            const int p = db->getReader()->getPrecision();
            if (i == 0 || p < exponent)
                exponent = p;
        }
        m_imp->m_precision = ZoomLevel(1, exponent + 15, 100);
        m_imp->m_precisionStale = false;
    }
    return m_imp->m_precision;
}

// Returns the new object's ID, or -1 in three cases: the database name is unknown, the object is
// missing or not traceable (with the warning sent to the console), or the factory has no class for
// its type. The object is registered but not placed in the tree.
int Model::createWVObject(const StringBase& absoluteName) const {
    StringBase dbName, objName;
    splitAbsoluteName(absoluteName, dbName, objName);
    IDbRef* ref = m_imp->m_references.getDbRefByName(dbName);
    if (!ref)
        return -1;
    StringBase message;
    const Tolvan::IDataObj* data = m_imp->getDataObj(ref, objName, true, message);
    if (!data) {
        m_imp->writeConsole(message);
        return -1;
    }
    WVDataObject* obj = m_imp->m_factory.create(data->getType());
    if (!obj)
        return -1;
    m_imp->m_configuration->addWVObject(obj);
    m_imp->m_defaults.setDefaultProperty(obj, objName);
    if (auto* bridge = dynamic_cast<WVBridgeData*>(obj)) {
        bridge->setDbRef(ref);
        bridge->setDataObject(data);
        m_imp->bindNames(obj, bridge, data);
    }
    // Only an array backed by compound data gets ModelImp as its site.
    if (auto* array = dynamic_cast<WVArray*>(obj)) {
        if (dynamic_cast<const Tolvan::ICompoundDataObj*>(data))
            array->setWVObjectSite(m_imp.get());
    }
    return obj->getObjectID();
}

// Resolves every name first, advancing the progress bar for each name whose database is known, and
// only then creates the objects. Names with an unknown database are skipped without a message. New
// IDs are appended to ids, which is not cleared, and the new objects are registered but have no
// parent.
void Model::createWVObject(const Osk_Common::StringArray& absoluteNames,
                           std::vector<int>& ids) const {
    Osk_Common::Debug::Trace("Inside createWVObject\n");
    m_imp->send(StartProgressBarEvent(absoluteNames.getSize()));
    int progress = 0;
    std::vector<std::pair<IDbRef*, const Tolvan::IDataObj*>> found;
    for (const StringBase& name : absoluteNames) {
        StringBase dbName, objName;
        splitAbsoluteName(name, dbName, objName);
        IDbRef* ref = m_imp->m_references.getDbRefByName(dbName);
        if (!ref)
            continue;
        StringBase message;
        if (const Tolvan::IDataObj* data = m_imp->getDataObj(ref, objName, true, message))
            found.emplace_back(ref, data);
        else
            m_imp->writeConsole(message);
        m_imp->send(SetProgressBarValueEvent(++progress));
    }
    for (const auto& [ref, data] : found) {
        if (WVDataObject* obj = m_imp->createChildWVObject(ref, data, nullptr))
            ids.push_back(obj->getObjectID());
    }
}

// Uses the reference registered under the empty name and does nothing if that reference has no
// database. Each data object is checked for traceability before an object is made for it. Null
// entries still advance the progress bar, which is hidden at the end.
void Model::createWVObject(const Osk_Common::PtrArray<const Tolvan::IDataObj*>& dataObjects,
                           std::vector<int>& ids) const {
    IDbRef* ref = m_imp->m_references.getDbRefByName(StringBase());
    if (!ref || !ref->getDatabase())
        return;
    m_imp->send(StartProgressBarEvent(dataObjects.getSize()));
    int progress = 0;
    for (const Tolvan::IDataObj* data : dataObjects) {
        if (data) {
            StringBase message;
            if (m_imp->checkTraceable(ref->getDatabase(), data, StringBase(), message)) {
                if (WVDataObject* obj = m_imp->createChildWVObject(ref, data, nullptr))
                    ids.push_back(obj->getObjectID());
            } else {
                m_imp->writeConsole(message);
            }
        }
        m_imp->send(SetProgressBarValueEvent(++progress));
    }
    m_imp->send(HideProgressBarEvent());
}

// Returns -1 when the factory does not know the class. Example: class "Group" with new ID 12 gets
// its default property set from "Group12".
int Model::createSpecialWVObject(const StringBase& className) const {
    WVDataObject* obj = m_imp->m_factory.create(className);
    if (!obj)
        return -1;
    m_imp->m_configuration->addWVObject(obj);
    m_imp->m_defaults.setDefaultProperty(
        obj, StringBase::doFormat("%s%d", className.c_str(), obj->getObjectID()));
    return obj->getObjectID();
}

// The copy is made with ModelImp as context and then rebound, so its data objects are looked up
// again in the current databases.
WVDataObject* Model::cloneWVObject(WVDataObject* obj) const {
    if (!obj)
        return nullptr;
    WVDataObject* copy = obj->clone(*m_imp);
    m_imp->rebind(copy);
    return copy;
}

// Walks the reader's scope tree and collects the traced signals of each visited scope's children,
// so the top scope's own signals are not collected by addChildSignals(top). At kTracedObjectLimit
// entries the lambda returns false, and that result is what walkScopes receives.
std::vector<const Tolvan::IDataObj*> Model::tracedObjects(const Tolvan::IReader& reader) {
    std::vector<const Tolvan::IDataObj*> found;
    const Tolvan::IScope* top = reader.getTopScope();
    if (!top)
        return found;
    // Adds the traced signals of the children of `scope`; false at the limit.
    auto addChildSignals = [&](const Tolvan::IScope* scope) {
        for (int c = 0; c < scope->getNumChildren(); ++c) {
            const Tolvan::IScope* child = scope->getChild(c);
            if (!child)
                continue;
            for (int s = 0; s < child->getNumSignals(); ++s) {
                const Tolvan::IDataObj* data = child->getSignal(s);
                if (!data || !data->isTraced())
                    continue;
                found.push_back(data);
                if (found.size() >= kTracedObjectLimit)
                    return false;
            }
        }
        return true;
    };
    if (addChildSignals(top))
        Tolvan::walkScopes(
            top, [&](const Tolvan::IScope* scope, int) { return addChildSignals(scope); });
    return found;
}

void Model::addTracedObjects() {
    // Without a database there is nothing to add and nothing to announce.
    IDbRef* ref = m_imp->m_references.getAutoDbRef();
    IDatabase* db = ref ? ref->getDatabase() : nullptr;
    if (!db)
        return;
    // All traced signals of the auto reference's database are appended under the configuration
    // root.
    if (const Tolvan::IReader* reader = db->getReader()) {
        Configuration* configuration = m_imp->m_configuration.get();
        for (const Tolvan::IDataObj* data : tracedObjects(*reader))
            m_imp->createChildWVObject(ref, data, configuration);
    }
    m_imp->send(UpdateEvent());
}

// where selects the placement relative to ref. 0 puts obj first inside ref, which must be a
// compound whose child list may change. 1 puts it after ref and -1 before it, in ref's parent. A
// null ref appends to the configuration root. Any other value, or a ref with no parent for 1 or
// -1, gives false.
bool Model::addWVObject(WVDataObject* obj, WVDataObject* ref, int where) {
    if (!obj)
        return false;
    if (!ref) {
        m_imp->m_configuration->append(obj);
        return true;
    }
    if (where == 0) {
        auto* compound = dynamic_cast<WVCompound*>(ref);
        if (!compound || !compound->canModifyChildList())
            return false;
        if (compound->getSize() == 0) {
            compound->append(obj);
            return true;
        }
        return compound->insert(compound->getAt(0), obj);
    }
    if (where != 1 && where != -1)
        return false;
    WVCompound* parent = ref->getParent();
    if (!parent)
        return false;
    return where == 1 ? parent->insertAfter(ref, obj) : parent->insert(ref, obj);
}

// Keeps objs in order: after a placement with where 0 or 1, each next object goes after the one
// just placed. Example: where 0 in folder F places a first, then b after a and c after b. With -1
// each goes before ref in turn, which also yields a, b, c. Only the last insertion's result is
// returned.
bool Model::addWVObject(const std::vector<WVDataObject*>& objs, WVDataObject* ref, int where) {
    if (objs.empty())
        return false;
    if (!ref) {
        for (WVDataObject* obj : objs) {
            if (obj)
                m_imp->m_configuration->append(obj);
        }
        return true;
    }
    bool result = false;
    for (WVDataObject* obj : objs) {
        result = addWVObject(obj, ref, where);
        if (where == 0 || where == 1) {
            where = 1;
            ref = obj;
        }
    }
    return result;
}

// An index past the end makes getAt return null, so obj is appended instead.
bool Model::insertWVObjectAt(WVDataObject* parent, int index, WVDataObject* obj) {
    auto* compound = dynamic_cast<WVCompound*>(parent);
    if (!compound || !obj)
        return false;
    WVDataObject* at = compound->getAt(index);
    if (!at)
        compound->append(obj);
    else
        compound->insert(at, obj);
    return true;
}

bool Model::removeWVObject(WVDataObject* obj) {
    if (!obj || !obj->getParent())
        return false;
    return obj->getParent()->remove(obj);
}

// Both ends must share a parent, which then removes the range.
bool Model::removeWVObject(WVDataObject* first, WVDataObject* last) {
    if (!first || !last || !first->getParent() || first->getParent() != last->getParent())
        return false;
    return first->getParent()->remove(first, last);
}

// Only unregisters the object and its children from the configuration; nothing is deleted here.
void Model::deleteWVObject(WVDataObject* obj) {
    m_imp->m_configuration->deleteWVObject(obj);
}

// A negative id means the configuration root. Otherwise a nonzero useParent gives the object's
// parent, and zero gives the object itself if it is a compound. An unknown id or a non-compound
// gives null.
WVCompound* Model::getAddParent(int id, int useParent) const {
    if (id < 0)
        return m_imp->m_configuration.get();
    WVDataObject* obj = m_imp->m_configuration->getWVDataObject(id);
    if (!obj)
        return nullptr;
    if (useParent != 0)
        return obj->getParent();
    return dynamic_cast<WVCompound*>(obj);
}

// Marker and measure edits go to the configuration, which does not own them, and each one sends
// VerticalItemsChangedEvent.
void Model::addMarker(Marker* marker) {
    m_imp->m_configuration->addMarker(marker);
    m_imp->send(VerticalItemsChangedEvent());
}

void Model::deleteMarker(Marker* marker) {
    m_imp->m_configuration->deleteMarker(marker);
    m_imp->send(VerticalItemsChangedEvent());
}

void Model::deleteAllMarkers() {
    m_imp->m_configuration->deleteAllMarkers();
    m_imp->send(VerticalItemsChangedEvent());
}

void Model::addMeasure(Measure* measure) {
    m_imp->m_configuration->addMeasure(measure);
    m_imp->send(VerticalItemsChangedEvent());
}

void Model::deleteMeasure(Measure* measure) {
    m_imp->m_configuration->deleteMeasure(measure);
    m_imp->send(VerticalItemsChangedEvent());
}

// Returns the marker closest to time within maxDistance inclusive, the first one found on a tie. A
// negative maxDistance finds none. Example: time 100, markers at 90 and 115, maxDistance 12: the
// distances are 10 and 15, 15 is over the limit, so the marker at 90 is returned.
Marker* Model::findMarker(long long time, long long maxDistance) const {
    Marker* best = nullptr;
    unsigned long long bestDistance = 0;
    for (Marker* m : m_imp->m_configuration->getMarkers()) {
        if (!m)
            continue;
        // Unsigned: the distance between the extreme times does not overflow.
        const long long t = m->getTime();
        const unsigned long long distance =
            t > time ? static_cast<unsigned long long>(t) - static_cast<unsigned long long>(time)
                     : static_cast<unsigned long long>(time) - static_cast<unsigned long long>(t);
        if (maxDistance < 0 || distance > static_cast<unsigned long long>(maxDistance))
            continue;
        if (!best || distance < bestDistance) {
            best = m;
            bestDistance = distance;
        }
    }
    return best;
}

// The comparison is strict, so a marker exactly at time counts as neither previous nor next.
bool Model::hasPreviousMarker(long long time) const {
    for (Marker* m : m_imp->m_configuration->getMarkers()) {
        if (m && m->getTime() < time)
            return true;
    }
    return false;
}

bool Model::hasNextMarker(long long time) const {
    for (Marker* m : m_imp->m_configuration->getMarkers()) {
        if (m && m->getTime() > time)
            return true;
    }
    return false;
}

// Nearest marker strictly after time, with the first in the list winning among equal times. Null
// when there is none.
Marker* Model::findNextMarker(long long time) const {
    Marker* best = nullptr;
    for (Marker* m : m_imp->m_configuration->getMarkers()) {
        if (m && m->getTime() > time && (!best || m->getTime() < best->getTime()))
            best = m;
    }
    return best;
}

Marker* Model::findPreviousMarker(long long time) const {
    Marker* best = nullptr;
    for (Marker* m : m_imp->m_configuration->getMarkers()) {
        if (m && m->getTime() < time && (!best || m->getTime() > best->getTime()))
            best = m;
    }
    return best;
}

bool Model::read(const StringBase& path, IReporter& reporter, bool useActive) {
    return read(path, reporter, useActive, ReadProgress());
}

// Reads into a new Configuration, so a failed read leaves the current one untouched. Success needs
// the file to parse, no objects skipped for depth, and all references connected. On failure the
// markers the builder made are deleted. If the builder was stopped, the references added during
// this read are removed. A missing file returns false before any progress event is sent.
bool Model::read(const StringBase& path, IReporter& reporter, bool useActive,
                 const ReadProgress& progress) {
    if (!Kiv::File::exist(path.c_str()))
        return false;
    auto configuration = std::make_unique<Configuration>("tmpName");
    const int references = m_imp->m_references.getNumDbRefs();
    bool result;
    {
        OskBuilder builder(m_imp->m_references, *m_imp, *m_imp->m_console, *configuration,
                           *configuration, useActive, this);
        builder.setProgress(progress);
        builder.setDocumentFolder(
            StringBase(std::filesystem::path(path.str()).parent_path().string()));
        result = OskReader::readConfigurationFile(path.c_str(), builder, reporter) &&
                 !reportTooDeep(builder, reporter) && m_imp->m_references.isConnected();
        if (result) {
            m_imp->adoptMarkers(builder.getCreatedMarkers());
        } else {
            configuration.reset();
            for (Marker* marker : builder.getCreatedMarkers())
                delete marker;
            // The objects that used them are gone with the configuration.
            if (builder.isStopped())
                m_imp->m_references.removeDbRefsFrom(references);
        }
    }
    if (result) {
        m_imp->setConfiguration(std::move(configuration));
        m_imp->m_fileName = path;
        // Binds the objects of the new configuration to the data objects of the current databases.
        m_imp->rebindAll();
    }
    m_imp->send(HideProgressBarEvent());
    return result;
}

// Reads text into parent within the current configuration. Only a successful read rebinds parent.
bool Model::readString(const StringBase& text, IReporter& reporter, WVCompound& parent) const {
    OskBuilder builder(m_imp->m_references, *m_imp, *m_imp->m_console, *m_imp->m_configuration,
                       parent, true, const_cast<Model*>(this));
    const bool result = OskReader::readConfigurationString(text.c_str(), builder, reporter) &&
                        !reportTooDeep(builder, reporter);
    // Markers read into the current configuration stay with it either way.
    m_imp->adoptMarkers(builder.getCreatedMarkers());
    if (result)
        m_imp->rebind(&parent);
    // Nothing else would hide a progress bar that the text's object count started.
    m_imp->send(HideProgressBarEvent());
    return result;
}

// The remembered file name changes only when the write succeeds.
bool Model::write(const StringBase& path) {
    if (!ConfigurationWriter::Write(m_imp->m_configuration.get(), m_imp->m_references, path))
        return false;
    m_imp->m_fileName = path;
    return true;
}

void Model::update() const {
    m_imp->send(UpdateEvent());
}
void Model::refresh() const {
    m_imp->send(RefreshEvent());
}

// Replaces out. An object without data yields a single default transition. A reader OpenException
// is reported once per reason and empties out. Transitions at or after the database's latest time
// are dropped, and if that time is before end, one default transition is added there. Example:
// latest 500, end 800, transitions at 0, 200 and 600: 0 and 200 are kept and one at 500 is
// appended.
void Model::getTransitions(const WVDataObject* obj, int64_t start, int64_t end, int64_t resolution,
                           const Tolvan::ValueFormat& format,
                           std::vector<Tolvan::Transition>& out) const {
    out.clear();
    Resolved r;
    if (!resolve(obj, r)) {
        out.emplace_back();
        return;
    }
    try {
        r.reader->getTransitions(r.data, start, end, resolution, format, out);
    } catch (const Orvo::OpenException& e) {
        m_imp->reportDataError(e.getReason());
        out.clear();
    }
    const int64_t latest = r.database->getLatestTime();
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].time >= latest) {
            out.resize(i);
            break;
        }
    }
    if (latest < end) {
        out.emplace_back();
        out.back().time = latest;
    }
}

// Returns a default Value when the object has no data or the reader throws OpenException. An
// integer type with the default radix is shown as signed decimal, and compound data with the
// default radix takes the radix argument. Any other format is used as the object sets it.
Tolvan::Value Model::getValue(const WVDataObject* obj, int64_t time, const Tolvan::Radix& radix) {
    Tolvan::Value value;
    Resolved r;
    if (!resolve(obj, r))
        return value;
    Tolvan::ValueFormat format = obj->getValueFormat();
    const bool compound = dynamic_cast<const Tolvan::ICompoundDataObj*>(r.data) != nullptr;
    const Tolvan::IType* type = r.data->getType();
    // An integer is a signed number unless its row says otherwise; vectors and
    // records take the viewer's default.
    const bool integer = type && type->getClassId() == Tolvan::kIntTypeId;
    if (integer && format.radix == Tolvan::RadixDefault)
        format.radix = Tolvan::RadixSignedDecimal;
    else if (compound && format.radix == Tolvan::RadixDefault)
        format.radix = radix;
    try {
        r.reader->getValue(r.data, time, format, value);
    } catch (const Orvo::OpenException& e) {
        m_imp->reportDataError(e.getReason());
        value.clear();
    }
    return value;
}

// Returns time when the object has no data. If the reader gives no later time (it returns time
// itself, as also happens after an OpenException) or gives one past the database's latest time,
// the latest time is returned. Example: latest 1000, time 400, reader returns 400: the result is
// 1000.
int64_t Model::getNextTransitionTime(const WVDataObject* obj, int64_t time) const {
    Resolved r;
    if (!resolve(obj, r))
        return time;
    const int64_t latest = r.database->getLatestTime();
    int64_t next = time;
    try {
        next = r.reader->getNextTransitionTime(r.data, time);
    } catch (const Orvo::OpenException& e) {
        m_imp->reportDataError(e.getReason());
    }
    if (next > latest || next == time)
        return latest;
    return next;
}

// A result equal to time, including after an OpenException, becomes 0. Anything later than the
// database's latest time is clamped to that time.
int64_t Model::getPrevTransitionTime(const WVDataObject* obj, int64_t time) const {
    Resolved r;
    if (!resolve(obj, r))
        return time;
    const int64_t latest = r.database->getLatestTime();
    int64_t previous = time;
    try {
        previous = r.reader->getPrevTransitionTime(r.data, time);
    } catch (const Orvo::OpenException& e) {
        m_imp->reportDataError(e.getReason());
    }
    if (previous == time)
        previous = 0;
    return previous > latest ? latest : previous;
}

// Largest latest time among the referenced databases, or 0 if there are none.
int64_t Model::getLatestTime() const {
    int64_t latest = 0;
    const DbRefList& refs = m_imp->m_references;
    for (int i = 0; i < refs.getNumDbRefs(); ++i) {
        IDbRef* ref = refs.getDbRef(i);
        if (IDatabase* db = ref ? ref->getDatabase() : nullptr)
            latest = std::max(latest, db->getLatestTime());
    }
    return latest;
}

}  // namespace Osk_Model
