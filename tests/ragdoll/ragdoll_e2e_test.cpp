// End to end on the sample map: the loopback server's start-up has run the ragdoll start-up, and
// its main-loop frames step the physics and with it every ragdoll. With the client game's
// character standing in the room, a ragdoll body captures the pose, builds its capsules and
// joints, falls to the floor and freezes there.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "physics/phys_test_support.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_world.h"
#include "qcommon/common.h"
#include "ragdoll/ragdoll_test_support.h"
#include "server/sv_main.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "xanim/dobj.h"

namespace {

struct RagdollRoom {
    FilesTestFileSystem fs;
    RagdollTestModel character;
    std::optional<CgWorldFixture> clientGame; // goes first, with the model instance of the character

    void Start(float x, float y, float z)
    {
        PhysTest_StartMainLoopWithSampleMap(fs);
        DObj_InitStrings(); // the client game's model instances' strings
        clientGame.emplace();
        const vec3_t origin = {x, y, z};
        character.Make(*clientGame, origin);
        RagdollTest_SetView(*clientGame, x, y, z);
        Ragdoll_ClientInit();
        RagdollTest_TypeCharacterDef();
    }
    // One main-loop frame of 50 ms; true when the physics stepped in it.
    static bool Frame()
    {
        const int before = Phys_GetTime();
        EngineEnv_SetNow(EngineEnv_Now() + 50);
        Com_Frame();
        SV_WaitServer();
        return Phys_GetTime() != before;
    }
};

float CapsuleLengthX(physObjId obj)
{
    gjk_base_t *geom = obj->m_gjk_geom_list.m_head;
    geom->update_local_aabb();
    return geom->get_aabb_max().x - geom->get_aabb_min().x;
}

} // namespace

TEST(RagdollEndToEnd, TheLoopbackServerStartedTheRagdollsAndStepsNoBody)
{
    InChild([] {
        FilesTestFileSystem fs;
        PhysTest_StartMainLoopWithSampleMap(fs);
        EXPECT_TRUE(Ragdoll_IsInitialised());
        EXPECT_NE(Cmd_FindCommand("ragdoll_bone"), nullptr);
        EXPECT_FALSE(Ragdoll_IsClientInitialised());
        int steps = 0;
        for (int frame = 0; frame < 10; ++frame)
            steps += RagdollRoom::Frame();
        EXPECT_GE(steps, 3);
        EXPECT_EQ(Ragdoll_CountBodies(), 0);
    });
}

TEST(RagdollEndToEnd, ABodyFallsToTheFloorAndFreezes)
{
    InChild([] {
        RagdollRoom room;
        // The pelvis 60 units up: the foot hangs 22 above the floor.
        room.Start(-80.0f, 80.0f, 60.0f);
        const int objectsBefore = Phys_ObjListCount();
        const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
        ASSERT_NE(handle, 0);
        RagdollBody *body = Ragdoll_HandleToBody(handle);
        EXPECT_EQ(body->state, BS_VELOCITY_CAPTURE);

        // Frames until it simulates: the two captures, then the build and the tunnel test.
        for (int frame = 0; frame < 20 && body->state != BS_SIMULATING; ++frame)
            RagdollRoom::Frame();
        ASSERT_EQ(body->state, BS_SIMULATING);
        EXPECT_EQ(Phys_ObjListCount(), objectsBefore + 4);
        EXPECT_NE(body->bpGroup, nullptr);
        EXPECT_NE(body->selfPairs, nullptr);
        // Bone 3's capsule is 4 units longer than its bones lie apart (18), plus both caps.
        EXPECT_FLOAT_EQ(body->bones[3].length, 18.0f);
        EXPECT_NEAR(CapsuleLengthX(body->bones[3].physObj), 18.0f + 4.0f + 2.0f * 2.0f, 0.01f);
        EXPECT_NEAR(CapsuleLengthX(body->bones[2].physObj), 20.0f + 2.0f * 3.0f, 0.01f);
        // The hinge without limits took the default one into the definition.
        const RagdollJointDef &hinge = Ragdoll_GetDef(1)->joints[1];
        EXPECT_EQ(hinge.numLimits, 1);
        EXPECT_EQ(hinge.axes[0][2], 1.0f);
        EXPECT_FLOAT_EQ(hinge.minAngle[0], -1.5707964f);
        EXPECT_NE(body->joints[0].constraint, nullptr);
        EXPECT_NE(body->joints[1].constraint, nullptr);
        EXPECT_NE(body->joints[2].constraint, nullptr);

        // Every physics step reaches the body: its clock keeps up with the world's.
        const int simulatingSince = Phys_GetTime() - body->stateMsec;
        float lowest = 1e9f;
        int frames = 0;
        for (; frames < 400 && body->state == BS_SIMULATING; ++frames) {
            RagdollRoom::Frame();
            if (body->state == BS_SIMULATING) {
                EXPECT_EQ(simulatingSince + body->stateMsec, Phys_GetTime());
            }
            lowest = std::fmin(lowest, Ragdoll_CurrentOrientations(body)[0].origin[2]);
        }
        ASSERT_EQ(body->state, BS_FROZEN) << frames;
        // It froze from rest, not from the life limit.
        EXPECT_LT(Phys_GetTime() - simulatingSince, 9000);
        EXPECT_EQ(Phys_ObjListCount(), objectsBefore);
        EXPECT_EQ(body->bpGroup, nullptr);
        vec3_t position;
        Ragdoll_GetPosition(handle, position);
        EXPECT_LT(position[2], 20.0f); // on the floor
        EXPECT_GT(position[2], -1.0f);
        EXPECT_LT(lowest, 20.0f);

        // The frozen pose still reaches the skeleton, and no bone another writer claimed.
        cpose_t &pose = RagdollTest_Pose();
        pose.isRagdoll = true;
        pose.ragdollHandle = handle;
        // A new frame: a new skeleton with empty bit sets.
        DObj *obj = RagdollTestModel::Obj();
        CL_StartSkelFrame(0);
        uint32_t wanted[DOBJ_PART_BITS_WORDS] = {};
        for (int bone = 0; bone < 4; ++bone)
            wanted[bone >> 5] |= 0x80000000u >> (bone & 31);
        DObjAnimMat *skel = nullptr;
        ASSERT_EQ(CL_GetDObjSkeleton(obj, wanted, &skel), 0);
        ASSERT_TRUE(DObjClaimFinalBone(obj, wanted, 3)); // someone else's knee
        skel[3].trans[2] = 1234.0f;
        Ragdoll_ApplyToSkeleton(&pose, obj, wanted);
        EXPECT_EQ(skel[0].trans[2], position[2]);
        EXPECT_EQ(skel[3].trans[2], 1234.0f);
        EXPECT_FLOAT_EQ(skel[1].transWeight * Vec4LengthSq(skel[1].quat), 2.0f);

        // A kill-camera handle of -1 is none: the entity's own body still drives the skeleton.
        pose.killcamRagdollHandle = -1;
        CL_StartSkelFrame(0);
        skel = nullptr;
        ASSERT_EQ(CL_GetDObjSkeleton(obj, wanted, &skel), 0);
        skel[0].trans[2] = -555.0f;
        Ragdoll_ApplyToSkeleton(&pose, obj, wanted);
        EXPECT_EQ(skel[0].trans[2], position[2]);
        pose.killcamRagdollHandle = 0;

        Ragdoll_Release(handle);
        EXPECT_EQ(Ragdoll_CountBodies(), 0);
    });
}

// A definition change while a body simulates rebuilds it from the pose, with no rigid body left
// over from the first build.
TEST(RagdollEndToEnd, ADefinitionChangeRebuildsASimulatingBodyWithoutLeakingItsPhysics)
{
    InChild([] {
        RagdollRoom room;
        room.Start(-80.0f, 80.0f, 60.0f);
        const int objectsBefore = Phys_ObjListCount();
        const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
        RagdollBody *body = Ragdoll_HandleToBody(handle);
        for (int frame = 0; frame < 20 && body->state != BS_SIMULATING; ++frame)
            RagdollRoom::Frame();
        ASSERT_EQ(body->state, BS_SIMULATING);
        RagdollTest_Type("ragdoll_selfpair 1 0 2");
        EXPECT_EQ(body->state, BS_VELOCITY_CAPTURE);
        EXPECT_EQ(Phys_ObjListCount(), objectsBefore);
        for (int frame = 0; frame < 20 && body->state != BS_SIMULATING; ++frame)
            RagdollRoom::Frame();
        ASSERT_EQ(body->state, BS_SIMULATING);
        EXPECT_EQ(Phys_ObjListCount(), objectsBefore + 4);
        // Fewer bones now: the body's counts follow the definition.
        RagdollTest_Type("ragdoll_clear 1");
        EXPECT_EQ(body->numBones, 0);
        EXPECT_EQ(Phys_ObjListCount(), objectsBefore);
        Ragdoll_Release(handle);
    });
}

TEST(RagdollEndToEnd, ARootSegmentInSolidBothWaysFailsTheTunnelTestAndStaysAnimated)
{
    InChild([] {
        RagdollRoom room;
        room.Start(-80.0f, 80.0f, -8.0f); // the pelvis inside the floor
        const int objectsBefore = Phys_ObjListCount();
        const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
        RagdollBody *body = Ragdoll_HandleToBody(handle);
        Ragdoll_SetFlags(handle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
        EngineEnv_SetDvar(ragdoll_dump_anims, 1);
        EnginePrintCapture prints;
        for (int frame = 0; frame < 4 && body->state != BS_NONE; ++frame)
            RagdollRoom::Frame();
        EXPECT_EQ(body->state, BS_NONE);
        EXPECT_TRUE(prints.Saw("Ragdoll initial state in solid, using regular anim. Pos (-80 80 -8)\n"))
            << prints.Text();
        EXPECT_EQ(Phys_ObjListCount(), objectsBefore);
        Ragdoll_Release(handle);
    });
}

