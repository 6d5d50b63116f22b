// Actor methods about moving and facing on the zombies test map: the script orientation, the
// may-move test against the floor and the wall, the prone fit, the pitch orientation, melee,
// predictions and the look-ahead probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/actor_animscript.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_goal.h"
#include "game/actor_senses.h"
#include "game/actor_motion.h"
#include "game/actor_physics.h"
#include "game/actor_state.h"
#include "game/actor_think.h"
#include "game/actor_methods_test_support.h"
#include "game/g_scr_actor_methods.h"
#include "game/g_scr_entity_query.h"
#include "game/pathnode.h"
#include "game/g_dvars.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "support/cl_debug_capture.h"
#include "support/zombie_path_lane.h"
#include "support/zombie_test_map.h"
#include "universal/com_vector.h"

namespace {

using ActorMotionMethodsTest = ActorMethodsTest;
using ActorLaneMethodsTest = ActorMethodsTestOn<ZombieLaneGameTest>;

// The steps share one script orientation record and build on each other: the yaw of 90 set first
// is the one a later mode without a yaw has to leave alone.
TEST_F(ActorMotionMethodsTest, OrientModeSetsTheScriptRecordAndGetOrientModeNamesIt)
{
    std::string error;
    // This mode is stored as AI_ORIENT_DONT_CHANGE plus a desired yaw, yet the getter still
    // answers with the name "face angle".
    Text({Str("face angle"), Float(90.0f)}, ActorCmd_OrientMode, &error);
    EXPECT_EQ("", error);
    EXPECT_EQ(AI_ORIENT_DONT_CHANGE, m_actor->orientation.scriptOrient.eMode);
    EXPECT_EQ(90.0f, m_actor->orientation.scriptOrient.fDesiredYaw);
    EXPECT_EQ("face angle", Text({Str("SCRIPT")}, ActorCmd_GetOrientMode)) << "compared without case";

    Text({Str("face enemy or motion")}, ActorCmd_OrientMode);
    EXPECT_EQ("face enemy or motion", Text({Str("script")}, ActorCmd_GetOrientMode));
    EXPECT_EQ(90.0f, m_actor->orientation.scriptOrient.fDesiredYaw) << "a mode without a yaw keeps it";

    // A direction is turned into a yaw from its x and y, so a vector pointing straight up has none
    // and is refused, although its length is not zero.
    Text({Str("face direction"), Vec(kServer, 0, 0, 1)}, ActorCmd_OrientMode, &error);
    EXPECT_EQ("cannot face (0, 0, *)", error);
    // The yaw of (0, -1) is -90 degrees, which the record holds as 270.
    Text({Str("face direction"), Vec(kServer, 0, -1, 0), Int(1)}, ActorCmd_OrientMode, &error);
    EXPECT_EQ(270.0f, m_actor->orientation.scriptOrient.fDesiredYaw);
    Text({Str("face sideways")}, ActorCmd_OrientMode, &error);
    // Finding the text at index 0 checks that the message starts this way and leaves the rest of
    // its list of modes open.
    EXPECT_EQ(0u, error.find("orientMode must be 'face angle', 'face current'")) << error;

    Text({Str("face default")}, ActorCmd_OrientMode);
    EXPECT_EQ(AI_ORIENT_INVALID, m_actor->orientation.scriptOrient.eMode);
    // The mark limits the search to what the next call prints. A bad name given to the getter
    // yields an empty result and a print, where the setter reports an error text.
    MarkPrints();
    EXPECT_EQ("", Text({Str("both")}, ActorCmd_GetOrientMode));
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("Invalid orient mode both requested!\n"));
}

TEST_F(ActorMotionMethodsTest, MayMoveWalksTheFloorButNotIntoTheWallOrOffAHeight)
{
    // This points at the entity's live origin, so each target below is relative to where the actor
    // stands at the time of the call.
    const float *o = m_actor->ent->r.currentOrigin;
    EXPECT_EQ("1", Text({Vec(kServer, o[0] + 96, o[1], o[2])}, ActorCmd_MayMoveToPoint));
    EXPECT_EQ("0", Text({Vec(kServer, kZombieWallX + 64, o[1], o[2])}, ActorCmd_MayMoveToPoint)) << "past the wall";
    EXPECT_EQ("0", Text({Vec(kServer, o[0] + 32, o[1], -100)}, ActorCmd_MayMoveToPoint)) << "inside the floor";
    // The start hangs 100 above the end and 32 to its side, so the way is short enough but the
    // height is not walkable. The next check covers the same 32 units along the floor and passes.
    EXPECT_EQ("0", Text({Vec(kServer, o[0], o[1], 100), Vec(kServer, o[0] + 32, o[1], 0)},
                        ActorCmd_MayMoveFromPointToPoint))
        << "a drop of 100";
    EXPECT_EQ("1", Text({Vec(kServer, o[0], o[1], o[2]), Vec(kServer, o[0] + 32, o[1], o[2])},
                        ActorCmd_MayMoveFromPointToPoint));
}

// A successful may-move check of either method holds the exposed behaviour's nudge to the goal
// centre for a second; a failed one does not.
TEST_F(ActorMotionMethodsTest, ASuccessfulMayMoveHoldsTheGoalCentreNudgeForASecond)
{
    const float o[3] = {m_actor->ent->r.currentOrigin[0], m_actor->ent->r.currentOrigin[1],
                        m_actor->ent->r.currentOrigin[2]};
    actor_goal_t &goal = m_actor->goal.scriptGoal;
    // The goal centre lies 40 units away with a radius of 50: the actor is inside the goal but off
    // its centre, which is when the nudge applies. The values go into the script goal, so
    // Actor_UpdateCodeGoal has to run before the nudge is tried.
    Vec3Set(goal.pos, o[0] + 40.0f, o[1], o[2]);
    Actor_SetGoalRadius(&goal, 50.0f);
    Actor_UpdateCodeGoal(m_actor);
    // The animation mode is put back before each try, since the answer is whether the nudge
    // switched it to AI_ANIM_MOVE_CODE. Without that, one successful nudge would make all later
    // tries look successful.
    const auto nudged = [&] {
        m_actor->anim.eAnimMode = AI_ANIM_USE_POS_DELTAS;
        Actor_Exposed_NudgeToGoalCentre(m_actor);
        return m_actor->anim.eAnimMode == AI_ANIM_MOVE_CODE;
    };
    // This shows that the nudge works with no hold in place; otherwise the negative checks below
    // could pass for another reason.
    ASSERT_TRUE(nudged()) << "40 units out in a goal of 50";
    struct Case {
        const char *name;
        std::vector<VariableValue> args;
        void (*method)(scr_entref_t);
    };
    const Case cases[] = {
        {"maymovetopoint", {Vec(kServer, o[0] + 96, o[1], o[2])}, ActorCmd_MayMoveToPoint},
        {"maymovefrompointtopoint", {Vec(kServer, o[0], o[1], o[2]), Vec(kServer, o[0] + 32, o[1], o[2])},
         ActorCmd_MayMoveFromPointToPoint},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the time drops what the previous case recorded, so the nudge after the failed
        // check depends on that check alone.
        m_actor->exposed.mayMoveCheckTime = 0;
        EXPECT_EQ("0", Text({Vec(kServer, kZombieWallX + 64, o[1], o[2])}, ActorCmd_MayMoveToPoint));
        EXPECT_TRUE(nudged()) << "a failed check holds nothing";
        EXPECT_EQ("1", Text(c.args, c.method));
        EXPECT_EQ(level.time, m_actor->exposed.mayMoveCheckTime);
        EXPECT_FALSE(nudged());
        // Times are in milliseconds. A check made at time T still holds the nudge at T + 999 and
        // lets it go at T + 1000, so the two steps pin both sides of the limit.
        level.time += 999;
        EXPECT_FALSE(nudged());
        level.time += 1;
        EXPECT_TRUE(nudged());
    }
}

TEST_F(ActorMotionMethodsTest, ProneFitPitchOrientAndPredictions)
{
    const float *o = m_actor->ent->r.currentOrigin;
    EXPECT_EQ("1", Text({Vec(kServer, o[0], o[1], o[2]), Float(0.0f), Int(0)}, ActorCmd_CheckProne));
    EXPECT_EQ("0", Text({Vec(kServer, kZombieWallX + 8, o[1], o[2]), Float(0.0f), Int(0)}, ActorCmd_CheckProne))
        << "inside the wall";

    Text({}, ActorCmd_SetPitchOrient);
    EXPECT_EQ(1, m_actor->ProneInfo.flagA);
    EXPECT_EQ(1, m_actor->ProneInfo.flagB);
    Text({}, ActorCmd_ClearPitchOrient);
    // The OR of the two flags is zero just when both have been cleared.
    EXPECT_EQ(0, m_actor->ProneInfo.flagA | m_actor->ProneInfo.flagB);
    EXPECT_EQ(0.0f, m_actor->ent->r.currentAngles[0]);

    // The result is a float, hence "1.000000" rather than the "1" of the integer answers.
    EXPECT_EQ("1.000000", Text({Float(10.0f)}, ActorCmd_WithinApproxPathDist)) << "no path is within any distance";
    EXPECT_EQ("0", Text({}, ActorCmd_IsDeflected));
    // Steps of 8 units along +x: on open floor the move goes straight, into the wall it is turned.
    actor_physics_t &phys = m_actor->Physics;
    // Ten steps of 8 units cover 80 units from the given x. Starting at -200 the walk ends near
    // -120, still on open floor; starting 40 short of the wall it would need to pass through it,
    // so the last steps push against it.
    const auto walkFrom = [&](float x) {
        const vec3_t start = {x, 200.0f, 0.0f};
        Vec3Copy(start, phys.vOrigin);
        phys.ePhysicsType = AIPHYS_NORMAL;
        phys.fGravity = 800.0f;
        for (int i = 0; i < 10; ++i) {
            const vec3_t delta = {8.0f, 0.0f, 0.0f};
            // The delta is written again before each step, so the walk does not depend on whether
            // a physics run leaves it in place.
            Vec3Copy(delta, phys.prevanimdelta);
            Actor_RunPhysicsWithContext(&phys);
        }
    };
    walkFrom(-200.0f);
    EXPECT_EQ("0", Text({}, ActorCmd_IsDeflected)) << "open floor";
    walkFrom(kZombieWallX - 40.0f);
    EXPECT_EQ("1", Text({}, ActorCmd_IsDeflected)) << "the wall turned the last step";
    // Going back to open floor after the wall shows that the deflection does not stick once a
    // later step runs straight.
    walkFrom(-200.0f);
    EXPECT_EQ("0", Text({}, ActorCmd_IsDeflected)) << "each step sets it anew";
    phys.ePhysicsType = AIPHYS_BAD;
    EXPECT_EQ("", Text({}, ActorCmd_GetAnglesToLikelyEnemyPath)) << "no node, so no likely enemy path";
    m_actor->anim.eAnimMode = AI_ANIM_NOPHYSICS;
    std::string error;
    Text({}, ActorCmd_PredictOriginAndAngles, &error);
    EXPECT_EQ("cannot predict when using no physics", error);
    m_actor->anim.eAnimMode = AI_ANIM_UNKNOWN;
    // The string still holds the message of the refused call, so the empty text expected next also
    // shows that a successful call clears it.
    Text({}, ActorCmd_PredictOriginAndAngles, &error);
    EXPECT_EQ("", error);
    EXPECT_EQ(AI_ANIM_UNKNOWN, m_actor->anim.eAnimMode) << "the gravity move is only for the prediction";
}

// An enemy last known at the lane's far end: the angles toward the node it is likely to come from
// (without visibility data, the actor's own node, right under it: the current angles); "clearenemy"
// forgets that node.
TEST_F(ActorLaneMethodsTest, TheAnglesToALikelyEnemyPathAndClearEnemyDroppingThem)
{
    Sentient_SetTeam(m_actor->sentient, 1);
    const float far[3] = {kZombieLane[6][0], kZombieLane[6][1], 0.0f};
    game_entity_t *enemy = AddPlayer(0, far, 2);
    sentient_info_t *info = Actor_GetSentientInfo(m_actor, enemy->sentient);
    // The last known position is written by hand, so the actor needs no sight of the player to
    // have a place to expect it from.
    Vec3Copy(far, info->vLastKnownPos);
    // A yaw other than zero tells the current angles apart from a zeroed result.
    m_actor->ent->r.currentAngles[1] = 30.0f;
    EXPECT_EQ("0.000000 30.000000 0.000000", Text({}, ActorCmd_GetAnglesToLikelyEnemyPath));
    EXPECT_NE(nullptr, m_actor->sight.faceLikelyEnemyPathNode);
    // The enemy is set after the angles were asked for, so that the clearing has an enemy to drop
    // along with the node and the time it was last known.
    Sentient_SetEnemy(m_actor->sentient, enemy);
    Text({}, ActorCmd_ClearEnemy);
    EXPECT_EQ(nullptr, m_actor->sight.faceLikelyEnemyPathNode);
    EXPECT_EQ(0, info->lastKnownPosTime);
}

TEST_F(ActorLaneMethodsTest, CalcLookaheadPosProbesThePathAndClearsIt)
{
    const float *o = m_actor->ent->r.currentOrigin;
    // Without a path the call returns nothing and raises no script error here.
    EXPECT_EQ("", Text({Vec(kServer, o[0], o[1], o[2]), Int(4)}, ActorCmd_CalcLookaheadPos)) << "no path";
    Actor_FindPathToPoint(m_actor, g_pathData.nodes[2].constant.origin, nullptr, false);
    ASSERT_TRUE(Actor_HasPath(m_actor));
    const path_t &path = m_actor->navigation.Path;
    std::vector<std::string> keys;
    float node[3] = {};
    Run({Vec(kServer, o[0], o[1], o[2]), Int(4)}, ActorCmd_CalcLookaheadPos, nullptr, [&](const VariableValue &v) {
        // A failed ASSERT leaves just this lambda, not the test. The key list then stays empty, so
        // the comparison after the call fails too.
        ASSERT_EQ(VAR_POINTER, v.type);
        // The fields are looked up in a fixed order, which makes the collected list comparable. A
        // field missing from the result has id 0 and is skipped, which is how an absent next_node
        // shows.
        for (const uint16_t key : {scr_const.position, scr_const.node, scr_const.next_node}) {
            const unsigned int id = FindVariable(kServer, v.u.pointerValue, key);
            if (!id)
                continue;
            keys.push_back(SL_ConvertToString(key));
            VariableValue value = Scr_EvalVariable(kServer, id);
            // The vector is copied out before the value's reference is released below, because the
            // pointer must not be used after that.
            if (key == scr_const.node && value.type == VAR_VECTOR)
                std::copy(value.u.vectorValue, value.u.vectorValue + 3, node);
            Scr_RemoveRefToValue(kServer, &value);
        }
        const float *at = path.pts[path.lookaheadNextNode].vOrigPoint;
        EXPECT_EQ(at[0], node[0]) << "the look-ahead's path point";
        EXPECT_EQ(at[1], node[1]);
    });
    // With the whole budget the look-ahead reaches the path's end: no point follows it.
    EXPECT_EQ((std::vector<std::string>{"position", "node"}), keys);
    EXPECT_FALSE(Actor_HasPath(m_actor)) << "the probe clears the path";
}

TEST_F(ActorLaneMethodsTest, AShortTeleportWhileStoppingAtThePathsEndIsRefused)
{
    const float *o = m_actor->ent->r.currentOrigin;
    Actor_FindPathToPoint(m_actor, g_pathData.nodes[2].constant.origin, nullptr, false);
    ASSERT_TRUE(Actor_HasPath(m_actor));
    // An end time 100 ms ahead marks the actor as coming to a stop on its path; together with a
    // move of 5 units this is the refused case.
    m_actor->navigation.Path.iPathEndTime = level.time + 100;
    MarkPrints();
    EXPECT_EQ("0", Text({Vec(kServer, o[0] + 5, o[1], o[2])}, ActorCmd_Teleport));
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("Teleport failed because actor (" +
                                                        std::to_string(m_actor->ent->s.number) + ") in mid-stopping.\n"));
    // With the end time at zero the same 5 unit move succeeds while nothing else was changed, so
    // the stopping alone caused the refusal.
    m_actor->navigation.Path.iPathEndTime = 0;
    EXPECT_EQ("1", Text({Vec(kServer, o[0] + 5, o[1], o[2])}, ActorCmd_Teleport));
}

TEST_F(ActorMotionMethodsTest, CoverArrivalMovesAFifteenthAFrameAndAShortOneAtOnce)
{
    const float *o = m_actor->ent->r.currentOrigin;
    // The start has to be a copy: o follows the entity, and the distances below are measured from
    // where the actor first stood.
    const float start[3] = {o[0], o[1], o[2]};
    m_actor->Physics.vVelocity[0] = 50.0f;
    Text({Vec(kServer, start[0] + 30, start[1], start[2]), Float(90.0f)}, ActorCmd_StartCoverArrival);
    EXPECT_EQ(AIS_COVERARRIVAL, m_actor->state.eSimulatedState[0]);
    EXPECT_EQ(0.0f, m_actor->Physics.vVelocity[0]) << "the actor stops";
    EXPECT_EQ(90.0f, m_actor->orientation.codeOrient.fDesiredYaw);
    Actor_UpdateOriginAndAngles(m_actor);
    EXPECT_FLOAT_EQ(start[0] + 2.0f, o[0]) << "a fifteenth of 30 units";
    // The loop starts at 1 because one frame has already run; 14 more steps of 2 units bring the
    // total to 30.
    for (int i = 1; i < 15; ++i)
        Actor_UpdateOriginAndAngles(m_actor);
    EXPECT_FLOAT_EQ(start[0] + 30.0f, o[0]);
    EXPECT_FALSE(Actor_StepArrivalMotion(m_actor)) << "done after fifteen frames";

    // The actor now stands at start + 30, so 3 more units end at start + 33. Split into
    // fifteenths, the first frame would have moved it by just 0.2.
    Text({Vec(kServer, o[0] + 3, o[1], o[2]), Float(0.0f)}, ActorCmd_StartCoverArrival);
    Actor_UpdateOriginAndAngles(m_actor);
    EXPECT_FLOAT_EQ(start[0] + 33.0f, o[0]) << "a short way in one frame";
    EXPECT_FALSE(Actor_StepArrivalMotion(m_actor));
    // The arrival was requested in the simulated state; the transitions turn that into the real
    // state, which ends up as exposed.
    Actor_ThinkStateTransitions(m_actor);
    EXPECT_EQ(AIS_EXPOSED, m_actor->state.eState[0]) << "no species has a cover-arrival behaviour to start";

    // The transitions must run after the push so that the pain state is in effect before the next
    // arrival is requested.
    ASSERT_TRUE(Actor_PushState(m_actor, AIS_PAIN));
    Actor_ThinkStateTransitions(m_actor);
    Text({Vec(kServer, o[0] + 30, o[1], o[2]), Float(0.0f)}, ActorCmd_StartCoverArrival);
    EXPECT_FALSE(Actor_StepArrivalMotion(m_actor)) << "nothing at all while a state is pushed";

    Text({Vec(kServer, o[0] + 30, o[1], o[2]), Float(0.0f)}, ActorCmd_StartTraverseArrival);
    const ai_state_stack_t &st = m_actor->state;
    // With a state pushed, the request sits at the current simulated level, so index 0 as used
    // above would look at the state beneath it.
    EXPECT_EQ(AIS_NEGOTIATION, st.eSimulatedState[st.simulatedStateLevel]);
    EXPECT_TRUE(Actor_StepArrivalMotion(m_actor)) << "the traversal's arrival runs over a pushed state";
}

TEST_F(ActorMotionMethodsTest, MeleeAttacksOnceALevelTime)
{
    const float *o = m_actor->ent->r.currentOrigin;
    const float at[3] = {o[0] + 40.0f, o[1], o[2]};
    game_entity_t *victim = AddPlayer(0, at, 2);
    victim->r.contents = 0x2000000;
    Sentient_SetTeam(m_actor->sentient, 1);
    // The last melee is placed 50 ms back, so the first call cannot be taken for a repeat within
    // the same level time. It then records the current time, which is what makes the second call
    // return nothing.
    m_actor->anim.lastMeleeTime = level.time - 50;
    Text({Vec(kServer, 1, 0, 0)}, ActorCmd_Melee);
    EXPECT_EQ(level.time, m_actor->anim.lastMeleeTime);
    EXPECT_EQ("", Text({Vec(kServer, 1, 0, 0)}, ActorCmd_Melee)) << "a second melee in the same level time";
}

// A dog's melee aims from its eyes at where others aim at its target: 0.7 of a player's view
// height above its feet (the melee trace lines show the aim).
TEST_F(ActorMotionMethodsTest, ADogsMeleeAimsAtItsTargetsAimPoint)
{
    const float *o = m_actor->ent->r.currentOrigin;
    // At 200 units the target is too far to hit, but the attack still aims and traces, and that
    // aim is what is measured.
    const float at[3] = {o[0] + 200.0f, o[1], o[2]};
    game_entity_t *victim = AddPlayer(0, at, 2);
    Sentient_SetTeam(m_actor->sentient, 1);
    Sentient_SetEnemy(m_actor->sentient, victim);
    m_actor->species = AI_SPECIES_DOG;
    m_actor->anim.lastMeleeTime = level.time - 50;
    Dvar_SetBool(melee_debug, true);
    // Old lines are dropped so that the first one read below belongs to this attack.
    TestDebug_ClearLines();
    EXPECT_EQ(nullptr, Actor_MeleeAttack(m_actor, nullptr, nullptr)) << "out of reach";
    Dvar_SetBool(melee_debug, false);
    ASSERT_GT(TestDebug_LineCount(), 0);
    const TestDebugLine &line = TestDebug_Lines()[0];
    vec3_t eye;
    vec3_t aim;
    Actor_GetEyePosition(m_actor, eye);
    Sentient_GetAimPoint(victim->sentient, aim);
    vec3_t want;
    vec3_t got;
    Vec3Sub(aim, eye, want);
    // Both vectors are brought to unit length because the traced line need not be as long as the
    // distance to the aim point; the directions are what must agree.
    Vec3Normalize(want);
    Vec3Sub(line.end, line.start, got);
    Vec3Normalize(got);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(want[i], got[i], 1e-4f) << i;
    TestDebug_ClearLines();
    m_actor->species = AI_SPECIES_ZOMBIE;
    Sentient_SetEnemy(m_actor->sentient, nullptr);
}

// The entity questions of an actor answer from its sentient: the actor's own velocity and eye.
TEST_F(ActorMotionMethodsTest, VelocityAndEyeOfAnActorComeFromItsActorRecord)
{
    game_entity_t *ent = m_actor->ent;
    const vec3_t savedVelocity = {m_actor->Physics.vVelocity[0], m_actor->Physics.vVelocity[1],
                                  m_actor->Physics.vVelocity[2]};
    const vec3_t velocity = {12.0f, -3.0f, 0.5f};
    Vec3Copy(velocity, m_actor->Physics.vVelocity);
    // The entity's own trajectory gets a different velocity, so an answer read from there would
    // show 99 instead of the actor's values.
    const vec3_t trDelta = {99.0f, 99.0f, 99.0f};
    Vec3Copy(trDelta, ent->s.lerp.pos.trDelta);
    EXPECT_EQ("12.000000 -3.000000 0.500000", Text({}, ScrCmd_GetVelocity));
    vec3_t eye;
    Actor_GetEyePosition(m_actor, eye);
    // The eye must differ from origin plus 40, or the next check could not tell which of the two
    // heights the method used.
    EXPECT_NE(ent->r.currentOrigin[2] + 40.0f, eye[2]) << "the actor's eye is not the approximate one";
    // std::to_string writes six decimals, the same form in which the script vector is turned into
    // text.
    EXPECT_EQ(std::to_string(eye[0]) + " " + std::to_string(eye[1]) + " " + std::to_string(eye[2]),
              Text({}, ScrCmd_GetEye));
    Vec3Copy(savedVelocity, m_actor->Physics.vVelocity);
}

} // namespace
