/*
 * Loads small maps made by BspMapBuilder into the global clip map cm and checks the parts the
 * loader derives, then spoils the same room in one way at a time and checks the exact error that
 * ends the load. Since cm is shared, a test that loads several maps ends one load before the next,
 * by closing a BspLoadScope or by shutting down by hand. LoadRaises turns the error into a result
 * and leaves its text in com_errorMessage, which ExpectEachRefused compares for a table of cases.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "qcommon/cm_load.h"
#include "qcommon/cm_load_obj.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_error.h"
#include "support/bsp_writer.h"

namespace {

// The room with a material whose contents carry the two bits the loader clears, and planes of
// every type.
BspMapBuilder RoomWithExtras()
{
    BspMapBuilder map = BspMapBuilder::Room();
    map.materials[0].surfaceFlags = 0x1234;
    map.AddMaterial("all_bits", 0, 0xFFFFFFFFu);
    map.AddPlane({-1, 0, 0}, 8);
    map.AddPlane({0, 0, 1}, 64);
    map.AddPlane({0.6f, 0.8f, 0}, 2);
    return map;
}

bool LoadRaises(BspLoadScope &scope, const BspMapBuilder &map, uint32_t version = BSP_VERSION)
{
    return EngineEnv_Raises([&] { scope.LoadMap(map.Write(version)); });
}

// The room with one thing changed, and the drop error its load must end with.
struct SpoiledRoom {
    const char *error;
    // A std::function rather than a plain function pointer, because some cases capture a helper by
    // reference.
    std::function<void(BspMapBuilder &)> spoil;
};

template <size_t N> void ExpectEachRefused(const SpoiledRoom (&cases)[N])
{
    for (const SpoiledRoom &c : cases) {
        BspMapBuilder map = BspMapBuilder::Room();
        c.spoil(map);
        // A new scope in each round ends one failed load before the next begins; the builder is
        // new too, so a spoiled field cannot reach the next case.
        BspLoadScope scope;
        EXPECT_TRUE(LoadRaises(scope, map)) << c.error;
        EXPECT_STREQ(c.error, com_errorMessage);
    }
}

} // namespace

TEST(CmLoadObj, RoomBuildsEveryPartOfTheClipMap)
{
    BspLoadScope scope;
    scope.LoadMap(RoomWithExtras().Write());

    ASSERT_EQ(3u, cm.info.numMaterials);
    EXPECT_STREQ("caulk", cm.info.materials[0].name);
    EXPECT_EQ(0x1234, cm.info.materials[0].surfaceFlags);
    // The material went in with all bits set, so the result shows which are taken away: 0xFFFFFFFF
    // without 0x20000000 and 0x00000004 is 0xDFFFFFFB.
    EXPECT_EQ(static_cast<int32_t>(0xDFFFFFFBu), cm.info.materials[2].contents);

    ASSERT_EQ(4u, cm.info.planeCount);
    // Type 0 is a normal along +x, type 2 one along +z, and type 3 one on no positive axis, so
    // (-1, 0, 0) is 3 like the slope. The signbits hold a bit for each negative component, bit 0
    // for x.
    const struct {
        int type;
        int signbits;
    } planes[] = {{0, 0}, {3, 1}, {2, 0}, {3, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(planes[i].type, cm.info.planes[i].type) << i;
        EXPECT_EQ(planes[i].signbits, cm.info.planes[i].signbits) << i;
    }

    ASSERT_EQ(BSP_ROOM_BRUSHES, cm.info.numBrushes);
    const CollisionBrush &floor = cm.info.brushes[0];
    // The six axial sides of a brush become its mins and maxs; only planes beyond them are stored
    // as sides, so a plain box has none.
    EXPECT_EQ(0u, floor.numsides);
    EXPECT_EQ(nullptr, floor.sides);
    EXPECT_EQ(-128.0f, floor.mins[0]);
    EXPECT_EQ(0.0f, floor.maxs[2]);
    EXPECT_EQ(BSP_ROOM_CONTENTS_SOLID, floor.contents);
    EXPECT_EQ(0x1234, floor.axialSurfaceFlags[1][2]);
    EXPECT_EQ(8u, floor.numverts);
    // The brushes share one vertex array: the first has 8 vertices, so those of the second begin
    // at 8.
    EXPECT_EQ(cm.info.brushVerts + 8, cm.info.brushes[1].verts);

    // One brush more than the map has is kept behind the last one, for box_model. Contents of -1
    // let it match any nonzero mask, and its leaf brush index likewise lies behind the map's own.
    const CollisionBrush &box = cm.info.brushes[BSP_ROOM_BRUSHES];
    EXPECT_EQ(&box, cm.box_brush);
    EXPECT_EQ(-1, box.contents);
    EXPECT_EQ(-1, box.axialContents[0][1]);
    EXPECT_EQ(-1, cm.box_model.leaf.brushContents);
    EXPECT_EQ(FLT_MAX, cm.box_model.leaf.mins[0]);
    const LeafBrushNode &boxNode = cm.info.leafbrushNodes[cm.box_model.leaf.leafBrushNode];
    EXPECT_EQ(1, boxNode.leafBrushCount);
    EXPECT_EQ(&cm.info.leafbrushes[cm.info.numLeafBrushes], boxNode.data.leaf.brushes);
    EXPECT_EQ(BSP_ROOM_BRUSHES, *boxNode.data.leaf.brushes);
    // Node 0 stays zeroed because a leafBrushNode of 0 means that there is no tree; the crate's
    // must therefore differ from 0.
    const LeafBrushNode empty = {};
    EXPECT_EQ(0, std::memcmp(&cm.info.leafbrushNodes[0], &empty, sizeof(LeafBrushNode)));

    ASSERT_EQ(2u, cm.numLeafs);
    const CollisionLeaf &front = cm.leafs[0];
    EXPECT_EQ(BSP_ROOM_CONTENTS_SOLID, front.brushContents);
    EXPECT_EQ(BSP_ROOM_CONTENTS_SOLID, front.terrainContents);
    EXPECT_EQ(1, front.collAabbCount);
    EXPECT_EQ(-128.125f, front.mins[0]) << "the brush bounds, widened";
    EXPECT_EQ(144.125f, front.maxs[2]);
    EXPECT_EQ(0, cm.leafs[1].terrainContents);

    ASSERT_EQ(1u, cm.numNodes);
    EXPECT_EQ(&cm.info.planes[0], cm.nodes[0].plane);
    // A negative child c is leaf -1 - c, so -1 is leaf 0 and -2 is leaf 1, which leaves 0 and up
    // to name nodes.
    EXPECT_EQ(-1, cm.nodes[0].children[0]);
    EXPECT_EQ(-2, cm.nodes[0].children[1]);
    const vec3_t east = {10, 0, 0};
    const vec3_t west = {-10, 0, 0};
    EXPECT_EQ(0, CM_PointLeafnum_r(east, 0));
    EXPECT_EQ(1, CM_PointLeafnum_r(west, 0));

    ASSERT_EQ(2u, cm.numSubModels);
    const CollisionModel &crate = cm.cmodels[1];
    EXPECT_EQ(-17.0f, crate.mins[0]);
    EXPECT_EQ(33.0f, crate.maxs[2]);
    // The radius reaches the corner farthest from the origin: 17 * 17 + 17 * 17 + 33 * 33 = 1667,
    // whose root is about 40.8.
    EXPECT_FLOAT_EQ(std::sqrt(17.0f * 17 * 2 + 33.0f * 33), crate.radius);
    EXPECT_NE(0, crate.leaf.leafBrushNode);
    EXPECT_EQ(0x1234, CM_GetModelSurfaceFlags(1));
    EXPECT_EQ(0, CM_GetModelSurfaceFlags(0)) << "the world model has no brush tree of its own";
    EXPECT_EQ(0, CM_GetModelSurfaceFlags(2));
    EXPECT_EQ(nullptr, cm.pInfo);
    EXPECT_EQ(nullptr, crate.info);

    EXPECT_EQ(4u, cm.vertCount);
    EXPECT_EQ(2u, cm.triCount);
    EXPECT_EQ(3, cm.triIndices[1][0]);
    EXPECT_TRUE(CM_IsEdgeWalkable(1, 0));
    EXPECT_FALSE(CM_IsEdgeWalkable(0, 0));
    EXPECT_FALSE(CM_IsEdgeWalkable(2, 1));
    ASSERT_EQ(1u, cm.partitionCount);
    EXPECT_EQ(2, cm.partitions[0].triCount);
    EXPECT_EQ(4, cm.partitions[0].uindCount);
    EXPECT_EQ(4u, cm.info.nuinds);

    // No visibility lump: one cluster that sees everything.
    EXPECT_EQ(0, cm.vised);
    EXPECT_EQ(1, cm.numClusters);
    ASSERT_EQ(8, cm.clusterBytes);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xFF, cm.visibility[i]);

    EXPECT_STREQ(BspLoadScope::kName, cm.name);
    ASSERT_NE(nullptr, cm.mapEnts);
    const std::string entities = BspMapBuilder::Room().entities;
    EXPECT_EQ(entities.substr(0, entities.size() - 1), CM_EntityString()) << "what follows the last block is dropped";
    EXPECT_EQ(cm.info.planes, CM_GetPlanes());
    EXPECT_EQ(4u, CM_GetPlaneCount());
}

TEST(CmLoadObj, OldLeafLayoutLoadsTheSameLeafs)
{
    BspLoadScope scope;
    const BspMapBuilder map = BspMapBuilder::Room();
    scope.LoadImage(map.Write(14));
    uint32_t checksum;
    CM_LoadMap(BspLoadScope::kName, &checksum);
    CollisionLeaf old[2];
    // Copied out before the shutdown, since the second load fills cm anew; comparing the bytes
    // covers each field of both leafs.
    std::memcpy(old, cm.leafs, sizeof(old));
    CM_Shutdown();
    Com_CleanupBsp();
    scope.LoadMap(map.Write());
    EXPECT_EQ(0, std::memcmp(old, cm.leafs, sizeof(old)));
}

TEST(CmLoadObj, BrushSidesOnPlanes)
{
    BspLoadScope scope;
    BspMapBuilder map = BspMapBuilder::Room();
    // The room has one plane, index 0, so the slope is plane 1. The last argument of AddBrush
    // below lists the planes beyond the six axial sides, in the order the loader keeps.
    const int slope = map.AddPlane({0.6f, 0, 0.8f}, 20);
    const int material = map.AddMaterial("slope", 7, 0x10000);
    map.AddBrush({40, 40, 0}, {60, 60, 30}, material, {slope, 0});
    map.models[0].numBrushes = 7;
    scope.LoadMap(map.Write());
    const CollisionBrush &brush = cm.info.brushes[BSP_ROOM_BRUSHES];
    ASSERT_EQ(2u, brush.numsides);
    EXPECT_EQ(cm.info.brushsides, brush.sides);
    EXPECT_EQ(2u, cm.info.numBrushSides);
    // Sides point into the shared plane array rather than holding copies, so an index maps
    // directly to an address.
    EXPECT_EQ(&cm.info.planes[slope], brush.sides[0].plane);
    EXPECT_EQ(&cm.info.planes[0], brush.sides[1].plane);
    EXPECT_EQ(0x10000, brush.sides[0].contents);
    EXPECT_EQ(7, brush.sides[1].surfaceFlags);
}

TEST(CmLoadObj, SubmodelLimit)
{
    BspMapBuilder map = BspMapBuilder::Room();
    while (map.models.size() < MAX_SUBMODELS)
        map.AddModel({0, 0, 0}, {1, 1, 1}, 0, 0);
    {
        BspLoadScope scope;
        scope.LoadMap(map.Write());
        EXPECT_EQ(static_cast<uint32_t>(MAX_SUBMODELS), cm.numSubModels);
    }
    map.AddModel({0, 0, 0}, {1, 1, 1}, 0, 0);
    BspLoadScope scope;
    EXPECT_TRUE(LoadRaises(scope, map));
    EXPECT_STREQ("\x15" "MAX_SUBMODELS exceeded (16384 <= 16383)", com_errorMessage);
}

TEST(CmLoadObj, VisibilityLump)
{
    BspMapBuilder map = BspMapBuilder::Room();
    map.leafs[1].cluster = 1;
    // Two clusters with rows of 8 bytes make 16 bytes, so index 15 below is the last. Leaf 1 may
    // use cluster 1 only because there are two.
    map.SetVisibility(2, 8, 0x0F);
    {
        BspLoadScope scope;
        scope.LoadMap(map.Write());
        EXPECT_EQ(1, cm.vised);
        EXPECT_EQ(2, cm.numClusters);
        EXPECT_EQ(8, cm.clusterBytes);
        EXPECT_EQ(0x0F, cm.visibility[15]);
        EXPECT_EQ(1, cm.leafs[1].cluster);
    }
    {
        BspLoadScope scope;
        scope.LoadImage(map.Write());
        // The false asks for the single-player load, which refuses a map with a visibility lump;
        // LoadMap above takes the same map.
        EXPECT_TRUE(EngineEnv_Raises([] { CM_LoadMapFromBsp(BspLoadScope::kName, false); }));
        EXPECT_STREQ("In single player, do not compile the bsp with visibility", com_errorMessage);
    }
}

TEST(CmLoadObj, LimitsAndBadIndicesEndTheLoad)
{
    // A pair with <= in brackets is the comparison that failed. The sums come from the room: 7
    // brushes of 6 sides are 42, and 30000 + 6 * 6 = 30036; 7 brushes of 8 vertices are 56, and 6
    // * 8 + 9 = 57. Child -3 means leaf -1 + 3 = 2, one past the two leafs. The strings are split
    // after \x15 because a C right behind it is a hex digit and would become part of the escape.
    const SpoiledRoom cases[] = {
        {"\x15" "Map with no leafs", [](BspMapBuilder &m) { m.leafs.clear(); }},
        {"\x15" "Map has no nodes", [](BspMapBuilder &m) { m.nodes.clear(); }},
        {"\x15" "Map with no brush models (should at least have the world model)",
         [](BspMapBuilder &m) { m.models.clear(); }},
        {"\x15" "Number of planes exceeds 65536", [](BspMapBuilder &m) { m.planes.resize(65537, m.planes[0]); }},
        {"\x15" "CMod_LoadBrushes: bad number of brush verts counts: 6 != 7",
         [](BspMapBuilder &m) { m.brushVertCounts.pop_back(); }},
        {"\x15" "CMod_LoadBrushes: brush has less than 6 sides", [](BspMapBuilder &m) { m.brushes[2].numSides = 5; }},
        {"\x15" "CMod_LoadBrushes: brush sides exceeded (30036 <= 42)",
         [](BspMapBuilder &m) { m.brushes[0].numSides = 30000; }},
        {"\x15" "CMod_LoadBrushes: brush verts exceeded (57 <= 56)",
         [](BspMapBuilder &m) { m.brushVertCounts[3] = 9; }},
        {"\x15" "CMod_LoadBrushes: bad material index 9 (count 2)",
         [](BspMapBuilder &m) { m.brushes[1].materialNum = 9; }},
        {"\x15" "CMod_LoadBrushes: bad material index 5 (count 2)",
         [](BspMapBuilder &m) { m.brushSides[4].materialNum = 5; }},
        {"\x15" "CMod_LoadBrushes: bad plane index 3 (count 1)",
         [](BspMapBuilder &m) { m.AddBrush({0, 0, 0}, {1, 1, 1}, 0, {3}); }},
        {"\x15" "CMod_LoadLeafBrushes: brushIndex exceeded (70000 <= 65535)",
         [](BspMapBuilder &m) { m.leafBrushes[2].brush = 70000; }},
        {"\x15" "CMod_LoadLeafBrushes: bad brush index 7 (count 7)",
         [](BspMapBuilder &m) { m.leafBrushes[2].brush = 7; }},
        {"\x15" "CMod_LoadCollisionAabbTrees: bad material index 4 (count 2)",
         [](BspMapBuilder &m) { m.aabbTrees[0].materialIndex = 4; }},
        {"\x15" "CMod_LoadCollisionAabbTrees: bad children 1 + 2 (count 1)",
         [](BspMapBuilder &m) {
             // The room has one tree, so children 1 and 2 are both past the end. With a child
             // count, u is the first child; without one it is the partition index, which a case
             // further down spoils.
             m.aabbTrees[0].childCount = 2;
             m.aabbTrees[0].u = 1;
         }},
        {"\x15" "CMod_LoadLeafs: cluster exceeded (40000 <= 32767)",
         [](BspMapBuilder &m) { m.leafs[0].cluster = 40000; }},
        {"\x15" "CMod_LoadLeafs: firstCollAabbIndex exceeded (70000 <= 65535)",
         [](BspMapBuilder &m) { m.leafs[0].firstCollAabbIndex = 70000; }},
        {"\x15" "CMod_LoadLeafs: collAabbCount exceeded (-1 <= 65535)",
         [](BspMapBuilder &m) { m.leafs[0].collAabbCount = -1; }},
        {"\x15" "CMod_LoadLeafs: bad collision AABB trees 0 + 2 (count 1)",
         [](BspMapBuilder &m) { m.leafs[0].collAabbCount = 2; }},
        {"\x15" "CMod_LoadLeafs: bad leaf brushes 5 + 6 (count 10)",
         [](BspMapBuilder &m) { m.leafs[1].numLeafBrushes = 6; }},
        {"\x15" "CMod_LoadSubmodels: collAabbCount exceeded (70000 <= 65535)",
         [](BspMapBuilder &m) { m.models[1].collAabbCount = 70000; }},
        {"\x15" "CMod_LoadSubmodels: firstCollAabbIndex exceeded (70000 <= 65535)",
         [](BspMapBuilder &m) { m.models[1].firstCollAabbIndex = 70000; }},
        {"\x15" "CMod_LoadSubmodelBrushNodes: leafBrushes exceeded (65536 <= 65535)",
         [](BspMapBuilder &m) {
             // Brushes 65530 to 65539 pass the 16-bit limit at 65536. That check has to come
             // before the one against the room's 7 brushes, or this map would give the other
             // message.
             m.models[1].firstBrush = 65530;
             m.models[1].numBrushes = 10;
         }},
        {"\x15" "CMod_LoadSubmodelBrushNodes: bad brushes 6 + 2 (count 7)",
         [](BspMapBuilder &m) { m.models[1].numBrushes = 2; }},
        {"\x15" "CMod_LoadNodes: bad plane index 1 (count 1)", [](BspMapBuilder &m) { m.nodes[0].planeNum = 1; }},
        {"\x15" "CMod_LoadNodes: children exceeded (40000 <= 32767)",
         [](BspMapBuilder &m) { m.nodes[0].children[1] = 40000; }},
        {"\x15" "CMod_LoadNodes: bad child node 1 (count 1)", [](BspMapBuilder &m) { m.nodes[0].children[0] = 1; }},
        {"\x15" "CMod_LoadNodes: bad child leaf 2 (count 2)", [](BspMapBuilder &m) { m.nodes[0].children[0] = -3; }},
        {"\x15" "CMod_LoadCollisionTriangles: bad vertex index 4 (count 4)",
         [](BspMapBuilder &m) { m.collisionTriIndices[4] = 4; }},
        {"\x15" "CMod_LoadCollisionPartitions: bad triangles 1 + 2 (count 2)",
         [](BspMapBuilder &m) { m.partitions[0].firstTri = 1; }},
        {"\x15" "CMod_LoadCollisionPartitions: bad partition indices 0 + 5 (count 4)",
         [](BspMapBuilder &m) { m.partitions[0].uindCount = 5; }},
        {"\x15" "CMod_LoadCollisionAabbTrees: bad partition index 1 (count 1)",
         [](BspMapBuilder &m) { m.aabbTrees[0].u = 1; }},
        {"\x15" "CMod_LoadVisibility: bad lump size 24 != 25 == 1 * 17 + 8",
         [](BspMapBuilder &m) {
             // The lump is 8 bytes of header and 16 of rows, 24 in all. Changing the header to 17
             // afterwards asks for 1 * 17 + 8 = 25.
             m.SetVisibility(1, 16, 0xFF);
             reinterpret_cast<DiskVisibilityHeader *>(m.visibility.data())->clusterBytes = 17;
         }},
        {"\x15" "CMod_LoadVisibility: bad leaf cluster 1 (count 1)",
         [](BspMapBuilder &m) {
             m.leafs[1].cluster = 1;
             m.SetVisibility(1, 8, 0xFF);
         }},
    };
    ExpectEachRefused(cases);
}

TEST(CmLoadObj, BrushCountLimit)
{
    BspMapBuilder map = BspMapBuilder::Room();
    // 0x10000 is one more than 16 bits can count. The sides are grown to six for each brush and
    // the vertex counts set to 0, so that the brush count is what fails.
    map.brushes.assign(0x10000, map.brushes[0]);
    map.brushSides.resize(6 * 0x10000, map.brushSides[0]);
    map.brushVertCounts.assign(0x10000, 0);
    BspLoadScope scope;
    EXPECT_TRUE(LoadRaises(scope, map));
    EXPECT_STREQ("\x15" "CMod_LoadBrushes: cm.info.numBrushes exceeded (65536 <= 65535)", com_errorMessage);
}

TEST(CmLoadObj, TreesThatLoopOrNestTooDeepAndNumbersThatAreNotFiniteEndTheLoad)
{
    // Adds a node that splits on plane 0; the room has only node 0, so the first one added is node
    // 1.
    const auto addNode = [](BspMapBuilder &m, int front, int back) { return m.AddNode(0, front, back); };
    const SpoiledRoom cases[] = {
        {"\x15" "CMod_LoadNodes: node 1 is reached twice",
         [&](BspMapBuilder &m) {
             // Both children of node 0 lead to node 1. That is no loop, but a shared node is
             // refused as well.
             addNode(m, -1, -2);
             m.nodes[0].children[0] = 1;
             m.nodes[0].children[1] = 1;
         }},
        {"\x15" "CMod_LoadNodes: node 0 is reached twice", [](BspMapBuilder &m) { m.nodes[0].children[1] = 0; }},
        {"\x15" "CMod_LoadNodes: node 1 is reached twice",
         [&](BspMapBuilder &m) {
             // Node 1 leads to 2 and 2 back to 1, so a walk down the front children would never
             // end.
             addNode(m, 2, -1);
             addNode(m, 1, -2);
             m.nodes[0].children[0] = 1;
         }},
        {"\x15" "CMod_LoadNodes: the node tree is deeper than 1024",
         [&](BspMapBuilder &m) {
             // Nodes 0 to 1029 form one chain, 1030 levels deep; the last has leaf 0 in front.
             m.nodes[0].children[0] = 1;
             for (int i = 1; i < 1030; ++i)
                 addNode(m, i + 1 < 1030 ? i + 1 : -1, -2);
         }},
        {"\x15" "CMod_LoadCollisionAabbTrees: tree 0 lies in a loop",
         [](BspMapBuilder &m) {
             m.aabbTrees[0].childCount = 1;
             m.aabbTrees[0].u = 0;
         }},
        {"\x15" "CMod_LoadCollisionAabbTrees: tree 2 is reached twice",
         [](BspMapBuilder &m) {
             // Tree 0 has the children 1 and 2, and tree 1 names 2 as its own child too.
             m.aabbTrees[0].childCount = 2;
             m.aabbTrees[0].u = 1;
             m.AddAabbTree({0, 0, 0}, {1, 1, 1}, 1, 1, 2);
             m.AddAabbTree({0, 0, 0}, {1, 1, 1}, 1, 0, 0);
         }},
        {"\x15" "CMod_LoadCollisionAabbTrees: tree 1 lies in a loop",
         [](BspMapBuilder &m) {
             // Trees 1 and 2 lead to each other and the childless tree 0 does not reach them, so
             // the check has to look beyond what tree 0 leads to.
             m.AddAabbTree({0, 0, 0}, {1, 1, 1}, 1, 1, 2);
             m.AddAabbTree({0, 0, 0}, {1, 1, 1}, 1, 1, 1);
         }},
        {"\x15" "CMod_LoadPlanes: plane 0 is not finite", [](BspMapBuilder &m) { m.planes[0].normal[1] = NAN; }},
        {"\x15" "CMod_LoadPlanes: plane 0 is not finite", [](BspMapBuilder &m) { m.planes[0].dist = INFINITY; }},
        {"\x15" "CMod_LoadPlanes: plane 0 is not of unit length",
         [](BspMapBuilder &m) { m.planes[0].normal[0] = 1.01f; }},
        {"\x15" "CMod_LoadBrushes: brush side 3 is not finite",
         [](BspMapBuilder &m) { m.brushSides[3].ref.dist = -INFINITY; }},
        {"\x15" "CMod_LoadCollisionAabbTrees: tree 0 is not finite",
         [](BspMapBuilder &m) { m.aabbTrees[0].halfSize[2] = NAN; }},
        {"\x15" "CMod_LoadSubmodels: model 1 is not finite", [](BspMapBuilder &m) { m.models[1].maxs[0] = NAN; }},
        {"\x15" "CMod_LoadCollisionVerts: vertex 2 is not finite",
         [](BspMapBuilder &m) { m.collisionVerts[2].xyz[0] = INFINITY; }},
    };
    ExpectEachRefused(cases);
}

TEST(CmLoadObj, DeepTreesWithinTheLimitLoadAndAreWalked)
{
    // A chain of 1000 nodes, all splitting at x 0, whose front children are the chain: a path
    // from the front to the back recurses through all of them.
    BspMapBuilder map = BspMapBuilder::Room();
    const int back = map.nodes[0].children[1];
    map.nodes[0].children[0] = 1;
    // With node 0 this makes 1000 levels, under the limit of 1024; the last node's front child is
    // -1, leaf 0.
    for (int i = 1; i < 1000; ++i)
        map.AddNode(0, i + 1 < 1000 ? i + 1 : -1, back);
    BspLoadScope scope;
    scope.LoadMap(map.Write());
    TraceResults trace;
    const vec3_t start = {100, 0, 64};
    const vec3_t end = {-100, 0, 64};
    const vec3_t zero = {0, 0, 0};
    // Zero mins and maxs make the box a point, and -1 asks for all contents. The line stays at z
    // 64, above the floor, and meets nothing, so the fraction is 1.
    CM_BoxTrace(&trace, start, end, zero, zero, -1, nullptr);
    EXPECT_EQ(1.0f, trace.fraction);
    const vec3_t down = {-100, 0, -64};
    // Ending at z -64 takes the line through z 0, the height of the floor's top, halfway along, so
    // it must stop early.
    CM_BoxTrace(&trace, start, down, zero, zero, -1, nullptr);
    EXPECT_LT(trace.fraction, 1.0f);
}
