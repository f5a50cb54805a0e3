/*
 * Checks that OskReader does not reach outside the text it is given. External general and
 * parameter entities, external DTDs and schema locations are neither opened from disk nor fetched
 * over the network. Entity expansion is bounded both in count and in declared length, and bad
 * bytes or encodings end in one reported fatal error. scratchFile writes files under
 * OSK_TEST_BINARY_DIR, and readString runs a string read into an Outcome holding the result,
 * builder and reporter. Listener is a loopback socket whose backlog shows whether the reader tried
 * to connect.
 */
#include "RecordingBuilder.h"

#include <Osk_Model/OskReader.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using Osk_Model::OskReader;
using Osk_Model::test::RecordingBuilder;
using Osk_Model::test::RecordingReporter;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// Marker written into scratch files; finding it in any builder call would mean an external file
// was read.
constexpr char kSecret[] = "SECRET-CONTENT-7f3a";

// Element declarations, so that a document whose internal subset declares
// entities is otherwise valid and only the entity is at fault.
constexpr char kDeclarations[] =
    "<!ELEMENT wave_config (obj_property?)><!ELEMENT obj_property (#PCDATA)>"
    "<!ATTLIST obj_property name CDATA #REQUIRED>";

// std::ofstream truncates by default, so an existing file of that name is replaced; the temporary
// stream is flushed and closed at the end of the statement.
std::string scratchFile(const std::string& name, const std::string& content) {
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// A listening socket on a free local port: tells whether anyone connected.
class Listener {
public:
    Listener() {
        // Non-blocking, so that accept in wasContacted returns at once when nothing is pending
        // instead of waiting.
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // The port stays zero, so bind picks a free one and getsockname then reads the chosen port
        // back into address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Any failure only marks the test failed; construction goes on and m_port takes whatever
        // port address holds.
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_socket, 8) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen: " << errno;
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { close(m_socket); }
    std::string url(const char* file) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + file;
    }
    // A connection attempt made during the read is waiting in the backlog.
    bool wasContacted() const {
        // On the non-blocking socket accept returns -1 when the backlog is empty, so false means
        // no connection arrived; each true call takes one pending connection off the backlog.
        const int client = accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return false;
        close(client);
        return true;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

struct Outcome {
    bool result;
    RecordingBuilder builder;
    RecordingReporter reporter;
    // Joins every builder call with a line feed, so a single substring search checks element,
    // attribute and property output together.
    std::string allText() const {
        std::string text;
        for (const std::string& call : builder.calls)
            text += call + "\n";
        return text;
    }
};

// The builder and reporter live inside the returned Outcome, so the recorded calls and errors are
// read from the same object the reader filled.
Outcome readString(const std::string& text) {
    Outcome outcome;
    outcome.result =
        OskReader::readConfigurationString(text.c_str(), outcome.builder, outcome.reporter);
    return outcome;
}

TEST(OskReaderSafetyTest, ExternalEntitiesAreNotRead) {
    const std::string secret = scratchFile("secret.txt", kSecret);
    struct Case {
        const char* what;
        std::string document;
        const char* message;
    };
    // The secret file is named in four ways: as a file URL, as a plain absolute path, as a
    // parameter entity expanded inside the internal subset, and as the external DTD. kDeclarations
    // keeps the first three otherwise valid, so the refused entity is the only fault.
    const Case kCases[] = {
        {"general entity by file URL",
         "<!DOCTYPE wave_config [" + std::string(kDeclarations) + "<!ENTITY s SYSTEM \"file://" +
             secret + "\">]><wave_config><obj_property name=\"p\">&s;</obj_property></wave_config>",
         "unable to open external entity"},
        {"general entity by plain path",
         "<!DOCTYPE wave_config [" + std::string(kDeclarations) + "<!ENTITY s SYSTEM \"" + secret +
             "\">]><wave_config><obj_property name=\"p\">&s;</obj_property></wave_config>",
         "unable to open external entity"},
        {"parameter entity",
         "<!DOCTYPE wave_config [" + std::string(kDeclarations) + "<!ENTITY % s SYSTEM \"" +
             secret + "\"> %s;]><wave_config/>",
         "unable to open external entity"},
        {"external grammar", "<!DOCTYPE wave_config SYSTEM \"" + secret + "\"><wave_config/>",
         "unable to open DTD document"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = readString(c.document);
        EXPECT_FALSE(outcome.result);
        ASSERT_FALSE(outcome.reporter.errors.empty());
        // String reads name their source TextBuffer, and the message must say the entity or DTD
        // could not be opened, not that something else went wrong.
        EXPECT_THAT(outcome.reporter.errors.front(), HasSubstr("\nFatal Error at file TextBuffer"));
        EXPECT_THAT(outcome.reporter.errors.front(), HasSubstr(c.message));
        // The secret must not appear anywhere in the builder's output, whatever the read returned.
        EXPECT_THAT(outcome.allText(), Not(HasSubstr(kSecret)));
    }
}

TEST(OskReaderSafetyTest, EntityRelativeToADocumentFileIsNotRead) {
    // The secret sits beside the document file, so the relative system id "secret.txt" would reach
    // it if entities were resolved against the document's location.
    scratchFile("secret.txt", kSecret);
    const std::string path =
        scratchFile("relative_entity.wcfg",
                    std::string("<!DOCTYPE wave_config [") + kDeclarations +
                        "<!ENTITY s SYSTEM \"secret.txt\">]>"
                        "<wave_config><obj_property name=\"p\">&s;</obj_property></wave_config>");
    RecordingBuilder builder;
    RecordingReporter reporter;
    EXPECT_FALSE(OskReader::readConfigurationFile(path.c_str(), builder, reporter));
    ASSERT_EQ(reporter.errors.size(), 1u);
    EXPECT_THAT(reporter.errors[0], HasSubstr("unable to open external entity"));
    // Fails only if the builder got exactly one property and that property contains the secret.
    EXPECT_THAT(builder.properties(), Not(ElementsAre(HasSubstr(kSecret))));
}

TEST(OskReaderSafetyTest, NothingIsFetchedFromTheNetwork) {
    const Listener listener;
    // Four routes to the listener: a SYSTEM DTD, a PUBLIC DTD with a system URL, an external
    // general entity, and an xsi:noNamespaceSchemaLocation hint.
    const std::string documents[] = {
        "<!DOCTYPE wave_config SYSTEM \"" + listener.url("wcfg.dtd") + "\"><wave_config/>",
        "<!DOCTYPE wave_config PUBLIC \"-//x//y\" \"" + listener.url("p.dtd") + "\"><wave_config/>",
        "<!DOCTYPE wave_config [<!ENTITY e SYSTEM \"" + listener.url("e.xml") +
            "\">]><wave_config>&e;</wave_config>",
        "<wave_config xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:noNamespaceSchemaLocation=\"" +
            listener.url("wcfg.xsd") + "\"/>",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        // The result is not checked here; only whether a connection was attempted matters.
        readString(document);
        // Checked after each document, so any contact is traced to the document that caused it.
        EXPECT_FALSE(listener.wasContacted());
    }
    // The file reader takes its path as a local file, never as a URL.
    RecordingBuilder builder;
    RecordingReporter reporter;
    // The URL is not an existing local path, so the read fails; the listener shows it was not
    // fetched over HTTP either.
    EXPECT_FALSE(
        OskReader::readConfigurationFile(listener.url("x.wcfg").c_str(), builder, reporter));
    EXPECT_FALSE(listener.wasContacted());
}

TEST(OskReaderSafetyTest, EntityExpansionIsBounded) {
    // Nested entities that would expand to 10^9 copies: too many references.
    std::string laughs =
        std::string("<!DOCTYPE wave_config [") + kDeclarations + "<!ENTITY l0 \"lol\">";
    // Adds l1 to l9, each holding ten references to the one before, so each level multiplies the
    // copies of "lol" by ten.
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><wave_config><obj_property name=\"p\">&l9;</obj_property></wave_config>";
    const Outcome nested = readString(laughs);
    EXPECT_FALSE(nested.result);
    // Exactly one error, naming the application's limit on the number of expansions.
    ASSERT_EQ(nested.reporter.errors.size(), 1u);
    EXPECT_THAT(nested.reporter.errors[0],
                HasSubstr("entity expansions in the document; this is the limit imposed by "
                          "the application"));

    // One large entity referenced many times, in text or in an attribute: few references,
    // much text (900 KB used 999 times would be 900 MB).
    struct Case {
        std::size_t size;
        int uses;
        bool inAttribute;
    } const cases[] = {
        {900000, 999, false}, {900000, 999, true}, {50000, 20000, false}, {16385, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.uses));
        std::string uses;
        for (int i = 0; i < c.uses; ++i)
            uses += "&b;";
        const std::string document = std::string("<!DOCTYPE wave_config [") + kDeclarations +
                                     "<!ENTITY b \"" + std::string(c.size, 'x') +
                                     "\">]><wave_config><obj_property name=\"" +
                                     (c.inAttribute ? uses : "p") + "\">" +
                                     (c.inAttribute ? "" : uses) + "</obj_property></wave_config>";
        const Outcome outcome = readString(document);
        EXPECT_FALSE(outcome.result);
        // No property reaches the builder, so none of the oversized text is delivered in part.
        EXPECT_THAT(outcome.builder.properties(), testing::IsEmpty());
        ASSERT_EQ(outcome.reporter.errors.size(), 1u);
        // The limit applies to each declared entity's text: a 16385-character entity fails even
        // with two uses.
        EXPECT_THAT(outcome.reporter.errors[0],
                    HasSubstr("declares an entity longer than 16384 characters"));
    }
}

TEST(OskReaderSafetyTest, DeclaredEntitiesWithinTheLimitExpand) {
    // The entity text "top &amp; bottom" reaches the builder with the reference resolved, and two
    // uses joined by "/" arrive as one property.
    const Outcome outcome = readString(
        std::string("<!DOCTYPE wave_config [") + kDeclarations +
        "<!ENTITY who \"top &amp; bottom\">]>"
        "<wave_config><obj_property name=\"p\">&who;/&who;</obj_property></wave_config>");
    EXPECT_TRUE(outcome.result);
    EXPECT_THAT(outcome.builder.properties(), ElementsAre("top & bottom/top & bottom"));

    // The longest entity allowed, used twice.
    const std::string longest(16384, 'y');
    const Outcome limit = readString(std::string("<!DOCTYPE wave_config [") + kDeclarations +
                                     "<!ENTITY b \"" + longest +
                                     "\">]><wave_config><obj_property "
                                     "name=\"p\">&b;&b;</obj_property></wave_config>");
    EXPECT_TRUE(limit.result);
    EXPECT_THAT(limit.builder.properties(), ElementsAre(longest + longest));
}

TEST(OskReaderSafetyTest, MalformedBytesAreReportedNotFatal) {
    // Invalid UTF-8 bytes, an unknown encoding name, a character reference to 0, a lone surrogate,
    // a truncated tag and a second root element; each must give exactly one fatal error and a
    // false result.
    const char* const kDocuments[] = {
        "<wave_config>\xff\xfe</wave_config>",
        "<?xml version=\"1.0\" encoding=\"NO-SUCH-CODE\"?><wave_config/>",
        "<wave_config><obj_property name=\"p\">&#0;</obj_property></wave_config>",
        "<wave_config><obj_property name=\"p\">&#xD800;</obj_property></wave_config>",
        "<wave_config><obj_property",
        "<wave_config></wave_config><second/>",
    };
    for (const char* document : kDocuments) {
        SCOPED_TRACE(document);
        const Outcome outcome = readString(document);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.reporter.errors.size(), 1u);
        EXPECT_THAT(outcome.reporter.errors[0], HasSubstr("\nFatal Error at file TextBuffer"));
    }
}

}  // namespace
