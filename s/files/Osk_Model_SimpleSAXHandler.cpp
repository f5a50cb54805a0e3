/*
 * Prints to standard output the name of each element as the parser starts it, and the message and
 * line of any fatal parse error; it builds nothing.
 */
#include "Osk_Model/SimpleSAXHandler.h"

#include "Osk_Model_XercesText.h"

#include <xercesc/sax/SAXParseException.hpp>

#include <iostream>

namespace Osk_Model {

void SimpleSAXHandler::startElement(const XMLCh* const name, xercesc::AttributeList&) {
    std::cout << "I saw element: " << toUtf8(name) << std::endl;
}

void SimpleSAXHandler::fatalError(const xercesc::SAXParseException& exception) {
    std::cout << "Fatal Error: " << toUtf8(exception.getMessage())
              << " at line: " << exception.getLineNumber() << '\n';
}

}  // namespace Osk_Model
