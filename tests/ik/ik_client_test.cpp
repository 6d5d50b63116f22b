// IK of the client game's instances: with a pool of states for local client 0, the client game's
// skeleton evaluation of a player's instance claims a state and runs the pass, and the imports read
// the client game's records: the entity's flags and place, the predicted player state of the
// player it predicts or follows, the snapshots' motion of the others; the follow and left-hand
// conditions are the client's alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "bgame/bg_pmove.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_snapshot.h"
#include "client/cl_skel.h"
#include "ik/ik_import.h"
#include "ik/ik_layers.h"
#include "ik/ik_system.h"
#include "qcommon/com_dobj.h"
#include "qcommon/common.h"
#include "support/cg_world_fixture.h"
#include "support/engine_env.h"
#include "support/ik_player_model.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xanim_test_support.h"

namespace {

constexpr int kPlayer = 3;

class IKClientTest : public XAnimTest {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        XAnimTest::SetUp();
        Com_InitDObj();
        if (!g_ikSystem.bInitialized)
            IK_Init();
        m_model.emplace();
        m_world.emplace();
        m_pool = std::make_unique<IKState[]>(IK_STATE_POOL_SIZE);
        IK_SetStatePool(m_pool.get(), 0);
        m_savedFrame = com_frameCount;
        CgameGlobals &glob = m_world->Globals();
        m_savedPs = glob.predictedPlayerState;
        m_savedSnaps[0] = glob.snap;
        m_savedSnaps[1] = glob.nextSnap;
        std::memcpy(&m_savedCent, CG_GetEntity(0, kPlayer), sizeof(m_savedCent));
        glob.predictedPlayerState.clientNum = 0; // the local player is someone else
        const vec3_t origin = {100.0f, 50.0f, 0.0f};
        centity_t &cent = m_world->Place(kPlayer, origin);
        cent.nextState.eType = ET_PLAYER;
        cent.nextState.groundEntityNum = 1022;
        cent.nextState.lerp.eFlags = 0;
        cent.nextState.lerp.eFlags2 = 0;
        cent.pose.isRagdoll = 0;
        m_world->GiveModel(kPlayer, m_model->Get());
    }
    void TearDown() override
    {
        IK_SetStatePool(nullptr, 0);
        CgameGlobals &glob = m_world->Globals();
        glob.predictedPlayerState = m_savedPs;
        glob.snap = m_savedSnaps[0];
        glob.nextSnap = m_savedSnaps[1];
        // The instance goes with the fixture; the record as it was before.
        Com_SafeClientDObjFree(kPlayer, 0);
        std::memcpy(CG_GetEntity(0, kPlayer), &m_savedCent, sizeof(m_savedCent));
        m_world.reset();
        m_model->ReleaseNames();
        m_model.reset();
        com_frameCount = m_savedFrame;
        Com_ShutdownDObj();
        XAnimTest::TearDown();
    }

    static DObj *Obj() { return Com_GetClientDObj(kPlayer, 0); }
    static centity_t &Cent() { return *CG_GetEntity(0, kPlayer); }
    IKState *State() { return &m_pool[kPlayer]; }
    CgameGlobals &Globals() { return m_world->Globals(); }

    // One client frame: the IK timing follows the client game's time, and the client game works
    // out the whole skeleton afresh; its model-space positions.
    std::vector<float> Frame(int time)
    {
        ++com_frameCount;
        IK_BeginFrame(time, 0);
        CL_StartSkelFrame(0);
        uint32_t all[DOBJ_PART_BITS_WORDS] = {};
        for (int bone = 0; bone < Obj()->numBones; ++bone)
            DObjPartBitsSet(all, bone);
        const DObjAnimMat *skel = CG_DObjCalcPose(&Cent().pose, Obj(), all);
        std::vector<float> out;
        if (skel) {
            for (int bone = 0; bone < IKBONE_COUNT; ++bone)
                out.insert(out.end(), skel[bone].trans, skel[bone].trans + 3);
        }
        return out;
    }
    int Frames(int from, int count)
    {
        int time = from;
        for (int i = 0; i < count; ++i, time += 50)
            Frame(time);
        return time - 50;
    }
    static void SetDvar(IKDvar dvar, bool on) { Dvar_SetBool(g_ikSystem.dvars[dvar], on); }

    std::optional<CgWorldFixture> m_world;
    std::optional<IKPlayerModel> m_model;
    std::unique_ptr<IKState[]> m_pool;
    int m_savedFrame = 0;
    player_state_t m_savedPs = {};
    snapshot_t *m_savedSnaps[2] = {};
    centity_t m_savedCent;
};

// The client game's own evaluation of the player's instance claims the state of its client slot
// in the client pool and the pass moves the skeleton ("ik_foot_test" lifts the feet).
TEST_F(IKClientTest, AClientPlayersInstanceGetsAStateAndItsFeetMove)
{
    SetDvar(IKDVAR_FOOT_TEST, true);
    SetDvar(IKDVAR_ENABLE, false);
    const std::vector<float> animated = Frame(1000);
    SetDvar(IKDVAR_ENABLE, true);
    ASSERT_FALSE(animated.empty());
    const int time = Frames(1050, 4);
    EXPECT_TRUE(State()->inUse);
    EXPECT_FALSE(State()->isServer);
    EXPECT_EQ(0, State()->localClientIndex);
    EXPECT_EQ(State(), Obj()->ikState);
    EXPECT_TRUE(DObjIsIKActive(Obj()));
    EXPECT_NE(animated, Frame(time + 50)) << "IK moves the feet";
    // The entity's place from its client record: the pose's origin.
    EXPECT_EQ(100.0f, State()->origin[0]);
    EXPECT_EQ(50.0f, State()->origin[1]);
    SetDvar(IKDVAR_FOOT_TEST, false);
}

// A ragdoll, or flags bit 18, keeps the client entity from IK; without a pool for the local client
// (the program registers none) no state is claimed at all.
TEST_F(IKClientTest, ARagdollOrABit18EntityOrAMissingPoolGetsNoState)
{
    Cent().pose.isRagdoll = 1;
    Frame(1000);
    EXPECT_FALSE(State()->inUse);
    Cent().pose.isRagdoll = 0;
    Cent().nextState.lerp.eFlags = EF_DEAD;
    com_frameCount += 20;
    Frame(1050);
    EXPECT_FALSE(State()->inUse);
    Cent().nextState.lerp.eFlags = 0;
    // A player-typed entity past the client slots has no state to claim.
    const int outsider = IK_STATE_POOL_SIZE + 2;
    centity_t saved;
    std::memcpy(&saved, CG_GetEntity(0, outsider), sizeof(saved));
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    m_world->Place(outsider, origin).nextState.eType = ET_PLAYER;
    m_world->GiveModel(outsider, m_model->Get());
    EngineAssertCapture asserts;
    ++com_frameCount;
    CL_StartSkelFrame(0);
    uint32_t root[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(root, 0);
    CG_DObjCalcPose(&CG_GetEntity(0, outsider)->pose, Com_GetClientDObj(outsider, 0), root);
    EXPECT_EQ(nullptr, Com_GetClientDObj(outsider, 0)->ikState);
    EXPECT_EQ(0, asserts.Count());
    m_world->Remove(outsider);
    std::memcpy(CG_GetEntity(0, outsider), &saved, sizeof(saved));
    IK_SetStatePool(nullptr, 0);
    com_frameCount += 20;
    Frame(1100);
    EXPECT_EQ(nullptr, Obj()->ikState);
    EXPECT_FALSE(DObjTestFlags(Obj(), DOBJ_FLAG_NOT_IK_ENTITY)) << "a player is asked again";
}

// The predicted (local or followed) player's place, view and velocity come from the predicted
// player state; another player's velocity from the last two snapshots. The followed condition
// needs the follow: spectating, or the follow flag.
TEST_F(IKClientTest, ThePredictedPlayerIsReadFromThePredictedStateAndOthersFromTheSnapshots)
{
    Frames(1000, 2);
    ASSERT_TRUE(State()->inUse);
    IKState *state = State();

    snapshot_t snaps[2] = {};
    snaps[0].serverTime = 1000;
    snaps[1].serverTime = 1050;
    Globals().snap = &snaps[0];
    Globals().nextSnap = &snaps[1];
    Vec3Set(Cent().prevState.pos.trBase, 100.0f, 50.0f, 0.0f);
    Vec3Set(Cent().nextState.lerp.pos.trBase, 110.0f, 50.0f, 0.0f);
    IKImport_GetVelocity(state);
    EXPECT_FLOAT_EQ(200.0f, state->velocity[0]); // 10 units in 50 ms
    EXPECT_FALSE(IKImport_ComputeConditions(state) & IKCOND_FOLLOWED);

    player_state_t &ps = Globals().predictedPlayerState;
    ps.clientNum = kPlayer;
    Vec3Set(ps.origin, -20.0f, 30.0f, 8.0f);
    Vec3Set(ps.viewangles, 350.0f, 90.0f, 0.0f);
    Vec3Set(ps.velocity, 0.0f, 120.0f, 0.0f);
    IKImport_GetVelocity(state);
    EXPECT_FLOAT_EQ(120.0f, state->velocity[1]);
    IKImport_UpdateEntityTransform(state);
    EXPECT_EQ(-20.0f, state->origin[0]);
    EXPECT_NEAR(-10.0f, state->viewAngles[0], 1e-4f); // the pitch wrapped to [-180, 180)
    EXPECT_NEAR(0.0f, state->entityYawMat[0][0], 1e-6f); // facing +y
    EXPECT_NEAR(1.0f, state->entityYawMat[0][1], 1e-6f);
    EXPECT_EQ(8.0f, state->entityYawMat[3][2]);
    EXPECT_FALSE(IKImport_ComputeConditions(state) & IKCOND_FOLLOWED) << "predicted, not followed";
    ps.otherFlags = CG_OTHERFLAGS_FOLLOWING;
    EXPECT_TRUE(IKImport_ComputeConditions(state) & IKCOND_FOLLOWED);
    ps.otherFlags = 0;
    ps.pm_type = PM_SPECTATOR;
    EXPECT_TRUE(IKImport_ComputeConditions(state) & IKCOND_FOLLOWED);
}

// The left-hand condition: the lerp test, or the player hand setting with the animation's hand
// bit on an entity without flags bit 18.
TEST_F(IKClientTest, TheLeftHandConditionIsTheClientsHandSettingAndTheAnimationsHandBit)
{
    Frames(1000, 2);
    IKState *state = State();
    ASSERT_TRUE(state->inUse);
    const auto leftHand = [&] { return (IKImport_ComputeConditions(state) & IKCOND_LEFT_HAND) != 0; };
    EXPECT_FALSE(leftHand()) << "the animation allows no hand IK";
    Obj()->flags |= 0x10;
    EXPECT_TRUE(leftHand());
    Cent().nextState.lerp.eFlags = EF_DEAD;
    EXPECT_FALSE(leftHand());
    Cent().nextState.lerp.eFlags = 0;
    state->dvarCache[IKDVAR_ENABLE_PLAYER_HAND].enabled = false;
    EXPECT_FALSE(leftHand());
    Obj()->flags &= ~0x10;
    SetDvar(IKDVAR_LEFT_HAND_LERP_TEST, true);
    EXPECT_TRUE(leftHand());
    SetDvar(IKDVAR_LEFT_HAND_LERP_TEST, false);
}

} // namespace
