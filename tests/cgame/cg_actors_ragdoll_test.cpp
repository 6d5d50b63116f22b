// An actor on a running ragdoll whose model instance is rebuilt: the body takes its bones from the
// new instance.
#include <gtest/gtest.h>

#include <cstdio>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "ragdoll/ragdoll.h"
#include "ragdoll/ragdoll_test_support.h"
#include "server/sv_game.h"
#include "universal/com_filedata.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kActorNum = 2;
constexpr char kLegs[] = "cg_actor_ragdoll_legs";

// The attachment's registration lives until the hunk is cleared; its model lives on past that.
InMemoryModel &Legs()
{
    static InMemoryModel *legs = new InMemoryModel(1, kLegs);
    return *legs;
}

class CgActorRagdollTest : public RagdollClientGameTest {
protected:
    void SetUp() override
    {
        RagdollClientGameTest::SetUp();
        CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
        cg.snap = &cg.activeSnapshots[0];
        cg.nextSnap = &cg.activeSnapshots[1];
        cg.snap->serverTime = 1000;
        cg.nextSnap->serverTime = 1050;
        cg.time = 1025;

        m_useFastFile = Dvar_FindByName("useFastFile");
        if (!m_useFastFile)
            m_useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
        m_savedUseFastFile = Dvar_GetBool(m_useFastFile);
        Dvar_SetBool(m_useFastFile, false);
        Legs().NameBones({"rd_foot"});
        if (!Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL, kLegs))
            Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, kLegs, Legs().Get(), SV_AllocXModelPrecache);

        // The body model has no foot: the ragdoll's shin finds its end bone only on the legs.
        m_body.NameBones({"rd_pelvis", "rd_chest", "rd_head", "rd_knee"}, 1, {0, 1, 0});
        CG_GetLocalClientStatics(0)->gameModels[1] = m_body.Get();
        Load("idle", XAnimFileWriter().Frames(11));
        m_tree = XAnimCreateTree(FlatList({"idle"}), XAnimTestTreeAlloc);
        CG_GetLocalClientGlobals(0)->actorinfo[kActorNum].pAnimTree = m_tree;
    }
    void TearDown() override
    {
        cg_actor_info_t &info = CG_GetLocalClientGlobals(0)->actorinfo[kActorNum];
        info.attachModelNames[0][0] = info.attachTagNames[0][0] = 0;
        Com_SafeClientDObjFree(kRagdollEntity, 0);
        XAnimFreeTree(m_tree, XAnimTestTreeFree);
        Dvar_SetBool(m_useFastFile, m_savedUseFastFile);
        m_body.ReleaseNames();
        Legs().ReleaseNames();
        RagdollClientGameTest::TearDown();
    }

    // The actor built over the body model, then placed on a ragdoll trajectory: its body starts.
    centity_t *ActorOnRagdoll()
    {
        centity_t *actor = CG_GetEntity(0, kRagdollEntity);
        actor->nextState.number = kRagdollEntity;
        actor->nextState.eType = ET_ACTOR;
        actor->nextState.index = 1;
        actor->nextState.lerp.u.actor.index.actorNum = kActorNum;
        actor->nextState.lerp.u.actor.enemy = ENTITYNUM_NONE;
        actor->prevState.u.actor.enemy = ENTITYNUM_NONE;
        actor->flags |= CENT_FLAG_NEXT_VALID;
        CG_ActorNewSnapshot(0, actor);
        EXPECT_EQ(DObjGetModel(Com_GetClientDObj(kRagdollEntity, 0), 0), m_body.Get());
        actor->prevState.pos.trType = TR_RAGDOLL;
        actor->nextState.lerp.pos.trType = TR_RAGDOLL;
        CG_CalcEntityLerpPositions(0, actor);
        EXPECT_TRUE(actor->pose.isRagdoll);
        return actor;
    }

    InMemoryModel m_body{4, "cg_actor_ragdoll_body"};
    XAnimTree *m_tree = nullptr;
    const dvar_t *m_useFastFile = nullptr;
    bool m_savedUseFastFile = true;
};

uint8_t BoneIndex(const DObj *obj, const char *name)
{
    uint8_t index = DOBJ_BONE_NOT_LOOKED_UP;
    EXPECT_TRUE(DObjGetBoneIndex(obj, SL_FindString(name), &index)) << name;
    return index;
}

TEST_F(CgActorRagdollTest, ARebuiltActorsRunningRagdollTakesItsBonesFromTheNewInstance)
{
    centity_t *actor = ActorOnRagdoll();
    RagdollBody *body = Body(actor->pose.ragdollHandle);
    ASSERT_NE(body, nullptr);
    ASSERT_GT(body->state, BS_WAIT_FOR_SKELETON) << "the body has its skeleton";
    ASSERT_EQ(+body->bones[3].animBones[0], 255) << "no foot yet: the shin is unbound";

    // The legs come on the knee: the instance is rebuilt with them.
    cg_actor_info_t &info = CG_GetLocalClientGlobals(0)->actorinfo[kActorNum];
    std::snprintf(info.attachModelNames[0], sizeof(info.attachModelNames[0]), "%s", kLegs);
    std::snprintf(info.attachTagNames[0], sizeof(info.attachTagNames[0]), "rd_knee");
    info.newModels = 1;
    CG_ActorNewSnapshot(0, actor);
    const DObj *rebuilt = Com_GetClientDObj(kRagdollEntity, 0);
    ASSERT_EQ(DObjGetNumModels(rebuilt), 2);
    ASSERT_EQ(DObjGetModel(rebuilt, 1), Legs().Get());
    EXPECT_EQ(Body(actor->pose.ragdollHandle), body) << "the same body runs on";
    const struct {
        int bone;
        const char *from;
        const char *to;
    } bones[] = {{0, "rd_pelvis", "rd_chest"}, {1, "rd_chest", "rd_head"}, {2, "rd_pelvis", "rd_knee"},
                 {3, "rd_knee", "rd_foot"}};
    for (const auto &b : bones) {
        EXPECT_EQ(+body->bones[b.bone].animBones[0], +BoneIndex(rebuilt, b.from)) << b.bone;
        EXPECT_EQ(+body->bones[b.bone].animBones[1], +BoneIndex(rebuilt, b.to)) << b.bone;
    }
}

// Rebuilt over a model without the body's bones, the body would read bone indices of the old
// instance past the new skeleton: it is let go, and the next placement starts one that waits.
TEST_F(CgActorRagdollTest, ARagdollThatCannotFindItsBonesInTheRebuiltInstanceIsLetGo)
{
    centity_t *actor = ActorOnRagdoll();
    ASSERT_GT(Body(actor->pose.ragdollHandle)->state, BS_WAIT_FOR_SKELETON);
    InMemoryModel pelvis{1, "cg_actor_ragdoll_pelvis"};
    pelvis.NameBones({"rd_pelvis"});
    CG_GetLocalClientStatics(0)->gameModels[1] = pelvis.Get();
    CG_ActorNewSnapshot(0, actor);
    ASSERT_EQ(DObjGetNumBones(Com_GetClientDObj(kRagdollEntity, 0)), 1);
    EXPECT_EQ(actor->pose.ragdollHandle, 0);
    EXPECT_EQ(Ragdoll_CountBodies(), 0);

    CG_CalcEntityLerpPositions(0, actor);
    ASSERT_NE(actor->pose.ragdollHandle, 0);
    EXPECT_EQ(Body(actor->pose.ragdollHandle)->state, BS_WAIT_FOR_SKELETON);
    Com_SafeClientDObjFree(kRagdollEntity, 0);
    pelvis.ReleaseNames();
}

} // namespace
