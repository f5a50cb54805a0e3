/*
 * Writes wave objects back as nested wvobject elements in the form the builder reads. Each visit
 * method picks a type word, and writeObject writes the tag, then the properties, then, for groups,
 * vbuses and changed arrays, the children, by visiting each in turn. The base kinds (data object,
 * null, compound, scalar) write nothing. A default object writes only its short names; any other
 * object writes every property that differs from its default.
 */
#include <Osk_Model/WVObjectXMLWriterVisitor.h>

#include <Kiv/UT_STR.h>
#include <Osk_Common/StringMap.h>
#include <Osk_Common/XmlWriter.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVOtherScalar.h>
#include <Osk_Model/WVProperty.h>
#include <Osk_Model/WVVBus.h>

#include "Osk_Model_XmlText.h"

namespace Osk_Model {

namespace {

// The identifier of the object's reference; -1 (not written) without one.
int refIdOf(const WVBridgeData& bridge) {
    IDbRef* ref = bridge.getDbRef();
    return ref ? ref->getId() : -1;
}

}  // namespace

WVObjectXMLWriterVisitor::WVObjectXMLWriterVisitor(Osk_Common::XmlWriter& writer)
    : m_writer(writer) {
}

void WVObjectXMLWriterVisitor::visitWVDataObject(WVDataObject&) {
}
void WVObjectXMLWriterVisitor::visitWVNull(WVNull&) {
}
void WVObjectXMLWriterVisitor::visitWVCompound(WVCompound&) {
}
void WVObjectXMLWriterVisitor::visitWVScalar(WVScalar&) {
}

void WVObjectXMLWriterVisitor::visitWVDivider(WVDivider& obj) {
    // Dividers put type before fp_name and carry no reference.
    writeObject(obj, "divider", -1, true, nullptr);
}

void WVObjectXMLWriterVisitor::visitWVVBus(WVVBus& obj) {
    writeObject(obj, "vbus", refIdOf(obj), false, &obj);
}

void WVObjectXMLWriterVisitor::visitWVGroup(WVGroup& obj) {
    writeObject(obj, "group", -1, false, &obj);
}

void WVObjectXMLWriterVisitor::visitWVArray(WVArray& obj) {
    // Elements that all still hold their defaults are made again on reading.
    writeObject(obj, "array", refIdOf(obj), false,
                ModelHelper::hasDefaultProperty(&obj) ? nullptr : &obj);
}

void WVObjectXMLWriterVisitor::visitWVLogic(WVLogic& obj) {
    writeObject(obj, "logic", refIdOf(obj), false, nullptr);
}

void WVObjectXMLWriterVisitor::visitWVOtherScalar(WVOtherScalar& obj) {
    writeObject(obj, "other", refIdOf(obj), false, nullptr);
}

void WVObjectXMLWriterVisitor::writeObject(WVDataObject& obj, const char* type, int dbRefId,
                                           bool typeFirst, WVCompound* children) {
    Osk_Common::StringMap attributes;
    // Only the attribute order differs; the builder reads attributes by name.
    if (typeFirst) {
        attributes.add("type", type);
        attributes.add("fp_name", xmlText(obj.getName()));
    } else {
        attributes.add("fp_name", xmlText(obj.getName()));
        attributes.add("type", type);
    }
    // Any identifier of 0 or more is written, e.g. 7 becomes db_ref_id="7"; -1 leaves the
    // attribute out.
    if (dbRefId >= 0)
        attributes.add("db_ref_id", StringBase::doFormat("%d", dbRefId));
    m_writer.writeOpenTag("wvobject", attributes);
    // Properties come before children, so on reading they reach this object while it is still on
    // top of the builder's stack.
    writeProperties(obj);
    if (children) {
        for (int i = 0; i < children->getSize(); ++i) {
            if (WVDataObject* child = children->getAt(i))
                child->accept(*this);
        }
    }
    m_writer.writeCloseTag("wvobject");
}

void WVObjectXMLWriterVisitor::writeProperties(const WVDataObject& obj) {
    for (int i = 0; i < obj.getPropertySize(); ++i) {
        const WVProperty* p = obj.getPropertyAt(i);
        if (!p)
            continue;
        const bool shortName = UT_STR::ICompare(p->getName().c_str(), "ElementShortName") == 0 ||
                               UT_STR::ICompare(p->getName().c_str(), "ObjectShortName") == 0;
        // E.g. a default object writes only ElementShortName and ObjectShortName; a changed one
        // writes each property that is not at its default, short names included only when they
        // differ.
        const bool write = obj.isDefault() ? shortName : !ModelHelper::isDefaultProperty(p);
        if (write)
            m_writer.writeTaggedString("obj_property", xmlText(p->getValue()), "name",
                                       xmlText(p->getName()));
    }
}

}  // namespace Osk_Model
