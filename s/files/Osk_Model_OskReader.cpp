#include "Osk_Model/OskReader.h"

#include "Osk_Model/IBuilder.h"
#include "Osk_Model/IReporter.h"
#include "Osk_Model/SAXHandlers.h"
#include "Osk_Model_XercesText.h"

#include <Kiv/Excerpt.h>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <cstring>
#include <memory>
#include <mutex>

namespace Osk_Model {

namespace {

constexpr char kBufferId[] = "TextBuffer";

// Wave configurations declare no entities of their own; this leaves room for
// hand-written ones while stopping nested-entity bombs early. The expanded
// text stays below this many times the document's own size.
constexpr XMLSize_t kEntityExpansionLimit = 1000;
// The parser counts references, not characters: one long entity used a thousand times
// would still expand to gigabytes. Each entity's text is bounded too, so the expanded
// text stays below kEntityExpansionLimit times this (16 M characters).
constexpr XMLSize_t kEntityValueLimit = 16384;
constexpr char kEntityTooLong[] = "\nThe document declares an entity longer than 16384 "
                                  "characters; it is not read.\n";

// Thrown out of the parse by BoundedParser; Xerces passes it through.
struct EntityTooLong {};

// The SAX parser, refusing entities whose text is longer than kEntityValueLimit when
// they are declared, before any is expanded.
class BoundedParser : public xercesc::SAXParser {
public:
    void entityDecl(const xercesc::DTDEntityDecl& decl, const bool isPEDecl,
                    const bool isIgnored) override {
        if (decl.getValueLen() > kEntityValueLimit)
            throw EntityTooLong();
        xercesc::SAXParser::entityDecl(decl, isPEDecl, isIgnored);
    }
};

// The library's initialisation count is a plain integer: every Initialize and
// Terminate of this reader runs under this lock, so reads on several threads
// (and reads nested in a builder's callback) keep the count right.
std::mutex& xercesInitMutex() {
    static std::mutex mutex;
    return mutex;
}

// Refuses every entity outside the document: external grammars, external
// entities, schemas. With default resolution disabled, the parser reports
// each as a fatal error instead of opening it.
class RefuseExternalEntities : public xercesc::EntityResolver {
public:
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
        return nullptr;
    }
};

// Printable and short: the message may quote the document.
StringBase exceptionMessage(const xercesc::XMLException& exception) {
    return StringBase(Kiv::excerpt(toUtf8(exception.getMessage()), 200));
}

bool initializeXerces(IReporter& reporter) {
    try {
        const std::lock_guard<std::mutex> lock(xercesInitMutex());
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& exception) {
        reporter.setError(StringBase("Error during initialization! Message:\n") +
                          exceptionMessage(exception) + "\n");
        return false;
    }
    return true;
}

void terminateXerces() {
    const std::lock_guard<std::mutex> lock(xercesInitMutex());
    xercesc::XMLPlatformUtils::Terminate();
}

// Parses one document; `makeSource` builds the input source once Xerces is up.
template <typename MakeSource>
bool read(MakeSource makeSource, IBuilder& builder, IReporter& reporter) {
    if (!initializeXerces(reporter))
        return false;
    bool parsed = false;
    try {
        // Everything made here is gone before Terminate.
        BoundedParser parser;
        parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
        parser.setDoSchema(false);
        parser.setLoadSchema(false);
        parser.setLoadExternalDTD(false);
        RefuseExternalEntities resolver;
        parser.setEntityResolver(&resolver);
        parser.setDisableDefaultEntityResolution(true);
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        parser.setSecurityManager(&security);

        SAXHandlers handlers(reporter, builder);
        parser.setDocumentHandler(&handlers);
        parser.setErrorHandler(&handlers);
        // With a DTD handler the parser hears of entity declarations (BoundedParser).
        parser.setDTDHandler(&handlers);

        const std::unique_ptr<xercesc::InputSource> source = makeSource();
        parser.parse(*source);
        parsed = true;
    } catch (const OskReader::Stopped&) {
        // The builder's caller knows why: nothing to report.
    } catch (const EntityTooLong&) {
        reporter.setError(kEntityTooLong);
    } catch (const xercesc::XMLException& exception) {
        reporter.setError(StringBase("\nError during parsing.  Exception message is: \n") +
                          exceptionMessage(exception) + "\n");
    } catch (...) {
        reporter.setError("\nUnexpected exception during parsing.\n");
    }
    terminateXerces();
    return parsed && !reporter.hasError();
}

}  // namespace

bool OskReader::readConfigurationFile(const char* path, IBuilder& builder, IReporter& reporter) {
    // Always a local file: a path that looks like a URL is not fetched.
    return read(
        [path] {
            XMLCh* name = xercesc::XMLString::transcode(path ? path : "");
            std::unique_ptr<xercesc::InputSource> source;
            try {
                source = std::make_unique<xercesc::LocalFileInputSource>(name);
            } catch (...) {
                xercesc::XMLString::release(&name);
                throw;
            }
            xercesc::XMLString::release(&name);
            return source;
        },
        builder, reporter);
}

bool OskReader::readConfigurationString(const char* text, IBuilder& builder, IReporter& reporter) {
    const char* const bytes = text ? text : "";
    return read(
        [bytes]() -> std::unique_ptr<xercesc::InputSource> {
            return std::make_unique<xercesc::MemBufInputSource>(
                reinterpret_cast<const XMLByte*>(bytes), std::strlen(bytes), kBufferId, false);
        },
        builder, reporter);
}

}  // namespace Osk_Model
