/*
 * Pins down the growth, iteration order and ownership of the array, hash map and linked list.
 * Capacities are compared after single insertions to catch the moment of growth, and reference
 * counts show when a container takes or gives up its hold on an element. Iterating and erasing
 * also depend on how entries are chained within a bucket.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdHashMap.h"
#include "Nimbrel/bdCore/bdLinkedList.h"
#include "Nimbrel/bdCore/bdReferencable.h"
#include "support/bd_test_support.h"

namespace {
class bdContainersTest : public bdLibraryTest {
protected:
    bdLogCapture m_log;
};

class Counted : public bdReferencable {
public:
    explicit Counted(int value) : m_value(value) {}
    int m_value;
};
} // namespace

TEST_F(bdContainersTest, ArrayDoublesFromEmpty)
{
    bdArray<std::string> array;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 5; ++i) {
        array.pushBack(std::to_string(i));
        capacities.push_back(array.getCapacity());
    }
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 4, 4, 8}), capacities);
    // Pushing an element of the array itself survives the move.
    array.pushBack(array[0]);
    array.pushBack(array[0]);
    array.pushBack(array[0]);
    // Three pushes fill the capacity of 8, so this ninth one reallocates while its argument still
    // refers to an element in the old storage.
    array.pushBack(array[0]);
    EXPECT_EQ("0", array[8]);
    bdArray<std::string> copy(array);
    EXPECT_EQ(array.getCapacity(), copy.getCapacity());
    EXPECT_EQ("4", copy[4]);
    copy.clear();
    // Clearing gives up the storage as well as the elements, and the original keeps its 9 because
    // the copy has its own.
    EXPECT_EQ(0u, copy.getCapacity());
    EXPECT_EQ(9u, array.getSize());
}

TEST_F(bdContainersTest, HashMapGrowsAtItsThreshold)
{
    bdHashMap<uint32_t, int> map(4, 0.75f);
    EXPECT_EQ(4u, map.getCapacity());
    EXPECT_EQ(3u, map.getThreshold());
    for (uint32_t key = 1; key <= 3; ++key)
        ASSERT_TRUE(map.put(key, static_cast<int>(key) * 10));
    EXPECT_EQ(4u, map.getCapacity());
    // The threshold is capacity times load factor, 4 * 0.75 = 3. The fourth entry exceeds it, so
    // the capacity doubles to 8 and the threshold becomes 6.
    ASSERT_TRUE(map.put(4, 40));
    EXPECT_EQ(8u, map.getCapacity());
    EXPECT_EQ(6u, map.getThreshold());

    // Putting an existing key is refused and keeps the old value, 20; replacing one takes a remove
    // first.
    EXPECT_FALSE(map.put(2, 99));
    int value = 0;
    ASSERT_TRUE(map.get(2, value));
    EXPECT_EQ(20, value);
    EXPECT_TRUE(map.remove(2, value));
    EXPECT_FALSE(map.get(2, value));
    EXPECT_FALSE(map.remove(2));
    EXPECT_EQ(3u, map.getSize());

    bdHashMap<uint32_t, int> defaulted(5, 2.0f);
    EXPECT_EQ(1, m_log.count("Illegal loadFactor. Using default value."));
    // The capacity of 5 is rounded up to 8, and the threshold of 6 shows that the default load
    // factor is 0.75.
    EXPECT_EQ(8u, defaulted.getCapacity());
    EXPECT_EQ(6u, defaulted.getThreshold());
}

TEST_F(bdContainersTest, HashMapIteratesByBucketAndErases)
{
    // Hashes of single bytes are the bytes themselves: keys 5, 1 and 9 share bucket 1 of 4.
    bdHashMap<uint8_t, int> map(4, 1.0f);
    ASSERT_TRUE(map.put(1, 1));
    ASSERT_TRUE(map.put(5, 5));
    ASSERT_TRUE(map.put(2, 2));
    std::vector<int> order;
    for (auto it = map.getIterator(); it; map.next(it))
        order.push_back(map.getValue(it));
    // Within a bucket the newest entry comes first, so 5 precedes 1, and bucket 2 follows. The
    // load factor of 1 keeps three entries from triggering a resize, which would spread the keys
    // differently.
    EXPECT_EQ((std::vector<int>{5, 1, 2}), order);

    for (auto it = map.getIterator(); it;) {
        if (map.getKey(it) != 2)
            map.erase(it);
        else
            map.next(it);
    }
    EXPECT_EQ(1u, map.getSize());
    int value = 0;
    EXPECT_TRUE(map.get(2, value));
}

TEST_F(bdContainersTest, HashMapHoldsItsOwnReferences)
{
    bdReference<Counted> item(new Counted(7));
    {
        bdHashMap<uint64_t, bdReference<Counted>> map;
        // The key's low 32 bits are zero, so it needs a map that keeps all 64.
        ASSERT_TRUE(map.put(0x100000000ull, item));
        EXPECT_EQ(2, item->getRefCount());
        bdReference<Counted> found;
        ASSERT_TRUE(map.get(0x100000000ull, found));
        EXPECT_EQ(7, found->m_value);
        // The three holders are item, the map's entry and found; leaving the block drops the last
        // two.
        EXPECT_EQ(3, item->getRefCount());
        // A resize keeps the entries and their references.
        map.resize(64);
        EXPECT_EQ(64u, map.getCapacity());
        EXPECT_TRUE(map.get(0x100000000ull, found));
        EXPECT_EQ(3, item->getRefCount());
    }
    EXPECT_EQ(1, item->getRefCount());
}

TEST_F(bdContainersTest, LinkedListKeepsInsertionOrder)
{
    bdLinkedList<int> list;
    ASSERT_TRUE(list.insertAfter(nullptr, 2));
    ASSERT_TRUE(list.insertAfter(list.getTail(), 3));
    // A null node means insertion at the head, so 1 goes before 2; the tail must stay at 3.
    ASSERT_TRUE(list.insertAfter(nullptr, 1));
    ASSERT_TRUE(list.insertAfter(list.getHead(), 15));
    std::vector<int> values;
    for (auto *node = list.getHead(); node; node = node->next)
        values.push_back(node->value);
    EXPECT_EQ((std::vector<int>{1, 15, 2, 3}), values);
    EXPECT_EQ(3, list.getTail()->value);
    // The backward links are checked separately, since the loop above follows only next.
    EXPECT_EQ(2, list.getTail()->prev->value);
    ASSERT_TRUE(list.removeHead());
    EXPECT_EQ(15, list.getHead()->value);
    EXPECT_EQ(nullptr, list.getHead()->prev);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(nullptr, list.getTail());
}
