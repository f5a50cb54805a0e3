/*
 * Turns the SAX events of a wave configuration document into model objects. The reader's handlers
 * call processStartElement, addProperty and processEndElement in document order, and OskBuilderImp
 * keeps the state those calls share. A stack of open objects gives each new wvobject its parent. A
 * db_ref element is imported into the reference list when it ends, and its file identifier is
 * mapped to the list's own so that later objects find it. Property text goes to the innermost open
 * object, or to the configuration when a state property is pending. Markers and row heights are
 * gathered along the way, and an optional progress callback can stop the read by throwing
 * OskReader::Stopped.
 */
#include <Osk_Model/OskBuilder.h>

#include <Kiv/UT_STR.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/DbRefParams.h>
#include <Osk_Model/IDataObjFactory.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/OskReader.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Osk_Model/WVVBus.h>
#include <Tolvan/IConsole.h>

#include "Osk_Model_XercesText.h"

#include <xercesc/sax/AttributeList.hpp>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Osk_Model {

namespace {

// True when UT_STR::ICompare reports the name and the keyword equal; every element and property
// name test in this file goes through it.
bool is(const StringBase& name, const char* keyword) {
    return UT_STR::ICompare(name.c_str(), keyword) == 0;
}

// An attribute name in the parser's characters, made once.
template <std::size_t N> struct AttributeName {
    // N counts the terminating zero, so `text` ends up a null-terminated XMLCh string that
    // getValue can take; e.g. "id" gives N = 3.
    constexpr explicit AttributeName(const char (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = static_cast<XMLCh>(name[i]);
    }
    XMLCh text[N] = {};
};

constexpr AttributeName kId("id");
constexpr AttributeName kType("type");
constexpr AttributeName kPath("path");
constexpr AttributeName kSize("size");
constexpr AttributeName kName("name");
constexpr AttributeName kFpName("fp_name");
constexpr AttributeName kDbRefId("db_ref_id");
constexpr AttributeName kLabel("label");
constexpr AttributeName kTime("time");

// The attribute's value as UTF-8 bytes, whatever the locale; empty when absent.
template <std::size_t N>
StringBase attribute(xercesc::AttributeList* attributes, const AttributeName<N>& name) {
    if (!attributes)
        return StringBase();
    return StringBase(toUtf8(attributes->getValue(name.text)));
}

// obj_property carries its name as its first attribute, whatever that attribute is called; a null
// or empty list gives an empty name, which addProperty then ignores.
StringBase firstAttribute(xercesc::AttributeList* attributes) {
    if (!attributes || attributes->getLength() == 0)
        return StringBase();
    return StringBase(toUtf8(attributes->getValue(XMLSize_t(0))));
}

// Returns the fallback whenever ConvertToINT32 reports failure over the whole text.
int toInt(const StringBase& text, int fallback) {
    int32_t value = 0;
    return text.ConvertToINT32(text.GetFullRange(), value) ? value : fallback;
}

}  // namespace

class OskBuilderImp {
public:
    OskBuilderImp(DbRefList& refs, const IDataObjFactory& dataLookup, Tolvan::IConsole& con,
                  Configuration& config, WVCompound& rootParent, bool active,
                  Osk_Common::Subject* sub)
        : configuration(config)
        , references(refs)
        , lookup(dataLookup)
        , console(con)
        , root(rootParent)
        , useActive(active)
        , subject(sub) {
        // The root sits at the bottom of the stack, so top-level objects get it as parent, and
        // processEndElement never pops it.
        parents.push_back(&root);
    }

    void startObject(xercesc::AttributeList* attributes);
    void setState(const StringBase& name, const StringBase& value);
    // A relative database path names the file in the document's folder when there is one
    // (a configuration saved beside its database finds it from any working folder).
    StringBase resolve(const StringBase& path) const {
        if (path.IsEmpty() || documentFolder.IsEmpty())
            return path;
        const std::filesystem::path given(path.str());
        if (given.is_absolute())
            return path;
        const std::filesystem::path beside = std::filesystem::path(documentFolder.str()) / given;
        // The error_code overload does not throw; an error counts as "not there" and the path is
        // kept as given.
        std::error_code failed;
        if (!std::filesystem::exists(beside, failed))
            return path;
        // Folds "." and ".." parts, e.g. folder /cfg and path ../db/a give /cfg/../db/a and then
        // /db/a.
        return StringBase(beside.lexically_normal().string());
    }
    void send(const Osk_Common::Event& event) const {
        if (subject)
            subject->sendEvent(&event);
    }

    std::deque<WVDataObject*> parents;  // objects being read; entries may be null
    Configuration& configuration;
    DbRefList& references;
    const IDataObjFactory& lookup;
    Tolvan::IConsole& console;
    WVCompound& root;
    ModelHelper defaults;
    StringBase propertyName;                         // empty when no property is pending
    StringBase stateName;                            // of a state property pending; empty when none
    std::unordered_map<int, StringBase> rowHeights;  // ordinal of a wvobject -> its height
    int objectOrdinal = 0;                           // wvobject elements started so far
    DbRefParams refParams;
    // File identifier of the db_ref being read; -1 when absent or not a number. It is set at the
    // element's start and used at its end.
    int refFileId = -1;
    // Filled by top_module elements and handed to the reference when its db_ref ends.
    Osk_Common::StringArray topModules;
    std::unordered_map<int, int> idMap;  // file identifier -> identifier in `references`
    std::vector<Marker*> markers;        // made here; the configuration does not own them
    bool useActive;
    Osk_Common::Subject* subject;  // not owned; may be null
    // From WVObjectSize; when it is not positive, progress goes out as busy events instead of bar
    // values.
    int expectedCount = -1;
    // Counts only objects appended directly to the root; progress is measured in these.
    int topLevelCount = 0;
    StringBase documentFolder;      // empty: database paths are taken as they are
    bool nestedTooDeep = false;     // objects below kMaxObjectDepth were skipped
    OskBuilder::Progress progress;  // may be empty
    bool stopped = false;
};

void OskBuilderImp::startObject(xercesc::AttributeList* attributes) {
    // The callback gets the done and total top-level counts, with an unknown total (-1) clamped to
    // 0. Returning false throws Stopped, which leaves the parse and is swallowed by the reader.
    if (progress && !progress(topLevelCount, std::max(expectedCount, 0))) {
        stopped = true;
        throw OskReader::Stopped();
    }
    // Taken before any skip, so ordinals number every wvobject element in document order, skipped
    // ones included, as the row-height keys expect.
    const int ordinal = objectOrdinal++;
    // The stack holds the root and one entry per open object.
    if (parents.size() > static_cast<std::size_t>(OskBuilder::kMaxObjectDepth)) {
        nestedTooDeep = true;
        parents.push_back(nullptr);
        return;
    }
    // A missing or unknown type gives no object. The placeholder makes its properties be dropped,
    // and its child objects get no parent.
    WVDataObject* obj = WVDataObjectFactory::getInstance().create(attribute(attributes, kType));
    if (!obj) {
        parents.push_back(nullptr);
        return;
    }
    const StringBase fpName = attribute(attributes, kFpName);
    // A positive file identifier is translated to the one importDbRef gave, so the db_ref must
    // come earlier in the document. Unknown identifiers pass through untranslated.
    int id = toInt(attribute(attributes, kDbRefId), -1);
    if (id > 0) {
        const auto mapped = idMap.find(id);
        if (mapped != idMap.end())
            id = mapped->second;
    }

    // A bridge without a matching reference falls back to the list's automatic reference.
    if (auto* bridge = dynamic_cast<WVBridgeData*>(obj)) {
        IDbRef* ref = references.getDbRefById(id);
        if (!ref)
            ref = references.getAutoDbRef();
        bridge->setDbRef(ref);
        // A vbus is kept without a lookup. Any other bridge must find its data under fp_name, or
        // it is deleted and replaced by a placeholder.
        if (!dynamic_cast<WVVBus*>(obj)) {
            StringBase message;
            if (!lookup.getDataObj(ref, fpName, true, message)) {
                if (!message.IsEmpty())
                    console.printText(message);
                delete obj;
                parents.push_back(nullptr);
                return;
            }
        }
    }
    // Registered before its properties arrive; they come in later obj_property elements and land
    // on it through the stack.
    configuration.addWVObject(obj);
    // A null or non-compound top entry leaves the new object without a parent, and it is not
    // appended anywhere.
    WVCompound* parent = dynamic_cast<WVCompound*>(parents.back());
    obj->setParent(parent);
    parents.push_back(obj);
    // Defaults go first, so a recorded row height and any later obj_property override them.
    defaults.setDefaultProperty(obj, fpName);
    const auto height = rowHeights.find(ordinal);
    if (height != rowHeights.end()) {
        // Marking the object non-default lets the writer keep the height on the next save.
        obj->setProperty("CellHeight", height->second);
        obj->setDefault(false);
    }
    if (parent)
        parent->append(obj);
    if (parent && parent == &root) {
        ++topLevelCount;
        // Progress is sent on every 20th top-level object (20, 40, 60, …): a bar value when the
        // size is known, otherwise a busy event.
        if (topLevelCount % 20 == 0) {
            if (expectedCount > 0)
                send(Model::SetProgressBarValueEvent(topLevelCount));
            else
                send(Model::processEvent(true));
        }
    }
}

// The rows' heights are given to the objects as they are made (the state comes
// first in a document); every other state goes to the configuration as it is.
void OskBuilderImp::setState(const StringBase& name, const StringBase& value) {
    if (name != Configuration::kRowHeightsState) {
        configuration.setState(name, value);
        return;
    }
    // The value holds words of the form "ordinal:pixels", e.g. "0:24 3:30" gives the first
    // wvobject height 24 and the fourth height 30. A word without a colon, a negative ordinal or a
    // height of zero or less is skipped.
    std::istringstream words(value.str());
    std::string word;
    while (words >> word) {
        const std::size_t colon = word.find(':');
        if (colon == std::string::npos)
            continue;
        const int ordinal = toInt(StringBase(word.substr(0, colon)), -1);
        const int pixels = toInt(StringBase(word.substr(colon + 1)), -1);
        // A later word for the same ordinal overwrites an earlier one.
        if (ordinal >= 0 && pixels > 0)
            rowHeights[ordinal] = StringBase(std::to_string(pixels));
    }
}

OskBuilder::OskBuilder(DbRefList& references, const IDataObjFactory& lookup,
                       Tolvan::IConsole& console, Configuration& configuration, WVCompound& root,
                       bool useActive, Osk_Common::Subject* subject)
    : m_imp(std::make_unique<OskBuilderImp>(references, lookup, console, configuration, root,
                                            useActive, subject)) {
}

OskBuilder::~OskBuilder() = default;

// Must be set before reading, because resolve runs when each db_ref element starts.
void OskBuilder::setDocumentFolder(const StringBase& folder) {
    m_imp->documentFolder = folder;
}

// The markers made so far, in document order; this builder never deletes them.
const std::vector<Marker*>& OskBuilder::getCreatedMarkers() const {
    return m_imp->markers;
}

void OskBuilder::setProgress(Progress progress) {
    m_imp->progress = std::move(progress);
}

bool OskBuilder::isStopped() const {
    return m_imp->stopped;
}

bool OskBuilder::isNestedTooDeep() const {
    return m_imp->nestedTooDeep;
}

// Elements that are not listed here are ignored. obj_property and state_property only record a
// name; their text arrives later through addProperty.
void OskBuilder::processStartElement(const StringBase& name, xercesc::AttributeList* attributes) {
    OskBuilderImp& b = *m_imp;
    if (is(name, "wvobject")) {
        b.startObject(attributes);
    } else if (is(name, "obj_property")) {
        b.propertyName = firstAttribute(attributes);
    } else if (is(name, "state_property")) {
        b.stateName = attribute(attributes, kName);
    } else if (is(name, "db_ref")) {
        b.refFileId = toInt(attribute(attributes, kId), -1);
        b.refParams.isAuto = attribute(attributes, kType) == "auto";
        b.refParams.path = b.resolve(attribute(attributes, kPath));
    } else if (is(name, "WVObjectSize")) {
        // A size of zero or less starts no progress bar.
        b.expectedCount = toInt(attribute(attributes, kSize), -1);
        if (b.expectedCount > 0)
            b.send(Model::StartProgressBarEvent(b.expectedCount));
    } else if (is(name, "top_modules")) {
        // Empties the list before its top_module children add to it.
        b.topModules.clear();
    } else if (is(name, "top_module")) {
        b.topModules.add(attribute(attributes, kName));
    } else if (is(name, "marker")) {
        const StringBase label = attribute(attributes, kLabel);
        const StringBase time = attribute(attributes, kTime);
        int64_t value = 0;
        // A marker whose time is not a 64-bit integer is skipped; its label may be empty.
        if (time.ConvertToINT64(time.GetFullRange(), value)) {
            b.markers.push_back(new Marker(value, label));
            b.configuration.addMarker(b.markers.back());
        }
    }
}

void OskBuilder::addProperty(const StringBase& value) {
    OskBuilderImp& b = *m_imp;
    // A pending state property goes first. Each pending name is used once and then emptied, so
    // stray text after it is ignored.
    if (!b.stateName.IsEmpty()) {
        b.setState(b.stateName, value);
        b.stateName.Empty();
        return;
    }
    if (b.propertyName.IsEmpty())
        return;
    // Text inside a skipped object reaches its null placeholder and is dropped.
    if (WVDataObject* target = b.parents.back()) {
        target->setProperty(b.propertyName, value);
        // Setting a short name alone leaves the object default, in line with the writer, which
        // writes only short names for default objects.
        if (!is(b.propertyName, "ElementShortName") && !is(b.propertyName, "ObjectShortName"))
            target->setDefault(false);
    }
    b.propertyName.Empty();
}

void OskBuilder::processEndElement(const StringBase& name) {
    OskBuilderImp& b = *m_imp;
    if (is(name, "wvobject")) {
        // Never pops the root, even for an unbalanced end tag.
        if (b.parents.size() > 1)
            b.parents.pop_back();
        return;
    }
    if (!is(name, "db_ref"))
        return;
    // The import waits for the end tag, so the nested top modules have been read.
    b.refParams.topModuleList = TopModuleList(b.topModules);
    IDbRef* ref = b.references.importDbRef(b.refParams, b.useActive, 0);
    // A failed import leaves the file's identifier unmapped, and objects that cite it use it
    // untranslated.
    if (b.refFileId >= 0 && ref)
        b.idMap[b.refFileId] = ref->getId();
}

}  // namespace Osk_Model
