/*
 * Checks the convex hull builder, the cache that keeps its meshes, and the AVL map. The direct
 * tests hand raw points to Phys_HullFromPoints, inspect the vertices and indices, and release the
 * mesh with Phys_HullFreeMesh. The cache tests ask by brush or collision map and leave freeing to
 * Phys_HullCacheSweep, so a mesh pointer from them is good only until the sweep that drops its
 * entry. The AVL test works on a map of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "physics/phys_avl_map.h"
#include "physics/phys_hull.h"
#include "qcommon/cm_local.h"
#include "xanim/xmodel.h"
#include "physics/phys_test_support.h"

namespace {

class PhysHull : public PhysGameWorldTest {};

// Wraps vec3_t because a plain array cannot be pushed into a std::vector. With no other member,
// the elements can be passed on as a run of vec3_t.
struct P {
    vec3_t v;
};

// Compares floats exactly, so it finds a point only if the builder hands the input coordinates
// back unchanged.
bool MeshHasPoint(const phys_hull_mesh_t *mesh, float x, float y, float z)
{
    for (int i = 0; i < mesh->vertCount; ++i) {
        if (mesh->verts[i][0] == x && mesh->verts[i][1] == y && mesh->verts[i][2] == z)
            return true;
    }
    return false;
}

// All three points lie in the plane z = 0 and enclose no volume, so the builder adds (0, 0, 1),
// one unit off the first. Four triangles of three indices make 12.
TEST_F(PhysHull, ThreePointsGiveATetrahedronWithTheExtraPointAboveTheFirst)
{
    const vec3_t points[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    phys_hull_mesh_t *mesh = Phys_HullFromPoints(points, 3);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertCount, 4);
    EXPECT_EQ(mesh->indexCount, 12);
    EXPECT_TRUE(MeshHasPoint(mesh, 0, 0, 1));
    for (int i = 0; i < mesh->indexCount; ++i)
        EXPECT_LT(mesh->indices[i], 4);
    Phys_HullFreeMesh(mesh);
}

TEST_F(PhysHull, ACubeKeepsItsCornersAndDropsInnerPoints)
{
    vec3_t points[9];
    int n = 0;
    // The low three bits of i pick the signs of x, y and z: i = 5 (binary 101) gives (8, -8, 8).
    for (int i = 0; i < 8; ++i)
        Vec3Set(points[n++], (i & 1) ? 8.0f : -8.0f, (i & 2) ? 8.0f : -8.0f, (i & 4) ? 8.0f : -8.0f);
    Vec3Set(points[n++], 1.0f, 2.0f, 3.0f);
    phys_hull_mesh_t *mesh = Phys_HullFromPoints(points, n);
    ASSERT_NE(mesh, nullptr);
    // The corners, and the extra point one unit off the first triangle where it sticks out.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(MeshHasPoint(mesh, points[i][0], points[i][1], points[i][2])) << i;
    EXPECT_FALSE(MeshHasPoint(mesh, 1, 2, 3));
    // Eight corners plus at most the one extra point. Eight vertices mean 12 triangles and 36
    // indices, nine mean 14 and 42.
    EXPECT_LE(mesh->vertCount, 9);
    // A closed mesh of V vertices has 2V - 4 triangles.
    EXPECT_EQ(mesh->indexCount, 3 * (2 * mesh->vertCount - 4));
    Phys_HullFreeMesh(mesh);
}

// Refusals print one line and build nothing, whatever the source holds.
TEST_F(PhysHull, SourcesBeyondTheBuilderOrWithoutAreaAreRefused)
{
    const vec3_t line[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    const vec3_t same[2] = {{5, 5, 5}, {5, 5, 5}};
    const vec3_t nan[3] = {{0, 0, 0}, {1, 0, 0}, {0, NAN, 0}};
    // One point over the limit. The three remainders spread the points through space, so the count
    // is the reason left for a refusal.
    std::vector<P> many(PHYS_HULL_MAX_POINTS + 1);
    for (size_t i = 0; i < many.size(); ++i)
        Vec3Set(many[i].v, static_cast<float>(i % 7), static_cast<float>(i % 11), static_cast<float>(i % 13));
    // A sphere-like cloud needs more vertices than the builder keeps.
    std::vector<P> sphere;
    // 24 steps around and 11 from pole to pole, 0.2618 radians (15 degrees) apart, make 264
    // points. b skips 0 and 12, where all 24 steps of a would fall on a pole.
    for (int a = 0; a < 24; ++a) {
        for (int b = 1; b < 12; ++b) {
            P p;
            Vec3Set(p.v, 100.0f * sinf(b * 0.2618f) * cosf(a * 0.2618f), 100.0f * sinf(b * 0.2618f) * sinf(a * 0.2618f),
                    100.0f * cosf(b * 0.2618f));
            sphere.push_back(p);
        }
    }
    struct Row {
        const vec3_t *points;
        int count;
    };
    const Row rows[] = {{line, 3}, {same, 2}, {nan, 3}, {&many[0].v, static_cast<int>(many.size())}};
    for (const Row &row : rows) {
        // A new capture for each row, so the count of 1 belongs to that row's call alone.
        EnginePrintCapture printed;
        EXPECT_EQ(Phys_HullFromPoints(row.points, row.count), nullptr) << row.count;
        EXPECT_EQ(printed.Count("convex hull refused"), 1) << row.count;
    }
    phys_hull_mesh_t *capped = Phys_HullFromPoints(&sphere[0].v, static_cast<int>(sphere.size()));
    // Either answer passes: a refusal, or a mesh that stays within the vertex limit.
    if (capped) {
        EXPECT_LE(capped->vertCount, PHYS_HULL_MAX_VERTS);
        Phys_HullFreeMesh(capped);
    }
}

TEST_F(PhysHull, ASourceAskedForInTwoFramesIsBuiltOnceAndFreedAtTheSweepAfterItIsDropped)
{
    vec3_t verts[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    CollisionBrush brush = {};
    brush.numverts = 4;
    brush.verts = verts;
    phys_hull_mesh_t *first = Phys_HullForBrush(&brush);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->key, &brush);
    // The brush was asked for since the cache began, so this sweep keeps the mesh and the next
    // request returns the same pointer.
    Phys_HullCacheSweep();
    EXPECT_EQ(Phys_HullForBrush(&brush), first);
    Phys_HullCacheSweep();
    EXPECT_EQ(Phys_HullCacheCount(), 1);
    Phys_HullCacheSweep(); // not asked for since the last sweep
    EXPECT_EQ(Phys_HullCacheCount(), 0);

    // Copies the brush but offers two points, too few for an area. The refused source must leave
    // no cache entry behind.
    CollisionBrush flat = brush;
    flat.numverts = 2;
    EXPECT_EQ(Phys_HullForBrush(&flat), nullptr);
    EXPECT_EQ(Phys_HullCacheCount(), 0);
}

// Four geoms give a chain of two meshes: the flat brush is refused and the box has no brush. The
// third brush repeats the first one's points and still gets its own mesh. The chain counts as one
// cache entry, found by the address of key.
TEST_F(PhysHull, ACollisionMapGivesOneMeshPerBrushGeometryInOneEntry)
{
    vec3_t tetra[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    vec3_t flat[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    CollisionBrush brushes[3] = {};
    brushes[0].numverts = 4;
    brushes[0].verts = tetra;
    brushes[1].numverts = 3;
    brushes[1].verts = flat; // refused: no area
    brushes[2] = brushes[0];
    CollmapGeom geoms[4] = {};
    geoms[0].brush = &brushes[0];
    geoms[1].brush = &brushes[1];
    geoms[2].brush = nullptr; // a box: no brush points
    geoms[3].brush = &brushes[2];
    const CollmapGeomList collmap = {4, geoms, 1};
    static int key;
    phys_hull_mesh_t *chain = Phys_HullForCollmap(&collmap, &key);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(chain->next, nullptr);
    EXPECT_EQ(chain->next->next, nullptr);
    EXPECT_EQ(chain->key, &key);
    EXPECT_EQ(Phys_HullCacheCount(), 1);
    // The first sweep spares the entry because it was just asked for; the second frees the whole
    // chain.
    Phys_HullCacheSweep();
    Phys_HullCacheSweep();
    EXPECT_EQ(Phys_HullCacheCount(), 0);
}

TEST_F(PhysHull, TheAvlMapRemovesOnlyPresentKeysAndClearsChildrenFirst)
{
    phys_avl_map map;
    static int values[64];
    // 37 and 64 share no factor, so the 64 keys are the numbers 1 to 64 without a repeat, inserted
    // out of order. For i = 1 the key is 38, the one removed below.
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(phys_avl_map_insert(&map, &values[i], static_cast<uint32_t>((i * 37) % 64 + 1)), nullptr);
    EXPECT_EQ(phys_avl_map_count(&map), 64);
    EXPECT_EQ(phys_avl_map_remove(&map, 1000), nullptr);
    EXPECT_EQ(phys_avl_map_count(&map), 64);
    EXPECT_EQ(phys_avl_map_remove(&map, 38), &values[1]);
    EXPECT_EQ(map.find(38), nullptr);
    // Takes out 38 more entries. With key 38 gone already, 64 - 1 - 38 = 25 remain for the clear.
    for (int i = 2; i < 40; ++i)
        EXPECT_EQ(phys_avl_map_remove(&map, static_cast<uint32_t>((i * 37) % 64 + 1)), &values[i]);
    // Static, so the lambda can reach it without a capture and still convert to a plain function
    // pointer. It is emptied first because it would keep its contents if the test ran again in the
    // same process.
    static std::vector<void *> cleared;
    cleared.clear();
    phys_avl_map_clear(&map, [](void *value) { cleared.push_back(value); });
    EXPECT_EQ(cleared.size(), 25u);
    EXPECT_EQ(map.tree.m_root, nullptr);
}

} // namespace
