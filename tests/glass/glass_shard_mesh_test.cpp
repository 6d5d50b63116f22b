// Shard blocks and meshes: block sizes and vertex, normal and index counts from a triangle to a
// 16-point shard, the index layout, moving a block, bounds, and the packed vertex fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "glass/glass_allocator.h"
#include "glass/glass_shard.h"

namespace {

// Builds shards from regular polygons and checks their memory block, the mesh inside it and the
// vertices drawn from it. The fixture lends a small heap to the shard code for one test at a time,
// so blocks come from the fixture's own buffer. MakeShard takes a shard through outline,
// triangles, block, packed points and mesh, and Generate counts what GlassShard_GenerateVerts
// writes for it. The tests compare those counts and the bytes of the block with fixed values.
class GlassShardMeshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        heap.Init(buffer, sizeof(buffer));
        GlassShard_SetHeap(&heap);
    }
    void TearDown() override { GlassShard_SetHeap(nullptr); }

    // A clockwise regular polygon of n points, packed into a shard with its mesh.
    void MakeShard(GlassShard *shard, int n, float radius = 10.0f)
    {
        *shard = GlassShard{};
        // The order matters: the triangles come before the block, whose size depends on them, and
        // the block before Pack, which writes the points into it. The mesh is built last, once
        // outline, thickness and axis are in place.
        Outline16 o;
        for (int i = 0; i < n; ++i) {
            const float a = -2.0f * 3.14159265f * i / n;
            o.AddPoint(radius * std::cos(a), radius * std::sin(a));
        }
        ASSERT_TRUE(o.Close());
        GlassTriangles tris;
        ASSERT_TRUE(Outline_Triangulate(o, &tris));
        ASSERT_TRUE(GlassShard_AllocateMemory(shard, n, &tris));
        shard->packedOutline.Pack(o);
        shard->thickness = 0.5f;
        shard->texScale = 1.0f;
        shard->flip = 1.0f;
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::memcpy(shard->axis, axis, sizeof(axis));
        GlassShard_BuildMesh(shard, 1.0f);
    }

    alignas(16) uint8_t buffer[8192];
    GlassShardHeap heap;
};

struct Generated {
    int verts;
    int indices;
    uint16_t maxIndex;
};

// Counts vertices by their colour: all 200 start at 0 and a generated one holds 0xFFFFFFFF, so the
// first other colour ends the run. The indices are counted from the end pointer the generator
// returns. Both buffers have room for the largest mesh tested, 96 vertices and 180 indices.
Generated Generate(const GlassShard &shard, bool high)
{
    std::vector<GlassVertex> verts(200);
    for (GlassVertex &v : verts)
        v.color = 0;
    std::vector<uint16_t> indices(300);
    uint16_t *end = GlassShard_GenerateVerts(shard, high, verts.data(), 0, indices.data());
    Generated g{0, int(end - indices.data()), 0};
    while (g.verts < 200 && verts[g.verts].color == 0xFFFFFFFFu)
        ++g.verts;
    for (int i = 0; i < g.indices; ++i)
        g.maxIndex = std::max(g.maxIndex, indices[i]);
    return g;
}

TEST_F(GlassShardMeshTest, BlockAndMeshCountsFromTriangleToSixteenPoints)
{
    struct Case {
        int n, block, verts, norms, indices, lowVerts, lowIndices;
    };
    // A shard of n points has n - 2 triangles on each face and two on each of its n sides, so 6(n
    // - 2) + 6n indices: 24 for 3 points, 180 for 16. High detail has 2n face and 4n side
    // vertices; low detail leaves out the sides.
    const Case cases[] = {
        {3, 56, 18, 5, 24, 6, 6},
        {16, 316, 96, 18, 180, 32, 84},
    };
    for (const Case &c : cases) {
        GlassShard shard;
        MakeShard(&shard, c.n);
        EXPECT_EQ(c.block, shard.memorySize) << c.n;
        // The points take 4n bytes, the n + 2 normals 4 bytes each and the 12n - 12 indices one
        // byte each. For a triangle that is 12 + 20 + 24 = 56.
        EXPECT_EQ(c.block, 20 * c.n - 4);
        EXPECT_EQ(c.norms, GlassMesh::NumNorm(c.n));
        const Generated high = Generate(shard, true);
        EXPECT_EQ(c.verts, high.verts) << c.n;
        EXPECT_EQ(c.indices, high.indices) << c.n;
        EXPECT_EQ(c.verts - 1, high.maxIndex);
        const Generated low = Generate(shard, false);
        EXPECT_EQ(c.lowVerts, low.verts) << c.n;
        EXPECT_EQ(c.lowIndices, low.indices) << c.n;
        EXPECT_EQ(c.lowVerts - 1, low.maxIndex);
        GlassShard_FreeMemory(&shard);
    }
    GlassShard outlineOnly{};
    // Without triangles the block holds the packed points alone: 5 points of 4 bytes.
    ASSERT_TRUE(GlassShard_AllocateMemory(&outlineOnly, 5, nullptr));
    EXPECT_EQ(20, outlineOnly.memorySize);
    GlassShard_FreeMemory(&outlineOnly);
}

TEST_F(GlassShardMeshTest, TriangleIndicesFaceBackAndSides)
{
    GlassShard shard;
    MakeShard(&shard, 3);
    const uint8_t *idx = shard.mesh.indices;
    // One face triangle of a triangle is (0, 1, 2) in some rotation: front doubled, back odd and reversed.
    EXPECT_EQ(0, (idx[0] | idx[1] | idx[2]) & 1);
    EXPECT_EQ(idx[0] + 1, idx[3]);
    EXPECT_EQ(idx[2] + 1, idx[4]);
    EXPECT_EQ(idx[1] + 1, idx[5]);
    // Side vertices follow the 6 face vertices, four to a side, so side 0 starts at vertex 6 and
    // side 2 at 6 + 2 x 4 = 14. The index of that vertex comes after 6 face indices and two sides
    // of 6.
    const uint8_t side0[6] = {6, 7, 8, 7, 9, 8};
    EXPECT_EQ(0, std::memcmp(side0, idx + 6, 6));
    EXPECT_EQ(14, idx[6 + 12]);
    // Face normals, then each edge's normal lies in the plane.
    float v[3];
    GlassShard_UnpackNormal(shard.mesh.normArray[1], v);
    EXPECT_FLOAT_EQ(-1.0f, v[2]);
    GlassShard_UnpackNormal(shard.mesh.normArray[2], v);
    EXPECT_NEAR(1.0f, std::hypot(v[0], v[1]), 0.01f);
    EXPECT_FLOAT_EQ(0.0f, v[2]);
    GlassShard_FreeMemory(&shard);
}

TEST_F(GlassShardMeshTest, DefragmentingMovesTheBlockWithItsData)
{
    GlassShard first, second;
    MakeShard(&first, 4);
    MakeShard(&second, 6);
    std::vector<uint8_t> before(static_cast<uint8_t *>(second.memory),
                                static_cast<uint8_t *>(second.memory) + second.memorySize);
    // The hole in front is smaller than the block: only the block's own room freed with it fits it.
    void *hole = first.memory;
    // By 20n - 4 the blocks are 76 and 116 bytes.
    ASSERT_LT(first.memorySize, second.memorySize);
    GlassShard_FreeMemory(&first);
    // The callback gets the block's owner, which is the GlassShard itself, and GlassShard_Move
    // brings its pointers in line with the new place. A shard must therefore keep its own address
    // while it owns a block.
    EXPECT_EQ(0, heap.Defragment([](void *owner) { GlassShard_Move(static_cast<GlassShard *>(owner)); }, 1));
    ASSERT_EQ(hole, second.memory);
    EXPECT_EQ(0, std::memcmp(before.data(), second.memory, before.size()));
    EXPECT_EQ(static_cast<void *>(second.packedOutline.verts), second.memory);
    // The normals start right behind 6 points of 4 bytes.
    EXPECT_EQ(static_cast<uint8_t *>(second.memory) + 24, reinterpret_cast<uint8_t *>(second.mesh.normArray));
    EXPECT_EQ(6, Generate(second, true).verts / 6);
    GlassShard_FreeMemory(&second);
}

TEST_F(GlassShardMeshTest, BoundsReachBelowZeroForANegativeThickness)
{
    GlassShard shard;
    MakeShard(&shard, 4);
    float mins[3], maxs[3];
    GlassShard_LocalBounds(shard.packedOutline, -2.0f, mins, maxs);
    EXPECT_FLOAT_EQ(-2.0f, mins[2]);
    EXPECT_FLOAT_EQ(0.0f, maxs[2]);
    EXPECT_NEAR(10.0f, maxs[0], 0.01f);
    // The axis is the identity, so the world bounds are the local ones moved by the position: z
    // runs from 100 to 100 plus the thickness of 0.5.
    shard.position[2] = 100.0f;
    GlassShard_UpdateWorldBounds(&shard);
    EXPECT_FLOAT_EQ(100.0f, shard.boundsMin[2]);
    EXPECT_FLOAT_EQ(100.5f, shard.boundsMax[2]);
    GlassShard_FreeMemory(&shard);
}

TEST_F(GlassShardMeshTest, PackedNormalsAndTruncatedHalfFloats)
{
    const float up[3] = {0.0f, 0.0f, 1.0f}, down[3] = {-2.0f, 0.5f, 0.0f};
    EXPECT_EQ(511u << 20, GlassShard_PackNormal(up));
    // Components are clamped to -1..1, scaled by 511 and stored in 10 bits each, x lowest. So -2
    // becomes -511, which is 0x201 in ten bits, and 0.5 becomes 255.5, rounded to 256. The vector
    // is not normalised first.
    EXPECT_EQ(0x201u | 256u << 10, GlassShard_PackNormal(down));
    EXPECT_EQ(0x3C00, GlassShard_HalfFloat(1.0f));
    EXPECT_EQ(0xC000, GlassShard_HalfFloat(-2.0f));
    // 1 + 2^-11 has only dropped bits past the half's mantissa: truncated, not rounded.
    EXPECT_EQ(0x3C00, GlassShard_HalfFloat(1.0f + 1.0f / 1024.0f * 0.99f));
    // Values too large for a half keep their sign and set all the other bits, and a value below
    // the smallest half becomes a zero that keeps its sign.
    EXPECT_EQ(0x7FFF, GlassShard_HalfFloat(1e6f));
    EXPECT_EQ(0xFFFF, GlassShard_HalfFloat(-1e6f));
    EXPECT_EQ(0x8000, GlassShard_HalfFloat(-1e-8f));
}

} // namespace
