/*
 * Decides what an actor sees and keeps the answers in its per-sentient info, which later calls
 * read instead of tracing again. A check takes the cached eye, tests range, fog and cone, and only
 * then pays for a sight trace. A result that counts goes into the visibility cache, and a sighting
 * also refreshes the last known position and may raise a surprise. Eye, muzzle and shot results
 * carry a level.time stamp, so repeated calls in one frame agree. Actor_UpdateSight spreads the
 * checks of hostile sentients over successive calls.
 */
#include "game/actor_senses.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_enthandle.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/sentient.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_rsqrt.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

// The _SQ values are squared units, compared without a square root: 262144 is 512 units, 6400 is
// 80 and 40000 is 200. The grace, age, latency and quiet values are milliseconds of level.time.
enum : int {
    SIGHT_MASK_FOLIAGE_BLOCKS = 0x2809803,
    SIGHT_MASK_FOLIAGE_PASSES = 0x2809801,
    SHOOT_MASK = 0x2008861,
    SIGHT_FAR_DIST_SQ = 262144,
    SIGHT_PRIORITY_GRACE = 100,
    FOV_TRACK_KNOWN_AGE = 1000,
    ENEMY_MIN_LATENCY = 250,
    SAW_ENEMY_WITHIN = 5000,
    ALERT_ALERT = 2,
    ALERT_COMBAT = 3,
    SURPRISE_COMBAT_MODE_A = 3,
    SURPRISE_COMBAT_MODE_B = 4,
    SURPRISE_MAX_HEIGHT_SQ = 6400,
    SURPRISE_NEAR_KNOWN_SQ = 40000,
    SURPRISE_QUIET_TIME = 2000,
};

constexpr float EYE_SAFE_SLACK = 32.0f;
constexpr float EYE_SAFE_HEIGHT = 56.0f;
constexpr float SURPRISE_FACING_DOT = 0.3f;

float Actor_FogOpaqueDistSq()
{
    return level.fogOpaqueDistSqrd;
}

void Actor_EyeFallback(actor_t *self)
{
    game_entity_t *ent = self->ent;
    // A model without the tag is worth a log line; an entity with no model falls back silently.
    if (ent->model) {
        const DObj *obj = Com_GetServerDObj(ent->s.number);
        Com_Printf(CON_CHANNEL_AI, "Actor_UpdateEyeInformation: Actor dobj doesn't have TAG_EYE.(%s)\n",
                   obj ? DObjGetRootModelName(obj) : "");
    }
    Vec3Copy(ent->r.currentOrigin, self->sight.eyePosition);
    self->sight.eyePosition[2] += static_cast<float>(ACTOR_EYE_OFFSET);
    Vec3Copy(self->orientation.vLookForward, self->sight.eyeDirection);
}

// Moves the target towards the eye onto the surface of the entity's turned box, so that the
// vehicle's own hull does not hide it.
void Actor_ClipTargetToBox(const game_entity_t *ent, const vec3_t eye, vec3_t target)
{
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    vec3_t rel[2];
    const float *points[2] = {target, eye};
    for (int p = 0; p < 2; ++p) {
        vec3_t d;
        Vec3Sub(points[p], ent->r.currentOrigin, d);
        for (int i = 0; i < 3; ++i)
            rel[p][i] = Vec3Dot(d, axis[i]);
    }
    // leave is the fraction of the way from target to eye at which the line first passes a face of
    // the box. With the target at 0, the eye at 200 and maxs 50 on one axis it is 50 / 200 = 0.25.
    // It stays 1 when the eye is inside the box, which puts the target at the eye.
    float leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float delta = rel[1][i] - rel[0][i];
        if (delta > 0.0f && rel[1][i] > ent->r.maxs[i])
            leave = std::min(leave, (ent->r.maxs[i] - rel[0][i]) / delta);
        else if (delta < 0.0f && rel[1][i] < ent->r.mins[i])
            leave = std::min(leave, (ent->r.mins[i] - rel[0][i]) / delta);
    }
    // A target already outside the box towards the eye gives a negative fraction; clamping keeps
    // it where it is instead of pushing it away from the eye.
    leave = std::max(leave, 0.0f);
    vec3_t toEye;
    Vec3Sub(eye, target, toEye);
    Vec3Mad(target, leave, toEye, target);
}

bool Actor_TraceClear(const actor_t *self, const vec3_t start, const vec3_t end, int mask, int ignoreEntNum)
{
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(mask));
    params.entityNum = self->ent->s.number;
    params.entityNum2 = ignoreEntNum;
    int hit = 0;
    // A static model can block the line with no brush reported.
    return SV_SightTracePoint(&hit, start, end, &params);
}

void Actor_UpdateVisCache(actor_t *self, game_entity_t *ent, sentient_t *other, bool visible)
{
    sentient_info_t *info = Actor_GetSentientInfo(self, other);
    // Read before the update, so that the event and the notify below fire only on the change from
    // hidden to visible.
    const bool wasVisible = info->VisCache.bVisible != 0;
    VisCache_Update(&info->VisCache, visible);
    if (!visible)
        return;
    if (!wasVisible) {
        if (self->ent->s.number == Dvar_GetInt(g_aiEventDump))
            Com_Printf(CON_CHANNEL_AI, "%d ^3 visible^7:  entity^5 %d ^7at time^5 %d\n", self->ent->s.number,
                       ent->s.number, level.time);
        // Only a sighting of the current target wakes scripts and raises the actor to combat
        // alert; other sentients just have their info refreshed.
        if (Actor_GetTargetEntity(self) == ent) {
            GScr_Notify(self->ent, scr_const.enemy_visible, 0);
            self->combat.alertlevel = ALERT_COMBAT;
        }
    }
    info->unattackableUntilTime = 0;
    // Must follow the cache update: the reaction check inside may ask Actor_CanSeeSentient, which
    // reads this same cache.
    Actor_GetPerfectInfo(self, other);
}

// Only a test at least as demanding as the actor's own changes what it knows.
void Actor_MaybeUpdateVisCache(actor_t *self, game_entity_t *ent, sentient_t *other, bool visible, float fovDot,
                               float maxDistSqrd)
{
    const float own = Actor_FovDotFor(self, ent);
    const float range = self->sight.maxsightdistsqrd;
    // Seen through a cone as narrow and a range as short as its own, the actor would see it too;
    // missed with a cone as wide and a range as long, it would miss it too. With an own cosine of
    // 0.5, a hit at 0.7 is recorded but a miss at 0.7 proves nothing. Equality passes both ways,
    // so Actor_CanSeeEntity, which hands in the actor's own values, records hits and misses alike.
    if (visible ? fovDot >= own && maxDistSqrd <= range : fovDot <= own && maxDistSqrd >= range)
        Actor_UpdateVisCache(self, ent, other, visible);
}

// The seen actor shares the line of sight: it sees the looker unless its own cone or range says no.
void Actor_MutualSighting(actor_t *self, actor_t *seen, const vec3_t seenEye, const vec3_t eye)
{
    sentient_t *looker = self->sentient;
    bool visible = true;
    // Without the cone the seen actor sees the looker outright, with no range test either. No
    // second trace is run, because the looker's trace has just cleared the line between the two
    // eyes.
    if (Actor_ShouldUseFov(seen, looker)) {
        const float range = std::min(seen->sight.maxsightdistsqrd, looker->maxVisibleDist * looker->maxVisibleDist);
        visible = Actor_PointInFovAndRange(seen, seenEye, eye, Actor_FovDotFor(seen, self->ent), range);
    }
    Actor_UpdateVisCache(seen, self->ent, looker, visible);
}

// The surprise at a new enemy: at most one pending reaction, and none for one already tracked.
void Actor_CheckNewEnemyReaction(actor_t *self, sentient_t *other)
{
    if (other->eTeam == self->sentient->eTeam)
        return;
    sentient_info_t *info = Actor_GetSentientInfo(self, other);
    if (info->reactionPending)
        return;
    // The entity's spawner-team word, which an actor's entity keeps at 0: no surprise in the
    // level's first two seconds.
    if (level.time - self->ent->spawnerTeam < SURPRISE_QUIET_TIME)
        return;
    const int combatMode = self->combat.combatmode;
    // In these two modes the surprise needs a real sighting, not just knowledge such as the
    // awareness radius gives. A cache entry up to 250 ms old will do.
    if ((combatMode == SURPRISE_COMBAT_MODE_A || combatMode == SURPRISE_COMBAT_MODE_B) &&
        !Actor_CanSeeSentient(self, other, ENEMY_MIN_LATENCY))
        return;
    const float *p = other->ent->r.currentOrigin;
    const float *origin = self->ent->r.currentOrigin;
    const float dx = p[0] - origin[0];
    const float dy = p[1] - origin[1];
    const float h2 = dx * dx + dy * dy;
    const float v = p[2] - origin[2];
    // Out of reach means farther than the reaction distance on the ground, or more than 80 units
    // above or below. A nonzero surprisedByMeDistSq that is at least the present squared distance
    // overrides this: with 90000 stored, an enemy 300 units away still surprises, one at 301 must
    // pass the normal limits.
    if ((other->surprisedByMeDistSq == 0.0f || other->surprisedByMeDistSq < h2 + v * v) &&
        (h2 > self->combat.newenemyreactiondistsq || v * v > static_cast<float>(SURPRISE_MAX_HEIGHT_SQ)))
        return;
    const bool tracked = info->lastKnownPosTime && level.time - info->lastKnownPosTime <= ACTOR_KNOWN_POS_MAX_AGE;
    if (self->combat.alertlevel >= ALERT_ALERT || tracked) {
        // An alert or tracking actor is not surprised by an enemy within 200 units of where it
        // last knew it to be. This reads the old position, so it must run before
        // Actor_GetPerfectInfo overwrites it.
        if (info->lastKnownPosTime && Vec3DistanceSq(p, info->vLastKnownPos) <= static_cast<float>(SURPRISE_NEAR_KNOWN_SQ))
            return;
        const float *forward = self->orientation.vLookForward;
        if (forward[0] * dx + forward[1] * dy >= SURPRISE_FACING_DOT)
            return;
    }
    info->reactionPending = 1;
    Vec3Copy(p, self->combat.newenemyreactionpos);
}

struct SightCandidate {
    sentient_t *sentient;
    float distSq;
    float priority;
};

// Fills out with the sentients on enemy teams and returns how many. The caller's array must hold
// MAX_SENTIENTS entries.
int Actor_CollectSightCandidates(actor_t *self, SightCandidate *out)
{
    const int mask = Sentient_EnemyTeamMask(self->sentient->eTeam);
    // A script owner is left out even when its team counts as hostile.
    const game_entity_t *owner = self->sentient->scriptOwner.isDefined() ? self->sentient->scriptOwner.ent() : nullptr;
    int count = 0;
    for (sentient_t *s = Sentient_FirstOnTeams(mask); s; s = Sentient_NextOnTeams(s, mask)) {
        if (s == self->sentient || (owner && s == owner->sentient))
            continue;
        const float distSq = Vec3DistanceSq(s->ent->r.currentOrigin, self->ent->r.currentOrigin);
        // A sentient at the very same origin is skipped, since the reciprocal square root below
        // has no finite value for 0.
        if (distSq == 0.0f)
            continue;
        const int age = level.time - Actor_GetSentientInfo(self, s)->VisCache.iLastUpdateTime - SIGHT_PRIORITY_GRACE;
        ASSERT(count < MAX_SENTIENTS);
        // Priority is the staleness beyond 100 ms divided by the distance, so near and long
        // unchecked sentients come first. Checked 1100 ms ago at 500 units gives 1000 / 500 = 2;
        // checked 600 ms ago at 100 units gives 500 / 100 = 5 and goes ahead. Anyone checked
        // within the last 100 ms gets 0.
        out[count++] = {s, distSq, static_cast<float>(std::max(age, 0)) * I_rsqrt(distSq)};
    }
    return count;
}

} // namespace

void Actor_UpdateEyeInformation(actor_t *self)
{
    if (self->sight.eyeInfoTime == level.time)
        return;
    // Stamped before the tag lookup, so a failed lookup is cached too and its message is printed
    // at most once per actor and frame.
    self->sight.eyeInfoTime = level.time;
    mat4x3_t tag;
    if (!G_DObjGetWorldTagMatrix(self->ent, scr_const.tag_eye, tag)) {
        Actor_EyeFallback(self);
        return;
    }
    Vec3Copy(tag[3], self->sight.eyePosition);
    // The look direction is levelled: a head pitched down with forward (0.6, 0, -0.8) becomes (1,
    // 0, 0), so nodding does not swing the sight cone.
    Vec3Set(self->sight.eyeDirection, tag[0][0], tag[0][1], 0.0f);
    Vec3Normalize(self->sight.eyeDirection);
}

void Actor_GetEyePosition(actor_t *self, vec3_t out)
{
    Actor_UpdateEyeInformation(self);
    Vec3Copy(self->sight.eyePosition, out);
}

void Actor_GetEyeDirection(actor_t *self, vec3_t out)
{
    Actor_UpdateEyeInformation(self);
    Vec3Copy(self->sight.eyeDirection, out);
}

void Actor_GetEyePositionSafe(const actor_t *self, vec3_t out)
{
    const game_entity_t *ent = self->ent;
    for (int i = 0; i < 3; ++i) {
        const float e = self->sight.eyePosition[i];
        // One axis outside the slack is enough to reject the cached eye. With absmax at 72 an eye
        // coordinate of 104 is still accepted and 105 is not.
        if (e < ent->r.absmin[i] - EYE_SAFE_SLACK || e > ent->r.absmax[i] + EYE_SAFE_SLACK) {
            Vec3Copy(ent->r.currentOrigin, out);
            out[2] += EYE_SAFE_HEIGHT;
            return;
        }
    }
    Vec3Copy(self->sight.eyePosition, out);
}

void Actor_GetEyeOffset(vec3_t out)
{
    Vec3Set(out, 0.0f, 0.0f, ACTOR_EYE_OFFSET);
}

bool Actor_GetMuzzleInfo(actor_t *self, vec3_t origin, vec3_t forward)
{
    if (self->sight.muzzleInfoTime != level.time) {
        mat4x3_t tag;
        if (!G_DObjGetWorldTagMatrix(self->ent, scr_const.tag_flash, tag))
            return false;
        // Stamped only on success, so a missing tag is looked up again on the next call instead of
        // stale values being returned as current.
        self->sight.muzzleInfoTime = level.time;
        Vec3Copy(tag[3], self->sight.muzzleOrigin);
        Vec3Copy(tag[0], self->sight.muzzleForward);
    }
    Vec3Copy(self->sight.muzzleOrigin, origin);
    if (forward)
        Vec3Copy(self->sight.muzzleForward, forward);
    return true;
}

bool Actor_PointInFovAndRange(actor_t *self, const vec3_t from, const vec3_t to, float fovDot, float maxDistSqrd)
{
    ASSERT(fovDot >= 0.0f && maxDistSqrd >= 0.0f);
    vec3_t d;
    Vec3Sub(to, from, d);
    const float distSq = Vec3LengthSq(d);
    if (maxDistSqrd != 0.0f && distSq > maxDistSqrd)
        return false;
    if (distSq > Actor_FogOpaqueDistSq())
        return false;
    if (fovDot == 0.0f)
        return true;
    Actor_UpdateEyeInformation(self);
    // d keeps its height while the tag's eye direction is level, so a target far above or below
    // can leave the cone even straight ahead.
    const float e = Vec3Dot(self->sight.eyeDirection, d);
    // The cosine test is squared to save a root, and e >= 0 restores the sign that squaring loses;
    // without it the cone would also open backwards. For fovDot 0.5 at 100 units, e must reach 50:
    // 10000 * 0.25 = 2500 <= 2500.
    return e >= 0.0f && distSq * fovDot * fovDot <= e * e;
}

bool Actor_SightTrace(actor_t *self, const vec3_t eye, const vec3_t target, int ignoreEntNum)
{
    // Counted once per call, even when two segments are traced. Actor_UpdateSight watches this
    // counter to learn whether its trace has been spent.
    ++self->sight.sightTraceCount;
    const float s = Dvar_GetFloat(ai_foliageSeeThroughDist);
    // With the flag set, foliage is looked through for the first s units from the eye and blocks
    // beyond them, however far the target is.
    if (self->sight.ignoreclosefoliage) {
        vec3_t dir;
        Vec3Sub(target, eye, dir);
        Vec3Normalize(dir);
        vec3_t q;
        Vec3Mad(eye, s, dir, q);
        return Actor_TraceClear(self, q, target, SIGHT_MASK_FOLIAGE_BLOCKS, ignoreEntNum) &&
               Actor_TraceClear(self, eye, q, SIGHT_MASK_FOLIAGE_PASSES, ignoreEntNum);
    }
    // Without the flag one mask serves the whole line: a target nearer than s is seen through
    // foliage, one at s or farther is hidden by it anywhere along the way.
    const int mask = s * s > Vec3DistanceSq(eye, target) ? SIGHT_MASK_FOLIAGE_PASSES : SIGHT_MASK_FOLIAGE_BLOCKS;
    return Actor_TraceClear(self, eye, target, mask, ignoreEntNum);
}

bool Actor_CanSeePointFrom(actor_t *self, const vec3_t point, float fovDot, float maxDistSqrd, int ignoreEntNum,
                           const vec3_t eye)
{
    return Actor_PointInFovAndRange(self, eye, point, fovDot, maxDistSqrd) &&
           Actor_SightTrace(self, eye, point, ignoreEntNum);
}

bool Actor_CanSeePoint(actor_t *self, const vec3_t point, float fovDot, float maxDistSqrd, int ignoreEntNum)
{
    vec3_t eye;
    Actor_GetEyePosition(self, eye);
    return Actor_CanSeePointFrom(self, point, fovDot, maxDistSqrd, ignoreEntNum, eye);
}

bool Actor_PointInHorizontalFov(actor_t *self, const vec3_t point)
{
    vec3_t eye;
    Actor_GetEyePosition(self, eye);
    vec3_t d = {point[0] - eye[0], point[1] - eye[1], 0.0f};
    Vec3Normalize(d);
    // Uses the busy cone whenever there is a good enemy, even if the point belongs to that enemy,
    // unlike Actor_FovDotFor.
    const float cone = self->threat.hasGoodEnemy ? self->sight.fovcosinebusy : self->sight.fovcosine;
    return Vec3Dot(d, self->sight.eyeDirection) > cone;
}

bool Actor_CanSeePointLimited(actor_t *self, const vec3_t eye, const vec3_t target, float maxDistSqrd,
                              int ignoreEntNum)
{
    if (maxDistSqrd != 0.0f) {
        const float distSq = Vec3DistanceSq(eye, target);
        if (distSq > maxDistSqrd || distSq > Actor_FogOpaqueDistSq())
            return false;
    }
    return Actor_SightTrace(self, eye, target, ignoreEntNum);
}

float Actor_FovDotFor(const actor_t *self, const game_entity_t *ent)
{
    if (self->threat.hasGoodEnemy && Actor_GetTargetEntity(self) != ent)
        return self->sight.fovcosinebusy;
    return self->sight.fovcosine;
}

bool Actor_ShouldUseFov(const actor_t *self, const sentient_t *other)
{
    const game_entity_t *ent = other->ent;
    const bool tracked = Actor_GetTargetEntity(self) == ent ||
                         (self->combat.favoriteenemy.isDefined() && self->combat.favoriteenemy.ent() == ent);
    // The cone is dropped only for the current target or favourite enemy, at an alert level above
    // 2, and with a position known less than a second ago. Such an enemy can slip behind the actor
    // without being lost.
    if (!tracked || self->combat.alertlevel <= ALERT_ALERT)
        return true;
    const sentient_info_t &info = self->sentientInfo[other - level.sentients];
    return level.time - info.lastKnownPosTime >= FOV_TRACK_KNOWN_AGE;
}

bool Actor_CheckSight(actor_t *self, game_entity_t *ent, float fovDot, float maxDistSqrd)
{
    vec3_t eye;
    Actor_GetEyePosition(self, eye);
    vec3_t target;
    sentient_t *other = ent->sentient;
    // Something that is not a sentient has no entry in the info table, so its result is returned
    // without being stored.
    if (!other) {
        if (!G_DObjGetWorldTagPos(ent, scr_const.tag_eye, target))
            G_EntityCentroid(ent, target);
        if (ent->vehicle)
            Actor_ClipTargetToBox(ent, eye, target);
        return Actor_CanSeePoint(self, target, fovDot, maxDistSqrd, ent->s.number);
    }
    Sentient_GetEyePosition(other, target);
    if (ent->vehicle)
        Actor_ClipTargetToBox(ent, eye, target);
    const float cone = Actor_ShouldUseFov(self, other) ? fovDot : 0.0f;
    const float visibleSq = other->maxVisibleDist * other->maxVisibleDist;
    const float range = std::min(maxDistSqrd, visibleSq);
    const bool visible = Actor_CanSeePointFrom(self, target, cone, range, ent->s.number, eye);
    // Passes on the caller's fovDot and range, not the reduced cone and range, because the
    // question is how demanding the request was.
    Actor_MaybeUpdateVisCache(self, ent, other, visible, fovDot, maxDistSqrd);
    if (!visible || !ent->actor)
        return visible;
    Actor_MutualSighting(self, ent->actor, target, eye);
    return true;
}

void Actor_SightOfSentient(actor_t *self, game_entity_t *ent, sentient_t *other, bool visible)
{
    Actor_UpdateVisCache(self, ent, other, visible);
}

bool Actor_CanSeeEntity(actor_t *self, game_entity_t *ent)
{
    return Actor_CheckSight(self, ent, Actor_FovDotFor(self, ent), self->sight.maxsightdistsqrd);
}

bool Actor_CanSeeSentient(actor_t *self, sentient_t *other, int latency)
{
    const vis_cache_t &vis = Actor_GetSentientInfo(self, other)->VisCache;
    // A zero stamp means never checked. With a latency of 250, a check made at 1000 is reused up
    // to and including 1250; after that a full check runs and can change the cache.
    if (vis.iLastUpdateTime && vis.iLastUpdateTime + latency >= level.time)
        return vis.bVisible != 0;
    return Actor_CanSeeEntity(self, other->ent);
}

bool Actor_SawSentientWithin(actor_t *self, sentient_t *other, int ms)
{
    const vis_cache_t &vis = Actor_GetSentientInfo(self, other)->VisCache;
    // A recent check answers from the last sighting, not from the current state. With ms 5000, a
    // sentient missed 1 s ago but seen 3 s ago still gives true.
    if (vis.iLastUpdateTime && vis.iLastUpdateTime + ms >= level.time)
        return vis.iLastVisTime && vis.iLastVisTime + ms >= level.time;
    return Actor_CanSeeEntity(self, other->ent);
}

bool Actor_CanSeeEnemy(actor_t *self)
{
    game_entity_t *enemy = Actor_GetTargetEntity(self);
    ASSERT(enemy);
    // The target must exist. The braces turn the enumerator into an int, because std::max needs
    // both arguments of one type.
    if (enemy->sentient)
        return Actor_CanSeeSentient(self, enemy->sentient, std::max(self->sight.sightlatency, int{ENEMY_MIN_LATENCY}));
    return Actor_CanSeeEntity(self, enemy);
}

bool Actor_SawEnemyRecently(actor_t *self)
{
    game_entity_t *enemy = Actor_GetTargetEntity(self);
    ASSERT(enemy);
    if (!enemy->sentient)
        return Actor_CanSeeEntity(self, enemy);
    // Reads memory only and runs no trace for a sentient; a sighting exactly 10000 ms old no
    // longer counts.
    const int seen = Actor_GetSentientInfo(self, enemy->sentient)->VisCache.iLastVisTime;
    return seen && level.time - seen < ACTOR_KNOWN_POS_MAX_AGE;
}

bool Actor_SawEnemyOrCheck(actor_t *self)
{
    game_entity_t *enemy = Actor_GetTargetEntity(self);
    ASSERT(enemy);
    if (enemy->sentient)
        return Actor_SawSentientWithin(self, enemy->sentient, SAW_ENEMY_WITHIN);
    return Actor_CanSeeEntity(self, enemy);
}

bool Actor_EnemyPosKnownRecently(actor_t *self)
{
    const sentient_t *enemy = Actor_GetTargetSentient(self);
    if (!enemy)
        return false;
    // Asks for knowledge, not sight: a position noted by Actor_NoteSuspiciousPosition counts here
    // but not in Actor_SawEnemyRecently.
    const int known = Actor_GetSentientInfo(self, enemy)->lastKnownPosTime;
    return known && level.time - known < ACTOR_KNOWN_POS_MAX_AGE;
}

void Actor_GetPerfectInfo(actor_t *self, sentient_t *other)
{
    // Must come first: the check compares against the old position and time. After the writes
    // below the enemy would stand exactly at its known position, and no surprise could ever be
    // raised.
    Actor_CheckNewEnemyReaction(self, other);
    sentient_info_t *info = Actor_GetSentientInfo(self, other);
    info->lastKnownPosTime = level.time;
    Vec3Copy(other->ent->r.currentOrigin, info->vLastKnownPos);
    info->pLastKnownNode = static_cast<int32_t>(reinterpret_cast<uintptr_t>(other->pNearestNode));
}

void Actor_NoteSuspiciousPosition(actor_t *self, sentient_t *other, const vec3_t pos)
{
    sentient_info_t *info = Actor_GetSentientInfo(self, other);
    if (info->lastKnownPosTime > 0 && level.time - info->lastKnownPosTime <= ACTOR_KNOWN_POS_MAX_AGE)
        return;
    info->lastKnownPosTime = level.time;
    Vec3Copy(pos, info->vLastKnownPos);
    info->pLastKnownNode = 0;
}

void Actor_GetBelievedPos(actor_t *self, game_entity_t *ent, int maxAge, vec3_t out)
{
    if (ent->sentient) {
        const sentient_info_t *info = Actor_GetSentientInfo(self, ent->sentient);
        const bool seenNow = info->VisCache.bVisible && info->VisCache.iLastVisTime == level.time;
        // Only knowledge that exists and has outlived maxAge yields the remembered position. A
        // sentient seen this frame, known recently enough or never known at all yields its real
        // origin.
        if (!seenNow && info->lastKnownPosTime > 0 && level.time - info->lastKnownPosTime > maxAge) {
            Vec3Copy(info->vLastKnownPos, out);
            return;
        }
    }
    Vec3Copy(ent->r.currentOrigin, out);
}

void Actor_UpdateLastEnemySightPos(actor_t *self)
{
    const sentient_t *enemy = Actor_GetTargetSentient(self);
    if (!enemy)
        return;
    const vis_cache_t &vis = Actor_GetSentientInfo(self, enemy)->VisCache;
    // Accepts only a sighting stamped with the current frame, so the sight check has to run
    // earlier in the same frame.
    if (!vis.bVisible || vis.iLastVisTime != level.time)
        return;
    self->sight.lastEnemySightPosValid = 1;
    Sentient_GetEyePosition(enemy, self->sight.lastenemysightpos);
}

bool Actor_CanShootEnemy(actor_t *self, int interval)
{
    const PixNamedEventScope event("Actor_CanShootEnemy");
    game_entity_t *enemy = Actor_GetTargetEntity(self);
    ASSERT(enemy);
    // The answer is reused until interval ms have passed; a time of 0 means it was never computed.
    if (self->sight.canShootEnemyTime >= 1 && self->sight.canShootEnemyTime + interval >= level.time)
        return self->sight.canShootEnemy != 0;
    vec3_t aim;
    Actor_GetTargetLookPosition(self, aim);
    vec3_t muzzle;
    // Without a muzzle nothing is stored, so the next call tries again.
    if (!Actor_GetMuzzleInfo(self, muzzle, nullptr))
        return false;
    bool canShoot = false;
    if (Vec3DistanceSq(muzzle, aim) <= Actor_FogOpaqueDistSq()) {
        TraceResults trace;
        IgnoreEntParams params;
        IgnoreEntParams_InitWithBase(&params, SHOOT_MASK);
        IgnoreEntity pass;
        SV_SetupTracePassEntity(&pass, self->ent->s.number);
        params.ignoreEntity = &pass;
        SV_TracePoint(&trace, muzzle, aim, &params);
        const int hitNum = Trace_GetEntityHitId(&trace);
        // World and no-entity hits become null, so that a wall can never match the enemy or be
        // read as a sentient.
        const game_entity_t *hit = hitNum == ENTITYNUM_NONE || hitNum == ENTITYNUM_WORLD ? nullptr : &g_entities[hitNum];
        // Besides a free line or a hit on the enemy, a sentient of any other team in the way also
        // counts as a good shot; one of the actor's own team blocks it.
        canShoot = trace.fraction == 1.0f || hit == enemy ||
                   (hit && hit->sentient && hit->sentient->eTeam != self->sentient->eTeam);
    }
    self->sight.canShootEnemyTime = level.time;
    self->sight.canShootEnemy = canShoot ? 1 : 0;
    if (Dvar_GetBool(ai_ShowCanshootChecks)) {
        static const float colours[2][4] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}};
        G_DebugLine(muzzle, aim, colours[canShoot ? 1 : 0], 1);
    }
    return canShoot;
}

void Actor_UpdateSight(actor_t *self)
{
    const PixNamedEventScope event("Actor_UpdateSight");
    SightCandidate candidates[MAX_SENTIENTS];
    const int count = Actor_CollectSightCandidates(self, candidates);
    // Stable, so that equal priorities, such as the zeros of freshly checked sentients, keep their
    // collected order.
    std::stable_sort(candidates, candidates + count,
                     [](const SightCandidate &a, const SightCandidate &b) { return a.priority > b.priority; });
    const int traces = self->sight.sightTraceCount;
    // Candidates that fail range, fog or cone cost no trace and the loop goes on; the first real
    // trace moves the counter and ends it.
    for (int i = 0; i < count && self->sight.sightTraceCount == traces; ++i) {
        // Beyond 512 units a result is kept for sightlatency ms; nearer ones are due again as soon
        // as level.time has advanced.
        const int latency = candidates[i].distSq > static_cast<float>(SIGHT_FAR_DIST_SQ) ? self->sight.sightlatency : 0;
        const int updated = Actor_GetSentientInfo(self, candidates[i].sentient)->VisCache.iLastUpdateTime;
        if (!updated || updated + latency < level.time)
            Actor_CanSeeEntity(self, candidates[i].sentient->ent);
    }
    // A radius of 0 turns awareness off. The perfect info given below needs no line of sight.
    const float aware = self->combat.highlyawareradius;
    if (aware == 0.0f)
        return;
    for (int i = 0; i < count && candidates[i].distSq < aware * aware; ++i)
        Actor_GetPerfectInfo(self, candidates[i].sentient);
}
