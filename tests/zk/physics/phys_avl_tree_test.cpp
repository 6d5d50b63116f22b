/*
 * Exercises an intrusive AVL tree whose links and balance live in a node inside each Item, reached
 * through the static functions of ItemAccessor. The tree holds pointers to items that the tests
 * own, so items and tree share one scope. CheckedHeight and InOrder walk the raw links from
 * m_root, so the structure is judged without relying on the tree's own find. The tests go from
 * small hand-traced shapes to a long pseudo-random run compared with a std::set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "zk/physics/include/phys_avl_tree.h"
#include "zk/zk_test_support.h"

namespace {

struct Item {
    phys_avl_key key;
    phys_avl_node<Item> node;
};

struct ItemAccessor {
    static phys_avl_node<Item> *get_avl_node(Item *item) { return &item->node; }
    static phys_avl_key get_avl_key(const Item *item) { return item->key; }
    // The tests never fill in the key themselves; they pass it to insert, and the later checks on
    // item->key rely on it having been stored through here.
    static void set_avl_key(Item *item, phys_avl_key key) { item->key = key; }
};

using Tree = phys_avl_tree<Item, ItemAccessor>;

// Height of the subtree; -1 marks a broken balance, order or height anywhere below.
int CheckedHeight(const Item *item, const Item *low, const Item *high)
{
    if (!item)
        return 0;
    // The bounds come from all ancestors, not just the parent, so a node deep in a left subtree
    // that exceeds its grandparent is caught too. Null leaves that side open, and equal keys fail.
    if ((low && !(low->key < item->key)) || (high && !(item->key < high->key)))
        return -1;
    const int left = CheckedHeight(item->node.m_left, low, item);
    const int right = CheckedHeight(item->node.m_right, item, high);
    // The stored balance is right height minus left height: left 1 and right 2 must store 1. A
    // negative height from below is tested first, so it never enters the arithmetic.
    if (left < 0 || right < 0 || right - left != item->node.m_balance || std::abs(right - left) > 1)
        return -1;
    return 1 + std::max(left, right);
}

void InOrder(const Item *item, std::vector<uint32_t> *out)
{
    if (!item)
        return;
    InOrder(item->node.m_left, out);
    out->push_back(item->key.m_b);
    InOrder(item->node.m_right, out);
}

phys_avl_key KeyOf(uint32_t v)
{
    // The first word never falls as v grows and the second settles ties, so key order equals
    // number order. For example 255 gives {0, 255} and 256 gives {1, 256}.
    return {v >> 8, v};
}

TEST(PhysAvlTree, ThreeAscendingKeysRotateOnce)
{
    Item items[3];
    Tree tree;
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(tree.insert({0, i + 1}, &items[i]));
    // Keys 1, 2, 3 would form a chain to the right; one left rotation lifts 2 to the root and
    // levels both sides.
    EXPECT_EQ(tree.m_root, &items[1]);
    EXPECT_EQ(items[1].node.m_balance, 0);
    EXPECT_EQ(tree.find({0, 3}), &items[2]);
    EXPECT_EQ(tree.find({0, 4}), nullptr);
}

TEST(PhysAvlTree, AscendingInsertsKeepTheHeightLogarithmic)
{
    std::vector<Item> items(1000);
    Tree tree;
    for (uint32_t i = 0; i < items.size(); ++i)
        ASSERT_TRUE(tree.insert(KeyOf(i), &items[i]));
    const int height = CheckedHeight(tree.m_root, nullptr, nullptr);
    EXPECT_GT(height, 0);
    EXPECT_LE(height, 14); // 1.44 log2(1002)
    EXPECT_NE(tree.m_root, &items[0]);
    for (uint32_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(tree.find(KeyOf(i)), &items[i]);
}

TEST(PhysAvlTree, KeysCompareTheFirstWordFirst)
{
    Item items[3];
    Tree tree;
    tree.insert({2, 0}, &items[0]);
    tree.insert({1, 9}, &items[1]);
    tree.insert({1, 5}, &items[2]);
    std::vector<uint32_t> order;
    InOrder(tree.m_root, &order);
    EXPECT_EQ(order, (std::vector<uint32_t>{5, 9, 0}));
}

TEST(PhysAvlTree, RemovingANodeWithTwoChildrenPromotesItsSuccessor)
{
    Item items[7];
    Tree tree;
    // Listed level by level, so no insert needs a rotation and 40 stays at the root until it is
    // removed.
    const uint32_t keys[] = {40, 20, 60, 10, 30, 50, 70};
    for (int i = 0; i < 7; ++i)
        tree.insert({0, keys[i]}, &items[i]);
    ASSERT_EQ(tree.m_root, &items[0]);
    EXPECT_EQ(tree.remove({0, 40}), &items[0]);
    EXPECT_EQ(tree.m_root, &items[5]); // 50, the leftmost of the right subtree
    EXPECT_EQ(items[5].node.m_left, &items[1]);
    EXPECT_EQ(items[5].node.m_right, &items[2]);
    EXPECT_GT(CheckedHeight(tree.m_root, nullptr, nullptr), 0);
}

TEST(PhysAvlTree, RandomInsertsAndRemovesMatchASet)
{
    std::vector<Item> items(600);
    std::set<uint32_t> model;
    Tree tree;
    uint32_t seed = 12345;
    for (int step = 0; step < 4000; ++step) {
        // The fixed seed and unsigned wrap-around make each run repeat exactly. The low eight bits
        // are shifted out below because they cycle quickly in this kind of generator.
        seed = seed * 1103515245u + 12345u;
        const uint32_t v = (seed >> 8) % items.size();
        if (model.count(v)) {
            // The number v is both key and index, so the tree has to hand back exactly that item.
            ASSERT_EQ(tree.remove(KeyOf(v)), &items[v]);
            model.erase(v);
        } else {
            ASSERT_TRUE(tree.insert(KeyOf(v), &items[v]));
            model.insert(v);
        }
        // Zero is allowed because the tree may be empty after a remove; only -1 means broken.
        ASSERT_GE(CheckedHeight(tree.m_root, nullptr, nullptr), 0) << step;
    }
    std::vector<uint32_t> order;
    InOrder(tree.m_root, &order);
    EXPECT_EQ(order, std::vector<uint32_t>(model.begin(), model.end()));
}

TEST(PhysAvlTree, DuplicateInsertAndMissingRemoveAreReported)
{
    ZkCapture capture;
    capture.Install();
    Item a, b;
    Tree tree;
    tree.insert({0, 1}, &a);
    EXPECT_FALSE(tree.insert({0, 1}, &b));
    EXPECT_TRUE(capture.AnyFatalContains("\"key > accessor::get_avl_key(root)\""));
    EXPECT_EQ(tree.remove({0, 2}), nullptr);
    EXPECT_TRUE(capture.AnyFatalContains("\"root\""));
    EXPECT_EQ(tree.m_root, &a);
    EXPECT_EQ(a.node.m_left, nullptr);
    EXPECT_EQ(a.node.m_right, nullptr);
}

} // namespace
