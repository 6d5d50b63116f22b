#pragma once
// What the ragdoll tests share: the ragdoll start-up over the engine core (commands, dvars, the
// command buffer) with its prints captured, and the definition commands typed as console lines.
#include <gtest/gtest.h>

#include <string>

#include "qcommon/cmd.h"
#include "ragdoll/ragdoll.h"
#include "support/engine_env.h"
#include "win32/win_threads.h"

// Runs one console line through the command buffer, as "exec ragdoll.cfg" runs its lines.
inline void RagdollTest_Type(const std::string &line)
{
    Cbuf_ExecuteBuffer((line + "\n").c_str(), 0, 0, nullptr);
}

class RagdollDefsTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        Sys_InitMainThread();
        if (!Ragdoll_IsInitialised())
            Ragdoll_Init();
        RagdollTest_Type("ragdoll_clear 0");
        RagdollTest_Type("ragdoll_clear 1");
    }
    void TearDown() override { Ragdoll_Shutdown(); }

    static const RagdollDef &Def(int index) { return *Ragdoll_GetDef(index); }
    // A valid bone line of definition def: names, radius 3, mass 1000 (1 after scaling).
    static std::string BoneLine(int def, const std::string &a, const std::string &b, int parent,
                                const std::string &geom = "cap", const std::string &mass = "1000")
    {
        return "ragdoll_bone " + std::to_string(def) + " " + a + " " + b + " 3 0 " + mass + " 0.5 " +
               std::to_string(parent) + " 0 " + geom + " 0";
    }
};

// ---------------------------------------------------------------------------------------------
// A client game with one character: entity kRagdollEntity in the client game's records, standing
// on nothing, with a model instance of five bones (pelvis at the entity's origin, chest and head
// above, knee and foot below) that the client game's own bone evaluation poses. Definition 1 holds
// the four-bone ragdoll of that character. Local client 0 is active; the client game's view looks
// along +x from the origin unless a test moves it, and the renderer's camera view has no planes,
// so nothing lies outside it until a test gives it one.
#include <cstring>
#include <vector>

#include "cgame/cg_main.h"
#include "client/cl_skel.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_dpvs.h"
#include "qcommon/com_dobj.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cg_world_fixture.h"
#include "support/phys_game_world.h"
#include "support/ragdoll_character.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim_test_support.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

// Four bones: the trunk, the chest up, the thigh and the shin (bone 3, the longer capsule).
inline void RagdollTest_TypeCharacterDef()
{
    for (const char *line : {
             "ragdoll_clear 1",
             "ragdoll_bone 1 rd_pelvis rd_chest 4 0 10000 0.5 -1 0 cap 0",
             "ragdoll_bone 1 rd_chest rd_head 3 0 5000 0.5 0 0 cap 0",
             "ragdoll_bone 1 rd_pelvis rd_knee 3 0 8000 0.5 0 0 cap 0",
             "ragdoll_bone 1 rd_knee rd_foot 2 0 4000 0.5 2 0 cap 0",
             "ragdoll_joint 1 1 swivel",
             "ragdoll_limit 1 0 x 0.5 -30 30",
             "ragdoll_limit 1 0 y 0.5 -20 20",
             "ragdoll_joint 1 2 hinge",
             "ragdoll_joint 1 3 hinge",
             "ragdoll_limit 1 2 y 0.2 0 120",
             "ragdoll_selfpair 1 1 3",
         })
        RagdollTest_Type(line);
}

// The client game's character over the physics world of the client start-up, with no map: bodies
// get as far as the pose capture (the build's tunnel test traces the world: see the end-to-end
// tests), and frozen bodies wake with their physics.
class RagdollClientGameTest : public XAnimTest {
protected:
    PhysGameWorld world;
    RagdollTestModel character;
    CgWorldFixture clientGame;
    cpose_t *pose = nullptr;

    void SetUp() override
    {
        XAnimTest::SetUp();
        world.Start();
        Com_InitDObj();
        const vec3_t origin = {0.0f, 0.0f, 40.0f};
        character.Make(clientGame, origin);
        pose = &RagdollTest_Pose();
        CL_LocalClient_SetFlags(0, LCF_ACTIVE);
        RagdollTest_SetView(clientGame, 0.0f, 0.0f, 0.0f);
        if (!Ragdoll_IsInitialised())
            Ragdoll_Init();
        Ragdoll_ClientInit();
        RagdollTest_TypeCharacterDef();
    }
    void TearDown() override
    {
        Dvar_SetInt(ragdoll_max_simulating, 16);
        Ragdoll_Shutdown();
        EXPECT_EQ(Phys_ObjListCount(), 0);
        dpvsGlob.views[0][SCENE_VIEW_CAMERA].frustumPlaneCount = 0;
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        character.Free(clientGame);
        Com_ShutdownDObj();
        world.Stop();
        XAnimTest::TearDown();
    }

    static RagdollBody *Body(RagdollHandle handle) { return Ragdoll_HandleToBody(handle); }
};
