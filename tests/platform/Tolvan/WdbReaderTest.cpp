// The reader's names and hierarchy on designs far deeper than usual: nothing
// walks the hierarchy by recursion, and a name is found in time linear in its
// depth.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/Value.h>
#include <Tolvan/WdbWriter.h>

#include <gtest/gtest.h>

#include <string>

using namespace Tolvan;

TEST(WdbReaderTest, DeepHierarchiesOpenAndFindNamesLevelByLevel) {
    constexpr int kDepth = 200000;
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/deep.wdb";
    {
        WdbWriter writer(path);
        writer.setPrecision(0);
        for (int i = 0; i < kDepth; ++i)
            writer.beginScope(i % 2 ? "b" : "a");
        const auto leaf = writer.addSignal("leaf", writer.vectorType(3, 0));
        for (int i = 0; i < kDepth; ++i)
            writer.endScope();
        writer.appendLogic(leaf, 5, "10XZ");
        writer.finish();
    }
    StaticSimClient client(path);
    IReader& reader = *client.getReader();
    std::string scopeName;
    for (int i = 0; i < kDepth; ++i)
        scopeName += i % 2 ? "/b" : "/a";

    const IDataObj* leaf = reader.findDataObject(scopeName + "/leaf");
    ASSERT_EQ(leaf->getType()->getClassId(), kArrayTypeId);
    EXPECT_EQ(leaf->getFullName().str(), scopeName + "/leaf");
    Value v;
    reader.getValue(reader.findDataObject(scopeName + "/leaf[1]"), 10, ValueFormat(), v);
    EXPECT_EQ(v.getLogic(), 'X');
    EXPECT_EQ(reader.findDataObject(scopeName)->getType()->getClassId(), kScopeTypeId);

    // Missing names anywhere along the path.
    for (const std::string& missing :
         {scopeName + "/other", scopeName + "/leaf/x", scopeName.substr(0, kDepth) + "/c/leaf",
          std::string("/b") + scopeName.substr(2)}) {
        EXPECT_EQ(reader.findDataObject(missing)->getType()->getClassId(), kAbsentTypeId);
    }

    // Down the chain and up again.
    const IScope* scope = reader.getTopScope();
    int depth = 0;
    while (scope->getNumChildren() > 0) {
        scope = scope->getChild(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    ASSERT_EQ(scope->getNumSignals(), 1);
    EXPECT_EQ(scope->getSignal(0), leaf);
    for (const IDataObj* up = leaf; up; up = up->getScope())
        --depth;
    EXPECT_EQ(depth, -2);  // the leaf and the root besides the scopes
}
