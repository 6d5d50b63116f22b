/*
 * Runs the frame-by-frame thinking of dogs and big dogs in the exposed state. A dog's think
 * refreshes its senses, tries to take a position beside its target, plans a path, and then picks
 * one action: flashed, attack, move or stop. The position step comes before planning because it
 * raises the goal flags that planning reads when the ordinary search gives no path. Dogs
 * coordinate through the enemy's list of attack spots, where each entry holds an entity number and
 * 0 means free. A big dog uses no spots: it follows its code goal and attacks according to
 * distance, sight and grenade ammunition.
 */
#include "game/actor_exposed_dog.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "game/actor_animscript.h"
#include "game/actor_corpse.h"
#include "game/actor_dvars.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_goal.h"
#include "game/actor_orient.h"
#include "game/actor_senses.h"
#include "game/actor_team_move.h"
#include "game/actor_think.h"
#include "game/g_debug_draw.h"
#include "game/g_enthandle.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

// Lead time for the bite test and for path planning. A player running at 300 units per second is
// aimed at 60 units ahead.
constexpr int ENEMY_PREDICT_MS = 200;
constexpr float BITE_RANGE = 102.0f;
constexpr float BITE_FACING_AWAY_DOT = 0.707f;
constexpr float DOG_EYE_RAISE = 64.0f;
constexpr int DOG_SIGHT_MASK = 0x2800011;
// Differs from the ordinary mask by the added bit 0x20000, the same bit that the solid test of a
// spot uses.
constexpr int DOG_SIGHT_MASK_ZOMBIES = 0x2820011;
constexpr float REPLAN_DIST_SQ_ZOMBIES = 225.0f;
// Squared, as are the other _SQ limits: 4096 is 64 units and the 225 above is 15 units.
constexpr float REPLAN_DIST_SQ = 4096.0f;
constexpr float SEARCH_MIN_DIST_SQ = 4096.0f;
constexpr uint32_t DOG_PATH_FLAGS = 0x380;
constexpr float SYNCED_MELEE_RAISE = 64.0f;
constexpr int SPOT_SOLID_CONTENTS = 0x20000;
constexpr float SPOT_DROP = 90.0f;
constexpr float SPOT_CLEAR_ENOUGH = 0.95f;
constexpr float JUMP_PROBE_AHEAD = 32.0f;
constexpr float JUMP_PROBE_RAISE = 20.0f;
constexpr int JUMP_ENTITY_CONTENTS = 0x200000;
constexpr int JUMP_MAX_ENTITIES = 1024;
constexpr int BIGDOG_GIVE_UP_MS = 15000;
constexpr int NODE_CANDIDATES = 64;
constexpr float DOG_GOAL_RAISE = 64.0f;

// The box starts 18 units above the spot, so low steps and debris under that height do not block
// it.
const vec3_t kSpotMins = {-15.0f, -15.0f, 18.0f};
const vec3_t kSpotMaxs = {15.0f, 15.0f, 48.0f};

// A script goal at exactly (0, 0, 0) counts as no goal, so without an enemy the dog then has no
// destination to plan for.
bool ScriptGoalAtZero(const actor_t *self)
{
    const float *p = self->goal.scriptGoal.pos;
    return p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f;
}

bool Zombies()
{
    return Com_SessionMode_IsZombiesGame();
}

int SightMask()
{
    return Zombies() ? DOG_SIGHT_MASK_ZOMBIES : DOG_SIGHT_MASK;
}

const scr_animscript_member_t *Slot(const actor_t *self, scr_animscript_member_t scr_animscript_t::*slot)
{
    return Actor_GetAnimSlot(self, slot);
}

// Compares the current script with the slot's script. It stays true after that script has
// finished, so callers who need it active also ask Actor_IsAnimScriptRunning.
bool Runs(const actor_t *self, scr_animscript_member_t scr_animscript_t::*slot)
{
    return self->anim.pAnimScriptFunc == Slot(self, slot);
}

// The slot's script runs and may not be replaced yet.
bool BusyWith(const actor_t *self, scr_animscript_member_t scr_animscript_t::*slot)
{
    return Runs(self, slot) && Actor_IsAnimScriptRunning(self) && !self->anim.safetochangescript;
}

void TraceBox(TraceResults *trace, const vec3_t start, const vec3_t end, int passEntNum, int mask)
{
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(trace, start, kSpotMins, kSpotMaxs, end, passEntNum, mask, &params);
}

// The point the attack spots are laid around. It leads a moving player by a quarter of a second,
// slightly more than the 200 ms of the bite test, so the two points differ for the same enemy.
void AttackTargetPoint(const game_entity_t *enemy, vec3_t out)
{
    Vec3Copy(enemy->r.currentOrigin, out);
    if (enemy->client) {
        const float *v = enemy->client->ps.velocity;
        // The speed test is horizontal and squared: at 1 unit per second or less no lead is added,
        // not even for vertical speed.
        if (v[0] * v[0] + v[1] * v[1] > 1.0f)
            Vec3Mad(out, 0.25f, v, out);
    }
    // An enemy that is already in a synced melee is aimed at 64 units higher.
    if (enemy->sentient && enemy->sentient->syncedMeleeTarget.isDefined())
        out[2] += SYNCED_MELEE_RAISE;
}

// The four directions ordered by how well they face the dog from the target.
void OrderDirections(const actor_t *self, const vec3_t target, int order[DOG_ATTACK_SPOTS])
{
    // Unit vector on the ground plane from the target to the dog. If both stand on the same point
    // it stays zero, all scores are 0 and the directions keep their index order.
    float u[2] = {self->ent->r.currentOrigin[0] - target[0], self->ent->r.currentOrigin[1] - target[1]};
    const float length = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    if (length > 0.0f) {
        u[0] /= length;
        u[1] /= length;
    }
    float score[DOG_ATTACK_SPOTS];
    for (int i = 0; i < DOG_ATTACK_SPOTS; ++i) {
        const float *dir = Actor_MeleeAttackOffset(i);
        // The dot product with the offset is largest for the side the dog is already on. With the
        // dog due +x of the target, u is (1, 0) and the score is simply the offset's x.
        score[i] = dir[0] * u[0] + dir[1] * u[1];
        order[i] = i;
    }
    // A stable sort, so directions with equal scores keep their index order and the choice does
    // not flicker between them from frame to frame.
    std::stable_sort(order, order + DOG_ATTACK_SPOTS, [&](int a, int b) { return score[a] > score[b]; });
}

// Run before each new choice so that the dog holds at most one spot of this enemy, and so that its
// own old claim is gone if no spot is found.
void FreeOwnSpots(const actor_t *self, sentient_t *enemy)
{
    for (int32_t &occupier : enemy->meleeAttackSpots) {
        if (occupier == self->ent->s.number)
            occupier = 0;
    }
}

// Another entity holds the spot and stands at least as close to it as the dog.
bool HeldByCloser(const actor_t *self, int occupier, const vec3_t spot)
{
    // Entity number 0 marks a free spot, and the dog's own number does not block it.
    if (!occupier || occupier == self->ent->s.number)
        return false;
    ASSERT(occupier < MAX_GENTITIES);
    const game_entity_t *other = &g_entities[occupier];
    ASSERT(other->r.inuse);
    // Horizontal distance, with a tie going to the holder. A dog that is strictly closer gets
    // false here and may overwrite the holder's entry.
    return Vec2DistanceSq(other->r.currentOrigin, spot) <= Vec2DistanceSq(self->ent->r.currentOrigin, spot);
}

void DebugSpot(const vec3_t from, const vec3_t to, bool ok)
{
    if (!ai_debugMeleeAttackSpots || !Dvar_GetBool(ai_debugMeleeAttackSpots))
        return;
    const vec4_t green = {0.0f, 1.0f, 0.0f, 1.0f};
    const vec4_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    G_DebugLine(from, to, ok ? green : red, 0);
}

// The spot's box fits and reaches the target point (the enemy itself aside); then whether it stands
// on ground, which lifts the spot onto it. The fraction of the way to the target point.
float TestSpot(vec3_t spot, const vec3_t target, int enemyNum, bool *grounded)
{
    *grounded = false;
    TraceResults trace;
    // Start and end are the same point, so this asks whether the box overlaps anything solid at
    // the spot itself.
    TraceBox(&trace, spot, spot, ENTITYNUM_NONE, SPOT_SOLID_CONTENTS);
    if (trace.startsolid)
        return 0.0f;
    // The enemy is excluded because the sweep ends inside it; otherwise it would block the way to
    // its own position.
    TraceBox(&trace, spot, target, enemyNum, SightMask());
    const float towardTarget = trace.fraction;
    DebugSpot(spot, target, towardTarget == 1.0f);
    // A hindered way returns before the ground test, so grounded stays false and the caller can
    // weigh the fraction as a fallback.
    if (towardTarget < 1.0f)
        return towardTarget;
    const vec3_t below = {spot[0], spot[1], spot[2] - SPOT_DROP};
    TraceBox(&trace, spot, below, ENTITYNUM_NONE, SightMask());
    if (trace.fraction < 1.0f && !trace.startsolid) {
        // Moves the spot down by the distance travelled plus one unit of clearance. A spot at
        // height 100 with a fraction of 0.5 ends at 100 - 45 + 1 = 56.
        spot[2] = spot[2] - SPOT_DROP * trace.fraction + 1.0f;
        *grounded = true;
    }
    return towardTarget;
}

void Attack(actor_t *self)
{
    if (!Actor_GetTargetEntity(self))
        return;
    // A finished bite is still the current script, so it is killed first; otherwise the slot set
    // below would be the one already in place.
    if (Runs(self, &scr_animscript_t::combat) && !Actor_IsAnimScriptRunning(self))
        Actor_KillAnimScript(self);
    SetAnimScript(self, Slot(self, &scr_animscript_t::combat), AI_MOVE_STOP, AI_ANIM_MOVE_CODE);
}

// True while a bite is under way and may not be interrupted. The think then skips choosing a
// position and keeps the attack going.
bool Attacking(const actor_t *self)
{
    return Runs(self, &scr_animscript_t::combat) && Actor_IsAnimScriptRunning(self) && !self->anim.safetochangescript;
}

// Gives the dog full information on every sentient of its enemy teams except itself, so its choice
// of target does not depend on having sensed them.
void KnowEveryEnemy(actor_t *self)
{
    const int mask = Sentient_EnemyTeamMask(self->sentient->eTeam);
    for (sentient_t *s = Sentient_FirstOnTeams(mask); s; s = Sentient_NextOnTeams(s, mask)) {
        if (s != self->sentient)
            Actor_GetPerfectInfo(self, s);
    }
}

// Last resort when no other search gave a path: goes from the node nearest the dog to the node
// nearest its target and accepts a path that merely gets close.
void SearchNodeToNode(actor_t *self, sentient_t *enemy)
{
    path_node_t *to = nullptr;
    // Without an enemy sentient, the end node is looked up around the code goal, within the goal's
    // radius.
    if (enemy) {
        to = Sentient_NearestNode(enemy);
    } else {
        const actor_goal_t &goal = self->goal.codeGoal;
        vec3_t at;
        Vec3Copy(goal.pos, at);
        // Source 2 is what Actor_Dog_TakeAttackPosition sets. Such a goal is raised by 64 units
        // for the node lookup.
        if (self->goal.goalSource == 2)
            at[2] += DOG_GOAL_RAISE;
        path_query_result_t candidates[NODE_CANDIDATES];
        path_nearest_params_t params = {};
        params.typeMask = -2;
        params.radius = goal.radius;
        params.useRadiusQuery = true;
        params.ignoreEntNum = self->ent->s.number;
        int count = 0;
        to = Path_NearestNode(at, candidates, NODE_CANDIDATES, params, &count);
    }
    // No node near the target means a node search has no end, so the direct path to the goal is
    // tried instead.
    if (!to) {
        Actor_FindPathToGoalDirect(self);
        return;
    }
    path_node_t *from = Sentient_NearestNode(self->sentient);
    // Without a start node the dog is left with no path, and the think falls through to stopping
    // unless it attacks or is flashed.
    if (!from)
        return;
    PathFindInput input = {};
    Path_InitFindInputFromActor(&input, self);
    input.vStartPos = self->ent->r.currentOrigin;
    input.vGoalPos = to->constant.origin;
    input.pNodeFrom = from;
    input.pNodeTo = to;
    input.bAllowNegotiationLinks = 1;
    Path_FindPathGetCloseAsPossible(&input);
}

// Steps 5 to 7: drop a path whose end the enemy left, search a new one.
void PlanPath(actor_t *self, game_entity_t *enemy)
{
    vec3_t destination = {};
    bool hasDestination = false;
    // An enemy outranks the script goal; the script goal is the destination when there is no enemy
    // and it is not at zero.
    if (enemy) {
        Actor_Dog_PredictedEnemyPos(enemy, destination);
        hasDestination = true;
    } else if (!ScriptGoalAtZero(self)) {
        Vec3Copy(self->goal.scriptGoal.pos, destination);
        hasDestination = true;
    }
    path_t &path = self->navigation.Path;
    // The path must be cleared before the check below, because a new search is made only when
    // there is none. A destination that stays within the limit keeps its old path.
    if (hasDestination && Actor_Dog_DestinationLeftPath(self, destination))
        Actor_ClearPath(self);
    if (!Actor_HasPath(self) && hasDestination) {
        PathFindInput input = {};
        Path_InitFindInputFromActor(&input, self);
        input.vStartPos = self->ent->r.currentOrigin;
        input.vGoalPos = destination;
        input.pNodeTo = enemy ? nullptr : self->goal.scriptGoal.node;
        input.bAllowNegotiationLinks = 1;
        path.flags = DOG_PATH_FLAGS;
        // Within 64 units no search is made and no bad_path is raised. The notify tells scripts
        // about a search that was made and failed.
        if (Vec3DistanceSq(destination, self->ent->r.currentOrigin) > SEARCH_MIN_DIST_SQ && !Path_FindPath(&input))
            GScr_Notify(self->ent, scr_const.bad_path, 0);
    }
    // meleeChargeGoal is set by Actor_Dog_TakeAttackPosition and cleared when the dog stops, so
    // this direct path serves a dog that is charging.
    if (!Actor_HasPath(self) && self->combat.meleeChargeGoal) {
        Actor_UpdateCodeGoal(self);
        Actor_FindPathToGoalDirect(self);
    }
    if (enemy && !Actor_HasPath(self)) {
        SearchNodeToNode(self, enemy->sentient);
        // Cleared when the node search had to be used, even if that search found a path; set in
        // the other case.
        self->navigation.nododgemove = 0;
    } else {
        self->navigation.nododgemove = 1;
    }
}

bool MovingOnFoot(const actor_t *self)
{
    return self->anim.movemode == AI_MOVE_WALK || self->anim.movemode == AI_MOVE_RUN;
}

// Looks for an entity that marks a jump, at a single point 32 units ahead of the dog and 20 units
// above its origin.
bool JumpPossible(const actor_t *self)
{
    const float *origin = self->ent->r.currentOrigin;
    const float *forward = self->orientation.vLookForward;
    const vec3_t probe = {origin[0] + forward[0] * JUMP_PROBE_AHEAD, origin[1] + forward[1] * JUMP_PROBE_AHEAD,
                          origin[2] + JUMP_PROBE_RAISE};
    // Static to keep 4 KB off the stack. Each call overwrites it, so the result must be used
    // before the next call.
    static int list[JUMP_MAX_ENTITIES];
    const int count = CM_AreaEntities(probe, probe, list, JUMP_MAX_ENTITIES, JUMP_ENTITY_CONTENTS);
    for (int i = 0; i < count; ++i) {
        const game_entity_t *ent = &g_entities[list[i]];
        // The query's contents bit is not enough: the entity must also have bit 1, lack bit 0x100
        // and not be hidden.
        if (ent->r.inuse && (ent->r.contents & 1) && !(ent->r.contents & 0x100) && !(ent->s.lerp.eFlags & EF_NODRAW))
            return true;
    }
    return false;
}

bool TurnWanted(actor_t *self)
{
    if (Runs(self, &scr_animscript_t::turn))
        return false;
    // Called before the look-ahead distance is read, because it may refresh the look-ahead of a
    // path made this frame.
    const float yaw = Actor_GetDeltaTurnYaw(self);
    // A look-ahead point this near gives an unreliable direction, so no turn is started for it.
    if (self->navigation.Path.fLookaheadDist < Dvar_GetFloat(dog_turn_min_goal_dist))
        return false;
    return std::fabs(yaw) > Dvar_GetFloat(dog_turn90_angle);
}

void MoveOnPath(actor_t *self)
{
    // A jump is tested before a turn, so it wins when both apply. In the zombies mode neither is
    // started, and the dog simply follows its path.
    if (!Zombies() && MovingOnFoot(self) && JumpPossible(self)) {
        Actor_SetOrientMode(self, AI_ORIENT_TO_MOTION);
        SetAnimScript(self, Slot(self, &scr_animscript_t::jump), AI_MOVE_RUN, AI_ANIM_USE_BOTH_DELTAS_NOCLIP);
        return;
    }
    if (!Zombies() && MovingOnFoot(self) && TurnWanted(self)) {
        Actor_SetOrientMode(self, AI_ORIENT_TO_MOTION);
        SetAnimScript(self, Slot(self, &scr_animscript_t::turn), AI_MOVE_RUN, AI_ANIM_MOVE_CODE);
        return;
    }
    // A jump or turn that cannot be replaced yet goes on undisturbed; moving along the path now
    // would cut it off.
    if (BusyWith(self, &scr_animscript_t::jump) || BusyWith(self, &scr_animscript_t::turn))
        return;
    Actor_SetOrientMode(self, AI_ORIENT_TO_MOTION);
    Actor_MoveAlongPathWithTeam(self, 3, false, false);
}

void Flashed(actor_t *self)
{
    const PixNamedEventScope event("flashbanged");
    ASSERT(self->combat.flashBanged);
    SetAnimScript(self, Slot(self, &scr_animscript_t::flashed), AI_MOVE_STOP, AI_ANIM_USE_BOTH_DELTAS);
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
}

// True when the enemy's synced melee is with this very dog. The think then does not let a
// flashbang break up the pairing.
bool IsSyncedMeleeTargetOf(const actor_t *self, const game_entity_t *enemy)
{
    return enemy && enemy->sentient && enemy->sentient->syncedMeleeTarget.isDefined() &&
           enemy->sentient->syncedMeleeTarget.ent() == self->ent;
}

void BigDogAttack(actor_t *self)
{
    if (Actor_GetTargetEntity(self))
        SetAnimScript(self, Slot(self, &scr_animscript_t::combat), AI_MOVE_STOP, AI_ANIM_MOVE_CODE);
}

void BigDogCombat(actor_t *self)
{
    // Dropped before the code goal is updated, so an enemy not known of for 10 seconds no longer
    // steers the goal.
    if (!Actor_EnemyKnownRecently(self))
        self->combat.useEnemyGoal = 0;
    Actor_UpdateCodeGoal(self);
    game_entity_t *target = Actor_GetTargetEntity(self);
    const float fight = self->combat.pathenemyfightdist;
    // Horizontal distance against the squared fight distance, so a height difference does not keep
    // the big dog from counting as close.
    const bool close = target && Vec2DistanceSq(target->r.currentOrigin, self->ent->r.currentOrigin) < fight * fight;
    Actor_UpdatePitch(self->ent, true);
    Actor_FindPathToGoal(self);
    // A wounded big dog that has a target but no path gives up its claimed node, passing 15
    // seconds along with the release.
    if (!Actor_HasPath(self) && self->sentient->pClaimedNode && target && self->combat.iswounded)
        Actor_ReleaseClaimedNode(self, BIGDOG_GIVE_UP_MS);
    const bool sees = target && Actor_CanSeeEnemy(self);
    // Sight is needed in both cases, but grenade ammunition removes the need to be close.
    if ((close && sees) || (sees && self->combat.grenadeammo > 0)) {
        BigDogAttack(self);
    } else if (Actor_HasPath(self)) {
        Actor_SetOrientMode(self, AI_ORIENT_TO_MOTION);
        Actor_MoveAlongPathWithTeam(self, 3, false, false);
    } else if (target) {
        BigDogAttack(self);
    } else {
        Actor_AnimStop(self, Actor_GetStopSlot(self));
    }
}

} // namespace

bool Actor_Dog_Exposed_Start(actor_t *self, int)
{
    Actor_Exposed_PitchOn(self);
    Actor_SetSubState(self, EXPOSED_COMBAT);
    return true;
}

void Actor_Dog_Exposed_Finish(actor_t *self, int)
{
    Actor_Exposed_PitchOff(self);
}

// Another state being pushed on top turns the pitch alignment off just as leaving does.
void Actor_Dog_Exposed_Suspend(actor_t *self, int pushedState)
{
    Actor_Dog_Exposed_Finish(self, pushedState);
}

float Actor_GetDeltaTurnYaw(actor_t *self)
{
    if (!Actor_HasPath(self))
        return 0.0f;
    path_t &path = self->navigation.Path;
    // A path made this frame has no look-ahead for the present position yet, so it is worked out
    // before the direction is used.
    if (path.iPathTime == level.time) {
        Path_UpdateLookahead(&path, self->ent->r.currentOrigin, false, false, true, false);
        Path_UpdateLookahead(&path, self->ent->r.currentOrigin, false, false, true, false);
    }
    // Normalizing picks the short way round: a look-ahead at 350 degrees with the dog at 10 gives
    // 340, which becomes -20.
    return AngleNormalize180(Vec3ToYaw(path.lookaheadDir) - self->ent->r.currentAngles[1]);
}

void Actor_Dog_PredictedEnemyPos(const game_entity_t *enemy, vec3_t out)
{
    Vec3Copy(enemy->r.currentOrigin, out);
    if (!enemy->client)
        return;
    const float *v = enemy->client->ps.velocity;
    ASSERT(!std::isnan(out[0]) && !std::isnan(out[1]) && !std::isnan(out[2]));
    ASSERT(!std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2]));
    Vec3Mad(out, ENEMY_PREDICT_MS * 0.001f, v, out);
}

bool Actor_Dog_DestinationLeftPath(const actor_t *self, const vec3_t destination)
{
    if (!Actor_HasPath(self))
        return false;
    const float limit = Zombies() ? REPLAN_DIST_SQ_ZOMBIES : REPLAN_DIST_SQ;
    // Measured to the path's final goal, not to the dog. A target that moved 20 units gives 400,
    // which forces a new path in the zombies mode (225) but not elsewhere (4096).
    return Vec3DistanceSq(destination, self->navigation.Path.vFinalGoal) > limit;
}

// Tests range, then facing, then sight, with the costly trace last.
bool Actor_Dog_CanBite(actor_t *self, game_entity_t *enemy)
{
    float range = BITE_RANGE;
    // The actor's own melee distance replaces the default 102 units when it is positive, but not
    // in the zombies mode.
    if (!Zombies() && self->combat.meleeattackdist > 0.0f)
        range = self->combat.meleeattackdist;
    vec3_t predicted;
    Actor_Dog_PredictedEnemyPos(enemy, predicted);
    const float *origin = self->ent->r.currentOrigin;
    if (Vec3DistanceSq(predicted, origin) > range * range)
        return false;
    vec3_t toDog;
    Vec3Sub(origin, predicted, toDog);
    Vec3Normalize(toDog);
    if (Vec3Dot(self->orientation.vLookForward, toDog) > BITE_FACING_AWAY_DOT)
        return false;
    const vec3_t eye = {origin[0], origin[1], origin[2] + DOG_EYE_RAISE};
    // Aims at half the enemy's height: with bounds from 0 to 72 the point is 36 units above the
    // predicted origin.
    const vec3_t aim = {predicted[0], predicted[1], predicted[2] + (enemy->r.maxs[2] - enemy->r.mins[2]) * 0.5f};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.contentmask = static_cast<uint32_t>(SightMask());
    // Both bodies are ignored, since the line starts in one and ends in the other.
    params.entityNum = self->ent->s.number;
    params.entityNum2 = enemy->s.number;
    int hit = 0;
    return SV_SightTracePoint(&hit, eye, aim, &params);
}

bool Actor_Dog_ChooseAttackSpot(actor_t *self, sentient_t *enemy, const vec3_t target, vec3_t spot)
{
    int order[DOG_ATTACK_SPOTS];
    OrderDirections(self, target, order);
    FreeOwnSpots(self, enemy);
    const float reach = self->combat.meleeattackdist;
    float bestFraction = -1.0f;
    vec3_t best = {};
    // Nearest side first, so the first grounded spot with a clear way is also the one that needs
    // the least circling.
    for (const int dir : order) {
        const float *offset = Actor_MeleeAttackOffset(dir);
        vec3_t candidate = {target[0] + offset[0] * reach, target[1] + offset[1] * reach, target[2]};
        if (HeldByCloser(self, enemy->meleeAttackSpots[dir], candidate))
            continue;
        bool grounded = false;
        const float fraction = TestSpot(candidate, target, enemy->ent->s.number, &grounded);
        if (grounded) {
            // Claims the spot for other dogs to see. The fallback below is returned without such
            // an entry.
            enemy->meleeAttackSpots[dir] = self->ent->s.number;
            Vec3Copy(candidate, spot);
            return true;
        }
        // Only a spot whose way to the target is hindered is kept as a fallback.
        if (fraction < 1.0f && fraction > bestFraction) {
            bestFraction = fraction;
            Vec3Copy(candidate, best);
        }
    }
    // The fallback must be almost clear: a fraction of 0.97 is accepted, 0.9 is not. With no
    // candidate at all the value is still -1 and fails too.
    if (bestFraction <= SPOT_CLEAR_ENOUGH)
        return false;
    Vec3Copy(best, spot);
    return true;
}

bool Actor_Dog_TakeAttackPosition(actor_t *self, game_entity_t *enemy)
{
    vec3_t target;
    AttackTargetPoint(enemy, target);
    // Both flags are raised even if the bite test then fails, as the path planning that follows
    // relies on meleeChargeGoal.
    self->combat.useEnemyGoal = 1;
    self->combat.meleeChargeGoal = 1;
    if (!Actor_Dog_CanBite(self, enemy))
        return false;
    vec3_t spot;
    // With no usable spot the dog attacks from where it stands, so its own origin becomes the
    // goal.
    if (!enemy->sentient || !Actor_Dog_ChooseAttackSpot(self, enemy->sentient, target, spot))
        Vec3Copy(self->ent->r.currentOrigin, spot);
    actor_goal_t &goal = self->goal.codeGoal;
    Vec3Copy(spot, goal.pos);
    self->goal.goalSource = 2;
    // Node and volume are cleared so that the goal is described by its position and radius alone.
    goal.node = nullptr;
    goal.volume = nullptr;
    Actor_SetGoalRadius(&goal, self->combat.pathenemyfightdist);
    return true;
}

actor_think_result_t Actor_Dog_Exposed_Think(actor_t *self)
{
    const PixNamedEventScope event("dogexposedthink");
    self->debugThinkName = "exposed";
    // Done ahead of Actor_PreThink and skipped if that step is already stamped with this frame's
    // time, so a second think in a frame does not repeat the loop.
    if (self->species == AI_SPECIES_ZOMBIE_DOG && self->state.lastPreThinkTime != level.time)
        KnowEveryEnemy(self);
    Actor_PreThink(self);
    game_entity_t *enemy = Actor_GetTargetEntity(self);
    // Read once, before any script is changed, so that the position step and the choice of action
    // below agree.
    const bool attacking = Attacking(self);
    bool tookPosition = false;
    if (!attacking) {
        Actor_UpdatePitch(self->ent, true);
        if (enemy)
            tookPosition = Actor_Dog_TakeAttackPosition(self, enemy);
    }
    PlanPath(self, enemy);
    // A flash outranks an attack, including one already under way.
    if (self->combat.flashBanged && !IsSyncedMeleeTargetOf(self, enemy)) {
        Flashed(self);
    } else if (attacking || tookPosition) {
        Attack(self);
    } else if (Actor_HasPath(self)) {
        MoveOnPath(self);
    } else {
        self->combat.meleeChargeGoal = 0;
        Actor_AnimStop(self, Actor_GetStopSlot(self));
    }
    self->navigation.Path.vLastLookaheadPos[0] = 0.0f;
    self->navigation.Path.vLastLookaheadPos[1] = 0.0f;
    Actor_PostThink(self);
    // Upward speed is removed after the post-think, so the dog does not carry a rise into the next
    // frame; falling speed is kept.
    if (self->Physics.vVelocity[2] > 0.0f)
        self->Physics.vVelocity[2] = 0.0f;
    return ACTOR_THINK_DONE;
}

actor_think_result_t Actor_BigDog_Exposed_Think(actor_t *self)
{
    const PixNamedEventScope event("Actor_BigDog_Exposed_Think");
    self->debugThinkName = "exposed";
    Actor_PreThink(self);
    if (self->state.eSubState[self->state.stateLevel] == EXPOSED_REACQUIRE_MOVE) {
        if (Actor_HasPath(self)) {
            Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
            Actor_MoveAlongPathWithTeam(self, 3, false, true);
        } else {
            // The reacquire move ended with its path. The substate is read again below, so combat
            // starts in this same think and no frame is lost.
            self->combat.lastExposedTime = level.time;
            Actor_SetSubState(self, EXPOSED_COMBAT);
        }
    }
    if (self->state.eSubState[self->state.stateLevel] == EXPOSED_COMBAT)
        BigDogCombat(self);
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}
