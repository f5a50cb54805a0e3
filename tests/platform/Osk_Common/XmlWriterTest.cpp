/*
 * Tests XmlWriter output through a TextMemOutStream: indentation by nesting, attributes in
 * insertion order, self-closing atom tags and escaping. Also tests that TextFileOutStream reports
 * open, write and close failures, and that Debug::Trace writes only to a set trace stream.
 */
#include <Osk_Common/XmlWriter.h>

#include <Osk_Common/Debug.h>
#include <Osk_Common/OutStream.h>
#include <Osk_Common/StringMap.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using Osk_Common::StringMap;
using Osk_Common::TextMemOutStream;
using Osk_Common::XmlWriter;

TEST(XmlWriterTest, WritesNestedMarkup) {
    TextMemOutStream out("");
    XmlWriter w(&out);
    // writeRaw text goes out as given, with no indentation or escaping.
    w.writeRaw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    w.writeOpenTag("wave_config");
    w.writeOpenTag("wave_state");
    w.writeCloseTag("wave_state");
    StringMap attrs;
    attrs.add("id", "1");
    attrs.add("type", "auto");
    w.writeOpenTag("db_ref", attrs);
    StringMap name;
    name.add("name", "top");
    w.writeAtomTag("top_module", name);
    w.writeCloseTag("db_ref");
    // The arguments are tag, text, attribute name and attribute value. The text goes inline
    // between the open and close tags, on one line.
    w.writeTaggedString("obj_property", "clk", "name", "ObjectShortName");
    w.writeCloseTag("wave_config");
    // Each nesting level indents by two spaces, and every tag line ends with a newline.
    EXPECT_EQ(out.GetValue().str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<wave_config>\n"
                                    "  <wave_state>\n"
                                    "  </wave_state>\n"
                                    "  <db_ref id=\"1\" type=\"auto\">\n"
                                    "    <top_module name=\"top\"/>\n"
                                    "  </db_ref>\n"
                                    "  <obj_property name=\"ObjectShortName\">clk</obj_property>\n"
                                    "</wave_config>\n");
}

TEST(XmlWriterTest, EscapesMarkupInAttributesAndText) {
    TextMemOutStream out("");
    XmlWriter w(&out);
    StringMap attrs;
    attrs.add("label", "a&b <c> \"d\" 'e'\nf");
    w.writeAtomTag("marker", attrs);
    // In attribute values a newline becomes &#10;. In element text it stays a raw newline, and
    // UTF-8 bytes pass through in both.
    w.writeTaggedString("p", "x<y && \"z\"\n\xc3\xa9", "name", "n'");
    EXPECT_EQ(out.GetValue().str(),
              "<marker label=\"a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;&#10;f\"/>\n"
              "<p name=\"n&apos;\">x&lt;y &amp;&amp; &quot;z&quot;\n\xc3\xa9</p>\n");
}

TEST(OutStreamTest, FileStreamWritesAndReportsFailure) {
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/outstream_test.txt";
    {
        Osk_Common::TextFileOutStream f(path.c_str());
        ASSERT_TRUE(f.isOpen());
        f << "line one\n" << Kiv::String("line two\n");
        // close returns true only when the file was written and closed without error.
        EXPECT_TRUE(f.close());
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "line one\nline two\n");
    std::remove(path.c_str());

    // Opening this path fails, so the write cannot succeed, and both isGood and close report it.
    Osk_Common::TextFileOutStream bad("/no/such/folder/file.txt");
    bad.write("x");
    EXPECT_FALSE(bad.isGood());
    EXPECT_FALSE(bad.close());

    // Writes to /dev/full fail with no space left on the device; the isOpen check skips systems
    // without it.
    Osk_Common::TextFileOutStream full("/dev/full");  // every write fails
    if (full.isOpen()) {
        const std::string block(1 << 16, 'x');
        full.write(block.c_str(), block.size());
        // However the failure surfaces, at write or at flush, close must report it.
        EXPECT_FALSE(full.close());
    }
}

TEST(DebugTest, TraceGoesOnlyToTheChosenStream) {
    // No trace stream is set yet, so this line goes nowhere; the file later holds only "kept".
    Osk_Common::Debug::Trace("dropped");
    std::FILE* tmp = std::tmpfile();
    ASSERT_NE(tmp, nullptr);
    Osk_Common::Debug::setTraceStream(tmp);
    Osk_Common::Debug::Trace("kept");
    // Resetting the trace stream before the file is closed keeps later traces out of it.
    Osk_Common::Debug::setTraceStream(nullptr);
    std::rewind(tmp);
    char buffer[32] = {};
    ASSERT_NE(std::fgets(buffer, sizeof buffer, tmp), nullptr);
    // Trace appends a newline to each message.
    EXPECT_STREQ(buffer, "kept\n");
    std::fclose(tmp);
}
