// Reads arbitrary bytes as a wave configuration text. The reader must report
// every fault through the reporter and never crash; the result must agree
// with the reporter's error state.

#include <Osk_Model/IBuilder.h>
#include <Osk_Model/OskReader.h>
#include <Osk_Model/OskReporter.h>

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Touches everything the reader hands over, as a real builder would.
class CheckingBuilder : public Osk_Model::IBuilder {
public:
    void processStartElement(const Osk_Model::StringBase& name,
                             xercesc::AttributeList* attributes) override {
        m_sum += name.GetLength();
        for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
            m_sum += xercesc::XMLString::stringLen(attributes->getName(i));
            m_sum += xercesc::XMLString::stringLen(attributes->getValue(i));
        }
        ++m_depth;
    }
    void addProperty(const Osk_Model::StringBase& value) override { m_sum += value.GetLength(); }
    void processEndElement(const Osk_Model::StringBase& name) override {
        m_sum += name.GetLength();
        if (--m_depth < 0)
            std::abort();  // more ends than starts
    }

private:
    std::size_t m_sum = 0;
    long m_depth = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Keeps the XML library up between inputs; each read then only counts its
    // own initialisation.
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
    CheckingBuilder builder;
    Osk_Model::OskReporter reporter;
    const bool result =
        Osk_Model::OskReader::readConfigurationString(text.c_str(), builder, reporter);
    if (result == reporter.hasError())
        std::abort();
    return 0;
}
