#pragma once
// Diagnostic document handler: prints each element name and fatal errors on
// standard output.

#include <Osk_Model/Export.h>

#include <xercesc/sax/HandlerBase.hpp>

namespace Osk_Model {

class OSK_MODEL_API SimpleSAXHandler : public xercesc::HandlerBase {
public:
    SimpleSAXHandler() = default;

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
};

}  // namespace Osk_Model
