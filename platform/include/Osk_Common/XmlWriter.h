#pragma once
// Writes XML markup to an output stream, two blanks of indent per level (at
// most 64 levels) and one element per line. Attribute values and text are escaped (& < > " '), so
// every name and label reads back unchanged through an XML parser.

#include <Osk_Common/Export.h>

#include <Kiv/StringBase.h>

namespace Osk_Common {

class OutStream;
class StringMap;

class OSK_COMMON_API XmlWriter {
public:
    using String = Kiv::StringBase<char>;

    explicit XmlWriter(OutStream* out);  // not owned

    void writeOpenTag(const String& name);
    void writeOpenTag(const String& name, const StringMap& attributes);
    void writeCloseTag(const String& name);
    // An empty element.
    void writeAtomTag(const String& name, const StringMap& attributes);
    // An element with one attribute and text content.
    void writeTaggedString(const String& tag, const String& text, const String& attributeName,
                           const String& attributeValue);
    // Written unchanged.
    void writeRaw(const String& text);

    // Escapes markup characters; in attribute values also line breaks and tabs.
    static String escape(const String& text, bool attribute);

private:
    void indent();
    void writeAttributes(const StringMap& attributes);

    OutStream* m_out;
    int m_depth = 0;
};

}  // namespace Osk_Common
