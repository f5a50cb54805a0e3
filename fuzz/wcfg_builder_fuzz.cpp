// Reads arbitrary bytes with Model::readString into a model over the sample
// database. Nothing may crash; the result must agree with the reporter; the
// model must stay consistent: every object of the tree is registered, knows
// its parent and appears once; and what was read saves to a text that reads
// back into a new model, whose save reads back to the same text again.

#include <Osk_Model/Configuration.h>
#include <Osk_Model/ConfigurationWriter.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/IConsole.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/ZAdiFileFactory.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace {

using Osk_Model::StringBase;

// The viewer's side: no dialogs answered with yes, no files opened, nothing shown.
class QuietLiaison : public Osk_Model::IUserLiaison {
public:
    virtual ~QuietLiaison() = default;
    void showMessage(const StringBase&, const StringBase&) override {}
    bool askYesNo(const StringBase&, const StringBase&) override { return false; }
    int askChoice(const StringBase&, const StringBase&, const Osk_Common::StringArray&) override {
        return 2;  // cancel
    }
    StringBase askOpenFileName(const StringBase&, const StringBase&, const StringBase&) override {
        return StringBase();
    }
};

class NoFiles : public Osk_Model::ZAdiFileFactory {
public:
    virtual ~NoFiles() = default;
    void createWaveConfiguration(const StringBase&, bool) override {}
    void openWaveConfiguration(const StringBase&, bool) override {}
    Osk_Model::IDatabase* openSimulation(const StringBase&, const Osk_Model::TopModuleList*,
                                         bool) override {
        return nullptr;
    }
};

class QuietConsole : public Osk_Model::IConsole {
public:
    void printText(const StringBase& text) override { m_bytes += text.GetLength(); }
    void runStarted() override {}
    void runEnded() override {}

private:
    std::size_t m_bytes = 0;
};

struct World {
    QuietLiaison liaison;
    NoFiles files;
    QuietConsole console;
    Osk_Model::DatabaseList databases{files, liaison};
    World() { databases.addDatabase(Osk_Model::FakeDatabase::getInstance()); }
};

World* g_world = nullptr;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "wcfg_builder_fuzz: %s\n", what);
    std::abort();
}

// Every object below `compound` is registered with the model, has `compound`
// as parent and is met only once.
void check(const Osk_Model::Model& model, const Osk_Model::WVCompound& compound,
           std::unordered_set<const Osk_Model::WVDataObject*>& seen) {
    for (int i = 0; i < compound.WVCompound::getSize(); ++i) {
        const Osk_Model::WVDataObject* child = compound.WVCompound::getAt(i);
        if (!child)
            continue;
        if (!seen.insert(child).second)
            fail("an object is in the tree twice");
        if (child->getParent() != &compound)
            fail("a child does not know its parent");
        if (model.getWVDataObject(child->getObjectID()) != child)
            fail("an object in the tree is not registered");
        if (const auto* inner = dynamic_cast<const Osk_Model::WVCompound*>(child))
            check(model, *inner, seen);
    }
}

// A model with a group at the top of its configuration, into which text is read.
struct Reading {
    Osk_Model::Model model{g_world->databases, g_world->console};
    Osk_Model::WVCompound* group = nullptr;
    Reading() {
        model.getDbRefList().getAutoDbRef();
        group = dynamic_cast<Osk_Model::WVCompound*>(
            model.getWVDataObject(model.createSpecialWVObject("group")));
        model.addWVObject(group, nullptr, 0);
    }
    bool read(const std::string& text, Osk_Model::OskReporter& reporter) {
        return model.readString(text, reporter, *group);
    }
    void checkTree() const {
        std::unordered_set<const Osk_Model::WVDataObject*> seen;
        check(model, *model.getConfiguration(), seen);
    }
    std::string save() const {
        Osk_Common::PtrArray<Osk_Model::WVDataObject*> objects;
        for (int i = 0; i < group->getSize(); ++i)
            objects.add(group->getAt(i));
        return Osk_Model::ConfigurationWriter::WriteObjects(g_world->databases, objects).str();
    }
};

// Reads `text` into a new model and saves what was read: the result must
// agree with the reporter and the tree must be sound.
std::string readAndSave(const std::string& text, bool mustRead) {
    Reading reading;
    Osk_Model::OskReporter reporter;
    const bool result = reading.read(text, reporter);
    if (result == reporter.hasError())
        fail("result and reporter disagree");
    if (mustRead && !result)
        fail(("a saved text does not read back:\n" + text + reporter.getErrorText().str()).c_str());
    reading.checkTree();
    return reading.save();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();  // kept up between inputs
    g_world = new World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first save may name a database by another of its references than
    // the document did; from then on, saving what was read gives the same text.
    const std::string first =
        readAndSave(std::string(reinterpret_cast<const char*>(data), size), false);
    if (first.empty())
        return 0;
    const std::string second = readAndSave(first, true);
    const std::string third = readAndSave(second, true);
    if (third != second)
        fail(("a saved text reads back differently:\n" + second + "\n---\n" + third).c_str());
    return 0;
}
