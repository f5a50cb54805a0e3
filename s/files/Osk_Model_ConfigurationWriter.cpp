#include <Osk_Model/ConfigurationWriter.h>

#include <Osk_Model/Configuration.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/TopModuleList.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVObjectXMLWriterVisitor.h>
#include <Osk_Common/OutStream.h>
#include <Osk_Common/StringMap.h>
#include <Osk_Common/XmlWriter.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace Osk_Model {

namespace {

void writeReferences(Osk_Common::XmlWriter& xml, const DbRefList& references) {
    xml.writeOpenTag("db_ref_list");
    for (int i = 0; i < references.getNumDbRefs(); ++i) {
        IDbRef* ref = references.getDbRef(i);
        if (!ref)
            continue;
        Osk_Common::StringMap attributes;
        attributes.add("id", StringBase::doFormat("%d", ref->getId()));
        attributes.add("type", ref->isAuto() ? "auto" : "fixed");
        attributes.add("path", ref->getPath());
        xml.writeOpenTag("db_ref", attributes);
        xml.writeOpenTag("top_modules");
        for (const StringBase& name : ref->getTopModuleList().getModuleNamesList()) {
            Osk_Common::StringMap module;
            module.add("name", name);
            xml.writeAtomTag("top_module", module);
        }
        xml.writeCloseTag("top_modules");
        xml.writeCloseTag("db_ref");
    }
    xml.writeCloseTag("db_ref_list");
}

void writeSize(Osk_Common::XmlWriter& xml, int size) {
    Osk_Common::StringMap attributes;
    attributes.add("size", StringBase::doFormat("%d", size));
    xml.writeAtomTag("WVObjectSize", attributes);
}

// A name beside `path` that no other writer in this process or another uses.
std::string temporaryBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

bool ConfigurationWriter::Write(const Configuration* configuration, const DbRefList& references,
                                const StringBase& path) {
    if (!configuration || path.IsEmpty())
        return false;
    const std::string temporary = temporaryBeside(path.str());
    bool good;
    {
        Osk_Common::TextFileOutStream out(temporary.c_str());
        if (!out.isOpen())
            return false;
        Osk_Common::XmlWriter xml(&out);
        xml.writeRaw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        xml.writeOpenTag("wave_config");
        xml.writeOpenTag("wave_state");
        xml.writeCloseTag("wave_state");
        writeReferences(xml, references);
        writeSize(xml, configuration->getSize());
        const Osk_Common::PtrArray<Marker*>& markers = configuration->getMarkers();
        if (!markers.isEmpty()) {
            xml.writeOpenTag("wave_markers");
            for (const Marker* marker : markers) {
                if (!marker)
                    continue;
                Osk_Common::StringMap attributes;
                attributes.add("time", marker->getTimeStr());
                attributes.add("label", marker->getLabel());
                xml.writeAtomTag("marker", attributes);
            }
            xml.writeCloseTag("wave_markers");
        }
        WVObjectXMLWriterVisitor visitor(xml);
        for (int i = 0; i < configuration->getSize(); ++i) {
            if (WVDataObject* obj = configuration->getAt(i))
                obj->accept(visitor);
        }
        xml.writeCloseTag("wave_config");
        good = out.close();
    }
    if (!good || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

StringBase ConfigurationWriter::WriteObjects(IDatabaseList& databases,
                                             const Osk_Common::PtrArray<WVDataObject*>& objects) {
    if (objects.isEmpty())
        return StringBase();
    Osk_Common::TextMemOutStream out("");
    Osk_Common::XmlWriter xml(&out);
    xml.writeOpenTag("wave_config");
    writeSize(xml, objects.getSize());
    DbRefList references(databases);
    for (WVDataObject* obj : objects) {
        auto* bridge = dynamic_cast<WVBridgeData*>(obj);
        if (bridge && bridge->getDbRef())
            references.importDbRef(bridge->getDbRef(), true);
    }
    writeReferences(xml, references);
    WVObjectXMLWriterVisitor visitor(xml);
    for (WVDataObject* obj : objects) {
        if (obj)
            obj->accept(visitor);
    }
    xml.writeCloseTag("wave_config");
    return out.GetValue();
}

}  // namespace Osk_Model
