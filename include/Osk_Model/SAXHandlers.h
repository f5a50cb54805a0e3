#pragma once
// The document and error handler of one read: turns parser events into
// builder calls and error texts for the reporter.

#include <Osk_Model/Export.h>

#include <xercesc/sax/HandlerBase.hpp>

#include <memory>

namespace Osk_Model {

class IBuilder;
class IReporter;
class SAXHandlersImp;

class OSK_MODEL_API SAXHandlers : public xercesc::HandlerBase {
public:
    SAXHandlers(IReporter& reporter, IBuilder& builder);
    ~SAXHandlers() override;
    SAXHandlers(const SAXHandlers&) = delete;
    SAXHandlers& operator=(const SAXHandlers&) = delete;

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void endElement(const XMLCh* const name) override;
    // The parser may split one text into several calls (around entity and
    // character references, at buffer ends); property text is joined here.
    void characters(const XMLCh* const chars, const XMLSize_t length) override;

    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    void warning(const xercesc::SAXParseException& exception) override;

private:
    std::unique_ptr<SAXHandlersImp> m_imp;  // reporter, builder and property state; never null
};

}  // namespace Osk_Model
