/*
 * Checks the tree the map loader builds over the brushes of a leaf or a brush model: where it
 * splits, what goes to which side and when it stops. Load writes a map whose only leaf holds the
 * given boxes, loads it into cm and returns the root, from which child nodes are reached by
 * offsets. m_scope keeps the map loaded for the whole test, which the returned pointers and the
 * direct calls to the builder's functions depend on.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qcommon/cm_load.h"
#include "qcommon/cm_load_obj.h"
#include "support/bsp_writer.h"
#include "universal/com_hunk.h"

namespace {

using Box = std::pair<BspVec3, BspVec3>;

// One leaf holding the boxes as brushes, in order, under one node.
class LeafBrushTree : public ::testing::Test {
protected:
    const LeafBrushNode *Load(const std::vector<Box> &boxes)
    {
        BspMapBuilder map;
        const int solid = map.AddMaterial("solid", 0, 1);
        std::vector<int> brushes;
        for (const Box &box : boxes)
            brushes.push_back(map.AddBrush(box.first, box.second, solid));
        map.AddPlane({0, 0, 1}, 0);
        map.AddLeaf(brushes);
        // The node needs two children and there is one leaf, so both sides lead to leaf 0.
        map.AddNode(0, BspMapBuilder::LeafChild(0), BspMapBuilder::LeafChild(0));
        map.AddModel({0, 0, 0}, {30, 30, 30}, 0, static_cast<int>(boxes.size()));
        map.AddPrimaryLight(BspMapBuilder::Light(0));
        map.AddPrimaryLight(BspMapBuilder::Light(1));
        m_scope.LoadMap(map.Write());
        return Node(cm.leafs[0].leafBrushNode);
    }
    static const LeafBrushNode *Node(int index) { return &cm.info.leafbrushNodes[index]; }
    // Only for a leaf: an inner node's count is 0, or -1 when crossing brushes follow it, and -1
    // would end the range before its start.
    static std::vector<int> Brushes(const LeafBrushNode *leaf)
    {
        return std::vector<int>(leaf->data.leaf.brushes, leaf->data.leaf.brushes + leaf->leafBrushCount);
    }

    BspLoadScope m_scope;
};

// The pairs share their y and z bounds, so x alone can divide them; the gap runs from 10 to 20.
const Box kLow1 = {{0, 0, 0}, {10, 10, 10}};
const Box kLow2 = {{0, 0, 0}, {10, 10, 10}};
const Box kHigh1 = {{20, 0, 0}, {30, 10, 10}};
const Box kHigh2 = {{20, 0, 0}, {30, 10, 10}};

} // namespace

TEST_F(LeafBrushTree, TwoBrushesOnEachSideSplitInTheMiddleOfTheGap)
{
    const LeafBrushNode *root = Load({kLow1, kHigh1, kLow2, kHigh2});
    EXPECT_EQ(1, cm.leafs[0].leafBrushNode) << "the first node built";
    EXPECT_EQ(0, root->axis);
    EXPECT_EQ(0, root->leafBrushCount);
    // The middle of the gap is (10 + 20) / 2 = 15, and the range is half its width, 5, the
    // distance from the split to the nearest brush on either side.
    EXPECT_EQ(15.0f, root->data.children.dist);
    EXPECT_EQ(5.0f, root->data.children.range);
    EXPECT_EQ(1, root->contents);
    const LeafBrushNode *above = root + root->data.children.childOffset[0];
    const LeafBrushNode *below = root + root->data.children.childOffset[1];
    EXPECT_EQ(1, root->data.children.childOffset[0]);
    EXPECT_EQ(2, root->data.children.childOffset[1]);
    EXPECT_EQ(std::vector<int>({1, 3}), Brushes(above));
    EXPECT_EQ(std::vector<int>({0, 2}), Brushes(below));
    EXPECT_EQ(4u, cm.info.leafbrushNodesCount - 1) << "three tree nodes and the box model's";

    // The split's worth in node bounds x 0..30: one brush more than needed on each side times
    // the nearer distance from a side's brushes to the node's wall.
    float value = 10.0f;
    const vec3_t mins = {0, 0, 0};
    const vec3_t maxs = {30, 10, 10};
    // The value goes in as a candidate edge, the low boxes' end at 10, and comes back as the gap's
    // middle, 15. On the y axis below, each brush spans 0 to 10, so a split at 5 divides nothing
    // and scores 0.
    EXPECT_EQ(20.0f, CMod_PartitionScore(cm.info.leafbrushes, 4, 0, mins, maxs, &value));
    EXPECT_EQ(15.0f, value);
    value = 5.0f;
    EXPECT_EQ(0.0f, CMod_PartitionScore(cm.info.leafbrushes, 4, 1, mins, maxs, &value));
}

TEST_F(LeafBrushTree, TooFewBrushesMakeOneLeaf)
{
    const LeafBrushNode *root = Load({kLow1, kHigh1});
    EXPECT_EQ(2, root->leafBrushCount);
    EXPECT_EQ(std::vector<int>({0, 1}), Brushes(root));
    // The leaf's bounds are its brushes' bounds widened by 0.125 on each side: 0 - 0.125 and 30 +
    // 0.125.
    EXPECT_EQ(-0.125f, cm.leafs[0].mins[0]);
    EXPECT_EQ(30.125f, cm.leafs[0].maxs[0]);
}

TEST_F(LeafBrushTree, OneBrush)
{
    const LeafBrushNode *root = Load({kHigh1});
    EXPECT_EQ(1, root->leafBrushCount);
    EXPECT_EQ(0, root->data.leaf.brushes[0]);
}

TEST_F(LeafBrushTree, CrossingBrushesGetTheNextNode)
{
    const Box longBox = {{5, 0, 0}, {25, 10, 10}};
    const LeafBrushNode *root = Load({kLow1, longBox, kHigh1, kLow2, kHigh2});
    // A count of -1 says that brushes crossing the split, here the one from x 5 to 25, sit in the
    // node right after this one.
    EXPECT_EQ(-1, root->leafBrushCount);
    EXPECT_EQ(15.0f, root->data.children.dist);
    const LeafBrushNode *crossing = root + 1;
    EXPECT_EQ(std::vector<int>({1}), Brushes(crossing));
    EXPECT_EQ(std::vector<int>({2, 4}), Brushes(root + root->data.children.childOffset[0]));
    EXPECT_EQ(std::vector<int>({0, 3}), Brushes(root + root->data.children.childOffset[1]));
    // The leaf's run is rewritten: crossing brushes, then the side above, then the one below.
    EXPECT_EQ(std::vector<int>({1, 2, 4, 0, 3}), std::vector<int>(cm.info.leafbrushes, cm.info.leafbrushes + 5));
}

// The four boxes leave the same gap, with two boxes on each side, along x and along y, so a later
// axis has to score strictly better to replace the first.
TEST_F(LeafBrushTree, EqualScoresKeepTheFirstAxis)
{
    const LeafBrushNode *root = Load({{{0, 0, 0}, {10, 10, 10}},
                                      {{0, 20, 0}, {10, 30, 10}},
                                      {{20, 0, 0}, {30, 10, 10}},
                                      {{20, 20, 0}, {30, 30, 10}}});
    EXPECT_EQ(0, root->axis);
    EXPECT_EQ(15.0f, root->data.children.dist);
}

TEST_F(LeafBrushTree, InvertedBoundsEndInALeaf)
{
    // At the candidate x = 10 the inverted brushes lie below; at the gap's middle, 6, above.
    const Box inverted = {{9, 0, 0}, {2, 10, 10}};
    const Box above = {{10, 0, 0}, {20, 10, 10}};
    // The middle is (2 + 10) / 2 = 6. There all four would go above, and the split would leave the
    // same set to divide again, so the brushes have to stay in one leaf.
    const LeafBrushNode *root = Load({above, inverted, above, inverted});
    EXPECT_EQ(4, root->leafBrushCount);
}

TEST_F(LeafBrushTree, BrushModelsGetTreesOfTheirOwnBrushes)
{
    BspMapBuilder map = BspMapBuilder::Room();
    for (int i = 0; i < 2; ++i) {
        map.AddBrush({100, 0, 0}, {110, 10, 10}, 0);
        map.AddBrush({120, 0, 0}, {130, 10, 10}, 0);
    }
    // The room already has two models, so this one is index 2, and its four brushes start right
    // behind the room's.
    map.AddModel({100, 0, 0}, {130, 10, 10}, BSP_ROOM_BRUSHES, 4);
    m_scope.LoadMap(map.Write());
    const LeafBrushNode *root = Node(cm.cmodels[2].leaf.leafBrushNode);
    EXPECT_EQ(0, root->axis);
    EXPECT_EQ(115.0f, root->data.children.dist);
    EXPECT_EQ(99.875f, cm.cmodels[2].leaf.mins[0]);
    EXPECT_EQ(1, cm.cmodels[2].leaf.brushContents);
}

TEST_F(LeafBrushTree, TheDepthLimitEndsInALeaf)
{
    Load({kLow1, kHigh1, kLow2, kHigh2});
    const vec3_t mins = {0, 0, 0};
    const vec3_t maxs = {30, 10, 10};
    LeafBrushNodePool pool;
    // Each call gets its own indices because the builder reorders the array it is given. The same
    // four brushes split one level above the limit and stay together at it.
    uint16_t atLimit[4] = {0, 1, 2, 3};
    EXPECT_EQ(4, CMod_PartionLeafBrushes_r(atLimit, 4, mins, maxs, CM_MAX_TREE_DEPTH)->leafBrushCount);
    uint16_t below[4] = {0, 1, 2, 3};
    const LeafBrushNode *split = CMod_PartionLeafBrushes_r(below, 4, mins, maxs, CM_MAX_TREE_DEPTH - 1);
    EXPECT_EQ(0, split->leafBrushCount);
    EXPECT_EQ(2, (split + split->data.children.childOffset[0])->leafBrushCount);
    Hunk_ClearTempMemoryHigh();
}
