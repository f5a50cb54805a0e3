/*
 * Checks the name, hash string, sorted name list, copying and comparison of top module lists built
 * from plain names. Each table row gives the names in the design's order and what the list is
 * expected to derive from them.
 */
#include <Osk_Model/TopModuleList.h>

#include <gtest/gtest.h>

#include <vector>

using Osk_Model::TopModuleList;

namespace {

// Adds the names in the order given.
TopModuleList modules(const std::vector<const char*>& names) {
    Osk_Common::StringArray array;
    for (const char* name : names)
        array.add(name);
    return TopModuleList(array);
}

struct Made {
    std::vector<const char*> names;  // in the design's order
    const char* name;
    const char* hash;
    std::vector<const char*> sorted;
};

// For example, {"b.x","a"} takes its name from the first entry with "." made "_" giving "b_x", and
// its hash joins the sorted names with newlines giving "a\nb.x"; an empty list gives an empty name
// and hash.
const Made kMade[] = {
    {{"b.x", "a"}, "b_x", "a\nb.x", {"a", "b.x"}},  // name from the first, hash sorted
    {{}, "", "", {}},
    {{"top"}, "top", "top", {"top"}},
    {{"Top_1", "glbl"}, "Top_1", "Top_1\nglbl", {"Top_1", "glbl"}},  // byte order: upper case first
    {{"a-b c$d\xc3\xa9"}, "a_b_c_d__", "a-b c$d\xc3\xa9", {"a-b c$d\xc3\xa9"}},  // every other byte
};

}  // namespace

TEST(TopModuleListTest, NameAndHashFromNames) {
    for (const Made& c : kMade) {
        SCOPED_TRACE(c.name);
        const TopModuleList list = modules(c.names);
        EXPECT_EQ(list.getName().str(), c.name);
        EXPECT_EQ(list.getHashString().str(), c.hash);
        std::vector<std::string> sorted;
        for (const auto& n : list.getModuleNamesList())
            sorted.push_back(n.str());
        EXPECT_EQ(sorted, std::vector<std::string>(c.sorted.begin(), c.sorted.end()));
        // Copies keep name and hash unchanged.
        TopModuleList assigned;
        assigned = list;
        const TopModuleList copied(list);
        EXPECT_EQ(copied.getName(), list.getName());
        EXPECT_EQ(assigned.getHashString(), list.getHashString());
    }
}

TEST(TopModuleListTest, EmptyListEqualsEveryList) {
    struct Compared {
        std::vector<const char*> left, right;
        bool equal;
    };
    const Compared kCompared[] = {
        {{}, {"top"}, true},
        {{"top"}, {}, true},
        {{}, {}, true},
        {{"a", "b"}, {"b", "a"}, true},  // order does not matter
        {{"top"}, {"Top"}, false},       // case does
        {{"a"}, {"a", "b"}, false},
    };
    for (const Compared& c : kCompared) {
        SCOPED_TRACE(testing::Message() << c.left.size() << " vs " << c.right.size());
        // Both == and != are checked, so each operator must agree with the other.
        EXPECT_EQ(modules(c.left) == modules(c.right), c.equal);
        EXPECT_EQ(modules(c.left) != modules(c.right), !c.equal);
    }
}
