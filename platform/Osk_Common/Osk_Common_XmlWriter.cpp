/*
 * Writes indented XML text to an OutStream. An open tag raises m_depth and a close tag lowers it,
 * each tag goes on its own line, and indentation is two spaces per level. The caller must pair
 * open and close tags. Every writing method does nothing without a stream. Tag and attribute names
 * are written unescaped, while values and text pass through escape().
 */
#include <Osk_Common/XmlWriter.h>

#include <Osk_Common/OutStream.h>
#include <Osk_Common/StringMap.h>

namespace Osk_Common {

XmlWriter::XmlWriter(OutStream* out)
    : m_out(out) {
}

// The five markup characters become entities, and CR always becomes a character reference. LF and
// tab are kept only in text. For example, the attribute value "a<b" followed by a newline becomes
// "a&lt;b&#10;".
XmlWriter::String XmlWriter::escape(const String& text, bool attribute) {
    std::string out;
    out.reserve(text.GetLength());
    for (const char c : text.str()) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        // Kept as references: a parser folds a bare CR into LF, and in an
        // attribute value it turns line breaks and tabs into blanks.
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            out += c;
            break;
        }
    }
    return String(std::move(out));
}

// For example, depth 3 writes six spaces, while depth 100 is capped and writes 128.
void XmlWriter::indent() {
    // Deeper levels share the last indent: otherwise the blanks alone grow
    // with the square of the depth, and a deeply nested document would be
    // saved as gigabytes.
    constexpr int kMaxIndentDepth = 64;
    const int depth = m_depth < kMaxIndentDepth ? m_depth : kMaxIndentDepth;
    if (m_out && depth > 0)
        m_out->write(std::string(static_cast<std::size_t>(depth) * 2, ' ').c_str());
}

// Writes the pairs in the map's iteration order. It does not check m_out, so it relies on its
// callers having done so.
void XmlWriter::writeAttributes(const StringMap& attributes) {
    for (const auto& pair : attributes) {
        m_out->write(" ");
        m_out->write(pair.first);
        m_out->write("=\"");
        m_out->write(escape(pair.second, true));
        m_out->write("\"");
    }
}

// Delegates with an empty map, giving a tag with no attributes.
void XmlWriter::writeOpenTag(const String& name) {
    writeOpenTag(name, StringMap());
}

void XmlWriter::writeOpenTag(const String& name, const StringMap& attributes) {
    if (!m_out)
        return;
    indent();
    m_out->write("<");
    m_out->write(name);
    writeAttributes(attributes);
    m_out->write(">\n");
    ++m_depth;
}

// Depth is lowered before indenting so the close tag lines up with its open tag, and an unmatched
// close stays at depth zero.
void XmlWriter::writeCloseTag(const String& name) {
    if (!m_out)
        return;
    if (m_depth > 0)
        --m_depth;
    indent();
    m_out->write("</");
    m_out->write(name);
    m_out->write(">\n");
}

// A self-closing element, so the depth is unchanged.
void XmlWriter::writeAtomTag(const String& name, const StringMap& attributes) {
    if (!m_out)
        return;
    indent();
    m_out->write("<");
    m_out->write(name);
    writeAttributes(attributes);
    m_out->write("/>\n");
}

// Writes a whole element on one line with exactly one attribute. The depth is unchanged.
void XmlWriter::writeTaggedString(const String& tag, const String& text,
                                  const String& attributeName, const String& attributeValue) {
    if (!m_out)
        return;
    indent();
    m_out->write("<");
    m_out->write(tag);
    m_out->write(" ");
    m_out->write(attributeName);
    m_out->write("=\"");
    m_out->write(escape(attributeValue, true));
    m_out->write("\">");
    m_out->write(escape(text, false));
    m_out->write("</");
    m_out->write(tag);
    m_out->write(">\n");
}

// Writes the text without escaping, indentation or a newline.
void XmlWriter::writeRaw(const String& text) {
    if (m_out)
        m_out->write(text);
}

}  // namespace Osk_Common
