// Scene-entity poses, bounds and surface records over the fixture's three-bone instance.
#include <gtest/gtest.h>

#include "cgame/cg_pose.h"

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dobj_fixture.h"
#include "gfx_d3d/r_lightgrid_test_world.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_model_pose.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "qcommon/dvar.h"
#include "universal/com_pack.h"
#include "universal/com_quat.h"
#include "universal/com_workercmds.h"
#include "xanim/dobj_skel.h"

namespace {

using ModelPose = SkinDObjTest;

// The fixture's pose: 90 degrees about z, then (100, 20, 0).
void Posed(const float in[3], float out[3])
{
    out[0] = 100.0f - in[1];
    out[1] = 20.0f + in[0];
    out[2] = in[2];
}

struct Record {
    int32_t word;
    const GfxModelSkinnedSurface *surf;
    const GfxModelRigidPiece *pieces;
};

// A scene model's unplaced records (-1) carry one placement piece.
std::vector<Record> Records(const void *first, int count, bool sceneModel = false)
{
    std::vector<Record> out;
    const auto *at = static_cast<const uint8_t *>(first);
    for (int i = 0; i < count; ++i) {
        Record r{};
        std::memcpy(&r.word, at, 4);
        if (r.word == GFX_SKINNED_SURF_HIDDEN) {
            at += 4;
        } else {
            r.surf = reinterpret_cast<const GfxModelSkinnedSurface *>(at);
            r.pieces = reinterpret_cast<const GfxModelRigidPiece *>(at + sizeof(GfxModelSkinnedSurface));
            at += sizeof(GfxModelSkinnedSurface) +
                  (r.word <= GFX_SKINNED_SURF_RIGID ? sizeof(GfxModelRigidPiece) * -(r.word + 16)
                   : sceneModel                     ? sizeof(GfxModelRigidPiece)
                                                    : 0);
        }
        out.push_back(r);
    }
    return out;
}

void ExpectNear3(const float *actual, const float *expected, const char *what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-4f) << what << " " << k;
}

const DObjAnimMat *Bound(GfxSceneEntity *ent, bool wait)
{
    GfxSceneEntity *local = nullptr;
    DObj *obj = nullptr;
    return R_UpdateGfxEntityBounds(ent, &local, &obj, wait);
}

TEST_F(ModelPose, OneClaimComputesWithoutWaitOthersGetNullAndWaitersTheSameMatrices)
{
    for (bool wait : {false, true}) {
        FillSceneEntity(&sceneEnt);
        const DObjAnimMat *results[2] = {};
        std::thread a([&] { results[0] = Bound(&sceneEnt, wait); });
        std::thread b([&] { results[1] = Bound(&sceneEnt, wait); });
        a.join();
        b.join();
        EXPECT_EQ(sceneEnt.cull.state.load(), CULL_STATE_BOUNDED) << wait;
        if (wait) {
            ASSERT_NE(results[0], nullptr);
            EXPECT_EQ(results[0], results[1]);
        } else {
            EXPECT_EQ((results[0] != nullptr) + (results[1] != nullptr), 1);
        }
    }
    // A thread arriving while the claim is held leaves at once without waiting.
    sceneEnt.cull.state.store(CULL_STATE_BOUNDED_PENDING);
    GfxSceneEntity *local = &sceneEnt;
    DObj *o = nullptr;
    EXPECT_EQ(R_UpdateGfxEntityBounds(&sceneEnt, &local, &o, false), nullptr);
    EXPECT_EQ(local, nullptr);
}

TEST_F(ModelPose, TheBoxHoldsTheDrawnBonesBoxesAndTheRadiusMovesOnlyOutsideItsBand)
{
    struct Case {
        float radius;
        float expected;
    };
    // The farthest corner is (101, 31, 1): 11.09 units from the origin; the band's low side stops
    // at 0.
    const float farthest = std::sqrt(1.0f + 121.0f + 1.0f);
    for (const Case &c : {Case{20.0f, 20.0f}, Case{40.0f, farthest}, Case{5.0f, 5.0f}}) {
        FillSceneEntity(&sceneEnt);
        obj->radius = c.radius;
        ASSERT_NE(Bound(&sceneEnt, false), nullptr);
        EXPECT_FLOAT_EQ(obj->radius, c.expected) << c.radius;
    }
    const float mins[3] = {94.0f, 19.0f, -1.0f}, maxs[3] = {101.0f, 31.0f, 1.0f};
    ExpectNear3(sceneEnt.cull.mins, mins, "mins");
    ExpectNear3(sceneEnt.cull.maxs, maxs, "maxs");
}

TEST_F(ModelPose, AnEntityWhoseModelsAreAllCulledByLodEndsDoneForEveryCaller)
{
    model.Lods({10.0f});
    Vec3Set(sceneEnt.placement.origin, 5000.0f, 0.0f, 0.0f);
    EXPECT_EQ(Bound(&sceneEnt, false), nullptr);
    EXPECT_EQ(sceneEnt.cull.state.load(), CULL_STATE_DONE);
    EXPECT_EQ(sceneEnt.cull.lods[0], -1);
    EXPECT_EQ(Bound(&sceneEnt, true), nullptr);
    EXPECT_FALSE(R_BoundAndSkinSceneEntity(&sceneEnt));
}

// Loose files: every surface is skinned on the processor; a surface whose bones are all hidden
// costs 4 bytes and still counts.
TEST_F(ModelPose, WithoutFastFilesEverySurfaceIsProcessorSkinnedAndHiddenOnesCostFourBytes)
{
    uint32_t hide[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(hide, SKIN_FIXTURE_HAND_BONE);
    DObjSetHidePartBits(obj, hide);
    ASSERT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
    EXPECT_EQ(sceneEnt.cull.state.load(), int(CULL_STATE_DONE) + int(SKIN_FIXTURE_SURFS));
    const auto records = Records(sceneEnt.cull.firstSurf, SKIN_FIXTURE_SURFS);
    EXPECT_EQ(records[SKIN_FIXTURE_RIGID].word, 0);
    EXPECT_EQ(records[SKIN_FIXTURE_BLENDED].word, 3 * 32); // after the rigid surface's 3 vertices
    EXPECT_EQ(records[SKIN_FIXTURE_HAND].word, GFX_SKINNED_SURF_HIDDEN);
    EXPECT_EQ(R_GetSceneSurfsUsed(), 48 + 16);
    EXPECT_EQ(records[0].surf->info.gfxEntIndex, 3);
    EXPECT_EQ(records[0].surf->info.boneCount, 3);
}

// Skinning a scene entity tells its pose: the request goes from none to done, and a pose that
// is already done stays so.
TEST_F(ModelPose, SkinningAnEntityMarksItsPoseSkinned)
{
    ASSERT_EQ(sceneEnt.pose, &pose);
    EXPECT_EQ(pose.skinRequest, 0);
    ASSERT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
    EXPECT_EQ(pose.skinRequest, 2);
    EXPECT_EQ(CG_PoseRequestSkin(&pose), 2) << "a done request is left";
}

// With fast files a rigid surface is one piece per visible vertex list, and a piece maps its
// bind-pose vertices where the skeleton puts them; first vertices count hidden lists too.
TEST_F(ModelPose, RigidSurfacesGetPiecesForTheirVisibleListsOnly)
{
    SetFastFile(true);
    for (bool hideRoot : {false, true}) {
        FillSceneEntity(&sceneEnt);
        R_ResetSceneSurfs();
        uint32_t hide[DOBJ_PART_BITS_WORDS] = {};
        if (hideRoot)
            DObjPartBitsSet(hide, 0);
        DObjSetHidePartBits(obj, hide);
        ASSERT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
        const auto records = Records(sceneEnt.cull.firstSurf, SKIN_FIXTURE_SURFS);
        const Record &rigid = records[SKIN_FIXTURE_RIGID];
        ASSERT_EQ(rigid.word, hideRoot ? -17 : -18);
        const GfxModelRigidPiece &arm = rigid.pieces[hideRoot ? 0 : 1];
        EXPECT_EQ(arm.firstVertex, 2);
        EXPECT_EQ(arm.vertCount, 1);
        EXPECT_EQ(arm.scale, 1.0f);
        vec3_t axis[3];
        QuatToAxis(arm.quat, axis);
        const float *v = verts[SKIN_FIXTURE_RIGID][2].xyz;
        float world[3], expected[3];
        for (int k = 0; k < 3; ++k)
            world[k] = v[0] * axis[0][k] + v[1] * axis[1][k] + v[2] * axis[2][k] + arm.trans[k];
        Posed(v, expected);
        ExpectNear3(world, expected, "piece");
        // The blended surface is still skinned on the processor.
        EXPECT_GE(records[SKIN_FIXTURE_BLENDED].word, 0);
    }
}

TEST_F(ModelPose, AnEntityWhoseRecordsDoNotFitIsDroppedWithItsWarnings)
{
    R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
    EXPECT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
    EXPECT_EQ(sceneEnt.cull.state.load(), CULL_STATE_DONE);
    EXPECT_EQ(sceneEnt.cull.firstSurf, nullptr);
    // A skinned cache too small for the entity's run drops it too.
    R_SetMaxSceneSurfsSize(4096);
    FillSceneEntity(&sceneEnt);
    frontEndDataOut->skinnedCacheVb->used = frontEndDataOut->skinnedCacheVb->total - 32;
    EXPECT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
    EXPECT_EQ(sceneEnt.cull.state.load(), CULL_STATE_DONE);
    EXPECT_EQ(sceneEnt.cull.firstSurf, nullptr);
}

TEST_F(ModelPose, XDebugDrawsTheBoxesOrAxesOfPosedBonesOnly)
{
    const dvar_t *xdebug = Dvar_FindByName("r_xdebug");
    uint32_t all[DOBJ_PART_BITS_WORDS] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Dvar_SetInt(xdebug, 1);
    // The bone drawing goes into the frame's debug lines: room as the renderer's start gives it,
    // counted from an empty list and put back afterwards.
    DebugGlobals *frameDebug = R_GetFrameDebugGlobals();
    if (frameDebug->lines.limit == 0)
        R_InitDebugGlobals(frameDebug);
    const int savedLines = frameDebug->lines.count;
    frameDebug->lines.count = 0;
    int before = frameDebug->lines.count;
    R_XDebugDraw(obj, all); // no skeleton yet
    EXPECT_EQ(frameDebug->lines.count, before);
    ASSERT_NE(Bound(&sceneEnt, false), nullptr);
    model.Bounds(SKIN_FIXTURE_HAND_BONE)->radiusSquared = 0.0005f;
    struct Case {
        int mode;
        int lines;
    };
    for (const Case &c : {Case{1, 2 * 12}, Case{2, 3 * 3}, Case{3, 0}}) {
        Dvar_SetInt(xdebug, c.mode);
        before = frameDebug->lines.count;
        R_XDebugDraw(obj, all);
        EXPECT_EQ(frameDebug->lines.count - before, c.lines) << c.mode;
    }
    frameDebug->lines.count = savedLines;
    Dvar_SetInt(xdebug, 0);
}

TEST_F(ModelPose, ADoneDrawInfoAnswersFromItsLodAndAModelWithoutDObjGetsOnePlacementPiece)
{
    GfxPlacement placement{{0, 0, 0, 1}, {50, 0, 0}};
    uint32_t info = R_MakeDrawInfo(DRAW_INFO_STATE_DONE, -1, 0);
    EXPECT_FALSE(R_ResolveSceneModelDrawInfo(&info, model.Get(), nullptr, nullptr, &placement, 2.0f, 4));
    EXPECT_EQ(R_GetSceneSurfsUsed(), 0);
    info = R_MakeDrawInfo(DRAW_INFO_STATE_NONE, -1, 0);
    ASSERT_TRUE(R_ResolveSceneModelDrawInfo(&info, model.Get(), nullptr, nullptr, &placement, 2.0f, 4));
    EXPECT_EQ(R_DrawInfoState(info), DRAW_INFO_STATE_DONE);
    EXPECT_EQ(R_DrawInfoLod(info), 0);
    const uint8_t *first = static_cast<const uint8_t *>(R_SceneSurfsBase()) + 4 * R_DrawInfoSurfId(info);
    for (const Record &r : Records(first, SKIN_FIXTURE_SURFS, true)) {
        EXPECT_EQ(r.word, GFX_SKINNED_SURF_UNPLACED); // loose files: the skinned path
        EXPECT_EQ(r.pieces[0].scale, 2.0f);
        EXPECT_EQ(r.pieces[0].trans[0], 50.0f);
        EXPECT_EQ(r.surf->info.gfxEntIndex, 4);
    }
}

// A DObj added to the scene is posed, bounded, recorded and skinned on workers: its cache
// vertices are the base pose moved by its bones, relative to the view origin.
class ModelPoseOnJobs : public SkinDObjTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(ModelPoseOnJobs, AnAddedDObjIsSkinnedIntoTheCacheRelativeToTheViewOrigin)
{
    StartJobs(GetParam());
    Vec3Set(scene.def.viewOffset, 90.0f, 10.0f, -4.0f);
    R_QueueDObjSkin(&sceneEnt);
    Com_WaitWorkerCmdsOfType(&dobj_skinWorkerCmd);
    Com_WaitWorkerCmdsOfType(&r_model_skinWorkerCmd);
    ASSERT_EQ(sceneEnt.cull.state.load(), int(CULL_STATE_DONE) + int(SKIN_FIXTURE_SURFS));
    const auto *cache = reinterpret_cast<const GfxPackedVertex *>(frontEndDataOut->skinnedCacheVb->verts);
    const GfxPackedVertex *src[] = {&verts[0][0], &verts[0][1], &verts[0][2], &verts[1][0], &verts[1][1],
                                    &verts[2][0]};
    for (int i = 0; i < 6; ++i) {
        float expected[3];
        Posed(src[i]->xyz, expected);
        for (int k = 0; k < 3; ++k)
            expected[k] -= scene.def.viewOffset[k];
        ExpectNear3(cache[i].xyz, expected, "vertex");
        EXPECT_EQ(cache[i].color, src[i]->color);
        // The normal (up) is unchanged by a turn about z; the tangent turns from x to y.
        float tangent[3];
        Com_UnpackUnitVec3(cache[i].tangent, tangent);
        EXPECT_NEAR(tangent[1], 1.0f, 0.01f) << i;
        EXPECT_EQ(cache[i].normal, src[i]->normal) << i;
    }
    EXPECT_EQ(frontEndDataOut->skinnedCacheVb->used, 6 * 32);
    std::memset(scene.def.viewOffset, 0, sizeof(scene.def.viewOffset));
    // Its lighting handle samples the grid at its lighting origin.
    LightGridTestWorld grid;
    GfxWorld *savedWorld = rgp.world;
    rgp.world = &grid.world;
    R_AllocModelLightingGlobal();
    R_ResetModelLighting();
    R_InitPointLightBasis();
    uint16_t cached = 0;
    GfxModelLightingInfo info{};
    const uint16_t handle = R_GetXModelLightingHandle(sceneEnt.lightingOrigin, 16.0f, 0, &cached, &info);
    EXPECT_GT(handle, MODEL_LIGHTING_STATIC_LIMIT);
    EXPECT_EQ(info.primaryLightIndex, 1);
    EXPECT_EQ(modelLightGlob.lightingData[handle - 1 - MODEL_LIGHTING_STATIC_LIMIT].visibility, 1.0f);
    R_ResetModelLighting();
    rgp.world = savedWorld;
}

INSTANTIATE_TEST_SUITE_P(InlineAndWorkers, ModelPoseOnJobs, testing::Values(1u, 0x7u));

} // namespace
