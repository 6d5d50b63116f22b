/*
 * Compares traces and point contents with slow reference answers on a random grid of brushes,
 * checks the capsule shape of the temporary box by hand-worked numbers, and traces through maps
 * with damaged values. The random tests draw from generators with fixed seeds, so a failure
 * repeats on the next run. They also count hits, solid starts and loaded maps, because agreement
 * over empty space or over refused maps would prove nothing. The capsule tests use a world without
 * brushes, so a hit there can come from the temporary box alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qcommon/cm_test.h"
#include "qcommon/cm_trace_test_support.h"
#include "qcommon/cm_tracebox.h"

namespace {

constexpr int kGrid = 12;
constexpr float kCell = 64.0f;
// Brushes keep this far from their cell's sides: the capsules below reach at most 8 units
// sideways, so no two brushes are ever within reach of one start, and the order in which the
// tree and the scan meet brushes cannot matter.
constexpr float kMargin = 9.0f;
// The comparison and the damaged maps build their grid from this same seed.
constexpr uint32_t kSeed = 0x5EED1234u;

// The contents of every brush holding the point (faces included).
int32_t BruteForceContents(const BspVec3 &p)
{
    // The loop goes straight through the loaded brush array and uses neither the nodes nor the
    // leaves, which keeps it independent of the walk it checks.
    int32_t contents = 0;
    for (uint32_t i = 0; i < cm.info.numBrushes; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[i];
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && p[k] >= brush->mins[k] && p[k] <= brush->maxs[k];
        // The extra sides are tested after the bounds, and the loop ends at the first one that
        // leaves the point outside.
        for (uint32_t k = 0; k < brush->numsides && inside; ++k)
            inside = Vec3Dot(brush->sides[k].plane->normal, p.data()) <= brush->sides[k].plane->dist;
        if (inside)
            contents |= brush->contents;
    }
    return contents;
}

std::string Describe(const TraceResults &t)
{
    return "fraction " + std::to_string(t.fraction) + " normal " + std::to_string(t.normal[0]) + " " +
           std::to_string(t.normal[1]) + " " + std::to_string(t.normal[2]) + " contents " +
           std::to_string(t.contents) + " start/all solid " + std::to_string(t.startsolid) + "/" +
           std::to_string(t.allsolid);
}

} // namespace

TEST(CmTraceBruteForce, TreeWalksAgreeWithEveryBrushTestedInTurn)
{
    // The seed differs from the map's, so the paths do not follow the numbers that placed the
    // brushes.
    BspRandom random(kSeed + 1);
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::BrushGrid(kGrid, kCell, kMargin, kSeed).Write());
    ASSERT_EQ(kGrid * kGrid, cm.info.numBrushes);
    // Guards the point of the test: with a tree of few nodes, the walk would hardly differ from
    // the scan.
    ASSERT_GT(cm.numNodes, 8u);
    int splitBrushTrees = 0;
    for (uint32_t i = 0; i < cm.numLeafs; ++i) {
        const int root = cm.leafs[i].leafBrushNode;
        // Root 0 stands for a leaf without a brush tree. A count of zero or less marks a node that
        // splits further instead of listing brushes, so the sum counts trees with at least one
        // split.
        splitBrushTrees += root && cm.info.leafbrushNodes[root].leafBrushCount <= 0;
    }
    ASSERT_GT(splitBrushTrees, 4) << "the leaves' brush trees are walked too";

    const struct {
        BspVec3 mins, maxs;
    } shapes[] = {
        {{0, 0, 0}, {0, 0, 0}},       // point
        {{-8, -8, -16}, {8, 8, 16}},  // capsule of radius 8
        {{-6, -6, -6}, {6, 6, 6}},    // sphere
        {{-4, -4, 0}, {4, 4, 20}},    // capsule above its origin
        {{-8, -8, -2}, {8, 8, 2}},    // flat box: a sphere of radius 2
    };
    // 12 * 64 + 20 = 788, so paths may begin and end up to 20 units outside the grid.
    const float high = kGrid * kCell + 20;
    int traces = 0;
    int hits = 0;
    int solids = 0;
    int mismatches = 0;
    for (int n = 0; n < 6000; ++n) {
        // The shape repeats every 5 traces and the kind of path every 7. The two share no factor,
        // so within 35 traces each shape meets each kind.
        const auto &shape = shapes[n % 5];
        // Braced lists are evaluated left to right, so the draws go to x, y and z in a fixed
        // order. As plain function arguments they could be drawn in another order.
        const BspVec3 start = {random.Range(-20, high), random.Range(-20, high), random.Range(-20, 120)};
        BspVec3 end = {random.Range(-20, high), random.Range(-20, high), random.Range(-20, 120)};
        // One trace in seven is a position test and one in seven a short level move of up to 40
        // units per axis; the rest cross the map freely.
        if (n % 7 == 0)
            end = start;
        else if (n % 7 == 1)
            end = {start[0] + random.Range(-40, 40), start[1] + random.Range(-40, 40), start[2]};
        const TraceResults tree = CmTest_Trace(start, end, shape.mins, shape.maxs, 0, kCmTestSolid);
        const TraceResults brute = BspBruteForceTrace(start, end, shape.mins, shape.maxs, kCmTestSolid);
        ++traces;
        hits += tree.fraction < 1.0f;
        solids += tree.startsolid;
        // The floats are compared exactly, so the tree walk may change which brushes are visited
        // but not the arithmetic done on one. Surface flags and walkable are not compared.
        const bool same = tree.fraction == brute.fraction && tree.normal[0] == brute.normal[0] &&
                          tree.normal[1] == brute.normal[1] && tree.normal[2] == brute.normal[2] &&
                          tree.contents == brute.contents && tree.startsolid == brute.startsolid &&
                          tree.allsolid == brute.allsolid;
        // All mismatches are counted, but the && and the limit let just the first five print their
        // details.
        if (!same && ++mismatches <= 5) {
            ADD_FAILURE() << "trace " << n << " from " << start[0] << " " << start[1] << " " << start[2] << " to "
                          << end[0] << " " << end[1] << " " << end[2] << ":\n  tree  " << Describe(tree)
                          << "\n  brute " << Describe(brute);
        }
    }
    EXPECT_EQ(0, mismatches);
    // The floors are 1500 hits and 120 solid starts out of 6000 traces.
    EXPECT_GT(hits, traces / 4) << "the traces meet brushes";
    EXPECT_GT(solids, traces / 50) << "and start inside them";

    int inside = 0;
    for (int n = 0; n < 3000; ++n) {
        // Every other point near a brush.
        const CollisionBrush *near = &cm.info.brushes[random.Next() % cm.info.numBrushes];
        BspVec3 p;
        // Odd turns stay within 2 units of the chosen brush, where points fall on both sides of
        // its faces. Even turns range over the whole grid.
        for (int i = 0; i < 3; ++i)
            p[i] = n % 2 ? random.Range(near->mins[i] - 2, near->maxs[i] + 2) : random.Range(-20, high);
        const int32_t contents = CM_PointContents(p.data(), 0);
        EXPECT_EQ(BruteForceContents(p), contents) << p[0] << " " << p[1] << " " << p[2];
        inside += contents != 0;
    }
    EXPECT_GT(inside, 500);
}

// The capsule against the temporary box model

namespace {

class CmTraceCapsule : public testing::Test {
protected:
    void SetUp() override
    {
        BspMapBuilder map;
        map.AddOneLeafWorld({});
        m_scope.LoadMap(map.Write());
    }
    BspLoadScope m_scope;
};

// This bit differs from kCmTestSolid, so a mask of solid alone misses the box.
constexpr int kBoxContents = 0x2000000;

} // namespace

TEST_F(CmTraceCapsule, PointsAndCapsulesMeetTheInscribedCapsule)
{
    const vec3_t mins = {-16, -16, 0};
    const vec3_t maxs = {16, 16, 72};
    // The box counts as an upright capsule of radius 16 whose end spheres are centred at z = 16
    // and z = 56.
    const clipHandle_t box = CM_TempBoxModel(mins, maxs, kBoxContents);

    // From 100 units at the centre's height: the cylinder of radius 16, 0.125 short.
    TraceResults trace = CmTest_Trace({100, 0, 36}, {0, 0, 36}, {0, 0, 0}, {0, 0, 0}, box);
    // (100 - 16 - 0.125) / 100 = 0.83875.
    EXPECT_FLOAT_EQ(0.83875f, trace.fraction);
    EXPECT_EQ(1.0f, trace.normal[0]);
    EXPECT_EQ(0.0f, trace.normal[1]);
    EXPECT_EQ(0.0f, trace.normal[2]);
    EXPECT_EQ(static_cast<uint32_t>(kBoxContents), trace.contents);
    EXPECT_EQ(0, trace.sflags);
    EXPECT_FALSE(trace.walkable);

    // A capsule of radius 8 falling onto the top sphere (centre z 56): the bottom sphere first.
    trace = CmTest_Trace({0, 0, 200}, {0, 0, 0}, {-8, -8, -16}, {8, 8, 16}, box);
    // The falling capsule's lower sphere is centred 8 below its middle and starts at z = 192, 136
    // above the top sphere's centre. The spheres touch at 8 + 16 = 24 apart, after 112 units. The
    // path points straight at the centre, so the 136 cancels and the epsilon costs 0.125 / 200.
    EXPECT_FLOAT_EQ(112.0f / 200 - 0.125f * 136 / (200 * 136), trace.fraction);
    EXPECT_EQ(1.0f, trace.normal[2]);
    EXPECT_TRUE(trace.walkable) << "set from the normal";

    // Passing beside it, and a mask without the box's contents.
    EXPECT_EQ(1.0f, CmTest_Trace({100, 40, 36}, {-100, 40, 36}, {0, 0, 0}, {0, 0, 0}, box).fraction);
    EXPECT_EQ(1.0f, CmTest_Trace({100, 0, 36}, {0, 0, 36}, {0, 0, 0}, {0, 0, 0}, box, kCmTestSolid).fraction);

    // Starting inside the reach of the top sphere and staying there: start and all solid.
    trace = CmTest_Trace({0, 0, 60}, {1, 0, 60}, {-4, -4, -4}, {4, 4, 4}, box);
    // The start is 4 units from the sphere's centre at z = 56 and the end about 4.12, both well
    // inside the combined radius of 4 + 16 = 20.
    EXPECT_EQ(0.0f, trace.fraction);
    EXPECT_TRUE(trace.startsolid);
    EXPECT_TRUE(trace.allsolid);
    // The normal points from the sphere's centre to the start, here straight up.
    EXPECT_EQ(1.0f, trace.normal[2]);
    // Leaving it: start solid only.
    trace = CmTest_Trace({0, 0, 60}, {0, 0, 100}, {-4, -4, -4}, {4, 4, 4}, box);
    // At z = 100 the distance has grown to 44, beyond the 20, so the path does get out.
    EXPECT_TRUE(trace.startsolid);
    EXPECT_FALSE(trace.allsolid);
}

TEST_F(CmTraceCapsule, TheBoxsYExtentIsNotConsulted)
{
    // An 80-unit-long box is a sphere of its z half extent, 5.
    const vec3_t mins = {-40, -10, -5};
    const vec3_t maxs = {40, 10, 5};
    const clipHandle_t box = CM_TempBoxModel(mins, maxs, kBoxContents);
    const TraceResults trace = CmTest_Trace({100, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, box);
    // The radius is the smaller of 40 and 5; the 10 on y matches neither, so a use of it would
    // show in the result.
    EXPECT_NEAR(5.125f, 100 - 100 * trace.fraction, 0.0001f);
    EXPECT_EQ(1.0f, CmTest_Trace({30, 0, 100}, {30, 0, -100}, {0, 0, 0}, {0, 0, 0}, box).fraction)
        << "30 units along x lies outside the sphere";
}

TEST_F(CmTraceCapsule, PositionTestsOverlapSpheresOrCylinders)
{
    const vec3_t mins = {-16, -16, 0};
    const vec3_t maxs = {16, 16, 72};
    const clipHandle_t box = CM_TempBoxModel(mins, maxs, kBoxContents);
    // The moving cube is a sphere of radius 8. Sideways the limit is 8 + 16 = 24 from the axis,
    // and upwards it is 56 + 24 = 80. The last case is 22.6 from the axis but about 30.2 from the
    // top sphere's centre, so it is clear although the two boxes overlap.
    const struct {
        BspVec3 at;
        bool solid;
    } cases[] = {
        {{0, 0, 36}, true},      // the centres meet
        {{23.9f, 0, 36}, true},  // the cylinders overlap
        {{24.1f, 0, 36}, false}, // radius 8 + 16 apart
        {{0, 0, 79.9f}, true},   // the top spheres
        {{0, 0, 80.1f}, false},
        {{16, 16, 76}, false}, // beside the top sphere
    };
    for (const auto &c : cases) {
        TraceResults trace = CmTest_Cleared();
        // A marker that must still be there after the call, whether the spot is solid or not.
        trace.contents = 7;
        // The temporary vectors live until the end of the whole call expression, so their data
        // pointers stay valid during the trace.
        CM_Trace(&trace, c.at.data(), c.at.data(), BspVec3{-8, -8, -8}.data(), BspVec3{8, 8, 8}.data(), box, -1,
                 nullptr);
        EXPECT_EQ(c.solid, trace.startsolid != 0) << c.at[0] << " " << c.at[2];
        EXPECT_EQ(c.solid, trace.allsolid != 0);
        EXPECT_EQ(c.solid ? 0.0f : 1.0f, trace.fraction);
        EXPECT_EQ(7u, trace.contents) << "the position test does not write contents";
    }
}

// Maps are outside input

namespace {

// A float a spoiled map might hold.
float SpoiledFloat(BspRandom *random)
{
    // The largest values overflow to infinity once squared, and 1e-30 squared falls to zero, so
    // lengths and divisions meet extreme input.
    const float values[] = {0.0f, -1.0f, 1e6f, -1e6f, 1e20f, -1e30f, 1e-30f, 3.0e38f};
    // Eight picks in ten take a value from the table, the other two an ordinary number.
    const uint32_t pick = random->Next() % 10;
    return pick < 8 ? values[pick] : random->Range(-500, 500);
}

// The random brush map with a floor quad of triangles in every leaf, then one to three of its
// numbers changed at random.
BspMapBuilder SpoiledMap(BspRandom *random)
{
    // The grid is the same for each variant, so variants differ through the changes below.
    BspMapBuilder map = BspMapBuilder::BrushGrid(kGrid, kCell, kMargin, kSeed);
    for (dleaf_t &leaf : map.leafs) {
        // The first corner's index is kept and the other three follow it directly, so v + 1 to v +
        // 3 name them.
        const int v = map.AddCollisionVert({0, 0, 1});
        map.AddCollisionVert({0, 800, 1});
        map.AddCollisionVert({800, 0, 1});
        map.AddCollisionVert({800, 800, 1});
        // Both triangles wind the same way, so the two halves of the floor face the same side.
        // They are added back to back because the partition takes 2 triangles starting at tri.
        const int tri = map.AddTriangle(v, v + 1, v + 2);
        map.AddTriangle(v + 3, v + 2, v + 1);
        leaf.firstCollAabbIndex = map.AddAabbTree({400, 400, 1}, {400, 400, 1}, 0, 0, map.AddPartition(tri, 2, {}));
        leaf.collAabbCount = 1;
    }
    const int changes = 1 + static_cast<int>(random->Next() % 3);
    for (int c = 0; c < changes; ++c) {
        // The number is drawn once ahead of the switch, so the picked element does not depend on
        // the order of the draws inside a case.
        const uint32_t r = random->Next();
        switch (random->Next() % 8) {
        case 0:
            // The top bit of the number picks the child. The new value runs from minus the leaf
            // count to the node count less one, so it names an existing leaf or node, but it may
            // lead back to an ancestor and make a loop.
            map.nodes[r % map.nodes.size()].children[r >> 31] =
                static_cast<int32_t>(random->Next() % (map.nodes.size() + map.leafs.size())) -
                static_cast<int32_t>(map.leafs.size());
            break;
        case 1: {
            DiskCollisionAabbTree &tree = map.aabbTrees[r % map.aabbTrees.size()];
            // A count of 1 or 2 makes a tree that held triangles claim children instead.
            tree.childCount = static_cast<uint16_t>(random->Next() % 3);
            tree.u = static_cast<int32_t>(random->Next() % map.aabbTrees.size());
            break;
        }
        case 2:
            // In an assignment the right side is evaluated first, so the spoiled value is drawn
            // before the axis.
            map.planes[r % map.planes.size()].normal[random->Next() % 3] = SpoiledFloat(random);
            break;
        case 3:
            map.brushSides[r % map.brushSides.size()].ref.dist = SpoiledFloat(random);
            break;
        case 4:
            map.collisionVerts[r % map.collisionVerts.size()].xyz[random->Next() % 3] = SpoiledFloat(random);
            break;
        case 5:
            map.aabbTrees[r % map.aabbTrees.size()].halfSize[random->Next() % 3] = SpoiledFloat(random);
            break;
        case 6:
            // The index stays below the vertex count, so the triangle is readable but may have
            // lost its area or its shape.
            map.collisionTriIndices[r % map.collisionTriIndices.size()] =
                static_cast<uint16_t>(random->Next() % map.collisionVerts.size());
            break;
        default:
            map.planes[r % map.planes.size()].dist = SpoiledFloat(random);
            break;
        }
    }
    return map;
}

} // namespace

TEST(CmTraceOutsideInput, SpoiledMapsAreRefusedOrTracedWithoutFault)
{
    // One generator serves all variants. A refused map skips its 40 traces and their draws, so a
    // change in what the loader refuses also changes the later maps.
    BspRandom random(0xBADC0DEu);
    int loaded = 0;
    for (int variant = 0; variant < 200; ++variant) {
        const std::vector<uint8_t> image = SpoiledMap(&random).Write();
        // The scope is made inside the loop, so a variant's map is dropped before the next one,
        // also after the continue below.
        BspLoadScope scope;
        // A raised error is an accepted answer to a damaged map; the checks below apply to those
        // that do load.
        if (EngineEnv_Raises([&] { scope.LoadMap(image); }))
            continue;
        ++loaded;
        const BspVec3 shapes[][2] = {{{0, 0, 0}, {0, 0, 0}}, {{-8, -8, -16}, {8, 8, 16}}, {{-6, -6, -6}, {6, 6, 6}}};
        for (int n = 0; n < 40; ++n) {
            const BspVec3 start = {random.Range(-50, 830), random.Range(-50, 830), random.Range(-20, 120)};
            // One trace in four is a position test, which then draws no numbers for its end.
            const BspVec3 end = n % 4 ? BspVec3{random.Range(-50, 830), random.Range(-50, 830), random.Range(-20, 120)}
                                      : start;
            const auto &shape = shapes[n % 3];
            const TraceResults trace = CmTest_Trace(start, end, shape[0], shape[1]);
            // Comparisons with NaN are false, so a NaN fraction fails here as well.
            EXPECT_TRUE(trace.fraction >= 0.0f && trace.fraction <= 1.0f);
            // The answer is not checked: the call has to return, even where a changed node link
            // forms a loop.
            CM_PointContents(start.data(), 0);
        }
    }
    EXPECT_GT(loaded, 40) << "of 200";
}
