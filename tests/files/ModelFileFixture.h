#pragma once
// Models over real databases for the tests of writing and reading wave
// configuration files: the built-in sample database and a second result file
// with other top modules, written once per test run with WdbWriter.

#include "ViewerFakes.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVProperty.h>
#include <Tolvan/WdbWriter.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace filetest {

using Osk_Model::StringBase;

constexpr int64_t kNs = 1000000;  // femtoseconds

// A scratch path of this test binary.
inline std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Top modules "chip" and "bench" (the sample has "top" and "tb"):
//   /chip/a logic, /chip/bus [3:0], /chip/core/n integer, /bench/ok logic.
inline const std::string& chipDatabasePath() {
    static const std::string path = [] {
        const std::string file = scratch("files_chip.wdb");
        Tolvan::WdbWriter w(file);
        w.setPrecision(3);
        const auto logic = w.logicType();
        const auto v4 = w.vectorType(3, 0);
        const auto integer = w.integerType();
        w.beginScope("chip");
        const auto a = w.addSignal("a", logic);
        const auto bus = w.addSignal("bus", v4);
        w.beginScope("core");
        const auto n = w.addSignal("n", integer);
        w.endScope();
        w.endScope();
        w.beginScope("bench");
        const auto ok = w.addSignal("ok", logic);
        w.endScope();
        for (int i = 0; i < 10; ++i) {
            w.appendLogic(a, i * 10 * kNs, i % 2 ? "1" : "0");
            w.appendNumber(bus, i * 10 * kNs, static_cast<uint64_t>(i));
            w.appendNumber(n, i * 10 * kNs, static_cast<uint64_t>(i * 3));
        }
        w.appendLogic(ok, 0, "1");
        w.setLatestTime(100 * kNs);
        w.finish();
        return file;
    }();
    return path;
}

// Names each event a model sends while reading.
inline std::string eventName(const Osk_Common::Event* e) {
    using M = Osk_Model::Model;
    if (auto* s = dynamic_cast<const M::StartProgressBarEvent*>(e))
        return "start:" + std::to_string(s->getMaximum());
    if (auto* v = dynamic_cast<const M::SetProgressBarValueEvent*>(e))
        return "value:" + std::to_string(v->getValue());
    if (dynamic_cast<const M::processEvent*>(e))
        return "process";
    if (dynamic_cast<const M::HideProgressBarEvent*>(e))
        return "hide";
    if (dynamic_cast<const M::UpdateEvent*>(e))
        return "update";
    return "other";
}

// The viewer's side recorded, the data side real: one database list holding
// the sample database, and models made on demand over it.
class ModelFiles : public ::testing::Test {
protected:
    ModelFiles() {
        sample = Osk_Model::FakeDatabase::getInstance();
        databases.addDatabase(sample);
    }
    ~ModelFiles() override {
        models.clear();
        // Every database opened on the way, the sample included.
        while (databases.getNumDatabases() > 0)
            databases.getDatabase(0)->close();
    }

    // A new model with its event log; its automatic reference is made on the
    // first use, on the database active then.
    Osk_Model::Model& newModel() {
        models.push_back(std::make_unique<Osk_Model::Model>(databases, console));
        logs.push_back(std::make_unique<OskTest::EventLog>());
        logs.back()->describe = eventName;
        models.back()->attach(logs.back().get());
        return *models.back();
    }
    OskTest::EventLog& log(const Osk_Model::Model& model) {
        for (std::size_t i = 0; i < models.size(); ++i) {
            if (models[i].get() == &model)
                return *logs[i];
        }
        throw std::logic_error("no such model");
    }

    // Opens the chip database as the viewer would; it becomes the active one.
    Osk_Model::IDatabase* openChip() {
        Osk_Model::IDatabase* db = Osk_Model::StaticDatabase::getInstance(chipDatabasePath());
        databases.addDatabase(db);
        return db;
    }

    // A bound object of `model` by absolute name, not yet in the tree.
    static Osk_Model::WVDataObject* make(Osk_Model::Model& model, const std::string& name) {
        return model.getWVDataObject(model.createWVObject(name));
    }
    static Osk_Model::WVDataObject* special(Osk_Model::Model& model, const char* kind,
                                            const std::string& name) {
        Osk_Model::WVDataObject* obj = model.getWVDataObject(model.createSpecialWVObject(kind));
        obj->setName(name);
        return obj;
    }
    // The model's configuration as a file's text, written by Model::write.
    std::string written(Osk_Model::Model& model, const std::string& name) {
        const std::string path = scratch(name);
        EXPECT_TRUE(model.write(path));
        return slurp(path);
    }

    OskTest::RecordingFileFactory factory;
    OskTest::RecordingLiaison liaison;
    OskTest::RecordingConsole console;
    Osk_Model::DatabaseList databases{factory, liaison};
    Osk_Model::IDatabase* sample = nullptr;  // closed with the others
    std::vector<std::unique_ptr<Osk_Model::Model>> models;
    std::vector<std::unique_ptr<OskTest::EventLog>> logs;
};

// One line per object of the tree below `root`, indented by depth: class,
// name, and the properties as name=value ("FullPathName" only when asked).
inline void dump(const Osk_Model::WVDataObject* obj, int depth, bool fullPath, std::string& out) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + obj->getDynamicClassName() +
           " " + obj->getName().str();
    for (int i = 0; i < obj->getPropertySize(); ++i) {
        const Osk_Model::WVProperty* p = obj->getPropertyAt(i);
        if (!fullPath && p->isNamed("FullPathName"))
            continue;
        out += " " + p->getName().str() + "=" + p->getValue().str();
    }
    out += obj->isDefault() ? " (default)\n" : "\n";
    if (auto* compound = dynamic_cast<const Osk_Model::WVCompound*>(obj)) {
        for (int i = 0; i < compound->WVCompound::getSize(); ++i) {
            if (const Osk_Model::WVDataObject* child = compound->WVCompound::getAt(i))
                dump(child, depth + 1, fullPath, out);
        }
    }
}

inline std::string dumpTree(const Osk_Model::WVCompound& root, bool fullPath = true) {
    std::string out;
    for (int i = 0; i < root.WVCompound::getSize(); ++i) {
        if (const Osk_Model::WVDataObject* child = root.WVCompound::getAt(i))
            dump(child, 0, fullPath, out);
    }
    return out;
}

}  // namespace filetest
