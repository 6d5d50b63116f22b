// Actor methods on the zombies test map's actor: teleports and the player-sight refusal, the
// allowed stances, knockback, talk-to species, the dog-only turn yaw and "not an actor".
#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/actor_badplace.h"
#include "game/actor_goal.h"
#include "game/actor_state.h"
#include "game/pathnode.h"
#include "game/actor_senses.h"
#include "game/sentient.h"
#include "clientscript/scr_vm.h"
#include "game/actor_methods_test_support.h"
#include "game/actor_test_support.h"
#include "game/actor_think.h"
#include "game/g_scr_actor_methods.h"
#include "game/g_scr_const.h"
#include "game/g_dvars.h"
#include "game/g_scr_damage.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"

namespace {

// Runs script commands on the fixture's m_actor and compares what comes back with the actor's
// fields, the prints and the notifies. Call gives an integer result and, through an optional
// string, the script error; Text gives a result as text. Many tests write what a command reads,
// such as a path, a claimed node or a team, straight into the actor before calling it. Positions
// are often read through a pointer to the entity's live origin, so a test that needs the old place
// copies it before moving the actor.
TEST_F(ActorMethodsTest, AShortTeleportNeverChecksSightAndALongerOneSeenIsRefused)
{
    // The refusal below needs a player who can see the goal. The first teleport succeeds with the
    // same watcher in place, which shows that a short move skips the sight check.
    Watcher();
    const float *o = m_actor->ent->r.currentOrigin;
    // Copied because o points at the live origin, which the teleports move; the goals below are
    // measured from the first place.
    const float start[3] = {o[0], o[1], o[2]};
    MarkPrints();
    EXPECT_EQ(1, Call({Vec(kServer, start[0] + 5, start[1], start[2])}, ActorCmd_Teleport));
    EXPECT_EQ(start[0] + 5, m_actor->ent->r.currentOrigin[0]);
    // Distance counts from where the actor is now, not from the start: 16 - 5 = 11 units, which is
    // far enough for the sight check to apply.
    EXPECT_EQ(0, Call({Vec(kServer, start[0] + 16, start[1], start[2])}, ActorCmd_Teleport)) << "11 units on";
    EXPECT_NE(std::string::npos,
              PrintsSinceMark().find("Teleport (of actor " + std::to_string(m_actor->ent->s.number) +
                                     ") failed because player could see goal pos.\n"))
        << PrintsSinceMark();
    EXPECT_EQ(start[0] + 5, m_actor->ent->r.currentOrigin[0]) << "a refused teleport leaves the actor";
    // The goal is the one just refused, with the watcher still there, so success here means the
    // forced form ignores sight.
    EXPECT_EQ(1, Call({Vec(kServer, start[0] + 16, start[1], start[2])}, ActorCmd_ForceTeleport));
    EXPECT_EQ(start[0] + 16, m_actor->ent->r.currentOrigin[0]);
}

TEST_F(ActorMethodsTest, AllowedStancesWithOnlyUnknownNamesKeepsAllThree)
{
    std::string error;
    // Unknown names add no bit, so the new mask would be empty. The command raises an error
    // instead and the actor keeps 7, which is the three stance bits together.
    Call({Str("sit"), Str("fly")}, ActorCmd_AllowedStances, &error);
    EXPECT_EQ("no allowed stances given", error);
    EXPECT_EQ(7, Actor_GetAllowedStances(m_actor));
    // One known name is enough: "sit" is skipped and the mask becomes crouch alone, 2. The queries
    // below then answer 0 for stand and 1 for crouch.
    Call({Str("crouch"), Str("sit")}, ActorCmd_AllowedStances, &error);
    EXPECT_EQ(2, Actor_GetAllowedStances(m_actor));
    EXPECT_EQ(0, Call({Str("stand")}, ActorCmd_IsStanceAllowed));
    EXPECT_EQ(1, Call({Str("crouch")}, ActorCmd_IsStanceAllowed));
    // A query with an unknown name is a script error, not a plain 0.
    Call({Str("lie")}, ActorCmd_IsStanceAllowed, &error);
    EXPECT_EQ("invalid stance 'lie' in isStanceAllowed()\n", error);
}

// The allowed stances are limited by the path's stance node while the actor has a path, else by
// the claimed node it stands at.
TEST_F(ActorMethodsTest, IsStanceAllowedHeedsThePathBeforeTheClaimedNode)
{
    path_node_t *claimed = m_nodes->Node(0);
    path_node_t *onPath = m_nodes->Node(1);
    // The two nodes forbid opposite stances: the claimed one leaves only crouch and the one on the
    // path only stand. Each answer below therefore tells which node was consulted.
    claimed->constant.spawnflags = PNF_NO_STAND | PNF_NO_PRONE;
    onPath->constant.spawnflags = PNF_NO_CROUCH | PNF_NO_PRONE;
    // The claimed node limits the stances only where the actor stands at it, so it is moved to the
    // actor's origin.
    Vec3Copy(m_actor->ent->r.currentOrigin, claimed->constant.origin);
    m_actor->sentient->pClaimedNode = claimed;

    path_t &path = m_actor->navigation.Path;
    path.wPathLen = path.wOrigPathLen = 1;
    path.wNegotiationStartNode = 0;
    // Ties the single path point to node 1, whose spawnflags then decide while the path exists.
    path.pts[0].iNodeNum = 1;
    Vec3Copy(onPath->constant.origin, path.pts[0].vOrigPoint);
    Vec3Copy(path.pts[0].vOrigPoint, path.vCurrPoint);
    ASSERT_TRUE(Actor_HasPath(m_actor));
    EXPECT_EQ(1, Call({Str("stand")}, ActorCmd_IsStanceAllowed)) << "the path's node";
    EXPECT_EQ(0, Call({Str("crouch")}, ActorCmd_IsStanceAllowed));

    // With the path gone the same two questions give the opposite answers, although neither the
    // nodes nor the claim changed.
    Path_Clear(&path);
    EXPECT_EQ(0, Call({Str("stand")}, ActorCmd_IsStanceAllowed)) << "the claimed node";
    EXPECT_EQ(1, Call({Str("crouch")}, ActorCmd_IsStanceAllowed));
    // The claim was written straight into the field, so it is taken out by hand as well.
    m_actor->sentient->pClaimedNode = nullptr;
}

TEST_F(ActorMethodsTest, KnockbackTalkAndTheDogOnlyTurn)
{
    // The argument is not read as a plain true or false: 2 is nonzero and still leaves bit 8 set.
    Call({Int(2)}, ActorCmd_Knockback);
    EXPECT_EQ(8, m_actor->ent->flags & 8) << "only 1 clears the no-knockback flag";
    Call({Int(1)}, ActorCmd_Knockback);
    EXPECT_EQ(0, m_actor->ent->flags & 8);

    Call({Str("bigdog")}, ActorCmd_SetTalkToSpecies);
    // The species bits sit together in flags, starting at the shift; "bigdog" is the second of
    // them, hence 2. Comparing the whole masked field also fails if a bit of another species is
    // left on.
    EXPECT_EQ(2u << ACTOR_FLAG_TALK_TO_SPECIES_SHIFT, m_actor->flags & ACTOR_FLAG_TALK_TO_ALL);
    Call({Str("nobody")}, ActorCmd_SetTalkToSpecies);
    EXPECT_EQ(0u, m_actor->flags & ACTOR_FLAG_TALK_TO_ALL) << "an unknown name clears every bit";
    Call({Str("all")}, ActorCmd_SetTalkToSpecies);
    EXPECT_EQ(static_cast<uint32_t>(ACTOR_FLAG_TALK_TO_ALL), m_actor->flags & ACTOR_FLAG_TALK_TO_ALL);

    std::string error;
    Call({}, ActorCmd_GetDeltaTurnYaw, &error);
    EXPECT_EQ("getdeltaturnyaw is only for dogs", error) << "a zombie asks; no assertion";

    // Goes through AsNative with a reference of its own, because the call has to land on an entity
    // that is no actor.
    const scr_entref_t world = {ENTITYNUM_WORLD, 0, 0};
    EXPECT_EQ("not an actor", AsNative({Int(1)}, [&] { ActorCmd_Knockback(world); }));
}

TEST_F(ActorMethodsTest, ADogsTurnYawFacesALookAheadRefreshedForAPathFoundThisFrame)
{
    const int species = m_actor->species;
    // The command refuses other species, so the zombie passes as a dog for this test and gets its
    // own species back at the end.
    m_actor->species = 0; // dog
    std::string error;
    // Having no path is not an error for a dog: the turn is simply zero.
    EXPECT_EQ("0.000000", Text({}, ActorCmd_GetDeltaTurnYaw, &error)) << "no path";
    EXPECT_EQ("", error);

    // One point 100 units to the side; the look-ahead still points where the dog faces.
    path_t &path = m_actor->navigation.Path;
    const float *o = m_actor->ent->r.currentOrigin;
    path.wPathLen = path.wOrigPathLen = 1;
    path.wNegotiationStartNode = 0;
    Vec3Set(path.pts[0].vOrigPoint, o[0], o[1] + 100.0f, o[2]);
    Vec3Copy(path.pts[0].vOrigPoint, path.vCurrPoint);
    Vec3Set(path.lookaheadDir, 1.0f, 0.0f, 0.0f);
    const vec3_t facing = {0.0f, 0.0f, 0.0f};
    G_SetEntityAngles(m_actor->ent, facing);
    // The point lies at yaw 90, but the look-ahead still points along yaw 0, the dog's facing.
    // With a path time 50 ms before the current level time the stale direction is used and the
    // turn is 0.
    path.iPathTime = level.time - 50;
    EXPECT_EQ("0.000000", Text({}, ActorCmd_GetDeltaTurnYaw)) << "an older path keeps its look-ahead";
    // A path time equal to level.time makes the command work out the look-ahead again from the
    // path. It now points to the side, and yaw 90 less the facing of 0 gives 90.
    path.iPathTime = level.time;
    EXPECT_EQ("90.000000", Text({}, ActorCmd_GetDeltaTurnYaw)) << "a new path's look-ahead is refreshed first";
    // The look-ahead stays at yaw 90 and the dog faces -90, so the difference is exactly 180. It
    // comes back as -180, so code that compares turn yaws must expect half a turn at the negative
    // end.
    const vec3_t back = {0.0f, -90.0f, 0.0f};
    G_SetEntityAngles(m_actor->ent, back);
    EXPECT_EQ("-180.000000", Text({}, ActorCmd_GetDeltaTurnYaw)) << "half a turn is -180";
    Path_Clear(&path);
    m_actor->species = species;
}

TEST_F(ActorMethodsTest, AFlashBangBlindsTheActorOutOfABadPlaceUnlessItIsImmune)
{
    actor_combat_t &c = m_actor->combat;
    m_actor->inBadPlace = ACTOR_BADPLACE_NORMAL;
    Call({Int(1), Float(0.5f)}, ActorCmd_SetFlashBanged);
    EXPECT_EQ(1, c.flashBanged);
    EXPECT_EQ(ACTOR_BADPLACE_NONE, m_actor->inBadPlace) << "a blinded actor stops fleeing the bad place";
    // A second, weaker flash must not weaken the first: 0.3 arrives while 0.5 is held, and 0.5
    // stays.
    Call({Int(1), Float(0.3f)}, ActorCmd_SetFlashBanged);
    EXPECT_EQ("0.500000", Text({}, ActorCmd_GetFlashBangedStrength)) << "the strength never drops while flashed";

    Call({Int(1)}, ActorCmd_SetFlashbangImmunity);
    EXPECT_EQ(1, c.flashBanged) << "immunity alone leaves a flash that already hit";
    // Set again because the first flash cleared it; otherwise the last check could not tell
    // whether the immune actor's bad place was left alone.
    m_actor->inBadPlace = ACTOR_BADPLACE_NORMAL;
    // The flag is still 1 from the first flash, so this call does more than get ignored: on an
    // immune actor it takes both flag and strength to zero, and leaves inBadPlace as it was.
    Call({Int(1)}, ActorCmd_SetFlashBanged);
    EXPECT_EQ(0, c.flashBanged) << "an immune actor is never flagged";
    EXPECT_EQ("0.000000", Text({}, ActorCmd_GetFlashBangedStrength));
    EXPECT_EQ(ACTOR_BADPLACE_NORMAL, m_actor->inBadPlace);
    Call({Int(0)}, ActorCmd_SetFlashbangImmunity);
}

TEST_F(ActorMethodsTest, KnownEnemyAreasVolumesAndAnimModes)
{
    const float *o = m_actor->ent->r.currentOrigin;
    // The result runs opposite to the command's name: 1 means that no known enemy is inside, 0
    // that one is. With the enemy 100 units away, a radius of 500 gives 0 and a radius of 50 gives
    // 1.
    EXPECT_EQ(1, Call({Vec(kServer, o[0], o[1], o[2]), Float(500)}, ActorCmd_IsKnownEnemyInRadius)) << "none known";
    const float at[3] = {o[0] + 100.0f, o[1], o[2]};
    game_entity_t *enemy = AddPlayer(1, at, m_actor->sentient->eTeam == 1 ? 2 : 1);
    // The command goes by what the actor knows, so the enemy's presence is not enough; this call
    // gives the actor that knowledge.
    Actor_GetPerfectInfo(m_actor, enemy->sentient);
    EXPECT_EQ(0, Call({Vec(kServer, o[0], o[1], o[2]), Float(500)}, ActorCmd_IsKnownEnemyInRadius));
    EXPECT_EQ(1, Call({Vec(kServer, o[0], o[1], o[2]), Float(50)}, ActorCmd_IsKnownEnemyInRadius));

    game_entity_t *volume = G_Spawn();
    Vec3Copy(o, volume->r.currentOrigin);
    const float mins[3] = {-2, -2, -2}, maxs[3] = {2, 2, 2};
    for (int i = 0; i < 3; ++i) {
        volume->r.absmin[i] = o[i] + mins[i];
        volume->r.absmax[i] = o[i] + maxs[i];
    }
    // Fixed-node mode is on just for this call, to bring out the message checked below. The
    // message is a notice and not a refusal, since the volume is set all the same.
    m_actor->goal.fixednode = 1;
    MarkPrints();
    Call({Ent(volume)}, ActorCmd_SetGoalVolumeAuto);
    m_actor->goal.fixednode = 0;
    // The box is only 4 units across, so neither number is its size: the command does not let the
    // goal become as small as the volume.
    EXPECT_EQ(64.0f, m_actor->goal.scriptGoal.radius) << "a tiny volume";
    EXPECT_EQ(26.0f, m_actor->goal.scriptGoal.height);
    EXPECT_EQ(volume, m_actor->goal.scriptGoal.volume);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("Setting goal volume for fixed node AI: " +
                                                        std::to_string(m_actor->ent->s.number) + "\n"));
    // The script goal holds a pointer to the volume, so it is cleared before the entity is freed.
    Call({}, ActorCmd_ClearGoalVolume);
    G_FreeEntity(volume);

    Call({Str("nophysics")}, ActorCmd_AnimMode);
    EXPECT_EQ(8, m_actor->anim.eAnimMode);
    // Bit 0x2000 of the entity flags follows the mode: on with "nophysics" and off again with
    // "gravity".
    EXPECT_NE(0, m_actor->ent->flags & 0x2000);
    Call({Str("gravity")}, ActorCmd_AnimMode);
    EXPECT_EQ(0, m_actor->ent->flags & 0x2000);
    std::string error;
    Call({Str("fly")}, ActorCmd_AnimMode, &error);
    EXPECT_EQ("illegal call to animmode()\n", error);
    // "gravity" was the last mode accepted, so the move is refused; the same move goes through
    // once "nophysics" is set.
    Call({Vec(kServer, o[0] + 2, o[1], o[2]), Vec(kServer, 0, 90, 0)}, ActorCmd_LerpPosition, &error);
    EXPECT_EQ("cannot lerp position if animMode is not 'nophysics'", error);
    Call({Str("nophysics")}, ActorCmd_AnimMode);
    // Copied because the move changes the value behind o, and the check needs the place before it.
    const float before = o[0];
    Call({Vec(kServer, before + 2, o[1], o[2]), Vec(kServer, 0, 90, 0)}, ActorCmd_LerpPosition, &error);
    EXPECT_EQ("", error);
    EXPECT_EQ(before + 2, m_actor->ent->r.currentOrigin[0]);
    // The move also sets a velocity: 2 units in 0.05 seconds is 40 units per second.
    EXPECT_EQ(40.0f, m_actor->Physics.vVelocity[0]) << "the move over one 50 ms frame";
}

// A box volume whose absolute bounds (as of a turned brush) reach farther than its own bounds.
game_entity_t *SpawnTurnedVolume(const float *origin, float ownHalf, float absHalf)
{
    // The caller owns the spawned entity and frees it, after clearing actor fields that still
    // point at it.
    game_entity_t *volume = G_Spawn();
    Vec3Copy(origin, volume->r.currentOrigin);
    for (int i = 0; i < 3; ++i) {
        // mins and maxs are offsets from the origin and supply the safe radius; absmin and absmax
        // are world positions and serve the box test. Different half sizes let a test tell the two
        // apart.
        volume->r.mins[i] = -ownHalf;
        volume->r.maxs[i] = ownHalf;
        volume->r.absmin[i] = origin[i] - absHalf;
        volume->r.absmax[i] = origin[i] + absHalf;
    }
    return volume;
}

// Known enemies: the dead, the dying and those the fixed-node check ignores are passed over; only
// the actor's own safe volume culls by the safe radius its bounds gave.
TEST_F(ActorMethodsTest, KnownEnemiesPassOverTheDyingAndOnlyTheSafeVolumeCullsByItsRadius)
{
    const float *o = m_actor->ent->r.currentOrigin;
    const int otherTeam = m_actor->sentient->eTeam == 1 ? 2 : 1;
    const float at[3] = {o[0] + 100.0f, o[1], o[2]};
    game_entity_t *player = AddPlayer(1, at, otherTeam);
    Actor_GetPerfectInfo(m_actor, player->sentient);

    // Puts the enemy 60 units from the volume's origin: inside the absolute box, which reaches 80,
    // but well outside the own bounds, which reach 10.
    const float centre[3] = {at[0] - 60.0f, at[1], at[2]};
    game_entity_t *safe = SpawnTurnedVolume(centre, 10.0f, 80.0f);
    game_entity_t *other = SpawnTurnedVolume(centre, 10.0f, 80.0f);
    EXPECT_EQ(0, Call({Ent(safe)}, ActorCmd_IsKnownEnemyInVolume)) << "no safe volume yet: the box alone";
    Call({Ent(safe)}, ActorCmd_SetFixedNodeSafeVolume);
    // Two half sizes count, 10 * 10 + 10 * 10 = 200, so the radius is about 14.1. Adding the third
    // axis would give 300.
    EXPECT_EQ(200.0f, m_actor->goal.fixedNodeValue) << "the squared safe radius";
    EXPECT_EQ(64.0f, m_actor->goal.fixednodesaferadius) << "the script's radius stays";
    // The enemy is still in the box, but 60 * 60 = 3600 is more than 200, so it is passed over and
    // the answer turns to 1, meaning nobody found.
    EXPECT_EQ(1, Call({Ent(safe)}, ActorCmd_IsKnownEnemyInVolume)) << "60 units off, safe radius 14";
    // Same place and same bounds, yet the enemy is found: the radius belongs to the volume the
    // actor holds as its own, not to volumes in general.
    EXPECT_EQ(0, Call({Ent(other)}, ActorCmd_IsKnownEnemyInVolume)) << "another volume: the box alone";
    Call({}, ActorCmd_ClearFixedNodeSafeVolume);
    EXPECT_EQ(0.0f, m_actor->goal.fixedNodeValue);
    EXPECT_EQ(64.0f, m_actor->goal.fixednodesaferadius);
    EXPECT_EQ(0, Call({Ent(safe)}, ActorCmd_IsKnownEnemyInVolume));
    G_FreeEntity(safe);
    G_FreeEntity(other);

    const auto inRadius = [&] { return Call({Vec(kServer, o[0], o[1], o[2]), Float(500)}, ActorCmd_IsKnownEnemyInRadius); };
    // The player remains known but no longer counts, so from here on the spawned zombie alone
    // decides the answer.
    player->health = 0;
    EXPECT_EQ(1, inRadius()) << "no health";
    game_entity_t *zombie = SpawnActor(at, 0, false);
    ASSERT_NE(nullptr, zombie);
    actor_t *enemy = zombie->actor;
    // Moved to the opposing team, so that the actor regards it as an enemy.
    Sentient_SetTeam(enemy->sentient, otherTeam);
    Actor_GetPerfectInfo(m_actor, enemy->sentient);
    EXPECT_EQ(0, inRadius()) << "a known enemy actor";
    enemy->goal.ignoreforfixednodesafecheck = 1;
    EXPECT_EQ(1, inRadius()) << "ignored by the fixed-node check";
    // Taken back before the next step, so that the dying state is the one reason left for passing
    // the enemy over.
    enemy->goal.ignoreforfixednodesafecheck = 0;
    // The states form a stack and stateLevel is the index of the current one, so death is written
    // at that level.
    enemy->state.eState[enemy->state.stateLevel] = AIS_DEATH;
    EXPECT_EQ(1, inRadius()) << "dying";
    enemy->state.eState[enemy->state.stateLevel] = AIS_EXPOSED;
}

// A fixed-node actor's safe volume finds the hostile that the goal code then reports; cleared,
// the script's safe radius around the goal still does.
TEST_F(ActorMethodsTest, AFixedNodeSafeVolumeMakesTheGoalUnsafe)
{
    WatchNotifies(m_actor->ent);
    const float *o = m_actor->ent->r.currentOrigin;
    const float goalPos[3] = {o[0] + 200.0f, o[1], o[2]};
    actor_goal_t &goal = m_actor->goal.codeGoal;
    Vec3Copy(goalPos, goal.pos);
    goal.node = nullptr;
    m_actor->goal.fixednode = 1;
    // 40 units from the goal lies within both limits tried here, the volume's half size of 64 and
    // the script's safe radius of 64.
    const float at[3] = {goalPos[0] + 40.0f, goalPos[1], goalPos[2]};
    game_entity_t *player = AddPlayer(1, at, m_actor->sentient->eTeam == 1 ? 2 : 1);
    Actor_GetPerfectInfo(m_actor, player->sentient);

    game_entity_t *volume = SpawnTurnedVolume(goalPos, 64.0f, 64.0f);
    Call({Ent(volume)}, ActorCmd_SetFixedNodeSafeVolume);
    EXPECT_FALSE(Actor_CheckGoalNode(m_actor));
    EXPECT_EQ(1, NotifyCount("node_not_safe")) << "inside the volume, 40 units off its origin";
    // Without the volume the check falls back on the script's radius, and 40 is still under 64.
    // The notify count adds up over the test, so 2 means one more.
    Call({}, ActorCmd_ClearFixedNodeSafeVolume);
    EXPECT_FALSE(Actor_CheckGoalNode(m_actor));
    EXPECT_EQ(2, NotifyCount("node_not_safe")) << "within 64 of the goal";
    Vec3Set(player->r.currentOrigin, at[0] + 100.0f, at[1], at[2]);
    // Renewed after the move, so that what the actor knows matches the enemy's new place: 40 + 100
    // = 140 units from the goal, beyond the 64.
    Actor_GetPerfectInfo(m_actor, player->sentient);
    EXPECT_TRUE(Actor_CheckGoalNode(m_actor)) << "140 units off";
    m_actor->goal.fixednode = 0;
    G_FreeEntity(volume);
}

TEST_F(ActorMethodsTest, ARunToPositionIsKeptUntilTheActorArrivesThere)
{
    WatchNotifies(m_actor->ent);
    const float *o = m_actor->ent->r.currentOrigin;
    const float far[3] = {o[0] + 300.0f, o[1], o[2]};
    Call({Vec(kServer, far[0], far[1], far[2])}, ActorCmd_SetRunToPos);
    EXPECT_TRUE(m_actor->arrivalPending);
    EXPECT_EQ(far[0], m_actor->arrivalPos[0]);
    EXPECT_EQ(1, NotifyCount("goal_changed"));
    // Repeating the stored position is not a change, so the count stays at 1.
    Call({Vec(kServer, far[0], far[1], far[2])}, ActorCmd_SetRunToPos);
    EXPECT_EQ(1, NotifyCount("goal_changed")) << "the same position again";
    Call({}, ActorCmd_ClearRunToPos);
    EXPECT_FALSE(m_actor->arrivalPending);

    // Set where the actor stands: it has arrived once the goal notifies run.
    Call({Vec(kServer, o[0], o[1], o[2])}, ActorCmd_SetRunToPos);
    EXPECT_EQ(2, NotifyCount("goal_changed")) << "set again after a clear";
    // With the position equal to the actor's own origin, this one call sends the arrival notify
    // and ends the pending state.
    Actor_UpdateGoalNotifies(m_actor);
    EXPECT_EQ(1, NotifyCount("runto_arrived"));
    EXPECT_FALSE(m_actor->arrivalPending);
}

TEST_F(ActorMethodsTest, FinishActorDamageCapsForDemiGodsReportsAndKills)
{
    WatchNotifies(m_actor->ent);
    game_entity_t *ent = m_actor->ent;
    VariableValue undefined = {};
    undefined.type = VAR_UNDEFINED;
    // Runs the command with just the amount, its third argument, varying, and returns the script
    // error.
    const auto damage = [&](int amount) {
        std::string error;
        Call({Int(0), Int(0), Int(amount), Int(0), Str("MOD_UNKNOWN"), Str("none"), undefined, undefined, Str("none"),
              Int(0), Int(0)},
             ActorCmd_FinishActorDamage, &error);
        return error;
    };
    ent->health = 100;
    EXPECT_EQ("", damage(0));
    EXPECT_EQ(100, ent->health) << "no damage, nothing";
    ent->flags |= FL_GODMODE;
    damage(30);
    EXPECT_EQ(100, ent->health) << "a god takes none";
    ent->flags &= ~FL_GODMODE;

    Dvar_SetBool(g_debugDamage, true);
    MarkPrints();
    damage(30);
    Dvar_SetBool(g_debugDamage, false);
    EXPECT_EQ(70, ent->health);
    // The line shows the health before the hit, 100, although the entity already has 70 by now.
    EXPECT_NE(std::string::npos,
              PrintsSinceMark().find("target:" + std::to_string(ent->s.number) + " health:100 damage:30\n"));
    // Three hits were sent so far, but those of no damage and in god mode raised no notify.
    EXPECT_EQ(1, NotifyCount("damage"));

    ent->flags |= FL_DEMI_GODMODE;
    // 500 against 70 health would kill; with the flag on, the hit stops at 1 and no death is
    // notified.
    damage(500);
    ent->flags &= ~FL_DEMI_GODMODE;
    EXPECT_EQ(1, ent->health) << "a demi-god keeps one point";
    EXPECT_EQ(0, NotifyCount("death"));
    damage(5000);
    // 1 - 5000 would be -4999, so the health has a floor of -999.
    EXPECT_EQ(-999, ent->health);
    EXPECT_EQ(1, NotifyCount("death"));
}

TEST_F(ActorMethodsTest, ALongTeleportClearsThePathUnlessTheActorRidesAnotherEntity)
{
    const auto givePath = [&] {
        path_t &path = m_actor->navigation.Path;
        path.wPathLen = path.wOrigPathLen = 2;
        Vec3Copy(m_actor->ent->r.currentOrigin, path.pts[0].vOrigPoint);
        // Point 0 is the far end, 200 units away, and point 1 is at the actor, so the points run
        // from the goal back to the start.
        path.pts[0].vOrigPoint[0] += 200.0f;
        Vec3Copy(m_actor->ent->r.currentOrigin, path.pts[1].vOrigPoint);
    };
    game_entity_t *carrier = G_Spawn();
    Vec3Copy(m_actor->ent->r.currentOrigin, carrier->r.currentOrigin);
    ASSERT_TRUE(G_EntLinkToParent(m_actor->ent, carrier, 0));
    givePath();
    const float *o = m_actor->ent->r.currentOrigin;
    // 50 units is no short move, so the carrier is what saves the path here.
    EXPECT_EQ(1, Call({Vec(kServer, o[0] + 50.0f, o[1], o[2])}, ActorCmd_Teleport));
    EXPECT_TRUE(Actor_HasPath(m_actor)) << "carried: the path stays";
    G_DetachEntity(m_actor->ent);
    G_FreeEntity(carrier);
    // The path given above is still there, since the carried teleport kept it. o has followed the
    // actor, so this is another full 50 units.
    EXPECT_EQ(1, Call({Vec(kServer, o[0] + 50.0f, o[1], o[2])}, ActorCmd_Teleport));
    EXPECT_FALSE(Actor_HasPath(m_actor)) << "on its own: the path goes";
}

// Clients read the actor's enemy from its entity state: the number of whoever it targets, none
// once the script clears it or the enemy goes.
TEST_F(ActorMethodsTest, TheActorsEnemyNumberGoesOutInItsEntityState)
{
    Sentient_SetTeam(m_actor->sentient, 1);
    const float *o = m_actor->ent->r.currentOrigin;
    const float at[3] = {o[0] + 200.0f, o[1], o[2]};
    game_entity_t *first = AddPlayer(1, at, 2);
    game_entity_t *second = AddPlayer(2, at, 2);
    // A reference, so that each check reads the number as it stands after the latest call.
    const int32_t &enemy = m_actor->ent->s.lerp.u.actor.enemy;
    std::string error;
    Call({Ent(first)}, ActorCmd_SetEntityTarget, &error);
    ASSERT_EQ("", error);
    EXPECT_EQ(first->s.number, enemy) << "setentitytarget";
    Call({}, ActorCmd_ClearEnemy, &error);
    EXPECT_EQ(ENTITYNUM_NONE, enemy) << "clearenemy";
    Call({Ent(second)}, ActorCmd_SetEntityTarget, &error);
    EXPECT_EQ(second->s.number, enemy) << "setentitytarget";
    // Nothing is called on the actor here: dissociating the target's sentient is enough to reset
    // the number.
    Sentient_Dissociate(second->sentient);
    EXPECT_EQ(ENTITYNUM_NONE, enemy) << "the enemy left";
}

} // namespace
