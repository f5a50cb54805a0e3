// Reading documents into models over the sample database: what the builder
// makes of each element, and what Model::read and readString keep when a
// document cannot be used.

#include "ModelFileFixture.h"

#include <Osk_Model/Marker.h>
#include <Osk_Model/OskBuilder.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/TopModuleList.h>
#include <Osk_Model/WVArray.h>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

using namespace filetest;
using Osk_Model::Model;
using Osk_Model::OskReporter;
using Osk_Model::WVBridgeData;
using Osk_Model::WVCompound;
using Osk_Model::WVDataObject;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

const std::string kSamplePath = "fakepath/fake.wdb";

std::string sampleRef(int id, const char* type = "auto") {
    return "<db_ref id=\"" + std::to_string(id) + "\" type=\"" + type + "\" path=\"" + kSamplePath +
           "\"><top_modules><top_module name=\"tb\"/><top_module name=\"top\"/></top_modules>"
           "</db_ref>";
}

std::string signal(const std::string& name, const std::string& inner = "",
                   const std::string& id = "") {
    return "<wvobject fp_name=\"" + name + "\" type=\"logic\"" +
           (id.empty() ? "" : " db_ref_id=\"" + id + "\"") + ">" + inner + "</wvobject>";
}

std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wave_config>" + body + "</wave_config>\n";
}

class Builder : public ModelFiles {
protected:
    // Reads the document as a file into `model`; the reporter's error text
    // goes into `errors`.
    bool read(Model& model, const std::string& text, std::string* errors = nullptr) {
        const std::string path = scratch("builder.wcfg");
        spit(path, text);
        OskReporter reporter;
        const bool result = model.read(path, reporter, false);
        if (errors)
            *errors = reporter.getErrorText().str();
        return result;
    }
    static std::vector<std::string> topNames(const Model& model) {
        std::vector<std::string> names;
        const WVCompound& root = *model.getConfiguration();
        for (int i = 0; i < root.getSize(); ++i)
            names.push_back(root.getAt(i)->getName().str());
        return names;
    }
    std::vector<std::string> progress(const Model& model) {
        std::vector<std::string> names;
        for (const std::string& name : log(model).names) {
            if (name != "update" && name != "other")
                names.push_back(name);
        }
        return names;
    }
};

// Identifiers in a file name its own db_ref elements, whatever identifiers
// the references get in the model; others are taken as they are.
TEST_F(Builder, ReferenceIdentifiersOfTheFileAreMapped) {
    Model& model = newModel();
    openChip();
    model.getDbRefList().getAutoDbRef();  // chip: 1
    ASSERT_TRUE(read(model, document("<db_ref_list>" + sampleRef(7, "fixed") + "</db_ref_list>" +
                                     signal("/top/clk", "", "7") + signal("/chip/a", "", "1") +
                                     signal("/chip/bus", "", "99") + signal("/chip/core/n"))));
    const WVCompound& root = *model.getConfiguration();
    ASSERT_EQ(root.getSize(), 4);
    const auto dbOf = [&](int i) {
        return dynamic_cast<WVBridgeData*>(root.getAt(i))->getDbRef()->getDatabase();
    };
    EXPECT_EQ(dbOf(0), sample);  // 7 -> the imported reference, 2
    EXPECT_EQ(model.getDbRefList().getDbRef(1)->getId(), 2);
    EXPECT_EQ(dbOf(1), databases.getDatabase(1));  // 1: not declared, used as it is
    EXPECT_EQ(dbOf(2), databases.getDatabase(1));  // no such reference: the automatic one
    EXPECT_EQ(dbOf(3), databases.getDatabase(1));  // none given: the automatic one
    EXPECT_TRUE(console.lines.empty()) << console.all();
}

// Objects that cannot be made are skipped with everything inside them; what
// follows is placed where the document puts it.
TEST_F(Builder, SkippedObjectsDoNotDisturbTheirSiblings) {
    Model& model = newModel();
    ASSERT_TRUE(read(
        model,
        document(
            sampleRef(1) + "<wvobject fp_name=\"G\" type=\"group\">" +
            signal("/top/nothing", signal("/top/clk")) + signal("/top/rst_n") + "</wvobject>" +
            "<wvobject fp_name=\"X\" type=\"Group\">" + signal("/top/ack") + signal("/top/clk") +
            "</wvobject>" +
            "<wvobject fp_name=\"U\" type=\"mystery\"><wvobject fp_name=\"V\" type=\"group\">" +
            signal("/top/ack") + "</wvobject></wvobject>" + signal("/top/cpu/zero"))));
    EXPECT_THAT(topNames(model), ElementsAre("G", "/top/cpu/zero"));
    auto* group = dynamic_cast<WVCompound*>(model.getConfiguration()->getAt(0));
    ASSERT_EQ(group->getSize(), 1);
    EXPECT_EQ(group->getAt(0)->getName().str(), "/top/rst_n");
    EXPECT_EQ(group->getAt(0)->getParent(), group);
    EXPECT_EQ(console.lines, (std::vector<std::string>{
                                 "WARNING: Simulation object /top/nothing was not found in the "
                                 "design.\n"}));
    EXPECT_EQ(model.find("/top/ack").getSize(), 0);
}

TEST_F(Builder, ProgressFollowsTheTopLevelObjects) {
    std::string objects;
    for (int i = 0; i < 45; ++i)
        objects += "<wvobject fp_name=\"D" + std::to_string(i) +
                   "\" type=\"divider\"><wvobject fp_name=\"in\" type=\"divider\"/></wvobject>";
    struct Case {
        const char* size;
        std::vector<std::string> events;
    };
    const Case kCases[] = {
        {"<WVObjectSize size=\"45\"/>", {"start:45", "value:20", "value:40", "hide"}},
        {"", {"process", "process", "hide"}},
        {"<WVObjectSize size=\"many\"/>", {"process", "process", "hide"}},
        {"<WVObjectSize size=\"0\"/>", {"process", "process", "hide"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        Model& model = newModel();
        ASSERT_TRUE(read(model, document(c.size + objects)));
        EXPECT_EQ(model.getConfiguration()->getSize(), 45);
        EXPECT_EQ(progress(model), c.events);
    }
}

TEST_F(Builder, ReferenceElements) {
    Model& model = newModel();
    openChip();
    liaison.choices.push_back(2);  // "Cancel" when asked to connect the second
    EXPECT_FALSE(read(
        model,
        document("<db_ref_list>" + sampleRef(1, "Auto") +
                 "<db_ref id=\"2\" type=\"auto\" path=\"nowhere/x.wdb\"></db_ref></db_ref_list>")));
    Osk_Model::DbRefList& refs = model.getDbRefList();
    ASSERT_EQ(refs.getNumDbRefs(), 2);
    EXPECT_FALSE(refs.getDbRef(0)->isAuto());  // "Auto" is not "auto"
    EXPECT_EQ(refs.getDbRef(0)->getDatabase(), sample);
    // The second declares no modules: the first one's stay.
    EXPECT_TRUE(refs.getDbRef(1)->isAuto());
    EXPECT_EQ(refs.getDbRef(1)->getDatabase(), nullptr);
    const auto& modules = refs.getDbRef(1)->getTopModuleList().getModuleNamesList();
    ASSERT_EQ(modules.getSize(), 2);
    EXPECT_EQ(modules.getAt(0).str(), "tb");
    EXPECT_EQ(modules.getAt(1).str(), "top");
}

TEST_F(Builder, MarkersNeedAWholeNumberAsTime) {
    struct Case {
        const char* time;
        bool made;
        long long value;
    };
    const Case kCases[] = {
        {"1000", true, 1000}, {"-250", true, -250},
        {"+7", true, 7},      {"-9223372036854775808", true, -9223372036854775807LL - 1},
        {"abc", false, 0},    {"12abc", false, 0},
        {" 5", false, 0},     {"", false, 0},
        {"1.5", false, 0},    {"9223372036854775808", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.time);
        Model& model = newModel();
        ASSERT_TRUE(read(model, document(std::string("<wave_markers><marker time=\"") + c.time +
                                         "\" label=\"M1\"/></wave_markers>")));
        const auto& markers = model.getConfiguration()->getMarkers();
        ASSERT_EQ(markers.getSize(), c.made ? 1 : 0);
        if (c.made) {
            EXPECT_EQ(markers.getAt(0)->getTime(), c.value);
            EXPECT_EQ(markers.getAt(0)->getLabel().str(), "M1");
        }
    }
}

// Short names alone keep an object as the system made it; any other
// property marks it as changed by the user.
TEST_F(Builder, PropertiesDecideTheDefaultFlag) {
    struct Case {
        const char* properties;
        bool isDefault;
    };
    const Case kCases[] = {
        {"", true},
        {"<obj_property name=\"ObjectShortName\">c</obj_property>"
         "<obj_property name=\"elementshortname\">c</obj_property>",
         true},
        {"<obj_property name=\"Radix\">hex</obj_property>", false},
        {"<obj_property name=\"BkColor\">0 0 0</obj_property>", false},
        {"<obj_property>hex</obj_property>", true},                   // no name: nothing set
        {"<obj_property label=\"Radix\">hex</obj_property>", false},  // the first attribute
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.properties);
        Model& model = newModel();
        ASSERT_TRUE(read(model, document(signal("/top/clk", c.properties))));
        ASSERT_EQ(model.getConfiguration()->getSize(), 1);
        EXPECT_EQ(model.getConfiguration()->getAt(0)->isDefault(), c.isDefault);
    }
    Model& model = newModel();
    ASSERT_TRUE(
        read(model,
             document(signal(
                 "/top/clk",
                 "<obj_property name=\"Radix\">a &amp; <![CDATA[<b>]]> \xC3\xBC</obj_property>"))));
    EXPECT_EQ(model.getConfiguration()->getAt(0)->getPropertyValue("Radix").str(),
              "a & <b> \xC3\xBC");
}

// A document that cannot be used leaves the model as it was; the reporter
// says why when the parser refused it.
TEST_F(Builder, UnusableDocumentsKeepThePreviousConfiguration) {
    Model& model = newModel();
    ASSERT_TRUE(read(
        model,
        document(sampleRef(1) + "<wave_markers><marker time=\"5\" label=\"old\"/></wave_markers>" +
                 "<wvobject fp_name=\"G\" type=\"group\">" + signal("/top/clk") + "</wvobject>")));
    const std::string before = dumpTree(*model.getConfiguration());
    const int refsBefore = model.getDbRefList().getNumDbRefs();
    const std::string valid = document(signal("/top/rst_n"));
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE wave_config [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
        "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
        "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
        "<wave_config>" +
        signal("/top/rst_n", "<obj_property name=\"Radix\">&g;</obj_property>") + "</wave_config>";
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const Case kCases[] = {
        {"truncated", valid.substr(0, valid.size() / 2), "Fatal Error at file"},
        {"not XML", "wave_config, but not as markup", "Fatal Error at file"},
        {"empty", "", "Fatal Error at file"},
        {"mismatched tags", document("<wvobject type=\"group\"></wave_markers>"), "Fatal Error"},
        {"two roots", valid + valid, "Fatal Error"},
        {"bad UTF-8", document(signal("/top/\xFF\xFE")), "Fatal Error"},
        {"entity bomb", bomb, "Fatal Error"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE wave_config [<!ENTITY x SYSTEM \"/etc/passwd\">]>"
         "<wave_config><wvobject fp_name=\"&x;\" type=\"group\"/></wave_config>",
         "Fatal Error"},
        {"unconnectable reference",
         document("<db_ref id=\"3\" type=\"fixed\" path=\"nowhere/missing.wdb\"></db_ref>" +
                  signal("/top/rst_n")),
         ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        liaison.choices.push_back(2);  // "Cancel" when asked to connect
        std::string errors;
        EXPECT_FALSE(read(model, c.text, &errors));
        EXPECT_THAT(errors, HasSubstr(c.error));
        EXPECT_EQ(dumpTree(*model.getConfiguration()), before);
        EXPECT_EQ(model.getConfiguration()->getMarkers().getSize(), 1);
        EXPECT_EQ(progress(model).back(), "hide");
    }
    // The reference the last file declared stays in the list, unconnected.
    ASSERT_EQ(model.getDbRefList().getNumDbRefs(), refsBefore + 1);
    EXPECT_EQ(model.getDbRefList().getDbRef(refsBefore)->getDatabase(), nullptr);
    EXPECT_EQ(model.getDbRefList().getDbRef(refsBefore)->getPath().str(), "nowhere/missing.wdb");

    OskReporter reporter;
    EXPECT_FALSE(model.read(scratch("no_such_file.wcfg"), reporter, false));
    EXPECT_FALSE(reporter.hasError());
}

// Text read into a part of the configuration: no rollback, and the progress
// bar it may have started is hidden.
TEST_F(Builder, ReadStringAddsToTheGivenParent) {
    Model& model = newModel();
    model.getDbRefList().getAutoDbRef();
    WVDataObject* group = special(model, "group", "G");
    model.addWVObject(group, nullptr, 0);
    auto& parent = *dynamic_cast<WVCompound*>(group);
    OskReporter reporter;
    ASSERT_TRUE(model.readString(
        document("<WVObjectSize size=\"2\"/>" + signal("/top/clk") + signal("/top/rst_n")),
        reporter, parent));
    ASSERT_EQ(parent.getSize(), 2);
    EXPECT_NE(dynamic_cast<WVBridgeData*>(parent.getAt(1))->getDataObject(), nullptr);
    EXPECT_EQ(progress(model), (std::vector<std::string>{"start:2", "hide"}));

    // Broken half way: what was read stays.
    const std::string whole = document(signal("/top/ack"));
    EXPECT_FALSE(model.readString(whole.substr(0, whole.find("</wave_config>")), reporter, parent));
    EXPECT_THAT(reporter.getErrorText().str(), HasSubstr("TextBuffer"));
    EXPECT_EQ(parent.getSize(), 3);
    EXPECT_EQ(model.getConfiguration()->getSize(), 1);
}

std::string nested(int depth) {
    std::string body;
    for (int i = 0; i < depth; ++i)
        body += "<wvobject fp_name=\"g\" type=\"group\">";
    body += signal("/top/clk");
    for (int i = 0; i < depth; ++i)
        body += "</wvobject>";
    return document(sampleRef(1) + body);
}

// Trees are walked recursively everywhere: a document may nest objects as
// deep as a saved configuration ever does, and a hostile one deeper than the
// stack allows is refused instead of crashing the viewer.
TEST_F(Builder, NestingDepthIsBounded) {
    constexpr int kLimit = Osk_Model::OskBuilder::kMaxObjectDepth;
    Model& model = newModel();
    std::string errors;
    ASSERT_TRUE(read(model, nested(kLimit - 1), &errors)) << errors;
    EXPECT_EQ(model.getConfiguration()->getNumRegisteredObjects(), kLimit);
    EXPECT_TRUE(model.write(scratch("deep.wcfg")));
    Model& again = newModel();
    OskReporter reporter;
    ASSERT_TRUE(again.read(scratch("deep.wcfg"), reporter, false));
    EXPECT_EQ(written(again, "deep2.wcfg"), slurp(scratch("deep.wcfg")));

    const std::string before = dumpTree(*model.getConfiguration());
    for (int depth : {kLimit, 300000}) {
        SCOPED_TRACE(depth);
        EXPECT_FALSE(read(model, nested(depth), &errors));
        EXPECT_EQ(errors, "\nError: wave objects are nested more than 1000 levels deep; the "
                          "deeper ones were not read.\n");
        EXPECT_EQ(dumpTree(*model.getConfiguration()), before);
    }
    auto& root = *model.getConfiguration();
    EXPECT_FALSE(model.readString(nested(300000), reporter, root));
    EXPECT_THAT(reporter.getErrorText().str(), HasSubstr("nested more than 1000 levels"));
}

}  // namespace

namespace {

// A database of its own top module, "other", written to `path`.
void writeOtherDatabase(const std::string& path) {
    Tolvan::WdbWriter w(path);
    w.setPrecision(3);
    const auto logic = w.logicType();
    w.beginScope("other");
    const auto x = w.addSignal("x", logic);
    w.endScope();
    w.appendLogic(x, 0, "1");
    w.setLatestTime(10 * kNs);
    w.finish();
}

// Runs in another folder for its scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

std::string pathRef(const std::string& path) {
    return "<db_ref_list><db_ref id=\"1\" type=\"fixed\" path=\"" + path +
           "\"></db_ref></db_ref_list>";
}

}  // namespace

// A configuration saved beside its database finds it from any working folder; a
// same-named file in the working folder is not drawn instead. Without a file of that
// name beside the document, the path is taken from the working folder as before.
TEST_F(Builder, RelativeDatabasePathsNameTheDocumentsFolderFirst) {
    const std::filesystem::path base = scratch("relative");
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "cfg");
    std::filesystem::copy_file(chipDatabasePath(), base / "cfg" / "d.wdb");
    writeOtherDatabase((base / "d.wdb").string());  // the decoy
    writeOtherDatabase((base / "e.wdb").string());
    spit((base / "cfg" / "beside.wcfg").string(),
         document(pathRef("d.wdb") + signal("/chip/a", "", "1")));
    spit((base / "cfg" / "working.wcfg").string(),
         document(pathRef("e.wdb") + signal("/other/x", "", "1")));

    const WorkingFolder inBase(base);
    struct Case {
        const char* document;
        const char* opened;
        const char* topModule;
    } const cases[] = {{"cfg/beside.wcfg", "cfg/d.wdb", "chip"},
                       {"cfg/working.wcfg", "e.wdb", "other"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        Model& model = newModel();
        liaison.choices.push_back(1);  // open the file named, not the active database
        OskReporter reporter;
        ASSERT_TRUE(model.read(c.document, reporter, false)) << reporter.getErrorText().str();
        Osk_Model::IDatabase* db = model.getDbRefList().getDbRef(0)->getDatabase();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->getPath().str(), c.opened);
        EXPECT_THAT(db->getTopModuleList().getName().str(), HasSubstr(c.topModule));
    }
}

// A FIFO named as a database is refused at once, not waited on for a writer.
TEST_F(Builder, AFifoNamedAsADatabaseIsRefusedWithoutBlocking) {
    const std::filesystem::path base = scratch("fifo");
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const std::string fifo = (base / "pipe.wdb").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string wcfg = (base / "pipe.wcfg").string();
    spit(wcfg, document(pathRef(fifo) + signal("/top/clk", "", "1")));

    Model& model = newModel();
    liaison.choices.push_back(1);
    OskReporter reporter;
    auto reading =
        std::async(std::launch::async, [&] { return model.read(wcfg, reporter, false); });
    if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Let the blocked open return before failing.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        reading.wait();
        if (writer >= 0)
            ::close(writer);
        FAIL() << "Model::read blocked on the FIFO";
    }
    EXPECT_FALSE(reading.get());
    EXPECT_THAT(factory.simulations, ElementsAre(fifo));
    EXPECT_EQ(model.getDbRefList().getDbRef(0)->getDatabase(), nullptr);
}
