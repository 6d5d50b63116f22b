// A scene entity's surfaces from the records its skinning left: rigid and processor-skinned
// keys in the camera regions of their materials, hidden surfaces skipped, and its shadow keys.
#include <gtest/gtest.h>

#include <atomic>

#include "gfx_d3d/r_dobj_fixture.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_model_pose.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_workercmds.h"
#include "universal/com_workercmds.h"

namespace {

class DObjSceneSurfaces : public SkinDObjTest {
protected:
    EmitTestMaterial m_lit{6, 0, 0x40, 8};
    EmitTestMaterial m_decal{8, 1, 0x00, 20};
    MaterialTechniqueSet m_techniques{};
    Material *m_materials[SKIN_FIXTURE_SURFS] = {&m_lit.material, &m_decal.material, &m_lit.material};
    GfxDrawSurf m_keys[GFX_SCENE_SURF_REGION_COUNT][4]{};
    std::atomic<GfxDrawSurf *> m_cursors[GFX_SCENE_SURF_REGION_COUNT];
    GfxDrawSurf *m_ends[GFX_SCENE_SURF_REGION_COUNT]{};

    void SetUp() override
    {
        SkinDObjTest::SetUp();
        for (EmitTestMaterial *m : {&m_lit, &m_decal}) {
            m->Register();
            m->material.techniqueSet = &m_techniques;
        }
        m_techniques.techniques[TECHNIQUE_BUILD_SHADOWMAP] = reinterpret_cast<MaterialTechnique *>(&m_techniques);
        model.Get()->surfMaterials = m_materials;
        for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r) {
            m_cursors[r] = m_keys[r];
            m_ends[r] = m_keys[r] + 4;
        }
    }
    void TearDown() override
    {
        model.Get()->surfMaterials = nullptr;
        SkinDObjTest::TearDown();
    }
    int Filled(int region) const { return static_cast<int>(m_cursors[region].load() - m_keys[region]); }
};

TEST_F(DObjSceneSurfaces, RecordsGiveRigidOrSkinnedKeysAndHiddenSurfacesNone)
{
    const struct {
        bool fastFile;
        uint32_t firstType; // the rigid surface's key; the blended one is always skinned
    } cases[] = {{false, SF_XMODEL_SKINNED}, {true, SF_XMODEL_RIGID}};
    for (const auto &c : cases) {
        SetFastFile(c.fastFile);
        FillSceneEntity(&sceneEnt);
        R_ResetSceneSurfs();
        uint32_t hide[DOBJ_PART_BITS_WORDS] = {};
        DObjPartBitsSet(hide, SKIN_FIXTURE_HAND_BONE);
        DObjSetHidePartBits(obj, hide);
        ASSERT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
        for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r)
            m_cursors[r] = m_keys[r];
        R_AddDObjSurfacesCamera(&sceneEnt, 9, 2, 4, {m_cursors, m_ends}, 2, true, false);
        ASSERT_EQ(Filled(0), 1) << "the hand's surface is hidden";
        ASSERT_EQ(Filled(1), 1);
        EXPECT_EQ(DrawSurf_Get(m_keys[0][0], DRAWSURF_SURF_TYPE), c.firstType);
        EXPECT_EQ(DrawSurf_Get(m_keys[1][0], DRAWSURF_SURF_TYPE), uint32_t(SF_XMODEL_SKINNED));
        EXPECT_EQ(DrawSurf_Get(m_keys[0][0], DRAWSURF_SPOT_LIGHT_MASK), 2u);
        EXPECT_EQ(DrawSurf_Get(m_keys[0][0], DRAWSURF_OBJECT_ID) * 4,
                  uint32_t(static_cast<uint8_t *>(sceneEnt.cull.firstSurf) -
                           static_cast<const uint8_t *>(R_SceneSurfsBase())));
        const auto *record = static_cast<const GfxModelSkinnedSurface *>(sceneEnt.cull.firstSurf);
        EXPECT_EQ(record->info.lightingHandle, 9);
        // An unlit view moves the lit surface to region 6 and its type to the next one.
        for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r)
            m_cursors[r] = m_keys[r];
        R_AddDObjSurfacesCamera(&sceneEnt, 9, 2, 4, {m_cursors, m_ends}, 2, false, false);
        ASSERT_EQ(Filled(GFX_SCENE_SURF_REGION_UNLIT_LIT), 1);
        EXPECT_EQ(DrawSurf_Get(m_keys[GFX_SCENE_SURF_REGION_UNLIT_LIT][0], DRAWSURF_SURF_TYPE), c.firstType + 1);
        // The shadow list takes the casting material's surface alone.
        GfxDrawSurf out[4]{};
        GfxDrawSurf *end = R_AddDObjSurfaces(&sceneEnt, TECHNIQUE_BUILD_SHADOWMAP, out, out + 4);
        ASSERT_EQ(end - out, 1);
        EXPECT_EQ(out[0] & 0xFFFFu, m_keys[0][0] & 0xFFFFu);
    }
}

// Only the camera pass skips a hidden instance, and only while hidden skinned entities are skipped:
// it still casts its shadow.
TEST_F(DObjSceneSurfaces, AHiddenInstanceIsSkippedByTheCameraWhileHiddenEntitiesAreSkipped)
{
    const struct {
        bool skipHidden;
        bool hidden;
        bool drawn;
    } cases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    FillSceneEntity(&sceneEnt);
    R_ResetSceneSurfs();
    ASSERT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
    int allKeys = -1;
    for (const auto &c : cases) {
        R_SetHideSkinnedEntities(c.skipHidden);
        DObjSetFlags(obj, DOBJ_FLAG_HIDDEN, c.hidden);
        for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r)
            m_cursors[r] = m_keys[r];
        R_AddDObjSurfacesCamera(&sceneEnt, 9, 2, 4, {m_cursors, m_ends}, 2, true, false);
        int keys = 0;
        for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r)
            keys += Filled(r);
        if (allKeys < 0)
            allKeys = keys;
        ASSERT_GT(allKeys, 0);
        EXPECT_EQ(keys, c.drawn ? allKeys : 0) << c.skipHidden << c.hidden;
        GfxDrawSurf out[4]{};
        EXPECT_GT(R_AddDObjSurfaces(&sceneEnt, TECHNIQUE_BUILD_SHADOWMAP, out, out + 4) - out, 0)
            << c.skipHidden << c.hidden;
    }
    R_SetHideSkinnedEntities(false);
    DObjSetFlags(obj, DOBJ_FLAG_HIDDEN, false);
}

// The secondary model is the one the caller named (kept one past its index, 0 for none): its
// surfaces take the secondary draw-flags record, every other model's the entity's own.
TEST_F(DObjSceneSurfaces, TheNamedSecondaryModelTakesTheSecondaryDrawFlags)
{
    FillSceneEntity(&sceneEnt);
    R_ResetSceneSurfs();
    ASSERT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
    sceneEnt.drawFlagsIndex = 300;
    sceneEnt.secondaryDrawFlagsIndex.store(400);
    const struct {
        uint8_t stored;
        uint16_t drawFlags;
    } cases[] = {{0, 300}, {1, 400}, {2, 300}};
    for (const auto &c : cases) {
        sceneEnt.secondaryModelIndex = c.stored;
        for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r)
            m_cursors[r] = m_keys[r];
        R_AddDObjSurfacesCamera(&sceneEnt, 9, 2, 4, {m_cursors, m_ends}, 2, true, false);
        const auto *record = static_cast<const GfxModelSkinnedSurface *>(sceneEnt.cull.firstSurf);
        EXPECT_EQ(record->info.gfxEntIndex, c.drawFlags) << int(c.stored);
    }
    sceneEnt.secondaryModelIndex = 0;
    sceneEnt.secondaryDrawFlagsIndex.store(0);
}

// A scene add hands the pose's pending work to the workers and takes it: a pose the last
// visibility culled (1) gets its skeleton and bounds, one it drew (2) its skinning too.
TEST_F(DObjSceneSurfaces, TheAddQueuesThePosesPendingSkeletonOrSkinning)
{
    R_SetConfig(&GFX_DEDICATED_CONFIG);
    const bool savedRegistered = rg.registered;
    const bool savedInFrame = rg.inFrame;
    rg.registered = rg.inFrame = true;
    const struct {
        int request;
        int skeletons;
        int skins;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}};
    const float lighting[3] = {0, 0, 0};
    for (const auto &c : cases) {
        scene.sceneDObjCount.store(0);
        scene.dpvs.sceneDObjIndex[5] = 0xFFFF;
        pose.skinRequest = c.request;
        R_AddDObjToScene(obj, &pose, 5, 0x4, lighting, 0, 0.0f, -1, -1, nullptr, 0.0f, 1.0f, false);
        ASSERT_EQ(scene.sceneDObjCount.load(), 1u);
        EXPECT_EQ(Com_QueuedWorkerCmdsOfType(&dobj_skelWorkerCmd), c.skeletons) << c.request;
        EXPECT_EQ(Com_QueuedWorkerCmdsOfType(&dobj_skinWorkerCmd), c.skins) << c.request;
        EXPECT_EQ(pose.skinRequest, 0) << c.request;
        Com_WaitWorkerCmdsOfType(&dobj_skelWorkerCmd);
        Com_WaitWorkerCmdsOfType(&dobj_skinWorkerCmd);
        // The queued work claimed the entity and bounded it.
        EXPECT_EQ(scene.sceneDObj[0].cull.state.load() >= CULL_STATE_BOUNDED, c.request != 0) << c.request;
    }
    scene.sceneDObjCount.store(0);
    scene.dpvs.sceneDObjIndex[5] = 0xFFFF;
    R_ResetSceneSurfs();
    rg.registered = savedRegistered;
    rg.inFrame = savedInFrame;
}

} // namespace
