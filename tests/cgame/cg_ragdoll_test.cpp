// Entities on a ragdoll trajectory get their body once as the frame places them, drop it when
// they say it has settled, and the local player's own corpse under the kill camera gets the kill
// camera's body.
#include <gtest/gtest.h>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_players.h"
#include "bgame/bg_state.h"
#include "qcommon/com_dobj.h"
#include "cgame/cg_ragdoll.h"
#include "ragdoll/ragdoll.h"
#include "ragdoll/ragdoll_test_support.h"
#include "support/cg_harness.h"

namespace {

// Doubles as the entity's index and as the model instance number that its body is expected to
// report.
constexpr int kCorpse = 20;
constexpr int kLocalClient = 2;

class CgRagdollTest : public RagdollClientGameTest {
protected:
    void SetUp() override
    {
        RagdollClientGameTest::SetUp();
        CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
        // Time 1025 lies halfway between the snapshots: (1025 - 1000) / (1050 - 1000) = 0.5.
        cg.snap = &cg.activeSnapshots[0];
        cg.nextSnap = &cg.activeSnapshots[1];
        cg.snap->serverTime = 1000;
        cg.nextSnap->serverTime = 1050;
        cg.time = 1025;
        cg.clientNum = kLocalClient;
    }
    // Each call hands back the same entity slot and sets only the fields below. Ragdoll handles
    // and flags keep their earlier values, so a test that calls it twice has to clear the handles
    // in between.
    static centity_t *Corpse(int ownerClient)
    {
        centity_t *cent = CG_GetEntity(0, kCorpse);
        cent->nextState.number = kCorpse;
        cent->nextState.eType = ET_PLAYER_CORPSE;
        cent->nextState.clientNum = static_cast<uint8_t>(ownerClient);
        // Both ends of the interpolation are put on the ragdoll trajectory, so the entity does not
        // change trajectory type between the snapshots.
        cent->prevState.pos.trType = TR_RAGDOLL;
        cent->nextState.lerp.pos.trType = TR_RAGDOLL;
        return cent;
    }
};

TEST_F(CgRagdollTest, PlacingTheEntityStartsItsBodyOnceAndASettledOneIsDropped)
{
    centity_t *cent = Corpse(7);
    CG_CalcEntityLerpPositions(0, cent);
    // A handle of 0 means no body, so the saved value tells a kept body from one that was started
    // again.
    const int32_t handle = cent->pose.ragdollHandle;
    ASSERT_NE(0, handle);
    EXPECT_TRUE(cent->pose.isRagdoll);
    EXPECT_EQ(0, cent->pose.killcamRagdollHandle);
    EXPECT_EQ(kCorpse, Body(handle)->dobj) << "the body is bound to the entity's model instance";
    CG_CalcEntityLerpPositions(0, cent);
    EXPECT_EQ(handle, cent->pose.ragdollHandle);
    EXPECT_EQ(1, Ragdoll_CountBodies()) << "a held body is not started again";

    // The flag is raised by hand here; the next placement is what lets go of the body and zeroes
    // the handle.
    cent->flags |= CENT_FLAG_RAGDOLL_SETTLED;
    CG_CalcEntityLerpPositions(0, cent);
    EXPECT_EQ(0, cent->pose.ragdollHandle);
    EXPECT_EQ(0, Ragdoll_CountBodies());
}

TEST_F(CgRagdollTest, TheLocalPlayersOwnCorpseUnderTheKillCameraTakesTheKillCamerasBody)
{
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    cg.inKillCam = 1;
    cg.killCamEntityType = 1;
    // Without an active kill camera the first case below could not tell the two handles apart.
    ASSERT_TRUE(CG_IsKillCamActive(0));
    struct Case {
        const char *what;
        int owner;
        bool killCamBody;
    };
    // Owner 2 equals cg.clientNum from SetUp and owner 7 does not; the two corpses differ in
    // nothing else.
    const Case cases[] = {
        {"the local player's corpse", kLocalClient, true},
        {"another player's corpse", 7, false},
    };
    for (const Case &c : cases) {
        centity_t *cent = Corpse(c.owner);
        CG_UpdateRagdoll(cent, 0);
        // The two checks together demand exactly one body: the handle that is not expected must
        // stay 0.
        EXPECT_EQ(c.killCamBody, cent->pose.killcamRagdollHandle != 0) << c.what;
        EXPECT_EQ(!c.killCamBody, cent->pose.ragdollHandle != 0) << c.what;
        // Both cases share entity 20. A kill camera handle left from the first would still be
        // non-zero in the second, where 0 is expected.
        for (int32_t *handle : {&cent->pose.ragdollHandle, &cent->pose.killcamRagdollHandle}) {
            if (*handle)
                Ragdoll_Release(*handle);
            *handle = 0;
        }
    }
    cg.inKillCam = 0;
    cg.killCamEntityType = KC_NO_ENTITY;
}

TEST(CgRagdollStartUp, TheBodiesSimulateWhileAClientGameRuns)
{
    {
        // The inner block destroys the harness before the last check, which looks at the state
        // after unloading.
        CgHarness harness;
        harness.Init(0);
        EXPECT_TRUE(Ragdoll_IsClientInitialised());
    }
    EXPECT_FALSE(Ragdoll_IsClientInitialised()) << "the client game unloaded";
}

} // namespace

namespace {

class CgPlayerBodyRagdollTest : public RagdollClientGameTest {};

// A player's or corpse's body made again through the shared game's model hook takes its running
// ragdoll with it: the body binds to the new instance's bones.
TEST_F(CgPlayerBodyRagdollTest, ARebuiltBodyRebindsItsRunningRagdoll)
{
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
    ASSERT_NE(handle, 0);
    ASSERT_GT(Body(handle)->state, BS_WAIT_FOR_SKELETON);
    pose->isRagdoll = 1;
    pose->ragdollHandle = handle;
    // The 9 differs from the 1 expected below, so that check passes only if the rebuild writes the
    // bone number again.
    Body(handle)->bones[1].animBones[0] = 9; // bound to the old instance's bone numbers
    bgs_t &bgs = CG_GetLocalClientGlobals(0)->bgs;
    // The hooks go in first because the rebuild below is called through bgs.createDObj.
    CG_BindPlayerModelHooks(&bgs);
    Com_SafeClientDObjFree(kRagdollEntity, 0);
    DObjModel model = {};
    model.model = character.model.Get();
    ASSERT_NE(bgs.createDObj(&model, 1, nullptr, kRagdollEntity, 0, nullptr), nullptr);
    // An unchanged handle shows that the running body was kept and not replaced by a new one.
    EXPECT_EQ(pose->ragdollHandle, handle);
    EXPECT_EQ(Body(handle)->bones[1].animBones[0], 1) << "rd_chest of the new instance";
    Ragdoll_Release(handle);
    pose->isRagdoll = 0;
    pose->ragdollHandle = 0;
}

} // namespace
