// An effect the client game spawns over a floor reaches the renderer's scene: its sprite as a
// code-mesh draw surface, its omni light as a scene light, and the impact mark its decal leaves
// as a mark mesh with its draw surface, through the effects system's own update and draw
// commands and the renderer's real fragment search.
#include <gtest/gtest.h>

#include "EffectsCore/fx_draw.h"
#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_draw.h"
#include "EffectsCore/fx_marks_test_support.h"
#include "EffectsCore/fx_system_test_support.h"
#include "EffectsCore/fx_update.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_marks_test_world.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/fx_render_frame.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kFrameMsec = 16;

class CgEffectScene : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        // The floor triangle (64,-64)-(-64,-64)-(-64,64) at z = 0, facing up.
        const float a[3] = {64, -64, 0}, b[3] = {-64, -64, 0}, c[3] = {-64, 64, 0};
        m_world.AddTriangle(a, b, c, &m_surface);
        m_world.Finish();
        m_frame = std::make_unique<FxRenderFrame>();
        Dvar_SetBool(fx_marks, true);
        Dvar_SetBool(fx_marks_draw, true);
    }
    void TearDown() override
    {
        FX_WaitForFXDrawWorkers();
        FX_WaitForMarksDrawWorkers();
        FX_KillAllEffects(0);
        m_frame.reset();
        FxSystemTest::TearDown();
    }
    // One update of every batch, as the renderer's update commands run it.
    void Update(int msec)
    {
        FX_BeginFrame(0);
        FX_SetNextUpdateTime(0, msec, kFrameMsec);
        FX_SetCamera(0, &m_params);
        const FxUpdateCmd whole = {0, 0, 0};
        for (int batch = 0; batch <= FX_UPDATE_BATCH_COUNT; ++batch)
            Com_AddWorkerCmd(FX_UpdateWorkerCmd(batch), &whole, nullptr);
        // As the frame waits: the spot-light update first, which the remaining update waits for.
        Com_FinishWorkerCmdsOfType(FX_UpdateWorkerCmd(FX_UPDATE_BATCH_COUNT));
        for (int batch = 0; batch < FX_UPDATE_BATCH_COUNT; ++batch)
            Com_FinishWorkerCmdsOfType(FX_UpdateWorkerCmd(batch));
        FX_EndUpdate(0);
        FX_FinishAddMarkWorkers();
    }
    // The renderer's non-sprite effect draw, then the view's effect draw and the marks draw it
    // queues.
    void Draw()
    {
        GfxFxUpdateCmd cmd{};
        cmd.localClientNum = 0;
        R_ProcessCmd_FxDrawNonSprite(&cmd);
        FX_QueueDrawEffects(0, 0, &m_view);
        FX_WaitForFXDrawWorkers();
        FX_WaitForMarksDrawWorkers();
    }

    // The extra camera's effect pass, from the main camera's place looking along forward.
    void DrawExtraCamera(const float forward[3])
    {
        FxCameraParams extra = m_params;
        Vec3Copy(forward, extra.axis[0]);
        Vec3Cross(extra.axis[2], extra.axis[0], extra.axis[1]);
        FX_SetNextExtraCamera(0, &extra);
        FxGenerateView view = m_view;
        for (int i = 0; i < 3; ++i)
            Vec3Copy(extra.axis[i], view.axis[i]);
        R_DrawExtraCamEffects(0, &view, false);
        R_WaitForFXNonSpriteWorkerCmds();
        FX_WaitForFXDrawWorkers();
    }

    // A steady billboard of material 0 and a steady omni light, both with the given flags.
    void AddSpriteAndLight(FxTestDef &def, FxElemVisStateSample *samples, uint32_t elemFlags = 0)
    {
        FxElemDef &sprite = def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000);
        sprite.flags |= elemFlags;
        sprite.visualCount = 1;
        sprite.visuals.instance.material = m_frame->MaterialOf(0);
        sprite.visStateIntervalCount = 1;
        sprite.visSamples = samples;
        sprite.shape.billboard.topWidth = sprite.shape.billboard.bottomWidth = 1.0f;
        sprite.atlas.entryCount = 1;
        FxElemDef &light = def.AddElem(FX_ELEM_TYPE_OMNI_LIGHT, false, 1, 5000);
        light.flags |= elemFlags;
        light.visualCount = 1;
        light.visStateIntervalCount = 1;
        light.visSamples = samples;
    }

    MarksTestWorld m_world;
    Material m_surface = MarksTest_Material("floor");
    std::unique_ptr<FxRenderFrame> m_frame;
    // Looking down at the floor from 100 units up.
    FxCameraParams m_params{{-10, -10, 100}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 1.0f, 1.0f, 0.0f};
    FxGenerateView m_view{{-10, -10, 100}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 1.0f, 1.0f};
};

TEST_F(CgEffectScene, ASpriteALightAndAnImpactMarkReachTheRenderersScene)
{
    FxElemVisStateSample samples[2];
    FxTest_SteadySamples(samples, 200, 4.0f, 1.0f);
    FxTestDef def("test/scene");
    AddSpriteAndLight(def, samples);
    Material *markMaterial = m_frame->MaterialOf(1, true);
    FxTestDecal decal(6.0f, 128, markMaterial, markMaterial, 10000, 2000);
    FxElemDef &mark = def.AddElem(FX_ELEM_TYPE_DECAL, false, 1, 10000);
    mark.visualCount = 1;
    mark.visuals.markArray = &decal.visuals;
    mark.visStateIntervalCount = 1;
    mark.visSamples = decal.samples;

    // Spawned as the client game spawns one-shot effects, facing up from a point just above the
    // floor.
    const float origin[3] = {-10.0f, -10.0f, 1.0f};
    const float up[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_NE(0, FX_SpawnOrientedEffect(0, def.Def(), 0, origin, up));
    Update(kFrameMsec);
    Draw();

    // The sprite: one code-mesh surface of its material in the emissive stage.
    int sprites = 0;
    for (const FxFrameSurf &surf : m_frame->Surfs())
        sprites += surf.surfType == SF_CODE_MESH && surf.material == m_frame->MaterialOf(0) && surf.indexCount == 6;
    EXPECT_EQ(1, sprites);
    // The light: an omni light of the scene at the effect.
    ASSERT_EQ(1, m_frame->LightCount());
    EXPECT_EQ(GFX_LIGHT_TYPE_OMNI, m_frame->Light(0).type);
    EXPECT_FLOAT_EQ(-10.0f, m_frame->Light(0).origin[0]);
    // The mark: cut from the floor by the renderer's search, drawn as a world-brush mark mesh.
    ASSERT_EQ(1, R_GetMarkMeshCount());
    const GfxMarkMeshRecord *mesh = R_GetMarkMesh(0);
    EXPECT_GT(mesh->triCount, 0u);
    EXPECT_EQ(MARK_MODEL_TYPE_WORLD_BRUSH, mesh->modelTypeAndSurf & MARK_MODEL_TYPE_MASK);
    ASSERT_EQ(1, g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_FX_CAMERA_LIT].load());
    const GfxDrawSurf key = g_sceneDrawSurfs.drawSurfs[DRAW_SURF_FX_CAMERA_LIT][0];
    EXPECT_EQ(uint32_t(SF_MARK_MESH), DrawSurf_Get(key, DRAWSURF_SURF_TYPE));
    EXPECT_EQ(markMaterial, rgp.sortedMaterials[DrawSurf_Get(key, DRAWSURF_MATERIAL_SORTED_INDEX)]);
    const FxMarkVertex *verts = static_cast<const FxMarkVertex *>(R_GetMarkMeshVerts(0));
    EXPECT_FLOAT_EQ(0.0f, verts[0].xyz[2]); // on the floor
    EXPECT_EQ(128, verts[0].color[3]);
}

// The extra camera draws the effects its own camera sees, after the main view: an effect's
// sprite and light from the extra camera's pass, and no impact marks (those go with the main view).
TEST_F(CgEffectScene, TheExtraCameraDrawsTheEffectsItsOwnCameraSees)
{
    FxElemVisStateSample samples[2];
    FxTest_SteadySamples(samples, 200, 4.0f, 1.0f);
    FxTestDef def("test/extracam");
    AddSpriteAndLight(def, samples);
    const float origin[3] = {-10.0f, -10.0f, 1.0f};
    const float up[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_NE(0, FX_SpawnOrientedEffect(0, def.Def(), 0, origin, up));
    Update(kFrameMsec);

    // The extra camera's forward axis, and what its pass draws.
    struct Case {
        float forward[3];
        int sprites;
        int lights;
        const char *what;
    };
    const Case cases[] = {
        {{0, 0, -1}, 1, 1, "looking down at the effect"},
        {{0, 0, 1}, 0, 0, "looking up, away from it"},
    };
    for (const Case &c : cases) {
        m_frame->BeginFrame();
        DrawExtraCamera(c.forward);
        int sprites = 0;
        for (const FxFrameSurf &surf : m_frame->Surfs())
            sprites += surf.surfType == SF_CODE_MESH && surf.material == m_frame->MaterialOf(0) && surf.indexCount == 6;
        EXPECT_EQ(c.sprites, sprites) << c.what;
        EXPECT_EQ(c.lights, m_frame->LightCount()) << c.what;
        EXPECT_EQ(0, R_GetMarkMeshCount()) << c.what;
    }
}

// Sight tests (names over players, the aim target) read the smoke the player's own camera drew
// (its sprites and its non-sprite elements):
// the extra camera's pass, whichever way it looks, neither replaces nor adds to those blockers.
TEST_F(CgEffectScene, TheExtraCameraLeavesThePlayersSightBlockersAlone)
{
    FxElemVisStateSample samples[2];
    FxTest_SteadySamples(samples, 200, 4.0f, 1.0f);
    FxTestDef def("test/extracam_smoke");
    // Smoke with a glow in it, both blocking sight: a sprite and a non-sprite element.
    AddSpriteAndLight(def, samples, FX_ELEM_BLOCK_SIGHT);
    const float origin[3] = {-10.0f, -10.0f, 1.0f};
    const float up[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_NE(0, FX_SpawnOrientedEffect(0, def.Def(), 0, origin, up));
    Update(kFrameMsec);
    // A line of sight straight through the smoke.
    const float from[3] = {-110.0f, -10.0f, 1.0f};
    const float to[3] = {90.0f, -10.0f, 1.0f};

    const struct {
        float forward[3];
        const char *what;
    } cases[] = {
        {{0, 0, 1}, "the extra camera looks away from the smoke"},
        {{0, 0, -1}, "the extra camera sees the smoke too"},
    };
    for (const auto &c : cases) {
        m_frame->BeginFrame();
        Draw();
        const float seen = FX_GetClientVisibility(0, from, to);
        ASSERT_LT(seen, 0.1f) << c.what; // both blockers
        DrawExtraCamera(c.forward);
        EXPECT_FLOAT_EQ(seen, FX_GetClientVisibility(0, from, to)) << c.what;
        // Nor does the next main view find the extra camera's smoke among its own.
        Draw();
        EXPECT_FLOAT_EQ(seen, FX_GetClientVisibility(0, from, to)) << c.what;
    }
}

// An effect's occlusion fade moves once a frame, by the frame's time, with the main view: the
// extra camera's pass draws with it and does not move it again.
TEST_F(CgEffectScene, TheExtraCameraLeavesTheOcclusionFadeToTheMainView)
{
    FxElemVisStateSample samples[2];
    FxTest_SteadySamples(samples, 200, 4.0f, 1.0f);
    FxTestDef def("test/extracam_fade");
    AddSpriteAndLight(def, samples);
    def.Def()->occlusionQueryFadeIn = 10 * kFrameMsec;
    const float origin[3] = {-10.0f, -10.0f, 1.0f};
    const float up[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    const FxUniqueHandle handle = FX_SpawnOrientedEffect(0, def.Def(), 0, origin, up);
    ASSERT_NE(0u, handle);
    FxEffect *effect = FX_EffectFromUniqueHandle(FX_GetSystem(0), handle);
    ASSERT_NE(nullptr, effect);
    ASSERT_EQ(0.0f, effect->occlusionQueryFade);
    Update(kFrameMsec);
    Draw();
    EXPECT_FLOAT_EQ(0.1f, effect->occlusionQueryFade); // a tenth of the way in
    const float down[3] = {0, 0, -1};
    DrawExtraCamera(down);
    EXPECT_FLOAT_EQ(0.1f, effect->occlusionQueryFade);
}

// The extra camera's scene keeps the main view's models: a model element the main view placed is
// not placed a second time, one only the extra camera sees is placed by its pass.
TEST_F(CgEffectScene, TheExtraCameraPlacesOnlyTheModelsTheMainViewDidNot)
{
    FxElemVisStateSample samples[2];
    FxTest_SteadySamples(samples, 200, 4.0f, 1.0f);
    XModel model{};
    model.name = "fx_extracam_model";
    model.radius = 4.0f;
    FxTestDef def("test/extracam_model");
    FxElemDef &elemDef = def.AddElem(FX_ELEM_TYPE_MODEL, false, 1, 5000);
    elemDef.visualCount = 1;
    elemDef.visuals.instance.model = &model;
    elemDef.visStateIntervalCount = 1;
    elemDef.visSamples = samples;
    const float origin[3] = {-10.0f, -10.0f, 1.0f};
    const float up[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_NE(0, FX_SpawnOrientedEffect(0, def.Def(), 0, origin, up));
    Update(kFrameMsec);
    FX_SetNextExtraCamera(0, &m_params);
    FxSystem *system = FX_GetSystem(0);
    const auto setCull = [&](uint8_t cull) {
        int models = 0;
        for (int i = system->shared->firstActiveEffect.load(); i != system->shared->firstNewEffect.load(); ++i) {
            FxEffect *effect = FX_EffectFromHandle(system, system->shared->allEffectHandles[i & (FX_EFFECT_LIMIT - 1)]);
            for (uint16_t h = effect->firstElemHandle[FX_ELEM_CLASS_NONSPRITE]; h != FX_HANDLE_NONE;) {
                FxElem *elem = FX_ElemFromHandle(system, h);
                elem->cullResult = cull;
                h = elem->nextElemHandleInEffect;
                ++models;
            }
        }
        return models;
    };
    struct Case {
        const char *what;
        uint8_t cull; // bit v: the element passed view v's spawn cull
        int afterMain;
        int afterExtra;
    };
    const Case cases[] = {
        {"seen by both views", 3, 1, 1},
        {"seen by the extra camera only", 2, 0, 1},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(1, setCull(c.cull)) << c.what;
        m_frame->BeginFrame();
        GfxFxUpdateCmd cmd{};
        R_ProcessCmd_FxDrawNonSprite(&cmd);
        EXPECT_EQ(c.afterMain, m_frame->ModelCount()) << c.what;
        R_DrawExtraCamEffects(0, &m_view, false);
        R_WaitForFXNonSpriteWorkerCmds();
        FX_WaitForFXDrawWorkers();
        EXPECT_EQ(c.afterExtra, m_frame->ModelCount()) << c.what;
    }
}

} // namespace
