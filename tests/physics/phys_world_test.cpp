#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "support/cg_world_fixture.h"
#include "support/cl_debug_capture.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "game/g_local.h"
#include "physics/phys_auto_rigid_body.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "support/phys_game_world.h"
#include "support/phys_world.h"
#include "win32/win_critsect.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/zk_test_support.h"

namespace {

std::vector<float> g_subSteps;

void RecordSubStep()
{
    g_subSteps.push_back(g_physics_system->m_delta_t);
}

// The world the client start-up sets up, stepped by the main loop's frames on the real workers.
class PhysFrame : public testing::Test {
protected:
    PhysGameWorld world;
    ZkCapture &capture = world.Capture();

    void SetUp() override
    {
        world.Start();
        phys_set_pre_step_callback(RecordSubStep);
        g_subSteps.clear();
    }
    void TearDown() override
    {
        world.Stop();
        EXPECT_EQ(G_PHYSICS_TOTAL_MEMORY_BUFFER, nullptr);
        EXPECT_EQ(g_physics_system, nullptr);
    }
    // The sub-steps one frame at `time` ran.
    std::vector<float> FrameAt(int time)
    {
        g_subSteps.clear();
        Phys_RunToTime(time);
        return g_subSteps;
    }
};

TEST_F(PhysFrame, EachFrameRunsTheWorldByTheTimePassedAtMostATenthOfASecond)
{
    EXPECT_EQ(phys_get_max_delta_t(), 0.05f);
    int32_t iterations;
    phys_get_first_pass_iterations(&iterations);
    EXPECT_EQ(iterations, 8);
    rigid_body *rb = phys_world::PhysWorld().AddBody({0, 0, 0});

    EXPECT_EQ(FrameAt(250), (std::vector<float>{0.05f, 0.05f}));
    EXPECT_EQ(Phys_GetTime(), 250);
    EXPECT_EQ(rb->t_vel.z, -80.0f);
    EXPECT_TRUE(FrameAt(250).empty());
    EXPECT_EQ(FrameAt(260), (std::vector<float>{10.0f * 0.001f}));
    // Time going back steps one millisecond and follows it.
    EXPECT_EQ(FrameAt(230), (std::vector<float>{0.001f}));
    EXPECT_EQ(Phys_GetTime(), 230);

    // A second start-up keeps the world and starts the time again.
    Phys_Init();
    EXPECT_EQ(Phys_GetTime(), 0);
    EXPECT_EQ(phys_get_rigid_body_count(), 1);
    EXPECT_EQ(FrameAt(5000).size(), 2u);
    EXPECT_TRUE(capture.fatals.empty());
}

// A paused demo holds the world, but the time that passed still ages the auto rigid bodies.
TEST_F(PhysFrame, APausedDemoHoldsTheWorldWhileAutoBodiesAge)
{
    if (!demo_pause)
        Demo_RegisterDvars();
    game_entity_t mover = {};
    mover.s.solid = 0xFFFFFF;
    mover.s.eType = ET_SCRIPTMOVER;
    ASSERT_NE(phys_auto_rigid_body_collide(&mover), nullptr);
    EngineEnv_SetDvar(demo_pause, 1);
    Demo_SetState(DEMO_STATE_PLAYING);
    int time = 0;
    for (int frame = 0; frame < PHYS_AUTO_RIGID_BODY_LIFETIME; ++frame)
        EXPECT_TRUE(FrameAt(time += 50).empty()) << frame;
    EXPECT_EQ(Phys_GetTime(), time);
    Demo_SetState(DEMO_STATE_IDLE);
    EngineEnv_SetDvar(demo_pause, 0);
    EXPECT_EQ(phys_auto_rigid_body_count(), 0);
    EXPECT_EQ(FrameAt(time += 50).size(), 1u);
}

TEST_F(PhysFrame, TheStartUpRegistersThePhysicsDvars)
{
    EXPECT_EQ(Dvar_GetFloat(phys_gravity), -800.0f);
    EXPECT_EQ(Dvar_GetInt(phys_maxFloatTime), 30000);
    EXPECT_TRUE(Dvar_GetBool(tu8_script_mover_workaround));
    EXPECT_STREQ(Dvar_GetString(debugRenderMask), "All");
    EXPECT_EQ(debugRenderMask->domain.enumeration.stringCount, 12);
    EXPECT_STREQ(debugRenderMask->domain.enumeration.strings[11], "Spawn Visibility");
}

TEST_F(PhysFrame, TheContactTableGivesPhysicsObjectsTheirSurfaceMultipliers)
{
    const phys_surface_type_pair *objects = Phys_GetSurfaceTypePair(32, 32);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->friction, 0.4f);
    EXPECT_EQ(objects->bounce, 0.1f);
    EXPECT_TRUE(objects->flag);
    EXPECT_EQ(Phys_GetSurfaceTypePair(33, 32)->friction, 0.5f);
    struct Row {
        int type;
        float friction, bounce;
    };
    const Row rows[] = {
        {5, 1.0f, 1.0f},   // concrete
        {6, 0.9f, 0.3f},   // dirt
        {12, 0.75f, 1.0f}, // ice
        {14, 0.8f, 0.1f},  // mud
        {19, 0.8f, 0.2f},  // snow
        {31, 1.0f, 1.0f},  // riotshield
    };
    for (const Row &row : rows) {
        for (int body : {32, 33}) {
            const phys_surface_type_pair *pair = Phys_GetSurfaceTypePair(row.type, body);
            EXPECT_EQ(pair, Phys_GetSurfaceTypePair(body, row.type));
            EXPECT_EQ(pair->friction, row.friction) << row.type;
            EXPECT_EQ(pair->bounce, row.bounce) << row.type;
            EXPECT_EQ(pair->word, 1);
            EXPECT_FALSE(pair->flag);
        }
    }
    EXPECT_EQ(Phys_SurfaceTypePairIndex(34, 34), 629);
}

TEST_F(PhysFrame, ThePairFilterKeepsMarkedClassesApart)
{
    struct Row {
        uint32_t a, b;
        bool accepted;
    };
    const Row rows[] = {
        {0, 0, true},         {0x40, 0x04, false},  {0x04, 0x40, false}, {0x40, 0x40, true},
        {0x04, 0x04, true},   {0x400, 0x400, false}, {0x400, 0, true},   {0x44, 0x04, false},
        {0x40, 0x400, true},
    };
    broad_phase_base a{}, b{};
    for (const Row &row : rows) {
        a.m_pair_filter_flags = row.a;
        b.m_pair_filter_flags = row.b;
        EXPECT_EQ(Phys_BroadPhasePairFilter(&a, &b), row.accepted) << std::hex << row.a << " " << row.b;
    }
}

// A server-thread lock asked for during a step is granted once the step has ended.
std::atomic<bool> g_lockWanted, g_lockHeld;
std::atomic<bool> g_heldDuringStep;
std::thread g_locker;

void LockFromAnotherThread()
{
    if (!g_locker.joinable()) {
        g_locker = std::thread([] {
            g_lockWanted = true;
            Phys_Lock();
            g_lockHeld = true;
            Phys_Unlock();
        });
        while (!g_lockWanted)
            std::this_thread::yield();
    }
    g_heldDuringStep = g_heldDuringStep || g_lockHeld;
}

TEST_F(PhysFrame, AnotherThreadGetsThePhysicsLockOnlyBetweenSteps)
{
    g_lockWanted = g_lockHeld = g_heldDuringStep = false;
    phys_set_pre_step_callback(LockFromAnotherThread);
    Phys_RunToTime(100);
    EXPECT_FALSE(g_heldDuringStep);
    g_locker.join();
    EXPECT_TRUE(g_lockHeld);
    // The main thread takes only section 3 and never waits on the step section.
    Phys_Lock();
    EXPECT_TRUE(Sys_TryEnterCriticalSection(CRITSECT_PHYSICS_JOB));
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_JOB);
    Phys_Unlock();
}

TEST_F(PhysFrame, EnvironmentCollisionDrawingWithNoLocalClientSaysSoOnce)
{
    Phys_SubstepCallback();
    EnginePrintCapture prints;
    EngineEnv_SetDvar(render_bpi_env_collision, 200);
    Phys_SubstepCallback();
    Phys_SubstepCallback();
    EngineEnv_SetDvar(render_bpi_env_collision, 0);
    EXPECT_EQ(prints.Count("render_bpi_env_collision: no local client to draw for\n"), 1);
}

TEST_F(PhysFrame, VerbosePrintsNameTheThreadOnlyWhenAskedFor)
{
    EnginePrintCapture prints;
    Phys_Print("created %d", 7);
    EngineEnv_SetDvar(phys_verbose, 1);
    Phys_Print("created %d", 8);
    EngineEnv_SetDvar(phys_verbose, 0);
    EXPECT_FALSE(prints.Saw("created 7"));
    EXPECT_TRUE(prints.Saw("(Main): created 8\n"));
}

} // namespace

// The client game's hook never steps the world of a process with no client game.
TEST_F(PhysFrame, TheClientFrameHookLeavesADedicatedServersWorldAlone)
{
    Phys_RunToTime(500);
    g_subSteps.clear();
    Phys_RunClientFrame();
    EXPECT_EQ(Phys_GetTime(), 500);
    EXPECT_TRUE(g_subSteps.empty());
}

// A connected client game owns the world: its frame steps it to the client game's clock, once
// for each time the clock moves.
TEST_F(PhysFrame, AConnectedClientGamesFrameStepsTheWorldToItsClock)
{
    Phys_RunToTime(500);
    CgWorldFixture client;
    client.SetClock(600);
    EXPECT_FALSE(Phys_ClientFrameOwnsWorld()) << "not connected yet";
    client.ConnectLocalClient();
    ASSERT_TRUE(Phys_ClientFrameOwnsWorld());
    g_subSteps.clear();
    Phys_RunClientFrame();
    EXPECT_EQ(Phys_GetTime(), 600);
    EXPECT_EQ(g_subSteps, (std::vector<float>{0.05f, 0.05f}));
    g_subSteps.clear();
    Phys_RunClientFrame();
    EXPECT_TRUE(g_subSteps.empty()) << "the same clock steps nothing more";
}

namespace {

const vec4_t kContactWhite = {1.0f, 1.0f, 1.0f, 1.0f};
const vec4_t kGeomBoxRed = {0.5f, 0.0f, 0.0f, 1.0f};

// The room's floor (top at z = 0) in the world the client start-up makes, and one unit box lying
// on it, so that every sub-step keeps a contact between the two.
class PhysFrameDebugDrawing : public testing::Test {
protected:
    PhysGameWorld world;
    BspLoadScope scope;
    physObjId box = PHYS_OBJ_ID_NULL;
    int time = 0;

    void SetUp() override
    {
        world.Start();
        scope.LoadMap(BspMapBuilder::Room().Write());
        box = PhysTest_MakeBodyObject({-100.0f, 100.0f, 0.5f});
        ASSERT_NE(box, PHYS_OBJ_ID_NULL);
        TestDebug_ClearLines();
    }
    void TearDown() override
    {
        EngineEnv_SetDvar(phys_drawcontacts, 0);
        EngineEnv_SetDvar(phys_drawCollisionObj, 0);
        TestDebug_ClearLines();
        world.Stop();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Phys_RunToTime(time += 50);
    }
    static std::vector<TestDebugLine> LinesIn(const vec4_t color)
    {
        std::vector<TestDebugLine> lines;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            if (std::equal(color, color + 4, line.color))
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(PhysFrameDebugDrawing, WithTheSwitchesOffAFrameQueuesNothing)
{
    Frames(4);
    EXPECT_GT(phys_get_rbc_contact_count(), 0);
    EXPECT_EQ(TestDebug_LineCount(), 0);
}

// Each point of the box's floor contact: a normal of length 20 from the point with a small box
// at its end; the point lies on the floor under the box.
TEST_F(PhysFrameDebugDrawing, DrawContactsQueuesEachContactPointsNormalAndEndBox)
{
    Frames(4);
    ASSERT_GT(phys_get_rbc_contact_count(), 0);
    EngineEnv_SetDvar(phys_drawcontacts, 1);
    Frames(1);
    const std::vector<TestDebugLine> white = LinesIn(kContactWhite);
    ASSERT_FALSE(white.empty());
    ASSERT_EQ(white.size() % 13, 0u) << "one normal and twelve box edges a point";
    const TestDebugLine &normal = white[0];
    EXPECT_NEAR(std::fabs(normal.end[2] - normal.start[2]), 20.0f, 0.01f);
    EXPECT_NEAR(normal.start[0], -100.0f, 0.6f);
    EXPECT_NEAR(normal.start[1], 100.0f, 0.6f);
    EXPECT_NEAR(normal.start[2], 0.0f, 1.0f);
    EXPECT_TRUE(LinesIn(kGeomBoxRed).empty());
}

// The box object's collision geometry: the twelve edges of its unit box where the step left it.
TEST_F(PhysFrameDebugDrawing, DrawCollisionObjQueuesEachObjectsGeometryOncePerFrame)
{
    EngineEnv_SetDvar(phys_drawCollisionObj, 1);
    Frames(1);
    vec3_t origin, axis[3];
    Phys_ObjGetTransform(box, origin, axis);
    const std::vector<TestDebugLine> edges = LinesIn(kGeomBoxRed);
    ASSERT_EQ(edges.size(), 12u);
    for (const TestDebugLine &edge : edges) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(edge.start[i], origin[i], 0.51f) << i;
            EXPECT_NEAR(edge.end[i], origin[i], 0.51f) << i;
        }
    }
    EXPECT_TRUE(LinesIn(kContactWhite).empty());
}

} // namespace
