/*
 * Writes a configuration as XML inside wave_config. The wave state comes first, with a row-height
 * entry added to it, followed by the database references, the object count, the markers and
 * finally each object through WVObjectXMLWriterVisitor. Write streams this into a replacing file
 * and succeeds only if every write and the commit succeed. WriteObjects writes a set of objects to
 * a string together with a temporary reference list, gathered from the objects and everything
 * inside them.
 */
#include <Osk_Model/ConfigurationWriter.h>

#include <Kiv/ReplacingFile.h>
#include <Osk_Common/OutStream.h>
#include <Osk_Common/StringMap.h>
#include <Osk_Common/XmlWriter.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/TopModuleList.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDataObjectVisitor.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVObjectXMLWriterVisitor.h>
#include <Osk_Model/WVOtherScalar.h>
#include <Osk_Model/WVVBus.h>

#include "Osk_Model_XmlText.h"

#include <cstdio>
#include <string>

namespace Osk_Model {

namespace {

// Each reference becomes a db_ref element carrying its id, auto or fixed type, escaped path and
// top module names; a null entry is skipped, leaving no element.
void writeReferences(Osk_Common::XmlWriter& xml, const DbRefList& references) {
    xml.writeOpenTag("db_ref_list");
    for (int i = 0; i < references.getNumDbRefs(); ++i) {
        IDbRef* ref = references.getDbRef(i);
        if (!ref)
            continue;
        Osk_Common::StringMap attributes;
        // For example, id 3 is written as id="3".
        attributes.add("id", StringBase::doFormat("%d", ref->getId()));
        attributes.add("type", ref->isAuto() ? "auto" : "fixed");
        attributes.add("path", xmlText(ref->getPath()));
        xml.writeOpenTag("db_ref", attributes);
        xml.writeOpenTag("top_modules");
        for (const StringBase& name : ref->getTopModuleList().getModuleNamesList()) {
            Osk_Common::StringMap module;
            module.add("name", xmlText(name));
            xml.writeAtomTag("top_module", module);
        }
        xml.writeCloseTag("top_modules");
        xml.writeCloseTag("db_ref");
    }
    xml.writeCloseTag("db_ref_list");
}

// The rows whose height is not the default, as "ORDINAL:PIXELS" words: the
// ordinal counts the `wvobject` elements of the document in their order, so
// this walk visits exactly the objects the writer's visitor writes.
class RowHeights : public WVDataObjectVisitor {
public:
    // Objects of these kinds take no ordinal and their children are not visited.
    void visitWVDataObject(WVDataObject&) override {}
    void visitWVNull(WVNull&) override {}
    void visitWVCompound(WVCompound&) override {}
    void visitWVScalar(WVScalar&) override {}
    void visitWVDivider(WVDivider& obj) override { count(obj, nullptr); }
    // Buses and groups count themselves and then their children in order.
    void visitWVVBus(WVVBus& obj) override { count(obj, &obj); }
    void visitWVGroup(WVGroup& obj) override { count(obj, &obj); }
    void visitWVArray(WVArray& obj) override {
        // An array with its default property counts only itself, not its elements.
        count(obj, ModelHelper::hasDefaultProperty(&obj) ? nullptr : &obj);
    }
    void visitWVLogic(WVLogic& obj) override { count(obj, nullptr); }
    void visitWVOtherScalar(WVOtherScalar& obj) override { count(obj, nullptr); }

    const std::string& text() const { return m_text; }

private:
    // For example, heights "20" at ordinal 0 and "30" at ordinal 2, with the rest empty or
    // default, give "0:20 2:30"; a row that writes nothing still takes its ordinal.
    void count(WVDataObject& obj, WVCompound* children) {
        const StringBase height = obj.getPropertyValue("CellHeight");
        if (!height.IsEmpty() && height != ModelHelper::kDefaultCellHeight)
            m_text += (m_text.empty() ? "" : " ") + std::to_string(m_ordinal) + ":" + height.str();
        ++m_ordinal;
        if (children)
            for (int i = 0; i < children->getSize(); ++i)
                if (WVDataObject* child = children->getAt(i))
                    child->accept(*this);
    }

    int m_ordinal = 0;
    std::string m_text;
};

void writeState(Osk_Common::XmlWriter& xml, const Configuration& configuration) {
    xml.writeOpenTag("wave_state");
    // The configuration's own states are written first, and the row heights follow as one more
    // property.
    for (const auto& [name, value] : configuration.getStates())
        xml.writeTaggedString("state_property", xmlText(value), "name", xmlText(name));
    RowHeights heights;
    for (int i = 0; i < configuration.getSize(); ++i)
        if (WVDataObject* obj = configuration.getAt(i))
            obj->accept(heights);
    // When every height is empty or default, no row-height property is written.
    if (!heights.text().empty())
        xml.writeTaggedString("state_property", StringBase(heights.text()), "name",
                              Configuration::kRowHeightsState);
    xml.writeCloseTag("wave_state");
}

void writeSize(Osk_Common::XmlWriter& xml, int size) {
    Osk_Common::StringMap attributes;
    attributes.add("size", StringBase::doFormat("%d", size));
    xml.writeAtomTag("WVObjectSize", attributes);
}

void writeDocument(Osk_Common::OutStream& out, const Configuration& configuration,
                   const DbRefList& references) {
    Osk_Common::XmlWriter xml(&out);
    // The declaration is written as raw text before the root element.
    xml.writeRaw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    xml.writeOpenTag("wave_config");
    writeState(xml, configuration);
    writeReferences(xml, references);
    writeSize(xml, configuration.getSize());
    const Osk_Common::PtrArray<Marker*>& markers = configuration.getMarkers();
    // With no markers, the wave_markers element is left out entirely; null markers are skipped.
    if (!markers.isEmpty()) {
        xml.writeOpenTag("wave_markers");
        for (const Marker* marker : markers) {
            if (!marker)
                continue;
            Osk_Common::StringMap attributes;
            attributes.add("time", marker->getTimeStr());
            attributes.add("label", xmlText(marker->getLabel()));
            xml.writeAtomTag("marker", attributes);
        }
        xml.writeCloseTag("wave_markers");
    }
    WVObjectXMLWriterVisitor visitor(xml);
    for (int i = 0; i < configuration.getSize(); ++i) {
        if (WVDataObject* obj = configuration.getAt(i))
            obj->accept(visitor);
    }
    xml.writeCloseTag("wave_config");
}

// The references of the object and of every object inside it: a group's
// signals must land on their own database when the text is read elsewhere.
// Array elements not made yet are not made here.
void importReferences(DbRefList& references, WVDataObject* obj) {
    if (!obj)
        return;
    // importDbRef returns a matching reference that already exists, so objects sharing a database
    // share one reference.
    auto* bridge = dynamic_cast<WVBridgeData*>(obj);
    if (bridge && bridge->getDbRef())
        references.importDbRef(bridge->getDbRef(), true);
    if (auto* compound = dynamic_cast<WVCompound*>(obj)) {
        // The qualified calls use WVCompound's own size and getAt, not any override in a derived
        // class.
        for (int i = 0; i < compound->WVCompound::getSize(); ++i)
            importReferences(references, compound->WVCompound::getAt(i));
    }
}

// The document's stream into the file that replaces the saved one when complete.
class ReplacingStream : public Osk_Common::OutStream {
public:
    explicit ReplacingStream(const std::string& path)
        : m_file(path) {}

    bool isOpen() const { return m_file.isOpen(); }
    void write(const char* data, std::size_t length) override {
        // A closed file or a short write clears m_good for good; a zero-length write never calls
        // fwrite.
        if (!m_file.isOpen() ||
            (length > 0 && std::fwrite(data, 1, length, m_file.stream()) != length))
            m_good = false;
    }
    using Osk_Common::OutStream::write;
    bool isGood() const override { return m_file.isOpen() && m_good; }
    // The file's commit is only called when every write succeeded.
    bool commit() { return m_good && m_file.commit(); }

private:
    Kiv::ReplacingFile m_file;
    bool m_good = true;
};

}  // namespace

bool ConfigurationWriter::Write(const Configuration* configuration, const DbRefList& references,
                                const StringBase& path) {
    // A null configuration or an empty path returns false without opening any file.
    if (!configuration || path.IsEmpty())
        return false;
    // A link is followed; a device or a pipe is written to as it is; a folder, or a file
    // that may not be written, fails to open.
    ReplacingStream out(path.str());
    // A file that fails to open returns false before anything is written.
    if (!out.isOpen())
        return false;
    writeDocument(out, *configuration, references);
    // False when any write failed or the replacement could not be committed.
    return out.commit();
}

StringBase ConfigurationWriter::WriteObjects(IDatabaseList& databases,
                                             const Osk_Common::PtrArray<WVDataObject*>& objects) {
    // No objects give an empty string, not an empty document.
    if (objects.isEmpty())
        return StringBase();
    // Unlike Write, no XML declaration is written here.
    Osk_Common::TextMemOutStream out("");
    Osk_Common::XmlWriter xml(&out);
    xml.writeOpenTag("wave_config");
    writeSize(xml, objects.getSize());
    // The list lives only for this call; references it creates are linked to databases of the
    // given list and deleted when it goes out of scope.
    DbRefList references(databases);
    for (WVDataObject* obj : objects)
        importReferences(references, obj);
    // Here the size comes before the references, the reverse of the order in writeDocument.
    writeReferences(xml, references);
    WVObjectXMLWriterVisitor visitor(xml);
    // Null objects are skipped, although the size written above counts them.
    for (WVDataObject* obj : objects) {
        if (obj)
            obj->accept(visitor);
    }
    xml.writeCloseTag("wave_config");
    return out.GetValue();
}

}  // namespace Osk_Model
