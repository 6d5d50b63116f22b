/*
 * Turns an actor in two stages. Actor_DecideOrientation picks the active orient, the script's when
 * it has a mode and the code's otherwise, and its handlers write desired angles there from motion,
 * enemy, likely enemy or claimed node. Actor_UpdateBodyYaw and Actor_UpdateLookAngles then step
 * the entity's yaw and the look angles towards those values, so a decision takes effect only
 * through them. A handler that finds nothing to face leaves the earlier desired angles standing.
 */
#include "game/actor_orient.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_animscript.h"
#include "game/actor_dvars.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_senses.h"
#include "game/actor_threat.h"
#include "game/g_enthandle.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// Degrees the look may move on each axis in one call.
constexpr float LOOK_STEP_MAX = 40.0f;
// Degrees per second: over a think of 0.05 s this is 15 degrees, and 18 at the lerp rate.
constexpr float TURN_RATE = 300.0f;
constexpr float TURN_RATE_LERP = 360.0f;
constexpr float THINK_SECONDS = 0.05f;
// Squared distances: 4096 is 64 units, and the 1024 below is 32 units.
constexpr float SHORT_PATH_SQ = 4096.0f;
constexpr float PROBE_AHEAD = 15.0f;
constexpr float WALL_TEST_DIST = 40.0f;
constexpr float WALL_TEST_NEAR_GOAL_SQ = 1024.0f;
constexpr uint32_t WALL_TEST_MASK = 0x2821011;
// Cosine of about 26 degrees.
constexpr float FACE_MOTION_DOT = 0.9f;
// Cosine of about 45 degrees.
constexpr float MOVE_HISTORY_AGREES = 0.707f;
constexpr int LIKELY_ENEMY_RECHECK_MSEC = 500;
constexpr int LIKELY_ENEMY_KEEP_MSEC = 3000;
// Applied to a squared distance, so a quarter here is half the distance: a player 200 units away
// scores 10000, the same as another sentient at 100.
constexpr float LIKELY_ENEMY_PLAYER_DIST_SCALE = 0.25f;

// Forward and back thresholds of the facing against the motion, by the previous relative
// direction.
struct relative_dir_threshold_t {
    float forward;
    float back;
};
// Cosines, indexed by the previous relative direction, that make each choice sticky. After facing
// forward (row 1) the actor stays forward until the target is about 50 degrees off the motion
// (0.643), but from a sidestep (rows 2 and 3) it has to come within 30 degrees (0.866) to turn
// forward again. Likewise, facing back holds until 120 degrees (-0.5), while a sidestep turns to
// back only past 140 (-0.766). Equal rows would let a target near a limit flip the facing every
// think.
constexpr relative_dir_threshold_t RELATIVE_DIR_THRESHOLDS[5] = {
    {0.766f, -0.643f},
    {0.643f, -0.643f},
    {0.866f, -0.766f},
    {0.866f, -0.766f},
    {0.766f, -0.5f},
};

// Shortest signed turn, found by removing the nearest whole number of turns: 350 becomes -10 and
// -350 becomes 10. An exact half turn changes sign, as std::round rounds halves away from zero:
// 180 gives -180.
float WrapDelta(float delta)
{
    return (delta / 360.0f - std::round(delta / 360.0f)) * 360.0f;
}

float EntityYaw(const actor_t *self)
{
    return self->ent->r.currentAngles[1];
}

void FaceCurrentAngles(actor_t *self, ai_orient_t *orient)
{
    self->orientation.facemotion = 0;
    Actor_SetDesiredAngles(orient, self->ent->r.currentAngles[0], EntityYaw(self));
}

// The normalised sum of the last moves, or the lookahead where they disagree with it.
void MotionDirection(const actor_t *self, float *out)
{
    const float *ahead = self->navigation.Path.lookaheadDir;
    // This branch hands the lookahead back as it is, without normalising it.
    if (self->moveHistoryStraight) {
        out[0] = ahead[0];
        out[1] = ahead[1];
        return;
    }
    out[0] = out[1] = 0.0f;
    for (const auto &slot : self->moveHistory) {
        out[0] += slot[0];
        out[1] += slot[1];
    }
    Vec2Normalize(out);
    if (out[0] * ahead[0] + out[1] * ahead[1] < MOVE_HISTORY_AGREES) {
        out[0] = ahead[0];
        out[1] = ahead[1];
        Vec2Normalize(out);
    }
}

// Without a claimed node that has a valid angle, the desired angles stay as they were.
void OrientFaceGoal(actor_t *self, ai_orient_t *orient)
{
    const path_node_t *node = self->sentient->pClaimedNode;
    if (node && (node->constant.spawnflags & PNF_ANGLEVALID))
        Actor_SetDesiredAngles(orient, 0.0f, node->constant.yaw);
}

// Within 15 units across (225 squared) and 80 units up or down.
bool StandsAtNode(const actor_t *self, const path_node_t *node)
{
    const float *origin = self->ent->r.currentOrigin;
    const float dx = origin[0] - node->constant.origin[0];
    const float dy = origin[1] - node->constant.origin[1];
    return dx * dx + dy * dy <= 225.0f && std::fabs(origin[2] - node->constant.origin[2]) <= 80.0f;
}

// True also tells the caller to aim at the target's look position instead of its last known one. A
// target without a sentient has to return here before the sentient info is looked up, so a false
// result guarantees that target->sentient is set; Actor_OrientFaceEnemy relies on this.
bool SkipsWallTest(actor_t *self, const game_entity_t *target)
{
    const path_t &path = self->navigation.Path;
    if (Actor_Exposed_IsReacquiring(self) && Vec3DistanceSq(path.vFinalGoal, path.vStartPos) < SHORT_PATH_SQ)
        return true;
    if (!target->sentient)
        return true;
    return Actor_GetSentientInfo(self, target->sentient)->VisCache.bVisible != 0;
}

// The angles from the actor to the node; its current angles when the node is straight above or
// below it.
void LikelyEnemyAngles(actor_t *self, const path_node_t *node)
{
    float *angles = self->sight.faceLikelyEnemyPathAngles;
    vec3_t toNode;
    Vec3Sub(node->constant.origin, self->ent->r.currentOrigin, toNode);
    if (toNode[0] * toNode[0] + toNode[1] * toNode[1] >= 1.0f)
        Vec3ToAngles(toNode, angles);
    else
        Vec3Copy(self->ent->r.currentAngles, angles);
}

// The nearest enemy sentient that is not ignored and not the actor's own target; players count at
// half their distance.
sentient_t *NearestLikelyEnemy(actor_t *self)
{
    const int enemyTeams = Sentient_EnemyTeamMask(self->sentient->eTeam);
    const game_entity_t *target = Actor_GetTargetEntity(self);
    sentient_t *best = nullptr;
    float bestDistSq = 0.0f;
    for (sentient_t &other : g_sentients) {
        // The actor's own target is left out, since this search serves the case where another
        // enemy is to be guessed at. The tests on inuse and ent come first because the later ones
        // read through them.
        if (!other.inuse || !other.ent || !(enemyTeams & (1 << other.eTeam)) || other.ent == target ||
            Actor_IsIgnoredSentient(self->sentient, &other))
            continue;
        float distSq = Vec3DistanceSq(self->ent->r.currentOrigin, other.ent->r.currentOrigin);
        if (other.ent->client)
            distSq *= LIKELY_ENEMY_PLAYER_DIST_SCALE;
        if (!best || distSq < bestDistSq) {
            best = &other;
            bestDistSq = distSq;
        }
    }
    return best;
}

// Sets both times, because each gates a different function: the recheck time stops
// Actor_OrientFaceLikelyEnemy at its first line, and the check time stops a new search in
// Actor_UpdateLikelyEnemyPathNode while no node is held.
void WaitForLikelyEnemySearch(actor_sight_t &sight, int wait)
{
    sight.faceLikelyEnemyPathNeedRecheckTime = level.time + wait;
    sight.faceLikelyEnemyPathNeedCheckTime = level.time + wait;
}

} // namespace

ai_orient_t *Actor_ActiveOrient(actor_t *self)
{
    return self->orientation.scriptOrient.eMode ? &self->orientation.scriptOrient : &self->orientation.codeOrient;
}

// Writes the code orient only, so a script orient with a mode still wins. While a synced melee
// target is set, the requested mode is dropped and not remembered.
void Actor_SetOrientMode(actor_t *self, int eMode)
{
    ASSERT_MSG(eMode > AI_ORIENT_INVALID && eMode < AI_ORIENT_COUNT,
               "(eMode > AI_ORIENT_INVALID && eMode < AI_ORIENT_COUNT)");
    self->orientation.codeOrient.eMode = self->sentient->syncedMeleeTarget.isDefined() ? AI_ORIENT_DONT_CHANGE : eMode;
}

void Actor_SetDesiredAngles(ai_orient_t *orient, float pitch, float yaw)
{
    ASSERT_MSG(orient, "(pOrient)");
    orient->fDesiredLookPitch = AngleNormalize360(pitch);
    orient->fDesiredLookYaw = orient->fDesiredYaw = AngleNormalize360(yaw);
}

// Leaves the desired look yaw alone, so the body can turn while the look holds its direction;
// Actor_SetDesiredAngles moves both together.
void Actor_SetDesiredYaw(ai_orient_t *orient, float yaw)
{
    ASSERT_MSG(orient, "(pOrient)");
    orient->fDesiredYaw = AngleNormalize360(yaw);
}

void Actor_SetDesiredAnglesFromDir(ai_orient_t *orient, const vec3_t dir)
{
    // A vertical or zero direction has no yaw, so callers test the horizontal part first.
    ASSERT_MSG(dir[0] || dir[1], "(v[0] || v[1])");
    vec3_t angles;
    Vec3ToAngles(dir, angles);
    Actor_SetDesiredAngles(orient, angles[0], angles[1]);
}

// Applies at once, without a turn rate, and zeroes pitch and roll: an actor's body stays upright
// and only its look angles carry pitch.
void Actor_SetBodyYaw(actor_t *self, float yaw)
{
    game_entity_t *ent = self->ent;
    const vec3_t angles = {0.0f, AngleNormalize360(yaw), 0.0f};
    Vec3Copy(angles, ent->r.currentAngles);
    if (Dvar_GetInt(ai_debugAnimDeltas) == ent->s.number)
        Com_Printf(CON_CHANNEL_AI, "%i currentYaw = %g\n", level.time, angles[1]);
}

// Keeps the three look vectors in step with the angles; writing the angles directly would leave
// the vectors stale.
void Actor_SetLookAngles(actor_t *self, float pitch, float yaw)
{
    actor_orient_t &o = self->orientation;
    o.fLookPitch = AngleNormalize360(pitch);
    o.fLookYaw = AngleNormalize360(yaw);
    const vec3_t angles = {o.fLookPitch, o.fLookYaw, 0.0f};
    AnglesToVectors(angles, o.vLookForward, o.vLookRight, o.vLookUp);
}

// Turns both orients along with the body and the look, so that the next updates don't steer the
// actor back to its old heading, whichever orient is active.
void Actor_RotateOrientation(actor_t *self, float pitchChange, float yawChange)
{
    for (ai_orient_t *orient : {&self->orientation.codeOrient, &self->orientation.scriptOrient})
        Actor_SetDesiredAngles(orient, orient->fDesiredLookPitch + pitchChange, orient->fDesiredYaw + yawChange);
    Actor_SetBodyYaw(self, EntityYaw(self) + yawChange);
    Actor_SetLookAngles(self, self->orientation.fLookPitch + pitchChange, self->orientation.fLookYaw + yawChange);
}

// Leaves both orients with the same angles. An active script orient is copied to the code orient,
// mode included, so the actor carries on as the script left it; otherwise the script orient takes
// the code's values. The mode is cleared last, since the copy above would otherwise bring one
// back.
void Actor_ClearScriptOrient(actor_t *self)
{
    actor_orient_t &o = self->orientation;
    if (o.scriptOrient.eMode)
        o.codeOrient = o.scriptOrient;
    else
        o.scriptOrient = o.codeOrient;
    o.scriptOrient.eMode = AI_ORIENT_INVALID;
}

void Actor_UpdateLookAngles(actor_t *self)
{
    const ai_orient_t *orient = Actor_ActiveOrient(self);
    // The wrapped difference takes the short way round. A look 90 degrees off arrives in three
    // calls: 40, 40 and 10.
    const float pitchStep =
        std::clamp(WrapDelta(orient->fDesiredLookPitch - self->orientation.fLookPitch), -LOOK_STEP_MAX, LOOK_STEP_MAX);
    const float yawStep =
        std::clamp(WrapDelta(orient->fDesiredLookYaw - self->orientation.fLookYaw), -LOOK_STEP_MAX, LOOK_STEP_MAX);
    Actor_SetLookAngles(self, self->orientation.fLookPitch + pitchStep, self->orientation.fLookYaw + yawStep);
}

// The sign of the duration gives the direction: positive blends in, negative blends out. A
// finished blend in sets the duration to 0 and stays active from then on; a finished blend out
// clears enabled. With start 1000 and duration -200 it is active up to 1199 and off at 1200.
// Calling this therefore changes state, except when it is disabled or blocked.
bool Actor_BlendActive(uint8_t *enabled, bool blocked, int32_t start, int32_t *duration, int time)
{
    if (!*enabled || blocked)
        return false;
    if (*duration > 0 && time >= start + *duration) {
        *duration = 0;
        return true;
    }
    if (*duration < 0 && time >= start - *duration) {
        *enabled = 0;
        return false;
    }
    return true;
}

bool Actor_TurnLerpActive(actor_turn_lerp_t *lerp, int time)
{
    return Actor_BlendActive(&lerp->blend, false, lerp->startTime, &lerp->duration, time);
}

// Zero duration means fully blended in, which also avoids dividing by it. 50 ms after the start, a
// duration of 200 gives 0.25 and one of -200 gives 0.75.
float Actor_TurnLerpFraction(const actor_turn_lerp_t *lerp, int time)
{
    const int32_t duration = lerp->duration;
    if (!duration)
        return 1.0f;
    const float f = std::clamp(static_cast<float>(time - lerp->startTime) / static_cast<float>(std::abs(duration)),
                               0.0f, 1.0f);
    return duration > 0 ? f : 1.0f - f;
}

// Speeds up towards the target and then brakes to reach it at endSpeed, advancing by at most the
// given time. The angle is not wrapped on return, so the caller has to normalise it. The
// acceleration rate must not be zero, as the phases divide by it.
void Actor_AccelerateYaw(float time, float *angle, float *speed, float target, float endSpeed)
{
    float d = target - *angle;
    d = d - 360.0f * std::floor((d + 180.0f) / 360.0f);
    float a = Dvar_GetFloat(ai_angularYawAccelRate);
    if (d < 0.0f)
        a = -a;
    // Braking acts against the acceleration, so b has the opposite sign to a.
    const float b = -a * Dvar_GetFloat(ai_angularYawDecelFactor);
    const float v = *speed;
    const float ve = endSpeed;
    // Square of the peak speed at which the distance covered speeding up from v plus the distance
    // covered braking to ve equals d. With d 90, a 360, b -360 and both speeds 0 it is 32400, a
    // peak of 180. The clamp below keeps rounding or an overshoot from taking the root of a
    // negative number.
    const float radicand = (ve * ve * a - 2.0f * d * a * b - v * v * b) / (a - b);
    const float p = std::copysign(std::sqrt(std::max(radicand, 0.0f)), d);
    float t = time;
    // Time to reach the peak, cut to the step. It is zero or negative when the speed is already at
    // or past the peak, and then braking starts at once. In the example it is 0.5 s, so a 0.05 s
    // step only accelerates: speed 18, angle 0.45 further.
    const float t1 = std::min((p - v) / a, t);
    if (t1 > 0.0f) {
        const float w = *speed + a * t1;
        *angle += (*speed + w) * t1 * 0.5f;
        *speed = w;
        t -= t1;
    }
    // Braking uses only what the first phase left over, so a short turn can peak and stop within
    // one step.
    const float t2 = std::min((ve - p) / b, t);
    if (t2 > 0.0f) {
        const float w = *speed + b * t2;
        *angle += (*speed + w) * t2 * 0.5f;
        *speed = w;
    }
}

void Actor_UpdateBodyYaw(actor_t *self)
{
    actor_orient_t &o = self->orientation;
    o.desiredangle = Actor_ActiveOrient(self)->fDesiredYaw;
    const float yaw = EntityYaw(self);
    const float delta = WrapDelta(o.desiredangle - yaw);
    // Tested before this think's turn, so the script hears of it on a think that begins already
    // facing the desired yaw. Clearing the request makes it fire once.
    if (delta == 0.0f && o.iNotifyOrientDone) {
        GScr_Notify(self->ent, scr_const.orientdone, 0);
        o.iNotifyOrientDone = 0;
    }
    // A zero acceleration would divide by zero: it turns at the fixed rates instead.
    if (Dvar_GetBool(ai_angularYawEnabled) && Dvar_GetFloat(ai_angularYawAccelRate) > 0.0f) {
        float angle = yaw;
        float speed = o.fYawSpeed;
        Actor_AccelerateYaw(THINK_SECONDS, &angle, &speed, o.desiredangle, 0.0f);
        o.fYawSpeed = speed;
        Actor_SetBodyYaw(self, angle);
        return;
    }
    float rate = Actor_TurnLerpActive(&self->turnLerp, level.time) ? TURN_RATE_LERP : TURN_RATE;
    // A zombies actor slowed by its script turns slower too.
    const int entnum = self->ent->s.number;
    // The entity number is checked against the storage size before the rate is looked up. A rate
    // of 0.5 cuts the 15 degree step to 7.5.
    if (Com_SessionMode_IsZombiesGame() && entnum < ANIM_SPEED_STORAGE_COUNT)
        rate *= BG_GetEntityAnimRate(entnum);
    const float maxStep = rate * THINK_SECONDS;
    // The fixed rates carry no speed over, so a later switch to accelerated turning starts from
    // rest.
    o.fYawSpeed = 0.0f;
    Actor_SetBodyYaw(self, yaw + std::clamp(delta, -maxStep, maxStep));
}

void Actor_OrientFaceMotion(actor_t *self, ai_orient_t *orient)
{
    self->orientation.facemotion = 1;
    if (!Actor_HasPath(self) || self->anim.eAnimMode != AI_ANIM_MOVE_CODE)
        return;
    vec3_t dir = {0.0f, 0.0f, 0.0f};
    if (Dvar_GetBool(ai_angularYawEnabled)) {
        dir[0] = self->Physics.prevanimdelta[0];
        dir[1] = self->Physics.prevanimdelta[1];
    } else {
        for (const auto &slot : self->moveHistory) {
            dir[0] += slot[0];
            dir[1] += slot[1];
        }
    }
    // No movement gives no direction, and Actor_SetDesiredAnglesFromDir asserts on one; the actor
    // holds its present angles and facemotion goes back to 0.
    if (dir[0] == 0.0f && dir[1] == 0.0f) {
        FaceCurrentAngles(self, orient);
        return;
    }
    if (self->anim.movemode) {
        Actor_SetDesiredAnglesFromDir(orient, dir);
        return;
    }
    Vec2Normalize(dir);
    const float yaw = DegToRad(orient->fDesiredYaw);
    // Compares the motion with the desired yaw, not the body's. Within about 26 degrees the actor
    // settles on its current angles, so small changes of course don't make it turn.
    if (std::cos(yaw) * dir[0] + std::sin(yaw) * dir[1] >= FACE_MOTION_DOT)
        FaceCurrentAngles(self, orient);
    else
        Actor_SetDesiredAnglesFromDir(orient, dir);
}

void Actor_OrientFaceEnemy(actor_t *self, ai_orient_t *orient)
{
    self->orientation.facemotion = 0;
    game_entity_t *target = Actor_GetTargetEntity(self);
    if (!target) {
        Actor_OrientFaceLikelyEnemy(self, orient);
        return;
    }
    vec3_t position;
    // The flag chooses the aim point as well as the wall test: a visible target is faced where it
    // is, and an unseen one where it was last known to be.
    const bool skip = SkipsWallTest(self, target);
    if (skip)
        Actor_GetTargetLookPosition(self, position);
    else
        Vec3Copy(Actor_GetSentientInfo(self, target->sentient)->vLastKnownPos, position);
    Actor_FacePosition(position, self, orient, skip);
}

// Holds a guessed node in three spans. Found at time 10000, it is reused untested until 10500;
// from then until 13000 it is kept only if the actor's nearest node still sees it, and each
// success renews the untested span by 500 ms. After that, or when sight is lost, a new search
// runs. A false result means there is nothing to face.
bool Actor_UpdateLikelyEnemyPathNode(actor_t *self)
{
    actor_sight_t &sight = self->sight;
    if (self->sentient->bIgnoreAll)
        return false;
    if (const path_node_t *node = sight.faceLikelyEnemyPathNode) {
        if (level.time < sight.faceLikelyEnemyPathNeedRecheckTime)
            return true;
        if (level.time < sight.faceLikelyEnemyPathNeedCheckTime) {
            const path_node_t *nearest = Sentient_NearestNode(self->sentient);
            if (nearest && Path_NodesVisible(nearest, node)) {
                LikelyEnemyAngles(self, node);
                sight.faceLikelyEnemyPathNeedRecheckTime = level.time + LIKELY_ENEMY_RECHECK_MSEC;
                return true;
            }
        }
    } else if (level.time < sight.faceLikelyEnemyPathNeedCheckTime) {
        // No node is held and the last search failed, so wait until its delay runs out.
        return false;
    }
    sight.faceLikelyEnemyPathNode = nullptr;
    sentient_t *enemy = NearestLikelyEnemy(self);
    if (!enemy) {
        // Finding no enemy is retried after 500 ms, while finding no node that sees one waits the
        // longer 3000 ms before the node search runs again.
        WaitForLikelyEnemySearch(sight, LIKELY_ENEMY_RECHECK_MSEC);
        return false;
    }
    path_node_t *node =
        Path_FindNodeSeeingNode(Sentient_NearestNode(self->sentient), enemy, Actor_GetSentientInfo(self, enemy));
    if (!node) {
        WaitForLikelyEnemySearch(sight, LIKELY_ENEMY_KEEP_MSEC);
        return false;
    }
    sight.faceLikelyEnemyPathNode = node;
    LikelyEnemyAngles(self, node);
    sight.faceLikelyEnemyPathNeedCheckTime = level.time + LIKELY_ENEMY_KEEP_MSEC;
    sight.faceLikelyEnemyPathNeedRecheckTime = level.time + LIKELY_ENEMY_RECHECK_MSEC;
    return true;
}

// With both times at zero the next call searches at once instead of waiting out an old delay.
void Actor_ClearLikelyEnemyPathNode(actor_t *self)
{
    self->sight.faceLikelyEnemyPathNode = nullptr;
    self->sight.faceLikelyEnemyPathNeedRecheckTime = 0;
    self->sight.faceLikelyEnemyPathNeedCheckTime = 0;
}

void Actor_OrientFaceLikelyEnemy(actor_t *self, ai_orient_t *orient)
{
    // Until the recheck time the desired angles set earlier remain in force, which also covers the
    // wait after a failed search.
    if (level.time < self->sight.faceLikelyEnemyPathNeedRecheckTime)
        return;
    if (Actor_UpdateLikelyEnemyPathNode(self)) {
        const float *angles = self->sight.faceLikelyEnemyPathAngles;
        Actor_SetDesiredAngles(orient, angles[0], angles[1]);
        return;
    }
    const path_node_t *node = self->sentient->pClaimedNode;
    if (node && (node->constant.spawnflags & PNF_ANGLEVALID) && StandsAtNode(self, node))
        Actor_SetDesiredAngles(orient, 0.0f, node->constant.yaw);
}

// Only a moving actor with a path and a target can be sent to face its motion, and then only if
// the lookahead check rejects the direction to the target. Everything else goes to
// Actor_OrientFaceEnemy, which copes with having no target.
void Actor_OrientFaceEnemyOrMotionSidestep(actor_t *self, ai_orient_t *orient)
{
    const float *velocity = self->Physics.vVelocity;
    if (Actor_HasPath(self) && (velocity[0] != 0.0f || velocity[1] != 0.0f) && Actor_GetTargetEntity(self)) {
        vec3_t toTarget;
        Actor_GetTargetPosition(self, toTarget);
        Vec3Sub(toTarget, self->ent->r.currentOrigin, toTarget);
        Vec3Normalize(toTarget);
        if (!Path_LookaheadAgeCheck(&self->navigation.Path, toTarget)) {
            Actor_OrientFaceMotion(self, orient);
            return;
        }
    }
    Actor_OrientFaceEnemy(self, orient);
}

// Sweeps a 20 unit box from the probe point at eye height for 40 units along dir, dropping 5 units
// on the way. A hit sets gunblockedbywall; a miss leaves the flag as it was, so the result comes
// from the return value.
bool Actor_CheckGunBlockedByWall(actor_t *self, const float *dir, const vec3_t probe)
{
    ASSERT_MSG(Actor_HasPath(self), "(Actor_HasPath( self ))");
    // Within 32 units of the final goal the test is skipped, unless an arrival is pending.
    if (!self->arrivalPending &&
        Vec3DistanceSq(self->navigation.Path.vFinalGoal, self->ent->r.currentOrigin) < WALL_TEST_NEAR_GOAL_SQ)
        return false;
    vec3_t eye;
    Actor_GetEyePosition(self, eye);
    const vec3_t start = {probe[0], probe[1], eye[2]};
    const vec3_t end = {probe[0] + dir[0] * WALL_TEST_DIST, probe[1] + dir[1] * WALL_TEST_DIST, eye[2] - 5.0f};
    static const vec3_t mins = {-10.0f, -10.0f, -10.0f};
    static const vec3_t maxs = {10.0f, 10.0f, 10.0f};
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, WALL_TEST_MASK);
    params.entityNum = self->ent->s.number;
    int hit = 0;
    SV_SightTrace(&hit, start, mins, maxs, end, &params);
    if (!hit)
        return false;
    self->orientation.gunblockedbywall = 1;
    return true;
}

// Without a path the actor simply faces the target. With one, the yaw snaps to ahead, left, right
// or back of the motion, so that it matches the direction it moves in. The choice is stored in
// relativedir as 1 ahead, 2 left, 3 right and 4 back.
void Actor_FacePosition(const vec3_t target, actor_t *self, ai_orient_t *orient, bool skipWallTest)
{
    const float *origin = self->ent->r.currentOrigin;
    vec3_t angles;
    if (!Actor_HasPath(self)) {
        vec3_t toTarget;
        Vec3Sub(target, origin, toTarget);
        Vec3ToAngles(toTarget, angles);
        Actor_SetDesiredAngles(orient, angles[0], angles[1]);
        return;
    }
    float m[2];
    MotionDirection(self, m);
    vec3_t probe;
    Vec3Copy(origin, probe);
    // Looks from a point 15 units ahead, but not when the goal is closer than that, since the
    // probe would then pass it.
    if (Vec3DistanceSq(self->navigation.Path.vFinalGoal, origin) > PROBE_AHEAD * PROBE_AHEAD) {
        probe[0] += m[0] * PROBE_AHEAD;
        probe[1] += m[1] * PROBE_AHEAD;
    }
    float n[2] = {target[0] - probe[0], target[1] - probe[1]};
    const float length = Vec2Normalize(n);
    // Cosine of the angle between the motion and the target: 1 straight ahead, 0 to the side, -1
    // behind.
    const float u = n[0] * m[0] + n[1] * m[1];
    const relative_dir_threshold_t &limit = RELATIVE_DIR_THRESHOLDS[std::min<int>(self->orientation.prevRelativeDir, 4)];
    float facing[2];
    uint8_t relative;
    if (u > limit.forward) {
        // Here the test only raises the flag for the direction to the target; the facing doesn't
        // depend on its result.
        if (!skipWallTest)
            Actor_CheckGunBlockedByWall(self, n, probe);
        relative = 1;
        facing[0] = m[0];
        facing[1] = m[1];
    } else if (u > limit.back) {
        // The sign of the cross product tells the side. Moving along (1, 0) with the target
        // towards (0, 1) gives 1, so the actor faces left, (0, 1).
        if (m[0] * n[1] - m[1] * n[0] > 0.0f) {
            relative = 2;
            facing[0] = -m[1];
            facing[1] = m[0];
        } else {
            relative = 3;
            facing[0] = m[1];
            facing[1] = -m[0];
        }
        // A blocked sidestep falls back to facing along or against the motion, whichever is nearer
        // the target.
        if (!skipWallTest && Actor_CheckGunBlockedByWall(self, facing, probe)) {
            const float sign = u > 0.0f ? 1.0f : -1.0f;
            relative = u > 0.0f ? 1 : 4;
            facing[0] = m[0] * sign;
            facing[1] = m[1] * sign;
        }
    } else {
        if (!skipWallTest)
            Actor_CheckGunBlockedByWall(self, n, probe);
        relative = 4;
        facing[0] = -m[0];
        facing[1] = -m[1];
    }
    self->orientation.relativedir = relative;
    // The facing is scaled by the target's horizontal distance, so the pitch still fits the
    // target's height although the yaw has been snapped.
    const vec3_t look = {facing[0] * length, facing[1] * length, target[2] - probe[2]};
    Vec3ToAngles(look, angles);
    Actor_SetDesiredAngles(orient, angles[0], angles[1]);
}

bool Actor_ShouldFaceMotion(actor_t *self)
{
    if (!Actor_HasPath(self))
        return false;
    const path_t &path = self->navigation.Path;
    const float *velocity = self->Physics.vVelocity;
    // An actor that stands still before its path end time is not told to face a motion it doesn't
    // have.
    if (path.iPathEndTime > level.time && velocity[0] == 0.0f && velocity[1] == 0.0f)
        return false;
    if (!Actor_GetTargetEntity(self))
        return true;
    ASSERT_MSG(path.wOrigPathLen > 0, "(path->wOrigPathLen > 0)");
    // On a path whose ends lie under 64 units apart, an actor with a target doesn't turn to its
    // motion.
    if (Vec3DistanceSq(path.vFinalGoal, path.vStartPos) < SHORT_PATH_SQ)
        return false;
    if (!Actor_CanSeeEnemy(self))
        return true;
    vec3_t target;
    Actor_GetTargetPosition(self, target);
    return Vec3DistanceSq(self->ent->r.currentOrigin, target) > self->orientation.maxfaceenemydist;
}

void Actor_DecideOrientation(actor_t *self)
{
    ASSERT_MSG(self, "(self)");
    ASSERT_MSG(self->sentient, "(self->sentient)");
    // Chosen once, so the handler writes into the same orient whose mode was read.
    ai_orient_t *orient = Actor_ActiveOrient(self);
    switch (orient->eMode) {
    // The desired angles are kept, so the body and the look still finish a turn already under way.
    case AI_ORIENT_DONT_CHANGE:
        self->orientation.facemotion = 0;
        break;
    case AI_ORIENT_TO_MOTION:
        Actor_OrientFaceMotion(self, orient);
        break;
    case AI_ORIENT_TO_ENEMY:
        Actor_OrientFaceEnemy(self, orient);
        break;
    case AI_ORIENT_TO_ENEMY_OR_MOTION:
        Actor_ShouldFaceMotion(self);
        Actor_OrientFaceMotion(self, orient);
        break;
    case AI_ORIENT_TO_ENEMY_OR_MOTION_SIDESTEP:
        Actor_OrientFaceEnemyOrMotionSidestep(self, orient);
        break;
    case AI_ORIENT_TO_GOAL:
        OrientFaceGoal(self, orient);
        break;
    default:
        ASSERT_MSG(false, "invalid orient mode %i (code = %i, script = %i)", orient->eMode,
                   self->orientation.codeOrient.eMode, self->orientation.scriptOrient.eMode);
        break;
    }
}
