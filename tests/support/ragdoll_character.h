#pragma once
// The character the ragdoll tests and the ragdoll fuzz target give the client game: entity
// kRagdollEntity with a model instance of five bones (pelvis at the entity's origin, chest and
// head above, knee and foot below) that the client game's own bone evaluation poses, standing on
// nothing. Free of GoogleTest.
#include "cgame/cg_main.h"
#include "client/cl_skel.h"
#include "qcommon/com_dobj.h"
#include "support/cg_world_fixture.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

constexpr int kRagdollEntity = 40;

inline void RagdollTest_SetView(CgWorldFixture &clientGame, float x, float y, float z)
{
    const vec3_t origin = {x, y, z};
    const vec3_t forward = {1.0f, 0.0f, 0.0f};
    clientGame.SetView(origin, forward);
}

// The character's pose, its entity's in the client game's records.
inline cpose_t &RagdollTest_Pose()
{
    return CG_GetEntity(0, kRagdollEntity)->pose;
}

// The character stands at the place as the next frame sees it: a new skeleton frame, so its bones
// are worked out again from the pose.
inline void RagdollTest_StandAt(const vec3_t origin)
{
    Vec3Copy(origin, RagdollTest_Pose().origin);
    CL_StartSkelFrame(0);
}

// The character's model and its entity in the client game.
class RagdollTestModel {
public:
    InMemoryModel model{5, "ragdoll_test_model"};

    // Places the character at the origin with its model instance, in the fixture's records.
    void Make(CgWorldFixture &clientGame, const vec3_t origin)
    {
        model.NameBones({"rd_pelvis", "rd_chest", "rd_head", "rd_knee", "rd_foot"}, 1, {0, 1, 0, 3});
        model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 20.0f});
        model.Local(2, {0, 0, 0, 32767}, {0.0f, 0.0f, 12.0f});
        model.Local(3, {0, 0, 0, 32767}, {0.0f, 0.0f, -20.0f});
        model.Local(4, {0, 0, 0, 32767}, {0.0f, 0.0f, -18.0f});
        const float heights[5] = {0.0f, 20.0f, 32.0f, -20.0f, -38.0f};
        for (int i = 0; i < 5; ++i)
            model.Get()->basePose[i].trans[2] = heights[i];
        centity_t &cent = clientGame.Place(kRagdollEntity, origin);
        cent.nextState.groundEntityNum = 1023;
        clientGame.GiveModel(kRagdollEntity, model.Get());
        RagdollTest_StandAt(origin);
    }
    static DObj *Obj() { return Com_GetClientDObj(kRagdollEntity, 0); }
    void Free(CgWorldFixture &clientGame)
    {
        clientGame.Remove(kRagdollEntity);
        model.ReleaseNames();
    }
};

