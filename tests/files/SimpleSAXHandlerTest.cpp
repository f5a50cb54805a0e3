/*
 * Feeds short XML texts from memory through a Xerces SAX parser to a SimpleSAXHandler, which
 * serves as both document and error handler, and compares what the handler prints to standard
 * output with the expected text.
 */
#include <Osk_Model/SimpleSAXHandler.h>

#include <gtest/gtest.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstring>
#include <string>

namespace {

// Xerces is terminated only after the inner block has destroyed the parser, handler and source,
// and standard output is captured for just that span.
std::string printed(const char* document) {
    xercesc::XMLPlatformUtils::Initialize();
    testing::internal::CaptureStdout();
    {
        xercesc::SAXParser parser;
        Osk_Model::SimpleSAXHandler handler;
        parser.setDocumentHandler(&handler);
        parser.setErrorHandler(&handler);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document),
                                          std::strlen(document), "TextBuffer", false);
        parser.parse(source);
    }
    const std::string output = testing::internal::GetCapturedStdout();
    xercesc::XMLPlatformUtils::Terminate();
    return output;
}

TEST(SimpleSAXHandlerTest, PrintsElementsAndFatalErrors) {
    EXPECT_EQ(printed("<wave_config><wvobject/></wave_config>"),
              "I saw element: wave_config\nI saw element: wvobject\n");
    EXPECT_EQ(printed("<wave_config>\n<a></b>"),
              "I saw element: wave_config\nI saw element: a\n"
              "Fatal Error: expected end of tag 'a' at line: 2\n");
}

}  // namespace
