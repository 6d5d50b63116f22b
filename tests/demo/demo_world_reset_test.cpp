// What a jump in the film resets that the next snapshots cannot rebuild: the renderer's entity
// cells of the local client, the client's message windows, the characters' IK timing, the compass
// times after the jump, the looping entity effects, the entities' moved primary lights and the
// destructible hits still queued.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_system_test_support.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_ents_lights.h"
#include "cgame_mp/compass_fixture.h"
#include "client/cl_console.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "demo/demo_keyframe.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_test_support.h"
#include "ik/ik_test_support.h"
#include "qcommon/com_bsp.h"
#include "qcommon/cmd.h"
#include "support/client_harness.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"

namespace {

// The world these tests build lives on a test's stack while rgp and dpvsGlob are globals, so the
// fixture's work is all in taking that world away again.
class DemoWorldResetRendererTest : public SceneFrameTest {
protected:
    void TearDown() override
    {
        // A failed ASSERT returns from the test before its own reset of rgp.world, so the pointer
        // is cleared here as well, and before the base teardown runs with it.
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }
};

TEST_F(DemoWorldResetRendererTest, AJumpUnfilesTheClientsEntitiesFromTheRenderersCells)
{
    DpvsTestWorld cells;
    cells.Build(3);
    cells.planes[0].type = 2; // the tree's first plane is z = 50
    std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
    R_InitSceneBuffers();
    // The world gets a raw pointer to these bits, so the vector has to stay alive and keep its
    // size for as long as the cells are used.
    std::vector<uint8_t> entBits(size_t(3) * 2048, 0);
    cells.world.dpvsPlanes.sceneEntCellBits = entBits.data();
    // With z = 0 and a radius of 60 the entity spans z from -60 to 60 and crosses the plane at 50,
    // so it is filed on both sides of it. One link therefore gives several cells to clear.
    const float origin[3] = {150.0f, 0.0f, 0.0f};
    R_DpvsLinkDObjEntity(0, 7, origin, 60.0f);
    ASSERT_TRUE(R_DpvsEntityLinkedInCell(0, 7, 0, false));
    ASSERT_TRUE(R_DpvsEntityLinkedInCell(0, 7, 1, false));
    Demo_ResetWorld(0, 3000);
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(R_DpvsEntityLinkedInCell(0, 7, c, false)) << c;
    // Without a world there is nothing to unfile and the jump goes on.
    rgp.world = nullptr;
    Demo_ResetWorld(0, 3000);
}

// The console, the key state and the client's flags are globals. The harness and the font are
// members, so they last through TearDown and are destroyed after it.
class DemoWorldResetConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConsoleTest_StartDrawing(m_harness, m_font);
    }
    void TearDown() override
    {
        // The running flag, the server time and the renderer's frame state outlive the test, so
        // they are put back by hand for whatever runs next in the process.
        CL_LocalClient_ClearFlags(0, LCF_RUNNING);
        CL_GetLocalClientGlobals(0)->serverTime = 0;
        rg.inFrame = false;
        rg.registered = false;
        // The font belongs to the fixture, so the console has to let go of it before the fixture
        // is destroyed.
        Con_SetConsoleFont(nullptr);
        Con_Shutdown();
        Key_Shutdown();
        Cbuf_Init();
    }
    FixedFont m_font;
    ClientHarness m_harness;
};

TEST_F(DemoWorldResetConsoleTest, AJumpEmptiesTheGameMessageWindowsAndClosesTheConsole)
{
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    Con_PrintText(0, CON_CHANNEL_OBITUARY, "before the jump\n", 0, 0, 0);
    // The same window pointer is read before and after the jump, so the test also relies on the
    // window being emptied in place.
    MessageWindow *wnd = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    ASSERT_EQ(wnd->activeLineCount, 1);
    // The console's bit is set directly, without opening the console through a key or a command.
    // Or-ing it in leaves other catchers as they were.
    CL_GetLocalClientState(0)->keyCatchers |= CATCH_CONSOLE;
    Demo_ResetWorld(0, 500);
    EXPECT_EQ(wnd->activeLineCount, 0);
    EXPECT_FALSE(CL_GetLocalClientState(0)->keyCatchers & CATCH_CONSOLE);
}

using DemoWorldResetIKTest = IKPlayerTest;

TEST_F(DemoWorldResetIKTest, AJumpStartsEveryCharactersIKTimingAfresh)
{
    DObj *obj = Player();
    RunFrames(obj, 1000, 3);
    IKState *state = State();
    ASSERT_TRUE(state->inUse);
    // -9999 is the value the reset writes. If the frames had left it there, the checks after the
    // jump would pass without any reset.
    ASSERT_NE(-9999, state->time);
    Demo_ResetWorld(0, 500);
    EXPECT_EQ(-9999, state->time);
    EXPECT_EQ(-9999, state->lastLayerUpdateTime);
    // The frame stamp belongs to the whole IK system and not to one character, so it has to be
    // reset beside the per-character times.
    EXPECT_EQ(-1, g_ikSystem.frameStamp);
}

using DemoWorldResetCompassTest = CompassTest;

// The rule is by comparison: a time later than the jump's target becomes 0, an earlier one stays.
// Each field is judged by itself, so one actor can lose one time and keep another.
TEST_F(DemoWorldResetCompassTest, CompassTimesAfterTheTimeJumpedToAreCleared)
{
    // A firing player seen at 10000 shows until 13000; a dog seen at 10000.
    centity_t *cent = PutPlayer(5, 2, 10.0f, 10.0f);
    // With this bit set the update puts firedUntil 3000 past the current time: 10000 + 3000 =
    // 13000.
    cent->nextState.lerp.eFlags = 0x400000;
    CG_CompassUpdateActors(0);
    PutEntity(30, 16, 5.0f, 5.0f);
    CG_CompassAddDog(0, 30);
    // This is a reference to the live record, not a copy, so the checks below see what each jump
    // changed.
    const CompassActor &actor = *CG_CompassGetActor(0, 5);
    ASSERT_EQ(13000, actor.firedUntil);
    ASSERT_EQ(10000, actor.lastUpdate);
    ASSERT_EQ(10000, CG_CompassGetDogs(0)[0].lastUpdate);
    // 13000 lies past 12000 and is cleared, while both times of 10000 lie before it and are kept.
    Demo_ResetWorld(0, 12000);
    EXPECT_EQ(0, actor.firedUntil) << "the shot's reveal reached past the jump";
    EXPECT_EQ(10000, actor.lastUpdate);
    EXPECT_EQ(10000, CG_CompassGetDogs(0)[0].lastUpdate);
    // Now 10000 lies past the target of 9000, so the times that survived the first jump go too.
    Demo_ResetWorld(0, 9000);
    EXPECT_EQ(0, actor.lastUpdate);
    EXPECT_EQ(0, CG_CompassGetDogs(0)[0].lastUpdate);
}

// Puts a one-element test effect in the client's effect table under kId, where a looping entity
// finds it by number.
class DemoWorldResetEffectsTest : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        m_def = std::make_unique<FxTestDef>("test/loop");
        m_def->AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100000);
        CG_GetLocalClientStatics(0)->fxs[kId] = m_def->Def();
    }
    void TearDown() override
    {
        m_def.reset();
        FxSystemTest::TearDown();
    }
    static constexpr int kId = 7;
    std::unique_ptr<FxTestDef> m_def;
};

// A jump forward must not make a looping world effect catch up on every repeat it missed.
TEST_F(DemoWorldResetEffectsTest, ALoopingEntityEffectStartsAfreshAtTheTimeJumpedTo)
{
    centity_t *cent = CG_GetEntity(0, 41);
    cent->nextState.number = 41;
    cent->nextState.eType = ET_LOOP_FX;
    cent->pose.eType = ET_LOOP_FX;
    // The entity names its effect by this index, which has to match the slot SetUp filled.
    cent->nextState.un1 = kId;
    CG_ChangeEntityType(0, cent);
    cent->nextState.lerp.u.loopFx.period = 10;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->time = 1000;
    CG_AddFxEntity(cent, 0);
    const int first = cent->pose.u.fx.effect;
    ASSERT_NE(first, 0);
    // The sprite count just after a fresh start is the yardstick: a restarted effect has to show
    // the same number, and one that caught up would show more.
    const int elems = Effect(first)->elemCount[FX_ELEM_CLASS_SPRITE];
    // At a period of 10 the 60000 ms skipped hold 6000 repeats. After the reset the effect begins
    // at 61000 and its next trigger is 61000 + 10 = 61010.
    cgameGlob->time = 61000;
    Demo_ResetWorld(0, 61000);
    CG_AddFxEntity(cent, 0);
    ASSERT_NE(cent->pose.u.fx.effect, 0);
    EXPECT_NE(cent->pose.u.fx.effect, first);
    EXPECT_EQ(Effect(cent->pose.u.fx.effect)->msecBegin, 61000);
    EXPECT_EQ(Effect(cent->pose.u.fx.effect)->elemCount[FX_ELEM_CLASS_SPRITE], elems);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 61010);
    CG_ResetEntityTypeUnion(0, cent);
}

// The reset copies colour and radius from the world's light over whatever an entity had set, here
// 0.5 over 9 and 200 over 50.
TEST(DemoWorldResetLightsTest, TheEntitiesMovedPrimaryLightsAreTakenFromTheWorldAgain)
{
    EngineEnv_InitCore();
    CG_AllocLocalClientRecords();
    // comWorld is saved whole because its light pointer is about to lead to an array on this
    // test's stack.
    const ComWorld saved = comWorld;
    ComPrimaryLight lights[2] = {};
    lights[1].vecC[0] = 0.5f;
    lights[1].radius = 200.0f;
    comWorld.primaryLights = lights;
    comWorld.primaryLightCount = 2;
    CG_ResetDynamicPrimaryLights();
    CgDynamicPrimaryLight *light = CG_GetDynamicPrimaryLight(0, 1);
    ASSERT_NE(light, nullptr);
    light->color[0] = 9.0f;
    light->radius = 50.0f;
    Demo_ResetWorld(0, 500);
    light = CG_GetDynamicPrimaryLight(0, 1);
    EXPECT_EQ(0.5f, light->color[0]);
    EXPECT_EQ(200.0f, light->radius);
    // The world goes back first, so that the reset after it reads the saved world's lights and not
    // the local array.
    comWorld = saved;
    CG_ResetDynamicPrimaryLights();
    CG_FreeLocalClientRecords();
}

TEST(DemoWorldResetDestructiblesTest, HitsQueuedBeforeTheJumpAreDropped)
{
    EngineEnv_InitCore();
    CG_AllocLocalClientRecords();
    entity_state_t es = {};
    es.otherEntityNum = 5;
    // The same event sent three times counts as three, so equal hits are queued separately and not
    // merged.
    for (int i = 0; i < 3; ++i)
        CG_DestructibleHitEvent(0, EV_DESTRUCTIBLE_BULLET_HIT, &es, true);
    ASSERT_EQ(3, CG_DestructibleEventCount());
    Demo_ResetWorld(0, 500);
    EXPECT_EQ(0, CG_DestructibleEventCount());
    CG_FreeLocalClientRecords();
}

} // namespace
