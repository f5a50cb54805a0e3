/*
 * Checks what OskReader hands to a builder and a reporter. Elements come as start and end calls
 * with their attributes, in document order, and property text arrives once and whole, before its
 * end call. A file and a string with the same content give the same calls. Error and warning texts
 * follow one format for malformed, invalid and missing input. Further tests cover a builder that
 * throws, null arguments, a grammar inside the document, and OskReporter's joining and clearing of
 * texts. Expected calls take the forms "start name attr=value", "property text" and "end name".
 */
#include "RecordingBuilder.h"

#include <Osk_Model/OskReader.h>
#include <Osk_Model/OskReporter.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

using Osk_Model::OskReader;
using Osk_Model::OskReporter;
using Osk_Model::test::RecordingBuilder;
using Osk_Model::test::RecordingReporter;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Holds nested wvobjects, stray text inside a group and an upper-case OBJ_PROPERTY; the first
// test's expected call list depends on each of these.
const char kSmallDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<wave_config>
  <wave_state>
  </wave_state>
  <db_ref_list>
    <db_ref id="1" type="auto" path="sim/top.wdb">
      <top_modules>
        <top_module name="top" />
      </top_modules>
    </db_ref>
  </db_ref_list>
  <WVObjectSize size="1" />
  <wvobject fp_name="G1" type="group">
    stray text
    <wvobject fp_name="/top/clk" type="logic" db_ref_id="1">
      <obj_property name="ObjectShortName">clk</obj_property>
      <OBJ_PROPERTY name="Radix">hex</OBJ_PROPERTY>
    </wvobject>
  </wvobject>
</wave_config>
)";

// std::ofstream truncates, so rerunning a test replaces the file rather than appending to it.
std::string writeFile(const std::string& name, const std::string& content) {
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(OskReaderTest, HandsElementsAndPropertiesToTheBuilderInDocumentOrder) {
    RecordingBuilder builder;
    RecordingReporter reporter;
    // ASSERT, because after a failed read the expected call list would not apply.
    ASSERT_TRUE(OskReader::readConfigurationString(kSmallDocument, builder, reporter));
    // White space and text directly inside wvobject are not delivered; the
    // property test is case-sensitive, so OBJ_PROPERTY reaches the builder as
    // an element but its text does not.
    EXPECT_THAT(builder.calls,
                ElementsAre("start wave_config", "start wave_state", "end wave_state",
                            "start db_ref_list", "start db_ref id=1 type=auto path=sim/top.wdb",
                            "start top_modules", "start top_module name=top", "end top_module",
                            "end top_modules", "end db_ref", "end db_ref_list",
                            "start WVObjectSize size=1", "end WVObjectSize",
                            "start wvobject fp_name=G1 type=group",
                            "start wvobject fp_name=/top/clk type=logic db_ref_id=1",
                            "start obj_property name=ObjectShortName", "property clk",
                            "end obj_property", "start OBJ_PROPERTY name=Radix", "end OBJ_PROPERTY",
                            "end wvobject", "end wvobject", "end wave_config"));
    // A well-formed document without a DOCTYPE gives neither errors nor warnings.
    EXPECT_TRUE(reporter.errors.empty());
    EXPECT_TRUE(reporter.warnings.empty());
}

TEST(OskReaderTest, FileAndStringGiveTheSameCalls) {
    const std::string path = writeFile("small.wcfg", kSmallDocument);
    RecordingBuilder fromFile;
    RecordingBuilder fromString;
    // One reporter serves both reads; each ASSERT_TRUE stops the test if either read fails.
    RecordingReporter reporter;
    ASSERT_TRUE(OskReader::readConfigurationFile(path.c_str(), fromFile, reporter));
    ASSERT_TRUE(OskReader::readConfigurationString(kSmallDocument, fromString, reporter));
    // File name and positions appear only in reporter texts, never in builder calls, so the two
    // lists must be identical.
    EXPECT_EQ(fromFile.calls, fromString.calls);
}

// Wraps the markup as the text of an obj_property named p, so builder.properties() should hold
// exactly one value.
std::string property(const std::string& text) {
    return "<wave_config><wvobject><obj_property name=\"p\">" + text +
           "</obj_property></wvobject></wave_config>";
}

// The parser hands such text over in several pieces; the builder must get it
// whole, once.
TEST(OskReaderTest, PropertyTextArrivesWholeOnce) {
    struct Case {
        std::string markup;
        std::string value;
    };
    const std::string longText(100000, 'w');
    // Cases cover predefined entities, numeric references (&#233; must come out as the UTF-8 bytes
    // C3 A9), literal multi-byte UTF-8, a code point above FFFF rejoined into four UTF-8 bytes,
    // CDATA merged with the text around it, line feeds and indentation kept, 100000-character runs
    // split by an entity, and empty text.
    const Case kCases[] = {
        {"a&amp;b", "a&b"},
        {"&lt;x&gt; &amp;&amp; y", "<x> && y"},
        {"caf&#233; &#x41;&#66;", "caf\xC3\xA9 AB"},
        {"gr\xC3\xBC\xC3\x9F &amp; \xE6\x97\xA5\xE6\x9C\xAC",
         "gr\xC3\xBC\xC3\x9F & \xE6\x97\xA5\xE6\x9C\xAC"},
        {"&#x1F600;!", "\xF0\x9F\x98\x80!"},  // outside the 16-bit range: a surrogate pair
        {"one<![CDATA[ <two> ]]>three", "one <two> three"},
        {"&quot;q&apos;", "\"q'"},
        {"x\n  y", "x\n  y"},
        {longText + "&amp;" + longText, longText + "&" + longText},
        {"", ""},  // an empty property is a value too
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.markup.substr(0, 60));
        RecordingBuilder builder;
        RecordingReporter reporter;
        ASSERT_TRUE(
            OskReader::readConfigurationString(property(c.markup).c_str(), builder, reporter));
        // One element only: text the parser delivers in pieces must still produce a single
        // property call.
        EXPECT_THAT(builder.properties(), ElementsAre(c.value));
    }
}

TEST(OskReaderTest, PropertyTextComesBeforeTheEndOfItsElement) {
    RecordingBuilder builder;
    RecordingReporter reporter;
    ASSERT_TRUE(OskReader::readConfigurationString(
        "<wave_config><obj_property name=\"a\">x&amp;y</obj_property>"
        "<obj_property name=\"b\"/></wave_config>",
        builder, reporter));
    // The empty element b still yields "property " with empty text, and every property call comes
    // before its element's end call.
    EXPECT_THAT(builder.calls,
                ElementsAre("start wave_config", "start obj_property name=a", "property x&y",
                            "end obj_property", "start obj_property name=b", "property ",
                            "end obj_property", "end wave_config"));
}

TEST(OskReaderTest, PropertyTextFromAFileArrivesWhole) {
    // Long enough to cross the parser's read buffers several times.
    std::string value;
    // Each piece is "v&amp;" plus a number, about 209000 characters in all; the expected value
    // repeats the pattern with each &amp; resolved to &.
    for (int i = 0; i < 20000; ++i)
        value += "v&amp;" + std::to_string(i);
    const std::string path = writeFile("long_property.wcfg", property(value));
    RecordingBuilder builder;
    RecordingReporter reporter;
    ASSERT_TRUE(OskReader::readConfigurationFile(path.c_str(), builder, reporter));
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += "v&" + std::to_string(i);
    EXPECT_THAT(builder.properties(), ElementsAre(expected));
}

TEST(OskReaderTest, MalformedDocumentGivesTheFatalErrorText) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case kCases[] = {
        {"<wave_config><a></wave_config>",
         "\nFatal Error at file TextBuffer, line 1, char 19\n  Message: expected end of tag 'a'\n"},
        {"<wave_config>\n<wvobject fp_name=\"x>",
         "\nFatal Error at file TextBuffer, line 2, char 22\n  Message: unexpected end of "
         "input\n"},
        {"", "\nFatal Error at file TextBuffer, line 1, char 1\n  Message: invalid document "
             "structure\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder builder;
        RecordingReporter reporter;
        EXPECT_FALSE(OskReader::readConfigurationString(c.text, builder, reporter));
        EXPECT_THAT(reporter.errors, ElementsAre(c.error));
    }
}

// A grammar carried by the document itself is still validated.
const char kInternalGrammar[] = R"(<!DOCTYPE wave_config [
<!ELEMENT wave_config (wvobject*)>
<!ELEMENT wvobject (obj_property*)>
<!ATTLIST wvobject fp_name CDATA #REQUIRED>
<!ELEMENT obj_property (#PCDATA)>
<!ATTLIST obj_property name CDATA #REQUIRED>
]>
)";

TEST(OskReaderTest, InternalGrammarIsValidated) {
    RecordingBuilder builder;
    RecordingReporter reporter;
    EXPECT_TRUE(OskReader::readConfigurationString(
        (std::string(kInternalGrammar) +
         "<wave_config><wvobject fp_name=\"a\"><obj_property name=\"n\">v</obj_property>"
         "</wvobject></wave_config>")
            .c_str(),
        builder, reporter));
    EXPECT_THAT(builder.properties(), ElementsAre("v"));
}

// The first wvobject lacks the required fp_name, and marker is undeclared and breaks wave_config's
// content model: three validation errors.
TEST(OskReaderTest, GrammarErrorsAreJoinedAndTheWholeDocumentIsStillSeen) {
    RecordingBuilder builder;
    OskReporter reporter;
    EXPECT_FALSE(OskReader::readConfigurationString(
        (std::string(kInternalGrammar) +
         "<wave_config><wvobject><obj_property name=\"n\">v</obj_property></wvobject>"
         "<marker/></wave_config>")
            .c_str(),
        builder, reporter));
    EXPECT_EQ(reporter.getErrorText().str(),
              "\nError at file TextBuffer, line 8, char 24\n  Message: missing required "
              "attribute 'fp_name'\n"
              "\n"
              "\nError at file TextBuffer, line 8, char 81\n  Message: no declaration found "
              "for element 'marker'\n"
              "\n"
              "\nError at file TextBuffer, line 8, char 97\n  Message: element 'marker' is not "
              "allowed for content model '(wvobject)*'\n");
    // The last call is still "end wave_config": validation errors fail the read but do not stop
    // the parse.
    EXPECT_EQ(builder.calls.back(), "end wave_config");
    EXPECT_THAT(builder.properties(), ElementsAre("v"));
}

TEST(OskReaderTest, WarningsAloneDoNotFailTheRead) {
    RecordingBuilder builder;
    OskReporter reporter;
    // Declaring attribute x twice is only a warning, so the read succeeds.
    EXPECT_TRUE(OskReader::readConfigurationString(
        "<!DOCTYPE wave_config [<!ELEMENT wave_config EMPTY>"
        "<!ATTLIST wave_config x CDATA #IMPLIED><!ATTLIST wave_config x CDATA #IMPLIED>]>"
        "<wave_config/>",
        builder, reporter));
    EXPECT_FALSE(reporter.hasError());
    // Warnings use the same layout as errors but begin with "WARNING".
    EXPECT_EQ(reporter.getWarningText().str(),
              "\nWARNING at file TextBuffer, line 1, char 114\n  Message: attribute 'x' has "
              "already been declared for element 'wave_config'\n");
}

TEST(OskReaderTest, FileErrorsNameTheFile) {
    const std::string path = writeFile("broken.wcfg", "<wave_config>\n<a></b>");
    RecordingBuilder builder;
    RecordingReporter reporter;
    EXPECT_FALSE(OskReader::readConfigurationFile(path.c_str(), builder, reporter));
    EXPECT_THAT(reporter.errors, ElementsAre("\nFatal Error at file " + path +
                                             ", line 2, char 6\n  Message: expected end of tag "
                                             "'a'\n"));
}

TEST(OskReaderTest, MissingFileIsAFatalError) {
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/no_such_file.wcfg";
    RecordingBuilder builder;
    RecordingReporter reporter;
    EXPECT_FALSE(OskReader::readConfigurationFile(path.c_str(), builder, reporter));
    // With no file opened there is no position: the file name is empty, line and char are 0, and
    // no builder call is made.
    EXPECT_THAT(reporter.errors,
                ElementsAre("\nFatal Error at file , line 0, char 0\n  Message: unable to open "
                            "primary document entity '" +
                            path + "'\n"));
    EXPECT_TRUE(builder.calls.empty());
}

TEST(OskReaderTest, ExceptionOfTheBuilderIsReportedAndStopsTheRead) {
    RecordingBuilder builder;
    // Throwing at the first wvobject stops the read: it returns false with a generic message, and
    // no call follows "start wvobject".
    builder.onStart = [](const Osk_Model::StringBase& name) {
        if (name == "wvobject")
            throw std::runtime_error("builder failed");
    };
    RecordingReporter reporter;
    EXPECT_FALSE(OskReader::readConfigurationString(property("x").c_str(), builder, reporter));
    EXPECT_THAT(reporter.errors, ElementsAre("\nUnexpected exception during parsing.\n"));
    EXPECT_THAT(builder.calls, ElementsAre("start wave_config", "start wvobject"));
}

TEST(OskReaderTest, NullTextOrPathReadsAsEmpty) {
    RecordingBuilder builder;
    RecordingReporter reporter;
    EXPECT_FALSE(OskReader::readConfigurationString(nullptr, builder, reporter));
    EXPECT_FALSE(OskReader::readConfigurationFile(nullptr, builder, reporter));
    // Both null reads fail, together leaving two errors and no builder calls.
    EXPECT_EQ(reporter.errors.size(), 2u);
    EXPECT_TRUE(builder.calls.empty());
}

TEST(OskReporterTest, JoinsTextsWithLineFeedsUntilCleared) {
    OskReporter reporter;
    EXPECT_FALSE(reporter.hasError());
    EXPECT_FALSE(reporter.hasWarning());
    reporter.setError("\nfirst\n");
    reporter.setError("\nsecond\n");
    reporter.setWarning("w1");
    // setError puts a line feed between texts: "\nfirst\n" + "\n" + "\nsecond\n".
    EXPECT_EQ(reporter.getErrorText().str(), "\nfirst\n\n\nsecond\n");
    EXPECT_EQ(reporter.getWarningText().str(), "w1");
    const OskReporter copy(reporter);
    reporter.clearError();
    EXPECT_FALSE(reporter.hasError());
    EXPECT_TRUE(reporter.hasWarning());
    // The copy keeps its texts after the original is cleared.
    EXPECT_EQ(copy.getErrorText().str(), "\nfirst\n\n\nsecond\n");
    reporter.clearWarning();
    EXPECT_FALSE(reporter.hasWarning());
    reporter.setWarning("w2");
    // After clearWarning the next warning starts a fresh text, with no line feed in front.
    EXPECT_EQ(reporter.getWarningText().str(), "w2");
}

}  // namespace
