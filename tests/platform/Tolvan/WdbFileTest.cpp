// Result files: written by the writer, read back by StaticSimClient, and refused
// with a reason when missing, truncated, damaged or foreign.

#include <Tolvan/Exceptions.h>
#include <Tolvan/FakeStaticSimClient.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/SampleData.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/WdbWriter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

using namespace Tolvan;

namespace {

std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string openError(const std::string& path) {
    try {
        StaticSimClient client(path);
    } catch (const Orvo::OpenException& e) {
        return e.getReason();
    }
    return "opened";
}

void collect(const IDataObj* obj, std::vector<const IDataObj*>& out) {
    out.push_back(obj);
    if (const auto* c = dynamic_cast<const ICompoundDataObj*>(obj))
        for (int i = 0; i < c->getNumChildren(); ++i)
            collect(c->getChild(i), out);
}

void allObjects(const IScope* scope, std::vector<const IDataObj*>& out) {
    for (int i = 0; i < scope->getNumSignals(); ++i)
        collect(scope->getSignal(i), out);
    for (int i = 0; i < scope->getNumChildren(); ++i)
        allObjects(scope->getChild(i), out);
}

std::string dump(const std::vector<Transition>& list) {
    std::string s;
    for (const Transition& t : list)
        s += std::to_string(t.time) + ":" + std::to_string(t.value.getKind()) + ":" +
             (t.value.getKind() == Value::Logic ? std::string(1, t.value.getLogic())
                                                : t.value.getString()) +
             ":" + std::to_string(t.value.getSummaryState()) + " ";
    return s;
}

class WdbFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WdbWriter writer(path());
        writeSampleData(writer);
        writer.finish();
    }
    static std::string path() { return scratch("sample.wdb"); }
};

}  // namespace

TEST_F(WdbFileTest, FileReadsLikeTheSampleItWasWrittenFrom) {
    FakeStaticSimClient fake;
    StaticSimClient file(path());
    IReader& a = *fake.getReader();
    IReader& b = *file.getReader();
    EXPECT_EQ(b.getLatestTime(), a.getLatestTime());
    EXPECT_EQ(b.getPrecision(), a.getPrecision());
    EXPECT_EQ(b.getDataFilePath().str(), path());
    std::vector<const IDataObj*> objsA, objsB;
    allObjects(a.getTopScope(), objsA);
    allObjects(b.getTopScope(), objsB);
    ASSERT_EQ(objsA.size(), objsB.size());
    const int64_t end = a.getLatestTime();
    std::vector<Transition> ta, tb;
    for (size_t i = 0; i < objsA.size(); ++i) {
        SCOPED_TRACE(objsA[i]->getFullName().str());
        ASSERT_EQ(objsB[i]->getFullName().str(), objsA[i]->getFullName().str());
        EXPECT_STREQ(objsB[i]->getType()->getClassName(), objsA[i]->getType()->getClassName());
        EXPECT_EQ(b.findDataObject(objsA[i]->getFullName()), objsB[i]);
        for (int64_t r : {int64_t(0), int64_t(7000000), end / 50}) {
            a.getTransitions(objsA[i], 123456, end, r, ValueFormat(), ta);
            b.getTransitions(objsB[i], 123456, end, r, ValueFormat(), tb);
            EXPECT_EQ(dump(ta), dump(tb));
        }
        for (int64_t t : {int64_t(0), int64_t(1500000000), end}) {
            EXPECT_EQ(a.getNextTransitionTime(objsA[i], t), b.getNextTransitionTime(objsB[i], t));
            EXPECT_EQ(a.getPrevTransitionTime(objsA[i], t), b.getPrevTransitionTime(objsB[i], t));
        }
    }
}

TEST_F(WdbFileTest, RefusesFilesItCannotRead) {
    const std::string good = readFile(path());
    ASSERT_GT(good.size(), 1000u);
    std::string flipped = good;
    flipped[good.size() - 20] ^= 0x55;  // inside the hierarchy
    std::string header = good;
    header[30] ^= 0x01;
    std::string version = good;
    version[8] = 9;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.wdb", "", "is not a simulation result file"},
        {"text.wdb", "$date today $end\n$timescale 1ns $end\n", "is not a simulation result file"},
        {"short.wdb", good.substr(0, 100), "is truncated"},
        {"cut.wdb", good.substr(0, good.size() - 10), "is truncated"},
        {"flipped.wdb", flipped, "is corrupt (damaged hierarchy)"},
        {"header.wdb", header, "is corrupt (damaged header)"},
        {"version.wdb", version, "is corrupt (damaged header)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(scratch(c.name), c.bytes);
        EXPECT_NE(openError(scratch(c.name)).find(c.reason), std::string::npos)
            << openError(scratch(c.name));
    }
    EXPECT_NE(openError(scratch("missing.wdb")).find("does not exist"), std::string::npos);
}

TEST_F(WdbFileTest, DamagedBlocksReadAsNoDataWithoutCrashing) {
    std::string bytes = readFile(path());
    for (size_t i = 200; i < bytes.size() / 2; i += 97)
        bytes[i] = static_cast<char>(bytes[i] ^ 0xA5);  // data blocks only: the index stays valid
    writeFile(scratch("blocks.wdb"), bytes);
    StaticSimClient file(scratch("blocks.wdb"));
    std::vector<const IDataObj*> objs;
    allObjects(file.getReader()->getTopScope(), objs);
    std::vector<Transition> out;
    Value v;
    for (const IDataObj* o : objs) {
        file.getReader()->getTransitions(o, 0, 6000000000, 1000000, ValueFormat(), out);
        file.getReader()->getValue(o, 2000000000, ValueFormat(), v);
        file.getReader()->getNextTransitionTime(o, 100);
        file.getReader()->getPrevTransitionTime(o, 3000000000);
    }
}

TEST_F(WdbFileTest, UnfinishedWriteLeavesNoFileAndKeepsTheOldOne) {
    const std::string target = scratch("kept.wdb");
    writeFile(target, "old contents");
    {
        WdbWriter writer(target);
        writeSampleData(writer);
        // destroyed without finish(): as after a failure
    }
    EXPECT_EQ(readFile(target), "old contents");
    const std::string fresh = scratch("never.wdb");
    std::remove(fresh.c_str());
    {
        WdbWriter writer(fresh);
        writeSampleData(writer);
    }
    EXPECT_FALSE(std::ifstream(fresh).good());
    // No temporary file is left beside them.
    for (const char* name : {"kept.wdb", "never.wdb"}) {
        std::string cmd =
            "ls -a " + std::string(OSK_TEST_BINARY_DIR) + " | grep -q '^\\." + name + "\\.'";
        EXPECT_NE(std::system(cmd.c_str()), 0) << name;
    }
    EXPECT_THROW(WdbWriter("/nonexistent-folder/x.wdb").finish(), std::runtime_error);
}

TEST(WdbLiveTest, ReadersQueryWhileTheProducerAppends) {
    WdbWriter writer(scratch("live.wdb"));
    writer.setPrecision(0);
    const auto logic = writer.logicType();
    const auto vec = writer.vectorType(7, 0);
    writer.beginScope("dut");
    const auto clk = writer.addSignal("clk", logic);
    const auto cnt = writer.addSignal("cnt", vec);
    writer.endScope();
    IReader* reader = writer.getReader();
    const IDataObj* clkObj = reader->findDataObject("/dut/clk");
    const IDataObj* cntObj = reader->findDataObject("/dut/cnt");
    constexpr int64_t kSteps = 5000;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    auto query = [&] {
        std::vector<Transition> out;
        while (!done) {
            const int64_t latest = reader->getLatestTime();
            reader->getTransitions(clkObj, 0, latest + 1, latest / 500 + 1, ValueFormat(), out);
            for (size_t i = 1; i < out.size(); ++i)
                if (out[i].time < out[i - 1].time)
                    ++failures;
            Value v;
            reader->getValue(cntObj, latest, ValueFormat(), v);
            if (latest > 0 && v.isEmpty())
                ++failures;
        }
    };
    std::thread q1(query), q2(query);
    for (int64_t t = 0; t < kSteps; ++t) {
        writer.appendLogic(clk, t * 10, t % 2 ? "1" : "0");
        writer.appendNumber(cnt, t * 10, static_cast<uint64_t>(t / 2));
        writer.setLatestTime(t * 10);
    }
    done = true;
    q1.join();
    q2.join();
    EXPECT_EQ(failures.load(), 0);
    writer.finish();
    std::vector<Transition> out;
    reader->getTransitions(clkObj, 0, kSteps * 10, 0, ValueFormat(), out);
    EXPECT_EQ(out.size(), static_cast<size_t>(kSteps));
    StaticSimClient file(scratch("live.wdb"));
    file.getReader()->getTransitions(file.getReader()->findDataObject("/dut/clk"), 0, kSteps * 10,
                                     0, ValueFormat(), out);
    EXPECT_EQ(out.size(), static_cast<size_t>(kSteps));
}
