/*
 * Drives the renderer's mark fragment search directly, without the effects system, against a
 * static model, a posed animated model and a glass pane. A case sets up its target, calls
 * R_MarkFragments_Begin with the mark's place, radius and material, adds an animated model by hand
 * if it has one, then runs Search and reads the batches from m_batches. Static model and glass
 * fragments are expected in world space, those of an animated model in the bind space of the bone
 * that moves them. A new Search replaces the batches of the last one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_dobj_fixture.h"
#include "gfx_d3d/r_marks_test_world.h"
#include "gfx_d3d/r_test_support.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "xanim/dobj.h"

namespace {

const auto &kUp = kMarksTestUp;

class MarksModelsTest : public testing::Test, protected MarksSearchFixture {
protected:
    void SetUp() override { RendererTest_EnsureDvars(); }
};

TEST_F(MarksModelsTest, AStaticModelIsMarkedOnItsFirstSixtyFourSurfacesInOneWorldBatch)
{
    ManySurfaceModel model(65, &m_surface);
    const float at[3] = {10, 0, 0};
    // Scaled by 2 and moved to x = 10, the triangle has corners (26, 0), (10, 0) and (10, 16). The
    // mark's square, 11..13 by 1..3, lies wholly inside it, so the mark's own box does the
    // cutting.
    m_world.AddStaticModel(&model.model, at, 20.0f, 2.0f);
    m_world.Finish();
    MarkInfo info;
    const float origin[3] = {12, 2, 0}, extra[3] = {};
    R_MarkFragments_Begin(&info, MARK_FRAGMENTS_AGAINST_MODELS, origin, kUp, 1.0f, extra, &m_mark);
    EXPECT_EQ(info.smodelCount, 1) << "listed in both cells, collected once";
    Search(&info);
    ASSERT_EQ(m_batches.size(), 1u);
    const MarkBatch &b = m_batches[0];
    std::vector<int> surfaces;
    for (const FxMarkTri &tri : b.tris) {
        EXPECT_EQ(tri.context.modelTypeAndSurf & MARK_MODEL_TYPE_MASK, MARK_MODEL_TYPE_WORLD_MODEL);
        EXPECT_EQ(tri.context.modelIndex, 0);
        EXPECT_EQ(tri.context.lmapIndex, 31);
        EXPECT_EQ(tri.context.primaryLightIndex, 3);
        EXPECT_EQ(tri.context.reflectionProbeIndex, 4);
        const int surf = tri.context.modelTypeAndSurf & MARK_MODEL_SURF_MASK;
        // Records a surface only when it differs from the one before, so the count of 64 also
        // shows that a surface's triangles come back to back. Interleaved surfaces would give a
        // longer list.
        if (surfaces.empty() || surfaces.back() != surf)
            surfaces.push_back(surf);
    }
    ASSERT_EQ(surfaces.size(), 64u);
    // Surface numbers start at 0, so 63 is the 64th, and the model's 65th surface gave no
    // triangles.
    EXPECT_EQ(surfaces.back(), 63);
    // World space: the model's triangle scaled by 2 at x = 10, clipped to the mark's square.
    for (const FxMarkPoint &p : b.points) {
        EXPECT_EQ(p.xyz[2], 0.0f);
        EXPECT_GE(p.xyz[0], 11.0f - 1e-4f);
        EXPECT_LE(p.xyz[0], 13.0f + 1e-4f);
        EXPECT_NEAR(p.normal[2], 1.0f, 1e-2f);
        EXPECT_EQ(p.lmapCoord[0], 0.0f);
    }
    EXPECT_EQ(b.origin[0], 12.0f);
}

// The skinning fixture's model with collision trees on its rigid surface's two vertex lists
// (bones 0 and 1) and a material on every surface.
class MarksDObjTest : public SkinDObjTest, protected MarksSearchFixture {
protected:
    Material *m_skins[SKIN_FIXTURE_SURFS] = {&m_surface, &m_surface, &m_surface};
    // The vertex lists hold plain pointers to these trees, so they are members and last as long as
    // the test.
    WholeTree m_trees[2];

    void SetUp() override
    {
        // The base SetUp comes first: the vertex lists and the model changed below belong to its
        // fixture.
        SkinDObjTest::SetUp();
        lists[0].collTree = &m_trees[0].tree;
        lists[1].collTree = &m_trees[1].tree;
        model.Get()->surfMaterials = m_skins;
    }
    // A mark over the rigid triangle, posed at (100, 20, 0) turned 90 degrees: world (99.67, 24, 0.67).
    void Mark(bool viewModel)
    {
        MarkInfo info;
        const float origin[3] = {100.0f - 1.0f / 3.0f, 24.0f, 2.0f / 3.0f}, extra[3] = {};
        // Radius 20 reaches past every corner of the triangle (the farthest is 7 away along an
        // axis), so nothing is clipped and its three vertices come back whole.
        R_MarkFragments_Begin(&info, MARK_FRAGMENTS_AGAINST_MODELS, origin, kUp, 20.0f, extra, &m_mark);
        if (viewModel)
            EXPECT_TRUE(R_MarkFragments_AddViewmodelDObj(&info, obj, &pose));
        else
            EXPECT_TRUE(R_MarkFragments_AddDObj(&info, obj, &pose, 5));
        Search(&info);
    }
};

TEST_F(MarksDObjTest, EachVertexListGivesABatchInItsBoneBindSpace)
{
    Mark(false);
    ASSERT_EQ(m_batches.size(), 2u) << "one batch per vertex list";
    // The batch number doubles as the bone number: batches are expected in the order of the vertex
    // lists.
    for (int bone = 0; bone < 2; ++bone) {
        const MarkBatch &b = m_batches[bone];
        ASSERT_EQ(b.tris.size(), 1u);
        ASSERT_EQ(b.points.size(), 3u);
        EXPECT_EQ(b.tris[0].context.lmapIndex, bone);
        EXPECT_EQ(b.tris[0].context.modelTypeAndSurf, MARK_MODEL_TYPE_ENT_MODEL);
        EXPECT_EQ(b.tris[0].context.modelIndex, 5);
        // Bind space: the surface's own vertices, and the mark's origin and axis turned back.
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(b.points[i].xyz[k], verts[SKIN_FIXTURE_RIGID][i].xyz[k], 1e-3f) << bone << " " << i;
        }
        // The mark lies (-1/3, 4, 2/3) from the pose's origin. Turning that back by 90 degrees
        // gives (4, 1/3, 2/3).
        EXPECT_NEAR(b.origin[0], 4.0f, 1e-3f);
        EXPECT_NEAR(b.origin[1], 1.0f / 3.0f, 1e-3f);
        EXPECT_NEAR(b.texCoordAxis[1], -1.0f, 1e-4f) << "world +x is the model's -y";
    }
    // A hidden bone's list gets nothing.
    uint32_t hidden[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(hidden, 1);
    // The hidden bits stay on the object, so the view model search below also gives bone 0 alone.
    DObjSetHidePartBits(obj, hidden);
    Mark(false);
    ASSERT_EQ(m_batches.size(), 1u);
    EXPECT_EQ(m_batches[0].tris[0].context.lmapIndex, 0);
    // The view model: its own type bit, entity number 0.
    Mark(true);
    ASSERT_EQ(m_batches.size(), 1u);
    EXPECT_EQ(m_batches[0].tris[0].context.modelTypeAndSurf, MARK_MODEL_TYPE_ENT_MODEL | MARK_MODEL_VIEWMODEL);
    EXPECT_EQ(m_batches[0].tris[0].context.modelIndex, 0);
    const uint32_t none[DOBJ_PART_BITS_WORDS] = {};
    DObjSetHidePartBits(obj, none);
}

TEST_F(MarksDObjTest, SurfacesOfBlendedVerticesAndLightmappedMarksGetNothing)
{
    surfs[SKIN_FIXTURE_RIGID].flags = XSURFACE_FLAG_SKINNED;
    Mark(false);
    EXPECT_TRUE(m_batches.empty());
    // Cleared so that the second empty result can come only from the material's flag. In both
    // cases Mark still expects the model to be accepted, so it is the search that yields nothing.
    surfs[SKIN_FIXTURE_RIGID].flags = 0;
    m_mark.info.gameFlags = MTL_GAMEFLAG_LIGHTMAP_MARK;
    Mark(false);
    EXPECT_TRUE(m_batches.empty());
}

TEST_F(MarksModelsTest, GlassFragmentsComeBackInWorldSpace)
{
    // The pane's brush model: a triangle at z = 0 of its own space.
    const float a[3] = {4, -4, 0}, b[3] = {-4, -4, 0}, c[3] = {-4, 4, 0};
    const int first = m_world.AddTriangle(a, b, c, &m_surface);
    const int model = m_world.AddBrushModel(first, 1);
    m_world.Finish();
    GlassPane pane{};
    // Differs from the pane's position in the array, 0, so the modelIndex check below proves that
    // the context carries this index.
    pane.index = 6;
    pane.brushModel = model;
    Vec3Set(pane.origin, 50.0f, 0.0f, 10.0f);
    Vec3Set(pane.angles, 0.0f, 90.0f, 0.0f);
    // Turned 90 degrees and moved, the triangle's corners are (54, 4), (54, -4) and (46, -4) at z
    // = 10, which these bounds enclose.
    Vec3Set(pane.absmin, 46.0f, -4.0f, 10.0f);
    Vec3Set(pane.absmax, 54.0f, 4.0f, 10.0f);
    GlassesClient *saved = clGlasses;
    clGlasses = GlassCl_Create(&pane, 1, nullptr);
    clGlasses->glasses[0].stateWord = GLASS_PRISTINE;
    MarkInfo info;
    const float origin[3] = {52.0f, -2.0f, 10.0f}, extra[3] = {};
    R_MarkFragments_Begin(&info, MARK_FRAGMENTS_AGAINST_BRUSHES, origin, kUp, 1.0f, extra, &m_mark);
    Search(&info);
    // Shattered panes are not searched.
    clGlasses->glasses[0].stateWord = GLASS_SHATTERED;
    // Copied before the second search overwrites m_batches. That search reuses the same info, so
    // the pane's state is looked at while searching, not just in Begin.
    std::vector<MarkBatch> pristine = m_batches;
    Search(&info);
    EXPECT_TRUE(m_batches.empty());
    GlassCl_Destroy(clGlasses);
    // The global is put back before the ASSERT below, which leaves the test at once when it fails.
    clGlasses = saved;
    ASSERT_EQ(pristine.size(), 1u);
    EXPECT_EQ(pristine[0].tris[0].context.modelTypeAndSurf, MARK_MODEL_TYPE_WORLD_BRUSH);
    EXPECT_EQ(pristine[0].tris[0].context.modelIndex, 6);
    EXPECT_EQ(pristine[0].origin[0], 52.0f);
    for (const FxMarkPoint &p : pristine[0].points) {
        EXPECT_NEAR(p.xyz[2], 10.0f, 1e-4f);
        EXPECT_NEAR(p.xyz[0], 52.0f, 1.0f + 1e-3f) << "world space, around the mark";
        EXPECT_NEAR(p.xyz[1], -2.0f, 1.0f + 1e-3f);
        EXPECT_NEAR(p.normal[2], 1.0f, 1e-2f);
    }
}

} // namespace
