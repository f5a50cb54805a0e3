#pragma once
// Writes one wave object, with its properties and children, as a "wvobject"
// element of a ".wcfg" document.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Common {
class XmlWriter;
}  // namespace Osk_Common

namespace Osk_Model {

class OSK_MODEL_API WVObjectXMLWriterVisitor : public WVDataObjectVisitor {
public:
    explicit WVObjectXMLWriterVisitor(Osk_Common::XmlWriter& writer);  // not owned

    void visitWVDataObject(WVDataObject& obj) override;
    void visitWVNull(WVNull& obj) override;
    void visitWVDivider(WVDivider& obj) override;
    void visitWVCompound(WVCompound& obj) override;
    void visitWVVBus(WVVBus& obj) override;
    void visitWVGroup(WVGroup& obj) override;
    void visitWVArray(WVArray& obj) override;
    void visitWVScalar(WVScalar& obj) override;
    void visitWVLogic(WVLogic& obj) override;
    void visitWVOtherScalar(WVOtherScalar& obj) override;

private:
    // The element of one object: attributes, properties, then (for
    // compounds, when asked) the children.
    void writeObject(WVDataObject& obj, const char* type, int dbRefId, bool typeFirst,
                     WVCompound* children);
    void writeProperties(const WVDataObject& obj);

    Osk_Common::XmlWriter& m_writer;
};

}  // namespace Osk_Model
