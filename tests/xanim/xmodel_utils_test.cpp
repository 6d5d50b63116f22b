/*
 * Checks the model queries on records built in memory: LOD choice, bone lookup, contents, bounds,
 * line traces, vertex unpacking and the triangle visit through a collision tree. InMemoryModel
 * supplies the model, and tests then set its fields directly to reach special cases. The two-bone
 * quads are shared by the bounds and trace tests, whose expected numbers follow from their
 * positions. LOD distance overrides are set by LOD index and not on a model, so the fixture resets
 * them after each test. The tree tests use a hand-made surface whose pointers must be linked again
 * when its node list is resized.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_model_lod.h"
#include "gfx_d3d/r_xsurface.h"
#include "qcommon/cm_trace.h"
#include "support/engine_test_env.h"
#include "universal/com_pack.h"
#include "support/lod_parms_guard.h"
#include "support/xmodel_writer.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"
#include "xmodel_test_support.h"

namespace {

// A fraction below 1 stands for a hit already found at that point of the line; the trace must then
// ignore anything farther away.
TraceResults ClearedTrace(float fraction = 1.0f)
{
    TraceResults trace;
    memset(&trace, 0, sizeof(trace));
    trace.fraction = fraction;
    return trace;
}

// The fixture's surfaces: a quad per bone facing -x at x = -8, bone 0 over z 0..16, bone 1 over
// z 32..48, both over y -8..8.
void AddTwoBoneSurfaces(InMemoryModel *model)
{
    // The last two arguments are the surface's contents and its surface flags. They differ between
    // the quads, so a trace result shows which one was hit.
    model->Surface(XModelQuadSurface({-8, 8, 0}, {-8, -8, 0}, {-8, -8, 16}, {-8, 8, 16}, 0), 1, 0x11);
    model->Surface(XModelQuadSurface({-8, 8, 32}, {-8, -8, 32}, {-8, -8, 48}, {-8, 8, 48}, 1), 2, 0x22);
}

// The line keeps one y throughout, so callers vary just x and z. The default mask of -1 has every
// bit set and lets both surfaces through.
int Trace(const XModel *model, TraceResults *trace, float x0, float z0, float x1, float z1, int mask = -1,
          float y = 0.0f)
{
    const float start[3] = {x0, y, z0};
    const float end[3] = {x1, y, z1};
    return XModelTraceLine(model, trace, start, end, mask);
}

class XModelUtilsTest : public testing::Test {
protected:
    void SetUp() override { EngineEnv_InitCore(); }
    void TearDown() override
    {
        // A negative distance removes an override. One left behind would change the LOD choice in
        // later tests, whichever model they use.
        for (int lod = 0; lod < MAX_LODS; ++lod)
            XModelSetLodDistOverride(lod, -1.0f);
    }
};

} // namespace

TEST_F(XModelUtilsTest, LodChoiceByDistance)
{
    InMemoryModel three;
    // LOD 0 serves up to 100 and LOD 1 up to 300, so 50 gives 0 and 150 gives 1.
    three.Lods({100.0f, 300.0f, 0.0f});
    EXPECT_EQ(XModelGetLodForDist(three.Get(), 50.0f), 0);
    EXPECT_EQ(XModelGetLodForDist(three.Get(), 150.0f), 1);
    EXPECT_EQ(XModelGetLodForDist(three.Get(), 1000.0f), 2) << "0 means no limit";
    // The override replaces LOD 0's limit of 100, so distance 500 now falls within 1000. Removing
    // it brings back the model's own limits, and 500 goes to the unlimited LOD 2.
    XModelSetLodDistOverride(0, 1000.0f);
    EXPECT_EQ(XModelGetLodForDist(three.Get(), 500.0f), 0);
    XModelSetLodDistOverride(0, -1.0f);
    EXPECT_EQ(XModelGetLodForDist(three.Get(), 500.0f), 2);

    InMemoryModel two;
    two.Lods({100.0f, 300.0f});
    // The last LOD ends at 300 and none is unlimited, so at 400 there is nothing to draw and the
    // result is -1.
    EXPECT_EQ(XModelGetLodForDist(two.Get(), 400.0f), -1);
    EXPECT_EQ(XModelGetLodForDists(two.Get(), 400.0f, 50.0f, false), 0) << "the second distance";
    EXPECT_EQ(XModelGetLodForDists(two.Get(), 400.0f, 400.0f, false), -1);
    // With the flag set, a model beyond both distances still gets a LOD: index 0 of two here and
    // index 2 of four below, in both cases the last but one.
    EXPECT_EQ(XModelGetLodForDists(two.Get(), 400.0f, 400.0f, true), 0);
    InMemoryModel four;
    four.Lods({100.0f, 200.0f, 300.0f, 400.0f});
    EXPECT_EQ(XModelGetLodForDists(four.Get(), 500.0f, 500.0f, true), 2);

    InMemoryModel out;
    out.Lods({100.0f, 200.0f, 0.0f, 0.0f});
    // Zero entries are passed over, so both results are the last nonzero distance: 200 of {100,
    // 200, 0, 0}, then 100 of {100, 0}.
    EXPECT_EQ(XModelGetLodOutDist(out.Get()), 200.0f);
    out.Lods({100.0f, 0.0f});
    EXPECT_EQ(XModelGetLodOutDist(out.Get()), 100.0f);

    // A view at the origin with the identity ramps: the LOD distance is the scaled distance.
    const IdentityLodParms view;
    // A 3-4-5 triangle puts the point 5 units from the view, and the scale of 2 doubles that to
    // 10.
    const float point[3] = {3.0f, 4.0f, 0.0f};
    float scaled = 0.0f;
    EXPECT_EQ(R_GetLodDistance(&scaled, 0, point, 2.0f), 10.0f);
    EXPECT_EQ(scaled, 10.0f);
    EXPECT_EQ(R_DistanceToNearestView(point), 5.0f);
}

TEST_F(XModelUtilsTest, BoneAndCollisionQueries)
{
    InMemoryModel model(3);
    model.Names()[0] = 11;
    model.Names()[1] = 12;
    model.Names()[2] = 13;
    // parentList starts at the first bone that is not a root, so with one root entry 1 belongs to
    // bone 2. The value is the distance back to the parent: 2 - 2 = 0.
    model.Get()->parentList[1] = 2; // bone 2's parent is bone 0
    uint8_t index = 77;
    EXPECT_FALSE(XModelGetBoneIndex(model.Get(), 99, 5, &index));
    EXPECT_EQ(index, 77) << "left untouched";
    EXPECT_TRUE(XModelGetBoneIndex(model.Get(), 13, 5, &index));
    // The third argument is a base added to the bone's place in the model: 5 + 2 = 7. This turns a
    // model's bone index into one for the whole object.
    EXPECT_EQ(index, 7);
    EXPECT_EQ(XModelGetParentBoneName(model.Get(), 12), 11u);
    EXPECT_EQ(XModelGetParentBoneName(model.Get(), 13), 11u);
    EXPECT_EQ(XModelGetParentBoneName(model.Get(), 11), 0u) << "a root bone";
    EXPECT_EQ(XModelGetParentBoneName(model.Get(), 99), 0u);
    // 2 - 9 is below zero, so the query has to answer 0 and not read in front of the name array.
    model.Get()->parentList[1] = 9; // a parent before the first bone
    EXPECT_EQ(XModelGetParentBoneName(model.Get(), 13), 0u);

    // The model's contents are combined with those of its maps: 0x1 | 0x400 | 0x8 = 0x409. The
    // null entry in the middle of the list must be skipped.
    CollmapGeomList maps[2] = {{0, nullptr, 0x400}, {0, nullptr, 0x8}};
    CollmapGeomList *list[3] = {&maps[0], nullptr, &maps[1]};
    model.Get()->collmaps = list;
    model.Get()->collmapCount = 3;
    model.Get()->contents = 0x1;
    // Without a collision LOD, the maps alone make the model collide. Once their count is 0 below,
    // XModelHasCollision is false although contents is still 1.
    model.Get()->collLod = -1;
    // The index points into the list and not into maps, so 2 leads to maps[1].
    model.Get()->boneBounds[0].collmapIndex = 2;
    model.Get()->boneBounds[1].collmapIndex = 255;
    EXPECT_EQ(XModelGetContents(model.Get()), 0x409);
    EXPECT_EQ(XModelGetPhysCollmap(model.Get(), -1), nullptr);
    EXPECT_EQ(XModelGetPhysCollmap(model.Get(), 3), nullptr);
    EXPECT_EQ(XModelGetPhysCollmap(model.Get(), 2), &maps[1]);
    EXPECT_EQ(XModelGetBonePhysCollmap(model.Get(), 0), &maps[1]);
    EXPECT_EQ(XModelGetBonePhysCollmap(model.Get(), 1), nullptr);
    EXPECT_TRUE(XModelHasPhysCollmap(model.Get()));
    EXPECT_TRUE(XModelHasCollision(model.Get()));
    model.Get()->collmapCount = 0;
    EXPECT_FALSE(XModelHasCollision(model.Get()));
}

// The loaders give contents only to models with hit-trace surfaces; one without them that has
// contents anyway is reported, and still has no box.
TEST_F(XModelUtilsTest, ContentsWithoutHitTraceSurfacesAreReported)
{
    InMemoryModel model;
    model.Get()->contents = 1;
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float mins[3];
    float maxs[3];
    // The capture has to exist before the call, or it could not record the assertion raised there.
    EngineAssertCapture asserts;
    EXPECT_FALSE(XModelGetStaticBounds(model.Get(), identity, mins, maxs));
    EXPECT_TRUE(asserts.Saw("(!model->contents)")) << asserts.Text();
}

TEST_F(XModelUtilsTest, BoundsUnderAnAxis)
{
    InMemoryModel model;
    // The rows are where the model's axes end up, so a point (x, y, z) goes to (-y, x, z).
    const float turned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}; // a quarter turn about z
    float mins[3];
    float maxs[3];
    EXPECT_FALSE(XModelGetStaticBounds(model.Get(), turned, mins, maxs));
    AddTwoBoneSurfaces(&model);
    ASSERT_TRUE(XModelGetStaticBounds(model.Get(), turned, mins, maxs));
    // The quads' plane x = -8 becomes y = -8, and their y span of -8..8 becomes the x span. The
    // box is widened by 0.001 on each side, so the flat y extent runs from -8.001 to -7.999.
    EXPECT_NEAR(mins[0], -8.001f, 1e-5f);
    EXPECT_NEAR(maxs[0], 8.001f, 1e-5f);
    EXPECT_NEAR(mins[1], -8.001f, 1e-5f);
    EXPECT_NEAR(maxs[1], -7.999f, 1e-5f);
    EXPECT_NEAR(maxs[2], 48.001f, 1e-5f);

    // LOD 0's render vertices; a model without render surfaces has an empty box.
    R_GetXModelBounds(model.Get(), turned, mins, maxs);
    // An empty box is recognised by its minimum being above its maximum; the function gives no
    // other sign in this test.
    EXPECT_GT(mins[0], maxs[0]);
    GfxPackedVertex verts[2] = {};
    // Under the turn, vertex (1, 0, 0) goes to (0, 1, 0) and vertex (0, 2, -3) goes to (-2, 0,
    // -3). The bounds checked below come from these two points.
    verts[0].xyz[0] = 1.0f;
    verts[1].xyz[1] = 2.0f;
    verts[1].xyz[2] = -3.0f;
    XSurface surface = {};
    surface.vertCount = 2;
    surface.verts0 = verts;
    model.Get()->surfs = &surface;
    // The model's total and the LOD's own count must agree with the surface array, since a LOD is
    // a range within it.
    model.Get()->numsurfs = 1;
    model.Get()->lodInfo[0].numsurfs = 1;
    R_GetXModelBounds(model.Get(), turned, mins, maxs);
    EXPECT_EQ(mins[0], -2.0f);
    EXPECT_EQ(maxs[1], 1.0f);
    EXPECT_EQ(mins[2], -3.0f);
    XSurface *surfaces = nullptr;
    EXPECT_EQ(XModelGetSurfaces(model.Get(), &surfaces, 0), 1);
    EXPECT_EQ(surfaces, &surface);
    // LOD 1 claims one surface starting at index 1, but the model has just index 0. The range is
    // refused as a whole and counts as no surfaces.
    model.Get()->lodInfo[1] = {0.0f, 1, 1, {}};
    EXPECT_EQ(XModelGetSurfaces(model.Get(), &surfaces, 1), 0) << "a range past the surfaces";
}

TEST(XSurfaceVerts, PositionsTextureCoordinatesAndNormalsComeOutUnpackedEachOnRequest)
{
    const float uv[2][2] = {{0.5f, -2.0f}, {0.25f, 8.0f}};
    // The second normal has unit length, as 0.36 + 0.64 = 1, and mixed signs. Packing rounds the
    // components, hence the tolerance of 0.01.
    const float normal[2][3] = {{0.0f, 0.0f, 1.0f}, {0.6f, -0.8f, 0.0f}};
    GfxPackedVertex verts[2] = {};
    for (int i = 0; i < 2; ++i) {
        verts[i].xyz[0] = float(i + 1);
        verts[i].texCoord = Com_PackHalfFloat2(uv[i]);
        verts[i].normal = Com_PackUnitVec3(normal[i]);
    }
    XSurface surface = {};
    surface.vertCount = 2;
    surface.verts0 = verts;
    ASSERT_EQ(XSurfaceGetVertCount(&surface), 2);
    float positions[6] = {}, texcoords[4] = {}, normals[6] = {};
    XSurfaceGetVerts(&surface, positions, texcoords, normals);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(positions[3 * i], float(i + 1));
        EXPECT_EQ(texcoords[2 * i], uv[i][0]) << "halves hold these exactly";
        EXPECT_EQ(texcoords[2 * i + 1], uv[i][1]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(normals[3 * i + k], normal[i][k], 0.01f);
    }
    // Null outputs are skipped. Element 3 is the second coordinate of vertex 1, so the pair stride
    // is checked as well.
    float only[4] = {};
    XSurfaceGetVerts(&surface, nullptr, only, nullptr);
    EXPECT_EQ(only[3], 8.0f) << "one output alone";
}

TEST_F(XModelUtilsTest, LineTracesHitTheNearestTriangleInside)
{
    InMemoryModel model;
    AddTwoBoneSurfaces(&model);
    TraceResults trace = ClearedTrace();
    EXPECT_EQ(Trace(model.Get(), &trace, -100, 40, 0, 40), 1);
    EXPECT_FLOAT_EQ(trace.fraction, (92.0f - 0.125f) / 100.0f);
    EXPECT_EQ(trace.sflags, 0x22);
    EXPECT_EQ(trace.contents, 2u);
    EXPECT_EQ(trace.normal[0], -1.0f);

    // A hit needs a start in front of the plane and an end behind it, so touching the plane at
    // either end misses. Starting at x = -8.05 leaves 0.05 units, less than the 0.125 pull-back,
    // so the fraction stops at 0. An overshoot of 0.0005 above the top edge still hits, while 0.05
    // misses. At y 0, z 8 the line meets the diagonal shared by the quad's two triangles and must
    // not slip between them.
    struct Case {
        const char *what;
        float x0, z0, x1, z1, y;
        int mask;
        int bone;
        float fraction;
    } cases[] = {
        {"starts on the plane", -8, 8, 0, 8, 0, -1, -1, 1.0f},
        {"ends on the plane", -100, 8, -8, 8, 0, -1, -1, 1.0f},
        {"from behind", 0, 8, -100, 8, 0, -1, -1, 1.0f},
        {"0.05 past the start", -7.95f - 0.1f, 8, 0, 8, 0, -1, 0, 0.0f},
        {"on the edge s = 0", -100, 0, 0, 0, 0, -1, 0, (92.0f - 0.125f) / 100.0f},
        {"on the diagonal", -100, 8, 0, 8, 0, -1, 0, (92.0f - 0.125f) / 100.0f},
        {"within the slack", -100, 16.0005f, 0, 16.0005f, 0, -1, 0, (92.0f - 0.125f) / 100.0f},
        {"above the quad", -100, 16.05f, 0, 16.05f, 0, -1, -1, 1.0f},
        {"beside the quad", -100, 8, 0, 8, 9, -1, -1, 1.0f},
        {"contents not in the mask", -100, 40, 0, 40, 0, 1, -1, 1.0f},
    };
    for (const Case &c : cases) {
        TraceResults result = ClearedTrace();
        EXPECT_EQ(Trace(model.Get(), &result, c.x0, c.z0, c.x1, c.z1, c.mask, c.y), c.bone) << c.what;
        EXPECT_NEAR(result.fraction, c.fraction, 1e-6f) << c.what;
    }

    // A nearer hit already held is kept.
    TraceResults nearer = ClearedTrace(0.5f);
    // The quad would be hit at 0.91875, beyond the 0.5 already held. The trace reports -1 and
    // leaves the held result as it was.
    EXPECT_EQ(Trace(model.Get(), &nearer, -100, 40, 0, 40), -1);
    EXPECT_EQ(nearer.fraction, 0.5f);
    EXPECT_EQ(nearer.sflags, 0);

    model.Get()->collLod = -1;
    TraceResults none = ClearedTrace();
    EXPECT_EQ(Trace(model.Get(), &none, -100, 40, 0, 40), -1) << "no collision LOD";
}

TEST_F(XModelUtilsTest, AnimatedTracesFollowThePoseAndSkipHiddenBones)
{
    InMemoryModel model;
    AddTwoBoneSurfaces(&model);
    // The surfaces are given in model space, so the base pose must place bone 1 at z 32 for its
    // quad at 32..48 to span 0..16 relative to the bone.
    model.Pose()[1].trans[2] = 32.0f;
    XModel *models[1] = {model.Get()};
    DObj obj = {};
    obj.numModels = 1;
    obj.numBones = 2;
    obj.models = models;

    // Bone 1 of the instance (bone 4 of the DObj) raised by 100 above its base pose.
    DObjAnimMat pose[2];
    // The raise is applied to a copy, because the model's own pose is both the reference for the
    // surfaces and the input of the base pose trace below. Bone 1 moves to 132 and its quad to
    // 132..148, so the line at 140 hits and the one at 40 misses.
    memcpy(pose, model.Pose(), sizeof(pose));
    pose[1].trans[2] += 100.0f;
    const float high[2][3] = {{-100, 0, 140}, {0, 0, 140}};
    const float low[2][3] = {{-100, 0, 40}, {0, 0, 40}};
    TraceResults trace = ClearedTrace();
    EXPECT_EQ(XModelTraceLineAnimated(&obj, 0, 3, &trace, pose, high[0], high[1], -1), 1);
    EXPECT_FLOAT_EQ(trace.fraction, (92.0f - 0.125f) / 100.0f);
    trace = ClearedTrace();
    EXPECT_EQ(XModelTraceLineAnimated(&obj, 0, 3, &trace, pose, low[0], low[1], -1), -1);
    trace = ClearedTrace();
    EXPECT_EQ(XModelTraceLineAnimated(&obj, 0, 3, &trace, model.Pose(), low[0], low[1], -1), 1) << "base pose";

    uint32_t parts[DOBJ_PART_BITS_WORDS] = {};
    XModelGetTraceParts(&obj, 0, 3, -1, parts);
    // Part bits count from the top bit of the word. The model's bones 0 and 1 start at part 3,
    // which gives 0x10000000 | 0x08000000.
    EXPECT_EQ(parts[0], (0x80000000u >> 3) | (0x80000000u >> 4));

    // Hiding takes the index in the whole object, 3 + 1 = 4, whereas the trace functions return
    // the model's own bone index.
    DObjPartBitsSet(obj.hidePartBits, 4);
    trace = ClearedTrace();
    EXPECT_EQ(XModelTraceLineAnimated(&obj, 0, 3, &trace, pose, high[0], high[1], -1), -1) << "hidden bone";
    // Cleared so that a bit from the call before cannot pass for one set by the next.
    memset(parts, 0, sizeof(parts));
    XModelGetTraceParts(&obj, 0, 3, -1, parts);
    EXPECT_EQ(parts[0], 0x80000000u >> 3);
    memset(parts, 0, sizeof(parts));
    XModelGetTraceParts(&obj, 0, 3, 2, parts);
    EXPECT_EQ(parts[0], 0u) << "only the hidden bone's surface has contents 2";
    model.Get()->collLod = -1;
    XModelGetTraceParts(&obj, 0, 3, -1, parts);
    EXPECT_EQ(parts[0], 0u);
}

namespace {

// A collision tree over a surface of two triangles at x 0..1 and x 10..11.
struct TreeSurface {
    GfxPackedVertex verts[6] = {};
    uint16_t tris[2][3] = {{0, 1, 2}, {3, 4, 5}};
    std::vector<XSurfaceCollNode> nodes;
    std::vector<XSurfaceCollLeaf> leafs;
    XSurfaceCollTree tree = {};
    XSurfaceVertList vertList = {};
    XSurface surface = {};

    TreeSurface()
    {
        const float xs[6] = {0, 1, 0, 10, 11, 10};
        const float ys[6] = {0, 0, 1, 0, 0, 1};
        for (int i = 0; i < 6; ++i) {
            verts[i].xyz[0] = xs[i];
            verts[i].xyz[1] = ys[i];
        }
        // Root over both; one child leaf range per triangle, cells = the position's units.
        nodes = {{{0, 0, 0}, {11, 1, 0}, 1, 2}, {{0, 0, 0}, {1, 1, 0}, 0, 0x8001}, {{10, 0, 0}, {11, 1, 0}, 1, 0x8001}};
        // The last two numbers of a node are its first child and its child count. In 0x8001 the
        // top bit marks the children as leafs and the rest is a count of 1. Each leaf here names
        // the one triangle it starts with.
        leafs = {{0}, {1}};
        Link();
    }
    // Stores raw pointers into the vectors and into this object's own members. Call it again after
    // nodes or leafs is resized, since the storage may move and the counts change. A copied
    // TreeSurface would still point into the one it was copied from.
    void Link()
    {
        tree.scale[0] = tree.scale[1] = tree.scale[2] = 1.0f;
        tree.nodeCount = static_cast<uint32_t>(nodes.size());
        tree.nodes = nodes.data();
        tree.leafCount = static_cast<uint32_t>(leafs.size());
        tree.leafs = leafs.data();
        vertList.collTree = &tree;
        surface.vertListCount = 1;
        surface.vertList = &vertList;
        surface.vertCount = 6;
        surface.triCount = 2;
        surface.triIndices = tris;
        surface.verts0 = verts;
    }
};

struct Visited {
    std::vector<float> firstX;
    int stopAfter = 100;
};

bool CollectTriangle(void *userData, const float *positions[3], const uint8_t *normals[3])
{
    Visited *visited = static_cast<Visited *>(userData);
    // The normal lies 24 bytes after the position, so both pointers lead into the same packed
    // vertex and not to separate copies.
    EXPECT_EQ(normals[0], reinterpret_cast<const uint8_t *>(positions[0]) + 24);
    visited->firstX.push_back(positions[0][0]);
    // Returning false ends the visit. With stopAfter at 1, the first triangle makes the size 1,
    // and 1 < 1 is false.
    return static_cast<int>(visited->firstX.size()) < visited->stopAfter;
}

} // namespace

TEST_F(XModelUtilsTest, TriangleVisitWalksTheOverlappingLeaves)
{
    TreeSurface tree;
    Visited all;
    const float everywhere[2][3] = {{-5, -5, -5}, {20, 5, 5}};
    EXPECT_TRUE(XSurfaceVisitTriangles(&tree.surface, 0, everywhere[0], everywhere[1], CollectTriangle, &all));
    EXPECT_EQ(all.firstX, (std::vector<float>{0.0f, 10.0f}));

    Visited right;
    // The box spans x 9..12, which meets the second leaf at 10..11 and stays clear of the first at
    // 0..1. Its z extent is flat, so boxes that just touch have to count as overlapping.
    const float nearTen[2][3] = {{9, 0, 0}, {12, 1, 0}};
    EXPECT_TRUE(XSurfaceVisitTriangles(&tree.surface, 0, nearTen[0], nearTen[1], CollectTriangle, &right));
    EXPECT_EQ(right.firstX, (std::vector<float>{10.0f}));

    Visited stopped;
    stopped.stopAfter = 1;
    EXPECT_FALSE(XSurfaceVisitTriangles(&tree.surface, 0, everywhere[0], everywhere[1], CollectTriangle, &stopped));
    EXPECT_EQ(stopped.firstX.size(), 1u);

    // A root with 65 inner children queues 65 node ranges: one more than the queue holds.
    TreeSurface wide;
    // The children cover the full cell range, so the query box cannot rule them out, and they have
    // no children of their own. The callback is thus never reached, and false here means a full
    // queue and not a stopped visit.
    wide.nodes.assign(66, {{0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}, 0, 0});
    wide.nodes[0].childBeginIndex = 1;
    wide.nodes[0].childCount = 65;
    wide.Link();
    Visited none;
    EXPECT_FALSE(XSurfaceVisitTriangles(&wide.surface, 0, everywhere[0], everywhere[1], CollectTriangle, &none));
    // An edit in place needs no new Link, as neither the storage nor the node total changes. With
    // 64 children the queue is exactly filled and the visit completes.
    wide.nodes[0].childCount = 64;
    EXPECT_TRUE(XSurfaceVisitTriangles(&wide.surface, 0, everywhere[0], everywhere[1], CollectTriangle, &none));
}
