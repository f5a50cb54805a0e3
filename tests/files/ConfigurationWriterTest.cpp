// The writer: what goes into a file and a text of objects, and that a failed
// save never costs the file that was there.

#include "FileSizeLimit.h"
#include "ModelFileFixture.h"

#include <Osk_Common/PtrArray.h>
#include <Osk_Model/ConfigurationWriter.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVDataObjectFactory.h>

#include <gmock/gmock.h>

#include <csignal>
#include <dirent.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace filetest;
using Osk_Model::ConfigurationWriter;
using Osk_Model::Model;
using Osk_Model::OskReporter;
using Osk_Model::WVArray;
using Osk_Model::WVCompound;
using Osk_Model::WVDataObject;
using testing::HasSubstr;
using testing::Not;

namespace {

// The folder's entries.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// A fresh empty folder of the test binary.
std::string folder(const std::string& name) {
    const std::string path = scratch(name);
    std::system(("rm -rf '" + path + "' && mkdir -p '" + path + "'").c_str());
    return path;
}

class Writer : public ModelFiles {};

TEST_F(Writer, ConfigurationWithoutMarkersOrReferences) {
    Model& model = newModel();
    WVDataObject* group = special(model, "group", "G");
    model.addWVObject(group, nullptr, 0);
    // A placeholder in a group is saved without it.
    WVDataObject* placeholder = Osk_Model::WVDataObjectFactory::getInstance().create("null");
    model.getConfiguration()->addWVObject(placeholder);
    dynamic_cast<WVCompound*>(group)->append(placeholder);
    model.insertWVObjectAt(group, 1, special(model, "divider", "D"));

    EXPECT_EQ(written(model, "bare.wcfg"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<wave_config>\n"
                                           "  <wave_state>\n"
                                           "  </wave_state>\n"
                                           "  <db_ref_list>\n"
                                           "  </db_ref_list>\n"
                                           "  <WVObjectSize size=\"1\"/>\n"
                                           "  <wvobject fp_name=\"G\" type=\"group\">\n"
                                           "    <wvobject type=\"divider\" fp_name=\"D\">\n"
                                           "    </wvobject>\n"
                                           "  </wvobject>\n"
                                           "</wave_config>\n");
}

// A signal as the user adds it keeps only its short names in the file; once
// the user changed it, every property that is not a system default.
TEST_F(Writer, DefaultFlagDecidesWhichPropertiesAreSaved) {
    Model& model = newModel();
    model.getDbRefList().getAutoDbRef();
    WVDataObject* clk = make(model, "/top/clk");
    model.addWVObject(clk, nullptr, 0);
    const auto element = [&] {
        const std::string text = written(model, "flags.wcfg");
        const std::size_t begin = text.find("  <wvobject");
        return text.substr(begin, text.find("</wave_config>") - begin);
    };
    EXPECT_EQ(element(), "  <wvobject fp_name=\"/top/clk\" type=\"logic\" db_ref_id=\"1\">\n"
                         "    <obj_property name=\"ElementShortName\">clk</obj_property>\n"
                         "    <obj_property name=\"ObjectShortName\">clk</obj_property>\n"
                         "  </wvobject>\n");

    clk->setProperty("Radix", "hex");
    clk->setProperty("BkColor", "0 0 0");  // a system default: never saved
    clk->setDefault(false);
    const std::string changed = element();
    EXPECT_THAT(changed, HasSubstr("<obj_property name=\"Radix\">hex</obj_property>"));
    EXPECT_THAT(changed, HasSubstr("<obj_property name=\"ObjectShortName\">clk</obj_property>"));
    for (const char* name : {"FullPathName", "CellHeight", "DisplayName", "BkColor"})
        EXPECT_THAT(changed, Not(HasSubstr(std::string("name=\"") + name + "\""))) << name;
    clk->setProperty("BkColor", "255 0 0");
    EXPECT_THAT(element(), HasSubstr("<obj_property name=\"BkColor\">255 0 0</obj_property>"));
}

TEST_F(Writer, ArrayElementsAreSavedOnlyAfterAChange) {
    Model& model = newModel();
    model.getDbRefList().getAutoDbRef();
    WVDataObject* count4 = make(model, "/top/count4");
    model.addWVObject(count4, nullptr, 0);
    const auto elementCount = [&] {
        const std::string text = written(model, "array.wcfg");
        std::size_t count = 0;
        for (std::size_t at = text.find("/top/count4["); at != std::string::npos;
             at = text.find("/top/count4[", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(elementCount(), 0u);  // never opened
    WVDataObject* bit = dynamic_cast<WVArray*>(count4)->getAt(1);
    ASSERT_NE(bit, nullptr);
    EXPECT_EQ(elementCount(), 0u);  // opened, all defaults
    bit->setProperty("Radix", "bin");
    bit->setDefault(false);
    EXPECT_EQ(elementCount(), 4u);
}

TEST_F(Writer, ObjectsAsTextCarryOneReferencePerDatabase) {
    Model& model = newModel();
    model.getDbRefList().getAutoDbRef();
    EXPECT_EQ(ConfigurationWriter::WriteObjects(databases, {}).str(), "");

    Osk_Common::PtrArray<WVDataObject*> objects;
    objects.add(make(model, "/top/clk"));
    objects.add(nullptr);
    objects.add(make(model, "/top/rst_n"));
    EXPECT_EQ(ConfigurationWriter::WriteObjects(databases, objects).str(),
              "<wave_config>\n"
              "  <WVObjectSize size=\"3\"/>\n"
              "  <db_ref_list>\n"
              "    <db_ref id=\"1\" type=\"auto\" path=\"fakepath/fake.wdb\">\n"
              "      <top_modules>\n"
              "        <top_module name=\"tb\"/>\n"
              "        <top_module name=\"top\"/>\n"
              "      </top_modules>\n"
              "    </db_ref>\n"
              "  </db_ref_list>\n"
              "  <wvobject fp_name=\"/top/clk\" type=\"logic\" db_ref_id=\"1\">\n"
              "    <obj_property name=\"ElementShortName\">clk</obj_property>\n"
              "    <obj_property name=\"ObjectShortName\">clk</obj_property>\n"
              "  </wvobject>\n"
              "  <wvobject fp_name=\"/top/rst_n\" type=\"logic\" db_ref_id=\"1\">\n"
              "    <obj_property name=\"ElementShortName\">rst_n</obj_property>\n"
              "    <obj_property name=\"ObjectShortName\">rst_n</obj_property>\n"
              "  </wvobject>\n"
              "</wave_config>\n");
    // Only the list's references: the model's own list is not touched.
    EXPECT_EQ(model.getDbRefList().getNumDbRefs(), 1);
}

// Objects copied from one model into another whose references are numbered
// differently land on their own database, signals inside a group too.
TEST_F(Writer, ObjectsAsTextReadIntoAnotherModel) {
    Model& from = newModel();
    from.getDbRefList().getAutoDbRef();  // sample: 1
    openChip();
    const std::string chip = "@" + databases.getDatabase(1)->getName().str();
    WVDataObject* copied = special(from, "group", "copied");
    from.insertWVObjectAt(copied, 0, make(from, chip + "/chip/a"));  // chip: 2
    Osk_Common::PtrArray<WVDataObject*> objects;
    objects.add(copied);
    objects.add(make(from, "/top/clk"));
    const StringBase text = ConfigurationWriter::WriteObjects(databases, objects);
    EXPECT_THAT(text.str(),
                HasSubstr("<db_ref id=\"2\" type=\"fixed\" path=\"" + chipDatabasePath() + "\">"));

    Model& to = newModel();
    to.getDbRefList().getAutoDbRef();  // chip, the active database: 1 here
    WVDataObject* group = special(to, "group", "pasted");
    to.addWVObject(group, nullptr, 0);
    OskReporter reporter;
    ASSERT_TRUE(to.readString(text, reporter, *dynamic_cast<WVCompound*>(group)))
        << reporter.getErrorText().str();
    auto* pasted = dynamic_cast<WVCompound*>(group);
    ASSERT_EQ(pasted->getSize(), 2);
    auto* inner = dynamic_cast<WVCompound*>(pasted->getAt(0));
    ASSERT_EQ(inner->getSize(), 1);
    const WVDataObject* signals[] = {inner->getAt(0), pasted->getAt(1)};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* bridge = dynamic_cast<const Osk_Model::WVBridgeData*>(signals[i]);
        ASSERT_NE(bridge->getDataObject(), nullptr);
        EXPECT_EQ(bridge->getDbRef()->getDatabase(), i == 0 ? databases.getDatabase(1) : sample);
    }
    EXPECT_EQ(to.getDbRefList().getDbRef(0)->getDatabase(), databases.getDatabase(1));
    EXPECT_EQ(to.getDbRefList().getNumDbRefs(), 2);
}

// A save that fails leaves the file that was there as it was, and no
// temporary file behind.
TEST_F(Writer, FailedSaveKeepsTheOldFile) {
    Model& model = newModel();
    model.getDbRefList().getAutoDbRef();
    for (int i = 0; i < 200; ++i)
        model.addWVObject(make(model, "/top/count32"), nullptr, 0);
    const std::string dir = folder("failing");
    const std::string file = dir + "/old.wcfg";
    spit(file, "the old file\n");
    ::mkdir((dir + "/sub.wcfg").c_str(), 0755);
    const std::set<std::string> before = entries(dir);

    struct Case {
        const char* what;
        std::string path;
    };
    const Case kCases[] = {
        {"folder missing", dir + "/missing/new.wcfg"},
        {"a folder", dir + "/sub.wcfg"},
        {"empty path", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(model.write(c.path));
        EXPECT_EQ(entries(dir), before);
    }

    // A disk that fills up while the new file is written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool full = model.write(file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(full);
    EXPECT_EQ(slurp(file), "the old file\n");
    EXPECT_EQ(entries(dir), before);

    // A device that refuses the data is written in place, never replaced.
    struct stat device;
    if (::stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode)) {
        EXPECT_FALSE(model.write("/dev/full"));
        ASSERT_EQ(::stat("/dev/full", &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode));
    }

    ASSERT_TRUE(model.write(file));
    EXPECT_THAT(slurp(file), HasSubstr("<WVObjectSize size=\"200\"/>"));
    EXPECT_EQ(entries(dir), before);
}

// A save killed while it writes (here by the file size limit's signal, which no handler
// sees, as kill -9) leaves the old file and no temporary behind.
TEST_F(Writer, KilledSaveLeavesNothingBehind) {
    Model& model = newModel();
    model.getDbRefList().getAutoDbRef();
    for (int i = 0; i < 200; ++i)
        model.addWVObject(make(model, "/top/count32"), nullptr, 0);
    const std::string dir = folder("killed");
    const std::string file = dir + "/old.wcfg";
    spit(file, "the old file\n");
    const std::set<std::string> before = entries(dir);

    int status = 0;
    // The write is over the limit: the child does not get past it.
    ASSERT_TRUE(runWithFileSizeLimit(
        4096, [&] { model.write(file); }, status));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(slurp(file), "the old file\n");
    EXPECT_EQ(entries(dir), before);
}

// Saving replaces the file the user chose, as that file: same permissions,
// and a link stays a link to the saved file.
TEST_F(Writer, SaveKeepsPermissionsAndLinks) {
    Model& model = newModel();
    model.addWVObject(special(model, "divider", "D"), nullptr, 0);
    const std::string dir = folder("links");
    const std::string file = dir + "/real.wcfg";
    spit(file, "old\n");
    ::chmod(file.c_str(), 0640);
    ASSERT_EQ(::symlink("real.wcfg", (dir + "/link.wcfg").c_str()), 0);

    ASSERT_TRUE(model.write(dir + "/link.wcfg"));
    struct stat link;
    ASSERT_EQ(::lstat((dir + "/link.wcfg").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_THAT(slurp(file), HasSubstr("fp_name=\"D\""));
    struct stat real;
    ASSERT_EQ(::stat(file.c_str(), &real), 0);
    EXPECT_EQ(real.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), (std::set<std::string>{".", "..", "real.wcfg", "link.wcfg"}));

    // A new file gets the usual permissions of new files.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(model.write(dir + "/new.wcfg"));
    ::umask(mask);
    ASSERT_EQ(::stat((dir + "/new.wcfg").c_str(), &real), 0);
    EXPECT_EQ(real.st_mode & 07777, 0644u);
}

TEST_F(Writer, NothingToWrite) {
    Model& model = newModel();
    EXPECT_FALSE(ConfigurationWriter::Write(nullptr, model.getDbRefList(), scratch("null.wcfg")));
    EXPECT_FALSE(::access(scratch("null.wcfg").c_str(), F_OK) == 0);
}

}  // namespace
