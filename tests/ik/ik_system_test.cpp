// IK states: which skeletons get IK, which legs are measured, the dvar cache's refresh interval,
// and claims refused for entities that are no client slot.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "ik/ik_test_support.h"
#include "qcommon/com_error.h"
#include "win32/win_critsect.h"

namespace {

using IKStateTest = IKPlayerTest;

// Takes one bone out of the skeleton per case and evaluates a single frame. The slot is claimed in
// all four cases; a missing bone shows only in bonesValid, and DObjIsIKActive follows that flag.
TEST_F(IKStateTest, OnlyTheRightWristTwistMayBeMissing)
{
    const struct {
        const char *missing;
        bool valid;
    } cases[] = {{nullptr, true}, {"j_wristtwist_ri", true}, {"j_wristtwist_le", false}, {"j_ankle_ri", false}};
    for (const auto &c : cases) {
        ResetPool();
        DObj *obj = Player({.missingBone = c.missing});
        Evaluate(obj, 1000);
        const IKState *state = State();
        ASSERT_TRUE(state->inUse) << (c.missing ? c.missing : "all bones");
        EXPECT_EQ(c.valid, state->bonesValid != 0) << (c.missing ? c.missing : "all bones");
        EXPECT_EQ(c.valid, DObjIsIKActive(obj)) << (c.missing ? c.missing : "all bones");
        // Only the right wrist twist case gets here: the state stays valid, and the bone's entry
        // holds the no-bone marker.
        if (c.missing && c.valid) {
            EXPECT_EQ(IK_NO_OBJ_BONE, state->objBone[IKBONE_RWRISTTWIST]);
        }
    }
}

TEST_F(IKStateTest, LegsAreMeasuredOnlyFrom18To40UnitsLong)
{
    // Both limits are inclusive and apply to the sum: 9.0 + 8.9 = 17.9 is refused, 18.0 and 40.0
    // are accepted, 20.0 + 20.1 = 40.1 is refused.
    const struct {
        float upper, lower;
        bool ready;
    } cases[] = {{9.0f, 8.9f, false}, {9.0f, 9.0f, true}, {20.0f, 20.0f, true}, {20.0f, 20.1f, false}};
    for (const auto &c : cases) {
        // Limbs are measured once per claim.
        ResetPool();
        DObj *obj = Player({.upperLeg = c.upper, .lowerLeg = c.lower});
        RunFrames(obj, 1000, 3);
        const IKState *state = State();
        EXPECT_EQ(c.ready, state->limbsReady != 0) << c.upper + c.lower;
        const IKJointVars &leg = state->joints[IK_CHAIN_LEFT_LEG];
        EXPECT_EQ(c.ready, leg.valid != 0) << c.upper + c.lower;
        if (c.ready) {
            EXPECT_NEAR(c.upper, leg.UpperLength, 1e-3f);
            EXPECT_NEAR(c.lower, leg.LowerLength, 1e-3f);
            EXPECT_FLOAT_EQ(5.8f, state->ankleHeight);
        }
    }
}

TEST_F(IKStateTest, TheDvarCacheRefreshes100To149MillisecondsAfterTheLast)
{
    DObj *obj = Player();
    IKState *state = IK_FindFreeIKState(0, obj);
    ASSERT_EQ(State(), state);
    std::set<int> intervals;
    int time = 1000;
    for (int i = 0; i < 200; ++i) {
        // Later rounds start exactly at the refresh time, which must count as due: without a
        // refresh the interval would be 0 and fail the lower bound.
        state->time = time;
        IK_UpdateDvarCache(state);
        const int interval = state->nextDvarRefreshTime - time;
        ASSERT_GE(interval, 100);
        ASSERT_LE(interval, 149);
        intervals.insert(interval);
        // A change is seen only at the refresh time.
        Dvar_SetInt(Dvar(IKDVAR_DEBUG), 1);
        state->time = state->nextDvarRefreshTime - 1;
        IK_UpdateDvarCache(state);
        EXPECT_EQ(0, IK_StateDebug(state));
        // Back to 0 before the next round refreshes, so the cache goes on holding 0 and the early
        // check above keeps its meaning.
        Dvar_SetInt(Dvar(IKDVAR_DEBUG), 0);
        time = state->nextDvarRefreshTime;
    }
    // 100 to 149 allows 50 values; more than 20 different ones in 200 rounds rule out a fixed
    // interval.
    EXPECT_GT(intervals.size(), 20u) << "spread over the 50 ms";
}

TEST_F(IKStateTest, AClaimWaitsForTheIKCriticalSection)
{
    DObj *obj = Player();
    std::atomic<bool> held = false, release = false, claimed = false;
    std::thread holder([&] {
        Sys_EnterCriticalSection(CRITSECT_IK);
        held = true;
        while (!release)
            std::this_thread::yield();
        Sys_LeaveCriticalSection(CRITSECT_IK);
    });
    // The claimer may start only once the section is held; otherwise it could claim first and the
    // test would fail by chance.
    while (!held)
        std::this_thread::yield();
    std::thread claimer([&] {
        IK_FindFreeIKState(0, obj);
        claimed = true;
    });
    bool early = false;
    // Gives the claimer up to 2000 chances to run, stopping at the first sign of a claim.
    for (int i = 0; i < 2000 && !early; ++i) {
        std::this_thread::yield();
        early = claimed || State()->inUse;
    }
    // The holder spins until this is set, so it comes before the joins. Both threads are joined
    // before the checks, as destroying a joinable std::thread ends the program.
    release = true;
    holder.join();
    claimer.join();
    EXPECT_FALSE(early) << "claimed while another thread holds section 52";
    EXPECT_TRUE(State()->inUse);
    EXPECT_EQ(obj->ikState, State());
}

TEST_F(IKStateTest, AfterResettingTheTimesEveryLayerHasJustChanged)
{
    DObj *obj = Player();
    RunFrames(obj, 1000, 3);
    IKState *state = State();
    state->handChangeTime = 1100;
    IK_ResetTimes();
    EXPECT_EQ(-9999, state->time);
    EXPECT_EQ(-9999, state->lastLayerUpdateTime);
    for (const IKLayer &layer : state->layers)
        EXPECT_EQ(-9999, layer.lastTime);
    EXPECT_EQ(0, state->handChangeTime);
    EXPECT_EQ(-1, g_ikSystem.frameStamp);
    // The next frame advances every layer over the whole gap: held layers reach 1 at once.
    state->layers[23].weight = 0.0f;
    // The gap is 1200 - (-9999) = 11199 ms, against 50 ms between the frames run before.
    Evaluate(obj, 1200);
    EXPECT_EQ(1.0f, state->layers[23].weight);
}

TEST_F(IKStateTest, ANonClientEntityIsRefusedAndClaimsNothing)
{
    DObj *obj = Player();
    // entnum holds the entity number plus one, so 19 matches the 18 passed below, the first number
    // past the client slots 0 to 17.
    obj->entnum = 19;
    bool raised = false;
    try {
        IK_FindFreeIKState(18, obj);
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    com_errorEntered = 0;
    EXPECT_TRUE(raised);
    EXPECT_EQ(ERR_DROP, Com_GetErrorCode());
    EXPECT_STREQ("IK_FindFreeIKState() - entityNum is not a client: 18", Com_GetErrorMessage());
    for (int i = 0; i < IK_STATE_POOL_SIZE; ++i)
        EXPECT_FALSE(Pool()[i].inUse) << i;
    EXPECT_EQ(nullptr, obj->ikState);
}

TEST_F(IKStateTest, AStateOfEntity18OrAboveIsNone)
{
    // The pool holds the 18 client slots: an actor's slot would lie past its end.
    DObj *obj = Player();
    for (const int entityNum : {18, 49, 1023, 1024}) {
        obj->entnum = static_cast<uint16_t>(entityNum + 1);
        // The lookup gives null without raising an error, unlike a claim for entity 18, and the
        // third argument makes no difference.
        EXPECT_EQ(nullptr, IK_GetIKState(entityNum, obj, true)) << entityNum;
        EXPECT_EQ(nullptr, IK_GetIKState(entityNum, obj, false)) << entityNum;
    }
    for (int i = 0; i < IK_STATE_POOL_SIZE; ++i)
        EXPECT_FALSE(Pool()[i].inUse) << i;
}

} // namespace
