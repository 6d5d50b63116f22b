#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cgame/cg_media.h"
#include "client/cl_scrplace.h"
#include "gfx_d3d/r_font.h"
#include "support/cl_debug_capture.h"
#include "physics/phys_world.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ragdoll/ragdoll_dvars.h"
#include "ragdoll/ragdoll_test_support.h"
#include "server/sv_thread_test_support.h"
#include "support/bsp_writer.h"
#include "support/ui_draw_recorder.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/physics_system.h"

namespace {

using RagdollBodiesTest = RagdollClientGameTest;

} // namespace

TEST_F(RagdollBodiesTest, TheThirtyThirdBodyIsRefusedWithTheAllocationMessage)
{
    Dvar_SetInt(ragdoll_max_simulating, 32);
    std::vector<RagdollHandle> handles;
    // Handles of other entities: no model instance, so they wait for their skeletons (state 1).
    for (int i = 0; i < RAGDOLL_MAX_BODIES; ++i) {
        handles.push_back(Ragdoll_Create(0, 100 + i, false, false));
        ASSERT_NE(handles.back(), 0) << i;
        Ragdoll_SetState(Body(handles.back()), BS_FROZEN); // frozen ones leave room under the limit
    }
    EXPECT_EQ(Ragdoll_CountBodies(), 32);
    EnginePrintCapture prints;
    EXPECT_EQ(Ragdoll_Create(0, 200, false, false), 0);
    EXPECT_EQ(prints.Stop(), "Ragdoll allocation failed, out of ragdoll bodies (obj 200)\n");
    Ragdoll_Release(handles[7]);
    EXPECT_NE(Ragdoll_Create(0, 200, false, false), 0);
}

TEST_F(RagdollBodiesTest, OnlyBodiesInStatesOneToFourCountTowardsTheSimulatingLimit)
{
    std::vector<RagdollHandle> handles;
    for (int i = 0; i < 16; ++i)
        handles.push_back(Ragdoll_Create(0, 100 + i, false, false));
    EXPECT_EQ(Ragdoll_CountSimulating(), 16);
    {
        EnginePrintCapture prints;
        EXPECT_EQ(Ragdoll_Create(0, 150, false, false), 0); // the limit: no body, no message
        EXPECT_EQ(prints.Stop(), "");
    }
    Ragdoll_SetState(Body(handles[0]), BS_FROZEN);
    EXPECT_EQ(Ragdoll_CountSimulating(), 15);
    const RagdollHandle seventeenth = Ragdoll_Create(0, 150, false, false);
    ASSERT_NE(seventeenth, 0);
    EXPECT_EQ(Body(seventeenth)->state, BS_WAIT_FOR_SKELETON);
    EXPECT_EQ(Ragdoll_CountBodies(), 17);
}

TEST_F(RagdollBodiesTest, ReuseAddsAReferenceToTheRunningBodyAndTwoReleasesFreeIt)
{
    const RagdollHandle first = Ragdoll_Create(0, 120, false, false);
    Body(first)->stateMsec = 77;
    const RagdollHandle again = Ragdoll_Create(0, 120, false, true);
    EXPECT_EQ(again, first);
    EXPECT_EQ(Body(first)->references, 2);
    EXPECT_EQ(Body(first)->stateMsec, 77);
    EXPECT_NE(Ragdoll_Create(0, 120, false, false), first); // without reuse: a second body
    Ragdoll_Release(first);
    EXPECT_EQ(Ragdoll_CountBodies(), 2);
    Ragdoll_Release(first);
    EXPECT_EQ(Ragdoll_CountBodies(), 1);
}

TEST_F(RagdollBodiesTest, ABodyOnAReadySkeletonMovesToCaptureInsideItsCreation)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    ASSERT_NE(handle, 0);
    RagdollBody *body = Body(handle);
    EXPECT_EQ(body->state, BS_VELOCITY_CAPTURE);
    EXPECT_EQ(body->numBones, 4);
    EXPECT_EQ(body->numJoints, 3);
    EXPECT_EQ(body->bones[3].animBones[0], 3); // rd_knee
    EXPECT_EQ(body->bones[3].animBones[1], 4); // rd_foot
    EXPECT_EQ(body->bones[1].parentBone, 0);
    vec3_t position = {7.0f, 8.0f, 9.0f};
    Ragdoll_GetPosition(handle, position); // no captured pose yet: untouched
    EXPECT_EQ(position[0], 7.0f);
    EXPECT_EQ(position[2], 9.0f);
    // The definition without a bindable name makes no body.
    RagdollTest_Type("ragdoll_bone 1 rd_pelvis rd_unknown_name 2 0 1000 0.5 0 0 cap 0");
    Ragdoll_ClientShutdown();
    Ragdoll_ClientInit();
    EXPECT_EQ(Ragdoll_Create(0, kRagdollEntity + 1, false, false), 0);
}

TEST_F(RagdollBodiesTest, FewerThanThreeBonesNeverGetReadyAndTimeOutAfterFourSteps)
{
    RagdollTest_Type("ragdoll_clear 1");
    RagdollTest_Type("ragdoll_bone 1 rd_pelvis rd_chest 4 0 10000 0.5 -1 0 cap 0");
    RagdollTest_Type("ragdoll_bone 1 rd_chest rd_head 3 0 5000 0.5 0 0 cap 0");
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    ASSERT_NE(handle, 0);
    RagdollBody *body = Body(handle);
    EXPECT_EQ(body->state, BS_WAIT_FOR_SKELETON);
    EnginePrintCapture prints;
    for (int step = 0; step < 4; ++step) {
        Ragdoll_StepBody(body, 50);
        EXPECT_EQ(body->state, BS_WAIT_FOR_SKELETON) << step;
    }
    EXPECT_EQ(prints.Text(), "");
    Ragdoll_StepBody(body, 50);
    EXPECT_EQ(body->state, BS_NONE);
    EXPECT_TRUE(prints.Saw("Ragdoll activation timed out waiting for dobj 0x28\n")) << prints.Text();
    EXPECT_EQ(body->dobj, 0); // the reset zeroed the body
    EXPECT_EQ(body->references, 1);
}

TEST_F(RagdollBodiesTest, TheFirstCaptureWaitsForASecondStepUnlessFlagFourIsSet)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Body(handle);
    ASSERT_EQ(body->state, BS_VELOCITY_CAPTURE);
    Ragdoll_StepBody(body, 20);
    EXPECT_EQ(body->state, BS_VELOCITY_CAPTURE);
    EXPECT_EQ(body->curOrientationBuffer, 1);
    EXPECT_FLOAT_EQ(Ragdoll_CurrentOrientations(body)[1].origin[2], 60.0f); // the chest, 20 above the pelvis
    EXPECT_FLOAT_EQ(Ragdoll_CurrentOrientations(body)[3].origin[2], 20.0f); // the knee
    Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
    EXPECT_EQ(body->flags, RAGDOLL_FLAG_NO_INITIAL_VELOCITY);
    Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, false);
    EXPECT_EQ(body->flags, 0u);
}

struct CaptureRow {
    vec3_t moved;
    int msec;
    vec3_t velocity;
};

// Linear velocity: the move over the capture interval, clamped to 600 and then to 50 upwards.
TEST_F(RagdollBodiesTest, CaptureVelocitiesAreClampedTo600AndTo50Upwards)
{
    const CaptureRow rows[] = {
        {{10.0f, 0.0f, 0.0f}, 10, {600.0f, 0.0f, 0.0f}}, // 1000 clamped
        {{0.0f, 0.0f, 8.0f}, 100, {0.0f, 0.0f, 50.0f}},  // 80 up becomes 50
        {{3.0f, 4.0f, 0.0f}, 20, {150.0f, 200.0f, 0.0f}},
        {{0.0f, 0.0f, -20.0f}, 25, {0.0f, 0.0f, -600.0f}}, // -800 clamped; downwards is not capped at 50
        {{1.0f, 0.0f, 1.0f}, 1, {600.0f * 0.70710677f, 0.0f, 50.0f}},
    };
    for (const CaptureRow &row : rows) {
        RagdollOrientation previous = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
        RagdollOrientation current = previous;
        Vec3Copy(row.moved, current.origin);
        vec3_t velocity, angular;
        Ragdoll_CaptureVelocity(previous, current, row.msec, velocity, angular);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(velocity[c], row.velocity[c], 0.01f) << row.msec << " " << c;
        EXPECT_EQ(Vec3Length(angular), 0.0f);
    }
    // A quarter turn about z in 100 ms: 5 pi radians a second about z, either sign of the quaternion.
    RagdollOrientation previous = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    RagdollOrientation current = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.70710677f, -0.70710677f}};
    vec3_t velocity, angular;
    Ragdoll_CaptureVelocity(previous, current, 100, velocity, angular);
    EXPECT_NEAR(angular[2], 5.0f * 3.1415927f, 0.01f);
}

// The body's first step fails its build: the message, and nothing of it stays.
void ExpectTheBuildFails(RagdollHandle handle, int objects)
{
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
    EnginePrintCapture prints;
    Ragdoll_StepBody(body, 20);
    EXPECT_TRUE(prints.Saw("Ragdoll: Failed to create rigid body\n")) << prints.Text();
    EXPECT_EQ(body->state, BS_NONE);
    EXPECT_EQ(Phys_ObjListCount(), objects);
    EXPECT_EQ(body->bpGroup, nullptr);
    EXPECT_EQ(body->selfPairs, nullptr);
}

// With one rigid body left, the second bone's creation fails: the message, and nothing stays.
TEST_F(RagdollBodiesTest, ARigidBodyThatCannotBeMadeUndoesTheWholeBuild)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    ASSERT_NE(handle, 0);
    std::vector<rigid_body *> hoard;
    while (rigid_body *rb = phys_create_rigid_body(true))
        hoard.push_back(rb);
    phys_destroy_rigid_body(hoard.back());
    hoard.pop_back();
    ExpectTheBuildFails(handle, Phys_ObjListCount());
    for (rigid_body *rb : hoard)
        phys_destroy_rigid_body(rb);
}

// A capsule of radius 0 has no inertia the physics takes: the build fails as for a body that
// cannot be made, rather than leaving joints the solver cannot solve.
TEST_F(RagdollBodiesTest, ABoneWhoseCapsuleCannotTurnFailsTheBuild)
{
    RagdollTest_Type("ragdoll_clear 1");
    for (const char *line : {"ragdoll_bone 1 rd_pelvis rd_chest 4 0 10000 0.5 -1 0 cap 0",
                             "ragdoll_bone 1 rd_chest rd_head 0 0 5000 0.5 0 0 cap 0",
                             "ragdoll_bone 1 rd_pelvis rd_knee 3 0 8000 0.5 0 0 cap 0", "ragdoll_joint 1 1 hinge"})
        RagdollTest_Type(line);
    const int objects = Phys_ObjListCount();
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    ASSERT_NE(handle, 0);
    ExpectTheBuildFails(handle, objects);
}

// A body whose rigid bodies all rest freezes once more than 250 ms of rest have passed.
TEST_F(RagdollBodiesTest, RestFreezesAfterMoreThan250Ms)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Body(handle);
    // Simulating bones by hand: two boxes that sleep.
    body->state = BS_SIMULATING;
    for (int i = 0; i < 2; ++i) {
        body->bones[i].physObj = PhysTest_MakeBodyObject({0.0f, 10.0f * static_cast<float>(i), 0.0f});
        body->bones[i].physObj->body->m_flags |= rigid_body::FLAG_ISLAND_ASLEEP;
    }
    for (int step = 0; step < 5; ++step) {
        Ragdoll_StepBody(body, 50);
        ASSERT_EQ(body->state, BS_SIMULATING) << step; // 250 ms is not more than 250
    }
    EXPECT_EQ(body->restMsec, 250);
    Ragdoll_StepBody(body, 50);
    EXPECT_EQ(body->state, BS_FROZEN);
    EXPECT_EQ(body->bones[0].physObj, nullptr); // freezing drops the physics
    EXPECT_EQ(Phys_ObjListCount(), 0);
    Ragdoll_StepBody(body, 50); // a frozen body's step does nothing
    EXPECT_EQ(body->state, BS_FROZEN);
}

TEST_F(RagdollBodiesTest, OneAwakeBoneOfTwoKeepsTheRestClockAtZero)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Body(handle);
    body->state = BS_SIMULATING;
    for (int i = 0; i < 2; ++i)
        body->bones[i].physObj = PhysTest_MakeBodyObject({0.0f, 10.0f * static_cast<float>(i), 0.0f});
    body->bones[0].physObj->body->m_flags |= rigid_body::FLAG_ISLAND_ASLEEP;
    for (int step = 0; step < 10; ++step)
        Ragdoll_StepBody(body, 50);
    EXPECT_EQ(body->state, BS_SIMULATING);
    EXPECT_EQ(body->restMsec, 0); // 1 of 2 is not more than three quarters
    // ragdoll_max_life bounds the simulation all the same.
    EngineEnv_SetDvar(ragdoll_max_life, 400);
    Ragdoll_StepBody(body, 50);
    EXPECT_EQ(body->state, BS_FROZEN);
    EngineEnv_SetDvar(ragdoll_max_life, 9000);
}

// The update steps no body until the client game has started ragdolls, and none while paused.
TEST_F(RagdollBodiesTest, TheUpdateStepsBodiesOnlyWithTheClientGameUpAndUnpaused)
{
    RegisterServerCommonDvars();
    const RagdollHandle handle = Ragdoll_Create(0, 130, false, false);
    RagdollBody *body = Body(handle);
    Ragdoll_Update(50);
    EXPECT_EQ(body->stateFrames, 1);
    Dvar_SetInt(cl_paused, 1);
    Ragdoll_Update(50);
    EXPECT_EQ(body->stateFrames, 1);
    Dvar_SetInt(cl_paused, 0);
    Ragdoll_ClientShutdown();
    Ragdoll_Update(50);
    EXPECT_EQ(body->stateFrames, 1);
    Ragdoll_ClientInit();
    Ragdoll_Update(50);
    EXPECT_EQ(body->stateFrames, 2);
    EXPECT_EQ(body->stateMsec, 100);
}

TEST_F(RagdollBodiesTest, TheStatisticsOverlayCountsBodiesByStateWhileDebugIsOn)
{
    UiDrawRecorder recorder;
    Font font{};
    font.pixelHeight = 16;
    Font *const savedFont = std::exchange(cgMedia.smallDevFont, &font);
    Ragdoll_Create(0, 130, false, false);
    Ragdoll_SetState(Ragdoll_HandleToBody(Ragdoll_Create(0, 131, false, false)), BS_FROZEN);
    Ragdoll_Create(0, kRagdollEntity, false, false);
    Ragdoll_DrawDebugStats();
    EXPECT_TRUE(recorder.Draws().empty());
    Dvar_SetInt(ragdoll_debug, 1);
    Ragdoll_DrawDebugStats();
    Dvar_SetInt(ragdoll_debug, 0);
    cgMedia.smallDevFont = savedFont;
    // Small developer text at the whole screen's left edge, the lines' tops at 72 and 84.
    std::vector<std::string> lines;
    for (const RecordedDraw &draw : recorder.Draws()) {
        EXPECT_EQ(draw.x, ScrPlace_ApplyX(&g_scrPlaceFull, 0.0f, SCRPLACE_ALIGN_LEFT)) << draw.text;
        EXPECT_NEAR(draw.yScale, 0.563f * g_scrPlaceFull.virtualToRealScale[1], 1e-5f) << draw.text;
        const float top = draw.y - static_cast<float>(font.pixelHeight) * draw.yScale;
        for (float y : {72.0f, 84.0f}) {
            if (std::fabs(top - ScrPlace_ApplyY(&g_scrPlaceFull, y, SCRPLACE_ALIGN_LEFT)) < 0.01f)
                lines.push_back(std::to_string(static_cast<int>(y)) + " " + draw.text);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"72 RB Total: 3", "84 RB State: 0 1 1 0 0 1"}));
}

// With ragdoll_debug at 2 a simulating body hangs from bone 3; back at 0 the hold goes.
TEST_F(RagdollBodiesTest, DebugTwoHangsASimulatingBodyFromBoneThree)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    body->state = BS_SIMULATING;
    for (int i = 0; i < 4; ++i)
        body->bones[i].physObj = PhysTest_MakeBodyObject({0.0f, 10.0f * static_cast<float>(i), 0.0f});
    Dvar_SetInt(ragdoll_debug, 2);
    TestDebug_ClearLines();
    Ragdoll_StepBody(body, 50);
    EXPECT_EQ(TestDebug_LineCount(), 4 * 12); // every bone's box drawn
    TestDebug_ClearLines();
    ASSERT_NE(body->debugHold, nullptr);
    EXPECT_EQ(phys_get_rbc_point_count(), 1);
    EXPECT_TRUE(body->bones[3].physObj->flags & 0x40);
    Dvar_SetInt(ragdoll_debug, 0);
    Ragdoll_StepBody(body, 50);
    EXPECT_EQ(body->debugHold, nullptr);
    EXPECT_EQ(phys_get_rbc_point_count(), 0);
    EXPECT_FALSE(body->bones[3].physObj->flags & 0x40);
}

TEST_F(RagdollBodiesTest, TheHandleMovesToAnotherPoseAndTheBodyRebindsToItsInstance)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    cpose_t corpse = {};
    pose->isRagdoll = true;
    pose->ragdollHandle = handle;
    Ragdoll_TransferHandle(pose, &corpse, 77);
    EXPECT_TRUE(corpse.isRagdoll);
    EXPECT_EQ(corpse.ragdollHandle, handle);
    EXPECT_FALSE(pose->isRagdoll);
    EXPECT_EQ(pose->ragdollHandle, 0);
    EXPECT_EQ(Ragdoll_HandleToBody(handle)->dobj, 77);
    EXPECT_FALSE(Ragdoll_RebindSkeleton(handle)); // entity 77 has no model instance
    Ragdoll_TransferHandle(&corpse, pose, kRagdollEntity);
    Ragdoll_HandleToBody(handle)->bones[1].animBones[0] = 9;
    EXPECT_TRUE(Ragdoll_RebindSkeleton(handle));
    EXPECT_EQ(Ragdoll_HandleToBody(handle)->bones[1].animBones[0], 1);
    const RagdollHandle waiting = Ragdoll_Create(0, 140, false, false);
    EXPECT_FALSE(Ragdoll_RebindSkeleton(waiting)); // still waiting for its skeleton
}

namespace {

// The character in the sample room's collision map, loaded in this process: the build's tunnel
// test traces it, so bodies go all the way to simulating inside one step.
class RagdollRoomTest : public RagdollClientGameTest {
protected:
    std::optional<BspLoadScope> m_scope;
    static constexpr vec3_t kStart = {-80.0f, 80.0f, 60.0f};

    void SetUp() override
    {
        RagdollClientGameTest::SetUp();
        m_scope.emplace();
        m_scope->LoadMap(BspMapBuilder::Room().Write());
        RagdollTest_StandAt(kStart);
    }
    void TearDown() override
    {
        Ragdoll_FreeAllBodies();
        m_scope.reset();
        RagdollClientGameTest::TearDown();
    }
    static vec3_t &Velocity(RagdollBody *body, int bone)
    {
        return reinterpret_cast<vec3_t &>(body->bones[bone].physObj->body->t_vel);
    }
};

} // namespace

TEST_F(RagdollRoomTest, WithFlagFourTheCaptureTakesOneStepAndTheBodiesStartStill)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
    Ragdoll_StepBody(body, 20);
    ASSERT_EQ(body->state, BS_SIMULATING);
    EXPECT_EQ(body->captureMsec, 1);
    for (int bone = 0; bone < 4; ++bone)
        EXPECT_EQ(Vec3Length(Velocity(body, bone)), 0.0f) << bone;
}

// Captures 10 ms apart, 10 units apart: 1000 units a second, clamped to 600; 8 units up in
// 100 ms: 80 up, capped at 50.
TEST_F(RagdollRoomTest, TheTwoCapturesGiveTheBodiesTheirClampedVelocity)
{
    struct Row {
        vec3_t moved;
        int msec;
        vec3_t velocity;
    };
    const Row rows[] = {
        {{10.0f, 0.0f, 0.0f}, 10, {600.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 8.0f}, 100, {0.0f, 0.0f, 50.0f}},
    };
    for (const Row &row : rows) {
        RagdollTest_StandAt(kStart);
        const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
        RagdollBody *body = Ragdoll_HandleToBody(handle);
        Ragdoll_StepBody(body, row.msec);
        ASSERT_EQ(body->state, BS_VELOCITY_CAPTURE);
        vec3_t moved;
        Vec3Add(kStart, row.moved, moved);
        RagdollTest_StandAt(moved);
        Ragdoll_StepBody(body, row.msec);
        ASSERT_EQ(body->state, BS_SIMULATING) << row.msec;
        EXPECT_EQ(body->captureMsec, row.msec);
        for (int bone = 0; bone < 4; ++bone) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(Velocity(body, bone)[c], row.velocity[c], 0.01f) << row.msec << " " << bone;
        }
        Ragdoll_Release(handle);
    }
}

// A floor and a short wall three units in front of the chest: the chest's midpoint lies behind
// it seen from the pelvis, so the chest's body goes 0.8 of the way to where the trace stopped;
// the other bones are clear and the test passes.
TEST_F(RagdollBodiesTest, ABoneBehindAWallIsPulledBackTowardsTheRoot)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("caulk", 0, BSP_ROOM_CONTENTS_SOLID);
    const int floor = map.AddBrush({-512, -512, -16}, {512, 512, 0}, solid);
    const int wall = map.AddBrush({3, -50, 45}, {5, 50, 70}, solid);
    map.AddOneLeafWorld({floor, wall});
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    BspLoadScope scope;
    scope.LoadMap(map.Write());
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
    Ragdoll_StepBody(body, 20);
    ASSERT_EQ(body->state, BS_SIMULATING);
    // From the pelvis (0, 0, 40) to the chest's midpoint (6, 0, 60) the wall is met half way.
    vec3_t position, axis[3];
    Phys_ObjGetTransform(body->bones[1].physObj, position, axis);
    // On that line at 0.8 of the trace's fraction, which stops just short of half way.
    const float placed = position[0] / 6.0f;
    EXPECT_GT(placed, 0.8f * 0.45f);
    EXPECT_LE(placed, 0.8f * 0.5f);
    EXPECT_NEAR(position[2], 40.0f + 20.0f * placed, 0.001f);
    EXPECT_EQ(position[1], 0.0f);
    Phys_ObjGetTransform(body->bones[2].physObj, position, axis);
    EXPECT_EQ(position[2], 40.0f); // the thigh stays where the pose put it
    Ragdoll_FreeAllBodies();
}

// Joint friction rises from 1 to 2 times the definition's over ragdoll_jointlerp_time, as the
// physics' damping (phys_ragdoll_joint_damp_scale times the friction; a swivel's larger one).
TEST_F(RagdollRoomTest, JointFrictionBlendsUpToTwiceTheDefinitionsOverTheLerpTime)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
    Ragdoll_StepBody(body, 20);
    ASSERT_EQ(body->state, BS_SIMULATING);
    const float scale = Dvar_GetFloat(phys_ragdoll_joint_damp_scale);
    body->stateMsec = 1500; // half the default 3000
    Ragdoll_StepBody(body, 20);
    ASSERT_EQ(body->state, BS_SIMULATING);
    EXPECT_FLOAT_EQ(body->joints[2].constraint->m_friction, scale * 0.2f * 1.5f);  // the knee hinge
    EXPECT_FLOAT_EQ(body->joints[0].constraint->m_friction, scale * 0.5f * 1.5f);  // the chest swivel
    body->stateMsec = 6000;
    Ragdoll_StepBody(body, 20);
    EXPECT_FLOAT_EQ(body->joints[2].constraint->m_friction, scale * 0.2f * 2.0f);
}

// At ragdoll_debug 4 every joint of a simulating body is drawn too: each hinge as its yellow
// reference line of 9 units, the swivel with its two bodies' boxes.
TEST_F(RagdollRoomTest, DebugFourDrawsTheJointsOfASimulatingBody)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
    Ragdoll_StepBody(body, 20);
    ASSERT_EQ(body->state, BS_SIMULATING);
    const auto hingeLines = [] {
        int count = 0;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            const float length = std::sqrt((line.end[0] - line.start[0]) * (line.end[0] - line.start[0]) +
                                           (line.end[1] - line.start[1]) * (line.end[1] - line.start[1]) +
                                           (line.end[2] - line.start[2]) * (line.end[2] - line.start[2]));
            if (line.color[0] == 1.0f && line.color[1] == 1.0f && line.color[2] == 0.0f && line.color[3] == 1.0f &&
                std::fabs(length - 9.0f) < 0.001f)
                ++count;
        }
        return count;
    };
    Dvar_SetInt(ragdoll_debug, 1);
    TestDebug_ClearLines();
    Ragdoll_StepBody(body, 20);
    const int geometryOnly = TestDebug_LineCount();
    EXPECT_EQ(hingeLines(), 0);
    Dvar_SetInt(ragdoll_debug, 4);
    TestDebug_ClearLines();
    Ragdoll_StepBody(body, 20);
    Dvar_SetInt(ragdoll_debug, 0);
    EXPECT_EQ(hingeLines(), 2); // the hip and the knee
    // The swivel adds its three axis lines, its star and its two bodies' boxes.
    EXPECT_GT(TestDebug_LineCount(), geometryOnly + 2 + 3 + 2 * 12);
    Ragdoll_StepBody(body, 20);
    EXPECT_EQ(body->debugHold, nullptr);
}

// A limit axis "n" is the zero vector: the physics refuses a hinge about it, and the body is built
// without that joint rather than with one that solves along nothing. A bone paired with itself
// (the commands allow it) makes no self-collision pair.
TEST_F(RagdollRoomTest, AJointAboutTheZeroAxisAndABonePairedWithItselfAreLeftOutOfTheBuild)
{
    RagdollTest_Type("ragdoll_limit 1 1 n 0.1 -10 10");
    RagdollTest_Type("ragdoll_selfpair 1 2 2");
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
    Ragdoll_StepBody(body, 20);
    ASSERT_EQ(body->state, BS_SIMULATING);
    EXPECT_NE(body->joints[0].constraint, nullptr);
    EXPECT_EQ(body->joints[1].constraint, nullptr);
    EXPECT_NE(body->joints[2].constraint, nullptr);
    EXPECT_EQ(phys_get_rbc_ragdoll_count(), 2);
    int pairs = 0;
    for (const broad_phase_explicit_pair *pair = body->selfPairs; pair; pair = pair->m_next)
        ++pairs;
    EXPECT_EQ(pairs, 1); // the thigh and the chest only
    for (int i = 0; i < 8; ++i)
        Phys_RunToTime(Phys_GetTime() + 50);
}

TEST_F(RagdollBodiesTest, AnActorsRagdollGoesToItsCorpseWhichGivesBackTheBodyItHeld)
{
    const vec3_t corpseOrigin = {0.0f, 30.0f, 0.0f};
    cpose_t &corpse = clientGame.Place(77, corpseOrigin).pose;
    const RagdollHandle held = Ragdoll_Create(0, 140, false, false);
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    ASSERT_EQ(Ragdoll_CountBodies(), 2);
    corpse.isRagdoll = true;
    corpse.ragdollHandle = held;

    // An actor without a ragdoll, or numbers naming no entity, leave the corpse's body.
    Ragdoll_TransferToCorpse(0, kRagdollEntity, 77);
    Ragdoll_TransferToCorpse(0, 1023, 77);
    pose->isRagdoll = true;
    pose->ragdollHandle = handle;
    Ragdoll_TransferToCorpse(0, kRagdollEntity, -1);
    Ragdoll_TransferToCorpse(0, kRagdollEntity, kRagdollEntity);
    EXPECT_EQ(corpse.ragdollHandle, held);
    EXPECT_EQ(pose->ragdollHandle, handle);
    EXPECT_EQ(Ragdoll_CountBodies(), 2);

    Ragdoll_TransferToCorpse(0, kRagdollEntity, 77);
    EXPECT_TRUE(corpse.isRagdoll);
    EXPECT_EQ(corpse.ragdollHandle, handle);
    EXPECT_EQ(Ragdoll_HandleToBody(handle)->dobj, 77);
    EXPECT_FALSE(pose->isRagdoll);
    EXPECT_EQ(pose->ragdollHandle, 0);
    EXPECT_EQ(Ragdoll_CountBodies(), 1) << "the body the corpse held is given back";
}
