#include "Osk_Model/SAXHandlers.h"

#include "Osk_Model/IBuilder.h"
#include "Osk_Model/IReporter.h"
#include "Osk_Model_XercesText.h"

#include <Kiv/Excerpt.h>

#include <xercesc/sax/SAXParseException.hpp>

#include <string>

namespace Osk_Model {

namespace {

// Elements whose text is a property: of a wave object, or of the viewer's state.
constexpr char kPropertyElement[] = "obj_property";
constexpr char kStateElement[] = "state_property";

bool isProperty(const StringBase& name) {
    return name == kPropertyElement || name == kStateElement;
}
// The parser's messages quote the document (a name, a token): enough to find the place.
constexpr std::size_t kMessageLimit = 200;

// "\n<kind> at file <system id>, line <l>, char <c>\n  Message: <message>\n"; the
// message and the file name printable, the message shortened.
StringBase describe(const char* kind, const xercesc::SAXParseException& exception) {
    StringBase text;
    text.Format("\n%s at file %s, line %llu, char %llu\n  Message: %s\n", kind,
                Kiv::printable(toUtf8(exception.getSystemId())).c_str(),
                static_cast<unsigned long long>(exception.getLineNumber()),
                static_cast<unsigned long long>(exception.getColumnNumber()),
                Kiv::excerpt(toUtf8(exception.getMessage()), kMessageLimit).c_str());
    return text;
}

}  // namespace

class SAXHandlersImp {
public:
    SAXHandlersImp(IReporter& reporter, IBuilder& builder)
        : m_reporter(reporter)
        , m_builder(builder) {}

    // Hands the text gathered since the property element started to the
    // builder, once, and stops gathering.
    void flushProperty() {
        m_inProperty = false;
        m_builder.addProperty(StringBase(std::move(m_propertyText)));
        m_propertyText.clear();
    }

    IReporter& m_reporter;
    IBuilder& m_builder;
    StringBase m_lastElement;    // name of the element most recently started
    bool m_inProperty = false;   // inside a property element: text is gathered
    std::string m_propertyText;  // property text so far, UTF-8
};

SAXHandlers::SAXHandlers(IReporter& reporter, IBuilder& builder)
    : m_imp(std::make_unique<SAXHandlersImp>(reporter, builder)) {
}

SAXHandlers::~SAXHandlers() = default;

void SAXHandlers::startElement(const XMLCh* const name, xercesc::AttributeList& attributes) {
    SAXHandlersImp& imp = *m_imp;
    imp.m_lastElement = toUtf8(name);
    const bool property = isProperty(imp.m_lastElement);
    // A property element nested in another ends the outer one's text.
    if (property && imp.m_inProperty)
        imp.flushProperty();
    imp.m_builder.processStartElement(imp.m_lastElement, &attributes);
    if (property)
        imp.m_inProperty = true;
}

void SAXHandlers::endElement(const XMLCh* const name) {
    SAXHandlersImp& imp = *m_imp;
    const StringBase ended(toUtf8(name));
    // The whole text, before the builder hears that the element ended.
    if (imp.m_inProperty && isProperty(ended))
        imp.flushProperty();
    imp.m_builder.processEndElement(ended);
}

void SAXHandlers::characters(const XMLCh* const chars, const XMLSize_t length) {
    if (m_imp->m_inProperty)
        appendUtf8(m_imp->m_propertyText, chars, length);
}

void SAXHandlers::error(const xercesc::SAXParseException& exception) {
    m_imp->m_reporter.setError(describe("Error", exception));
}

void SAXHandlers::fatalError(const xercesc::SAXParseException& exception) {
    m_imp->m_reporter.setError(describe("Fatal Error", exception));
}

void SAXHandlers::warning(const xercesc::SAXParseException& exception) {
    m_imp->m_reporter.setWarning(describe("WARNING", exception));
}

}  // namespace Osk_Model
