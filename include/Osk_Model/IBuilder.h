#pragma once
// Receives the elements and property texts of a wave configuration document
// from the configuration reader, in document order.

#include <Osk_Model/Export.h>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class AttributeList;
XERCES_CPP_NAMESPACE_END

namespace Osk_Model {

class OSK_MODEL_API IBuilder {
public:
    // An element has started; the attributes live only during this call.
    virtual void processStartElement(const StringBase& name,
                                     xercesc::AttributeList* attributes) = 0;
    // The whole text of an "obj_property" element, once per element, before
    // the element's end is announced.
    virtual void addProperty(const StringBase& value) = 0;
    virtual void processEndElement(const StringBase& name) = 0;

protected:
    IBuilder() = default;
    IBuilder(const IBuilder&) = default;
    IBuilder& operator=(const IBuilder&) = default;
    virtual ~IBuilder();
};

}  // namespace Osk_Model
