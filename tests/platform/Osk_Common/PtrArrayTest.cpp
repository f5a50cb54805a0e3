/*
 * Tests PtrArray, an ordered array of pointers with insertion relative to a present element,
 * bounds-checked access and run removal. Also checks that OwnPtrArray deletes the pointers it
 * holds when it goes out of scope.
 */
#include <Osk_Common/PtrArray.h>

#include <gtest/gtest.h>

#include <vector>

using Osk_Common::OwnPtrArray;
using Osk_Common::PtrArray;

namespace {

// Reads the pointed-to values in array order so whole contents can be compared at once.
std::vector<int> values(const PtrArray<int*>& a) {
    std::vector<int> out;
    for (int* p : a)
        out.push_back(*p);
    return out;
}

}  // namespace

TEST(PtrArrayTest, InsertRemoveAndLookups) {
    int v[6] = {0, 1, 2, 3, 4, 5};
    PtrArray<int*> a;
    a.add(&v[0]);
    a.add(&v[2]);
    // Inserts &v[1] before the present &v[2], giving 0, 1, 2.
    EXPECT_TRUE(a.insert(&v[2], &v[1]));
    EXPECT_TRUE(a.insertAfter(&v[2], &v[3]));
    EXPECT_FALSE(a.insert(&v[5], &v[4]));  // reference element absent
    EXPECT_FALSE(a.insertAfter(&v[5], &v[4]));
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3}));

    // Indices below 0 or at or past the size yield nullptr instead of failing.
    EXPECT_EQ(a.getAt(-1), nullptr);
    EXPECT_EQ(a.getAt(4), nullptr);
    EXPECT_EQ(a[1], &v[1]);
    EXPECT_EQ(a.getIndex(&v[3]), 3);
    EXPECT_EQ(a.getIndex(&v[5]), -1);
    EXPECT_TRUE(a.contains(&v[0]));

    EXPECT_TRUE(a.remove(&v[0]));
    EXPECT_FALSE(a.remove(&v[0]));
    EXPECT_TRUE(a.remove(&v[1], &v[2]));  // the run from first through last
    EXPECT_EQ(values(a), (std::vector<int>{3}));

    EXPECT_TRUE(a.setAt(0, &v[5]));
    EXPECT_TRUE(a.setAt(1, &v[4]));  // at the size: appends
    // An index beyond the size (here 2) is refused, and nothing changes.
    EXPECT_FALSE(a.setAt(5, &v[4]));
    EXPECT_EQ(values(a), (std::vector<int>{5, 4}));
    a.clear();
    EXPECT_TRUE(a.isEmpty());
}

TEST(PtrArrayTest, OwnPtrArrayDeletesItsElements) {
    struct Counted {
        explicit Counted(int& n)
            : live(n) {
            ++live;
        }
        ~Counted() { --live; }
        int& live;
    };
    int live = 0;
    {
        OwnPtrArray<Counted*> own;
        // Each Counted raises `live` on construction and lowers it on destruction, so 0 at the end
        // shows every element was deleted.
        for (int i = 0; i < 5; ++i)
            own.add(new Counted(live));
        EXPECT_EQ(live, 5);
    }
    EXPECT_EQ(live, 0);
}
