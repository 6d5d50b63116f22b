// The client game's frame runs the effects system through the renderer's update commands, over
// the renderer's three-cell world, and leaves it alone without a renderer drawing a world.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_submit_frame_mp.h"
#include "EffectsCore/fx_system_test_support.h"
#include "EffectsCore/fx_update.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "gfx_d3d/r_workercmds.h"
#include "support/cg_mp_state_reset.h"
#include "support/cg_harness.h"
#include "support/cg_world_frame.h"
#include "support/cg_snapshot_feed.h"
#include "universal/com_vector.h"
#include "universal/com_workercmds.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// The effect commands a frame ran, by command.
std::mutex g_runLock;
// Compared as a whole map, so a command that ran twice or one that was not expected fails the test
// just like a missing one. ClientFrame empties it first, so it covers one frame.
std::map<std::string, int> g_runs;
// The modules' own callbacks, kept so that RecordingBody can pass each batch on and TearDown can
// put them back.
std::map<const jqModule *, jqBatchCallback> g_bodies;

// Takes the place of each effect module's callback: it counts the batch under the module's name,
// then runs the real body and returns its result, so the effects still update. The lock's scope
// ends before the body starts, so bodies on different workers are not forced to run one after
// another.
int RecordingBody(jqBatch *batch)
{
    {
        std::lock_guard<std::mutex> lock(g_runLock);
        ++g_runs[batch->Module->Name];
    }
    return g_bodies.at(batch->Module)(batch);
}

// SetUp and TearDown both walk this list, so a module added here is recorded and restored without
// further changes.
jqModule *const kEffectModules[] = {&fx_updateModule,           &fx_update_spotModule, &fx_update_nonspriteModule,
                                    &fx_update_remainingModule, &fx_update_portalledModule, &fx_post_updateModule,
                                    &fx_drawModule};

class ClientGameFrameEffects : public RenderSceneEndToEnd {
protected:
    CgHarness m_harness;
    CgSnapshotFeed m_feed;
    FxSystem *m_system = nullptr;

    void SetUp() override
    {
        RenderSceneEndToEnd::SetUp();
        CgMpTest_ForgetSceneRefdefs();
        FX_InitSystem(0);
        m_system = FX_GetSystem(0);
        Dvar_SetBool(fx_priority_enable, false);
        for (jqModule *module : kEffectModules) {
            // Saved before it is replaced. In the other order the map would hold RecordingBody
            // itself, which would then call itself without end.
            g_bodies[module] = module->Callback;
            module->Callback = RecordingBody;
        }
        g_runs.clear();
        // Two snapshots, at 100 and 150, enclose the times the tests run their frames at, 100 to
        // 140.
        for (int t : {100, 150})
            Vec3Set(m_feed.Add(t).ps.origin, 10.0f, 0.0f, 0.0f);
        CgameStatic *cgs = CG_GetLocalClientStatics(0);
        cgs->viewWidth = 640;
        cgs->viewHeight = 480;
    }
    void TearDown() override
    {
        // The callbacks go back before the map is cleared, since RecordingBody looks them up with
        // at, which throws for a module it does not find.
        for (jqModule *module : kEffectModules)
            module->Callback = g_bodies.at(module);
        g_bodies.clear();
        // The jobs are started before the wait for the spawn workers, so that spawn work still
        // queued can finish. Only then are the effects killed, collected and shut down, with the
        // job queue stopped last.
        CgWorldFrame_StartJobs();
        FX_WaitForFxSpawnWorkers(0);
        FX_KillAllEffects(0);
        FX_RunGarbageCollection(m_system);
        FX_ProcessActionsPPU(m_system);
        FX_ShutdownSystem(0);
        jqStop();
        CgMpTest_ForgetSceneRefdefs();
        RenderSceneEndToEnd::TearDown();
    }
    static int ClientFrame(int serverTime)
    {
        g_runs.clear();
        return CgWorldFrame_Run(serverTime);
    }
    // The snapshots put the player at x = 10, so an effect at x = 60 is 50 units in front of him.
    // It is bound to no entity.
    FxUniqueHandle SpawnAheadOfTheView(FxEffectDef *def, int time)
    {
        const float origin[3] = {60.0f, 0.0f, 0.0f};
        constexpr float kAxis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        return FX_SpawnEffectWithMarkEntity(0, def, time, origin, kAxis, ENTITYNUM_NONE, false, -1);
    }
};

TEST_F(ClientGameFrameEffects, AFrameUpdatesARunningEffectAndQueuesItsDrawThroughTheRenderersCommands)
{
    FxTestDef def("test/frame_loop");
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true, 1, 1000);
    ASSERT_EQ(ClientFrame(100), 1);
    const FxUniqueHandle handle = SpawnAheadOfTheView(def.Def(), 100);
    ASSERT_EQ(ClientFrame(120), 1);
    const FxEffect *effect = FX_EffectFromUniqueHandle(m_system, handle);
    ASSERT_NE(effect, nullptr);
    // Spawned at 100 and updated by the frame at 120: the effect's own stamp and the system's must
    // both show the new time.
    EXPECT_EQ(effect->msecLastUpdate, 120) << "the effect was updated to the frame's time";
    EXPECT_EQ(m_system->msecUpdateStamp.load(), 120);
    // The frame's camera is the view's, and the frame's end kept it.
    const CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(m_system->cameraPrev.isValid);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_system->cameraPrev.origin[i], cg->refdef.vieworg[i]);
    // One spot-light update, one chunk of each update pass, the post-update and the draw.
    EXPECT_EQ(g_runs, (std::map<std::string, int>{{"fx_update", 1},
                                                   {"fx_update_spot", 1},
                                                   {"fx_update_nonsprite", 1},
                                                   {"fx_update_remaining", 1},
                                                   {"fx_update_portalled", 1},
                                                   {"fx_post_update", 1},
                                                   {"fx_draw", 1}}));
    // A second frame on the same effect shows that the loop goes on, and that the first one did
    // not free it or leave it stuck.
    ASSERT_EQ(ClientFrame(140), 1);
    EXPECT_EQ(effect->msecLastUpdate, 140);
}

TEST_F(ClientGameFrameEffects, TheFirstViewGivesTheEffectsItsCameraAndTime)
{
    ASSERT_EQ(ClientFrame(100), 1);
    CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    // Moves the player away from the snapshots' x = 10, so the view worked out next differs from
    // the one the frame left.
    Vec3Set(cg->predictedPlayerState.origin, 40.0f, 5.0f, 0.0f);
    // Wipes the camera the frame left, so a valid one afterwards can only come from
    // CG_CalcInitialView.
    m_system->camera = FxCamera{};
    CG_CalcInitialView(0);
    ASSERT_TRUE(m_system->camera.isValid);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_system->camera.origin[i], cg->refdef.vieworg[i]);
}

TEST_F(ClientGameFrameEffects, WithoutARendererDrawingAWorldTheEffectsAreLeftAlone)
{
    FxTestDef def("test/frame_loop");
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true, 1, 1000);
    ASSERT_EQ(ClientFrame(100), 1);
    const FxUniqueHandle handle = SpawnAheadOfTheView(def.Def(), 100);
    ASSERT_EQ(ClientFrame(110), 1);
    const FxEffect *effect = FX_EffectFromUniqueHandle(m_system, handle);
    ASSERT_NE(effect, nullptr);
    // The baseline for both cases: with the renderer running, the effect did reach 110.
    ASSERT_EQ(effect->msecLastUpdate, 110);
    struct Case {
        const char *what;
        bool *flag;
    };
    // Each case switches off one renderer flag for a single frame. The flag is set again before
    // the checks, so the next case and TearDown find the renderer whole even when a check fails.
    for (const Case &c : {Case{"no registered renderer", &rg.registered}, Case{"outside the renderer's frame", &rg.inFrame}}) {
        *c.flag = false;
        const int drawn = ClientFrame(130);
        *c.flag = true;
        // The client game's frame itself still succeeds; only its effects work is left out.
        EXPECT_EQ(drawn, 1) << c.what;
        EXPECT_TRUE(g_runs.empty()) << c.what;
        // The frame ran at 130, yet the effect and the system both keep 110, the time of the last
        // frame with a renderer.
        EXPECT_EQ(effect->msecLastUpdate, 110) << c.what;
        EXPECT_EQ(m_system->msecUpdateStamp.load(), 110) << c.what;
    }
}

} // namespace

