/*
 * Decides, for an actor walking its path, whether the sentients around it make it stop, slow to a
 * walk, step aside or carry on. Actor_MoveAlongPathWithTeam asks Actor_TeamMove and turns the
 * answer into a stop, walk or run animation. Actor_TeamMove fills a scratch context and examines
 * the sentients, keeping one to wait for and one to dodge, then settles the waiting before it
 * tries any side step. A side step that fails can lead to a retry later or to a pile-up, where
 * actors share one head. What must last between calls, such as wait times, dodge state and pile-up
 * links, lives in the actor's navigation data.
 */
#include "game/actor_team_move.h"

#include "game/actor_motion.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_trajectory.h"
#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/actor_animscript.h"
#include "game/actor_goal.h"
#include "game/actor_motion.h"
#include "game/g_enthandle.h"
#include "game/path_dodge.h"
#include "game/path_follow.h"
#include "game/path_trace.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    CLOSE_WAIT = 50,
    WAIT_FIRST = 1000,
    WAIT_LONGEST = 10000,
    DODGE_RETRY = 1000,
    PILE_UP_PERIOD = 500,
    MOVE_KIND_FAR = 3,
    SUBSTATE_SEEKING = 100,
    STATE_GRENADE_REACTION = 3,
    MOVEMODE_RUN = 3,
    CLIP_PUSHPLAYER = 0x2000000,
    CLIP_DODGE_EXTRA = 4,
    CLIP_DODGE_NOT_ACTOR = 0x8004,
    ENT_TYPE_SKIP_A = 3,
    ENT_TYPE_SKIP_B = 4,
};

// Names ending in SQ are compared with squared distances, which spares a square root: 900 is 30
// units, 3600 is 60 and 4900 is 70.
constexpr float RADIUS_SQ = 900.0f;
constexpr float DODGE_RADIUS = 37.5f;
constexpr float DODGE_RADIUS_SQ = DODGE_RADIUS * DODGE_RADIUS;
constexpr float MIN_RADIUS = 30.0f;
constexpr float HEIGHT_APART = 80.0f;
constexpr float FAR_DODGE_SQ = 3600.0f;
constexpr float NO_WAIT_SQ = 4900.0f;
constexpr float SHORT_LOOKAHEAD = 60.0f;
constexpr float SIDE_STEP_LENGTH = 75.0f;
constexpr float MARGIN_SCALE = 0.01f;
constexpr float WISH_TO_SPEED = 20.0f;
constexpr float PATH_DONE_LENGTH = 0.001f;

// A sentient picked out by Examine, with its distance and velocity at that moment. A null ent
// means that none was found.
struct Mover {
    game_entity_t *ent = nullptr;
    float distSq = 0.0f;
    float vel[2] = {0.0f, 0.0f};
};

// Scratch data of one Actor_TeamMove call: SetUpContext fills in the actor's own motion and
// limits, Examine adds the sentients found, and WaitForMover may tighten the limits before the
// dodge code reads them.
struct TeamMoveContext {
    actor_t *self;
    float vVelSelf[2];
    vec3_t vOrigin;
    float vVelDirSelf[2];
    float speedSq;
    // Subtracted from the dot product of offset and own velocity, so a sentient barely ahead
    // counts as passed. At speed 200 it is 0.01 * 40000 = 400, which is 400 / 200 = 2 units ahead.
    float margin;
    float radiusSq;
    float dodgeRadiusSq;
    // Starts equal to maxDistSq and stays fixed, while WaitForMover may lower maxDistSq to the
    // distance of the actor in the way.
    float reachSq;
    float maxDistSq;
    bool atPathEnd;
    bool selfPiledUp;
    // Entity numbers of the actors near the way, handed to Path_AttemptDodge along with the side
    // step.
    int dodgeEnts[MAX_SENTIENTS];
    int dodgeEntCount;
    actor_t *pDodgeOther;
    Mover waitFor;
    Mover dodge;
};

float Dot2(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1];
}

bool ShowDodge()
{
    return Dvar_GetBool(ai_showDodge);
}

// An entity without a sentient has no team here and is not hostile.
bool HostileByTeam(const actor_t *self, const game_entity_t *other)
{
    return other->sentient && (Sentient_EnemyTeamMask(self->sentient->eTeam) & (1 << other->sentient->eTeam));
}

// True when the clip mask lacks the bit. IgnoredOutright then drops clients from the team move
// altogether.
bool PushesPlayers(const actor_t *self)
{
    return !(self->Physics.iClipMask & CLIP_PUSHPLAYER);
}

bool PathHasFlag2(const actor_t *self)
{
    return (self->navigation.Path.flags & PATH_LOOKAHEAD_RAISED) != 0;
}

// A path whose look-ahead reaches its goal: nothing left to turn around.
bool PathIsDirect(const actor_t *self)
{
    return Path_IsLookaheadAtEnd(&self->navigation.Path);
}

// Nothing of the way left to walk: the actor stands where its path ends.
bool PathIsDone(const path_t *path)
{
    return !Path_RemainingLongerThan(path, PATH_DONE_LENGTH);
}

float SpeciesSpeed(const actor_t *self)
{
    return Actor_AssumedSpeed(self->species);
}

// An actor in a pile-up, or held by a close entity, reports no velocity whatever its last
// animation delta was. Examine therefore treats it as an obstacle to dodge, not as a mover to wait
// for.
void OtherVelocity(const game_entity_t *ent, float *out)
{
    out[0] = out[1] = 0.0f;
    if (const actor_t *actor = ent->actor) {
        if (actor->navigation.pPileUpActor || actor->navigation.pCloseEnt.isDefined())
            return;
        out[0] = actor->Physics.prevanimdelta[0] * WISH_TO_SPEED;
        out[1] = actor->Physics.prevanimdelta[1] * WISH_TO_SPEED;
    } else if (ent->client) {
        out[0] = ent->client->ps.velocity[0];
        out[1] = ent->client->ps.velocity[1];
    } else {
        vec3_t v;
        BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, v);
        out[0] = v[0];
        out[1] = v[1];
    }
}

// Step 1 of the context: false ends the team move with the result.
bool SetUpContext(TeamMoveContext *ctx, actor_t *self, bool wideSpacing, bool stopAtGoal,
                  actor_team_move_result_t *result)
{
    *ctx = {};
    ctx->self = self;
    path_t &path = self->navigation.Path;
    ctx->vVelSelf[0] = self->Physics.vVelocity[0];
    ctx->vVelSelf[1] = self->Physics.vVelocity[1];
    float speed = std::sqrt(Dot2(ctx->vVelSelf, ctx->vVelSelf));
    // A standing actor is judged as if it already walked along its look-ahead direction at its
    // species' assumed speed; otherwise nothing would count as ahead of it.
    if (speed < 1.0f) {
        float dir[2] = {path.lookaheadDir[0], path.lookaheadDir[1]};
        // Without a direction there is nothing to normalize. A finished path lets the move go on,
        // while an unfinished one is dropped and the actor stops.
        if (dir[0] == 0.0f && dir[1] == 0.0f) {
            if (PathIsDone(&path)) {
                *result = TEAM_MOVE_GO_ON;
            } else {
                Actor_ClearPath(self);
                *result = TEAM_MOVE_STOP;
            }
            return false;
        }
        speed = SpeciesSpeed(self);
        const float len = std::sqrt(Dot2(dir, dir));
        ctx->vVelDirSelf[0] = dir[0] / len;
        ctx->vVelDirSelf[1] = dir[1] / len;
        ctx->vVelSelf[0] = ctx->vVelDirSelf[0] * speed;
        ctx->vVelSelf[1] = ctx->vVelDirSelf[1] * speed;
    } else {
        ctx->vVelDirSelf[0] = ctx->vVelSelf[0] / speed;
        ctx->vVelDirSelf[1] = ctx->vVelSelf[1] / speed;
    }
    ctx->speedSq = speed * speed;
    Vec3Copy(self->ent->r.currentOrigin, ctx->vOrigin);
    float radius = MIN_RADIUS;
    float dodgeRadius = DODGE_RADIUS;
    // An interval of 100 gives a radius of 100 and a dodge radius of 50. An interval of 50 gives
    // 50 and 37.5, since half of it falls below the minimum.
    if (wideSpacing) {
        const float r = self->navigation.interval;
        dodgeRadius = std::max(r / 2.0f, DODGE_RADIUS);
        radius = std::max(r, MIN_RADIUS);
    }
    ctx->radiusSq = radius * radius;
    ctx->dodgeRadiusSq = dodgeRadius * dodgeRadius;
    // At speed 190 the reach is 190 units (36100 squared), far beyond the radius; a slow actor
    // still looks as far as its radius.
    ctx->reachSq = ctx->maxDistSq = std::max(ctx->radiusSq, ctx->speedSq);
    // Starting at the radius means that Examine accepts only movers nearer than that, and then
    // only ever nearer ones.
    ctx->waitFor.distSq = ctx->radiusSq;
    ctx->selfPiledUp = self->navigation.pPileUpActor || (stopAtGoal && Actor_IsInGoal(self));
    ctx->atPathEnd = Path_IsLookaheadAmountSpent(&path);
    ctx->margin = self->anim.movemode ? MARGIN_SCALE * ctx->speedSq : 0.0f;
    return true;
}

// The head of a pile-up points to itself; its followers point to the head.
bool HeadsPileUp(const actor_t *self)
{
    return self->navigation.pPileUpActor == self;
}

// The range test keeps a negative number, the world and anything above it from indexing an entity.
bool BlockedBySentient(const actor_t *actor)
{
    const int hit = actor->Physics.iHitEntnum;
    return hit >= 0 && hit < ENTITYNUM_WORLD && g_entities[hit].sentient;
}

// The actor's point on its way, from which a sentient counts as standing in the lane ahead; none
// on a path of one point or one running straight to its goal.
bool ProjectOnPath(const TeamMoveContext &ctx, float *out)
{
    const path_t &path = ctx.self->navigation.Path;
    if (path.wPathLen <= 1 || PathIsDirect(ctx.self))
        return false;
    out[0] = ctx.vOrigin[0];
    out[1] = ctx.vOrigin[1];
    return true;
}

bool NeedsDodge(const TeamMoveContext &ctx, const game_entity_t *other, const float *d, float distSq, float p)
{
    const actor_t *self = ctx.self;
    const path_t &path = self->navigation.Path;
    // The cross product with the unit direction is the sideways distance from the line of motion;
    // 30 units or more leaves the lane free.
    const float cross = d[0] * ctx.vVelDirSelf[1] - d[1] * ctx.vVelDirSelf[0];
    const float c2 = cross * cross;
    if (c2 >= RADIUS_SQ)
        return false;
    // How far the other stands beyond the look-ahead point. Past that point it must lie within
    // 37.5 units of it: 22.5 to the side leaves 1406.25 - 506.25 = 900, so 30 or more beyond is
    // too far.
    const float f = Dot2(d, ctx.vVelDirSelf) - path.fLookaheadDist;
    if (f > 0.0f && f * f >= DODGE_RADIUS_SQ - c2)
        return false;
    if (ctx.atPathEnd)
        return true;
    // Time until the closest approach, with the other taken as standing still and the margin
    // already deducted. The offset is what still separates the two at that time.
    const float t = p / ctx.speedSq;
    const float offset[2] = {d[0] - ctx.vVelSelf[0] * t, d[1] - ctx.vVelSelf[1] * t};
    const float offsetSq = Dot2(offset, offset);
    // The entity already being dodged gets its own tests, so the choice doesn't flip from one move
    // to the next. In a pile-up it counts only while a dodge is under way or the path flag is set;
    // for a moving actor inside the retry time, only while it is ahead and within 30 units.
    if (other->s.number == self->navigation.dodgeEntNum) {
        if (ctx.selfPiledUp)
            return (self->navigation.dodgeState || PathHasFlag2(self)) && !PathIsDirect(self) &&
                   std::sqrt(distSq) + DODGE_RADIUS > path.fLookaheadDist;
        if (self->anim.movemode && level.time < self->navigation.dodgeRetryTime)
            return t > 0.0f && offsetSq < RADIUS_SQ;
    }
    // Passing wide of it: only a near one that stands ahead on the path.
    const bool passesWide = offsetSq >= DODGE_RADIUS_SQ;
    if ((passesWide || t <= 0.0f) && distSq >= FAR_DODGE_SQ)
        return false;
    float q[2];
    if (!ProjectOnPath(ctx, q))
        return !passesWide;
    // Measured along the look-ahead direction instead of the velocity: the other must be in front
    // and less than 30 units to the side.
    const float dq[2] = {other->r.currentOrigin[0] - q[0], other->r.currentOrigin[1] - q[1]};
    const float m = Dot2(path.lookaheadDir, dq);
    const float side[2] = {dq[0] - path.lookaheadDir[0] * m, dq[1] - path.lookaheadDir[1] * m};
    return m > 0.0f && Dot2(side, side) < RADIUS_SQ;
}

void ConsiderDodge(TeamMoveContext *ctx, game_entity_t *other, const float *d, float distSq, float p, const float *vel)
{
    if (!NeedsDodge(*ctx, other, d, distSq, p))
        return;
    ctx->dodge.ent = other;
    ctx->dodge.distSq = distSq;
    ctx->dodge.vel[0] = vel[0];
    ctx->dodge.vel[1] = vel[1];
}

// Hostile actors are dropped here, so the hostile cases further on concern only sentients that are
// not actors. An actor piled up on this one is skipped as well, or the two would hold each other
// up.
bool IgnoredOutright(const actor_t *self, const game_entity_t *ent)
{
    if (ent == self->ent)
        return true;
    if (const actor_t *other = ent->actor)
        return HostileByTeam(self, ent) || other->navigation.pPileUpEnt == self->ent ||
               (ent->parent.isDefined() && ent->parent.ent() == self->ent);
    if (ent->client)
        return PushesPlayers(self);
    return ent->s.eType == ENT_TYPE_SKIP_A || ent->s.eType == ENT_TYPE_SKIP_B;
}

// Whether the moving other is ignored (step 6).
bool IgnoreMoving(const TeamMoveContext &ctx, const game_entity_t *ent, const float *vel, const float *d, float distSq,
                  float p)
{
    const actor_t *self = ctx.self;
    if (distSq >= ctx.radiusSq)
        return true;
    // Heading against each other, the lower entity number may ignore the higher, so only one of
    // them gives way: 5 ignores 9, while 9 still reckons with 5. In a pile-up, or when standing 30
    // units or more away, even the lower one takes notice.
    if (Dot2(ctx.vVelSelf, vel) < 0.0f) {
        const bool selfMoves = self->anim.movemode != 0;
        return !ctx.selfPiledUp && (selfMoves || distSq < RADIUS_SQ) && self->ent->s.number < ent->s.number;
    }
    // Adding the margin back gives the plain dot product, so this drops whatever is not ahead at
    // all.
    if (ctx.margin + p <= 0.0f)
        return true;
    // Going the same way, the higher number ignores a lower-numbered actor that is not pulling
    // away from it, as when the two walk abreast.
    return ent->actor && ent->s.number < self->ent->s.number && ctx.margin > Dot2(vel, d);
}

void Examine(TeamMoveContext *ctx, sentient_t *sentient)
{
    actor_t *self = ctx->self;
    game_entity_t *ent = sentient->ent;
    if (IgnoredOutright(self, ent))
        return;
    const float *pos = ent->r.currentOrigin;
    if (std::fabs(pos[2] - ctx->vOrigin[2]) >= HEIGHT_APART)
        return;
    float vel[2];
    OtherVelocity(ent, vel);
    const float d[2] = {pos[0] - ctx->vOrigin[0], pos[1] - ctx->vOrigin[1]};
    const float distSq = Dot2(d, d);
    // With nododgemove set, a fast sentient is seen from as far as its own speed reaches. Beyond
    // maxDistSq such an actor can still be listed for the path code but is neither dodged nor
    // waited for.
    const float reach = self->navigation.nododgemove ? std::max(ctx->reachSq, Dot2(vel, vel)) : ctx->reachSq;
    if (distSq >= reach)
        return;
    const float p = Dot2(d, ctx->vVelSelf) - ctx->margin;
    const path_t &path = self->navigation.Path;
    // Behind both the motion and the path's direction. At the path's end direction says little, so
    // those sentients stay in.
    if (p <= 0.0f && Dot2(d, path.lookaheadDir) <= 0.0f && !ctx->atPathEnd)
        return;
    if (ent->actor) {
        // Remembers a near actor that is itself stuck against a sentient; Actor_IsWaitingForTeam
        // later follows this link. An existing link is not overwritten.
        if (distSq < RADIUS_SQ && !self->navigation.pCloseEnt.isDefined() && BlockedBySentient(ent->actor))
            self->navigation.pCloseEnt.setEnt(ent);
    } else {
        if (distSq >= ctx->maxDistSq)
            return;
        if (HostileByTeam(self, ent)) {
            ConsiderDodge(ctx, ent, d, distSq, p, vel);
            return;
        }
    }
    const float speedSq = Dot2(vel, vel);
    // Moving means faster than a fifth of this actor's speed: at 200 the other has to exceed 40.
    // Slower ones are dodged like standing ones.
    const bool moving = speedSq >= 1.0f && 25.0f * speedSq > ctx->speedSq;
    if (moving && !HeadsPileUp(self) && IgnoreMoving(*ctx, ent, vel, d, distSq, p))
        return;
    if (ent->actor) {
        ASSERT(ctx->dodgeEntCount < MAX_SENTIENTS);
        ctx->dodgeEnts[ctx->dodgeEntCount++] = ent->s.number;
    }
    if (distSq >= ctx->maxDistSq)
        return;
    if (!moving || HeadsPileUp(self)) {
        ConsiderDodge(ctx, ent, d, distSq, p, vel);
    } else if (distSq < ctx->waitFor.distSq) {
        ctx->waitFor = {ent, distSq, {vel[0], vel[1]}};
    }
}

// Asked only for an actor that is not moving yet. The stored time is the end of the first wait,
// not its beginning: set at 5000 it holds 6000. Until then the actor waits regardless, up to 16000
// it waits while the other moves or is waiting itself, and after that it no longer waits.
bool ShouldWait(actor_t *self, const TeamMoveContext &ctx)
{
    actor_navigation_t &nav = self->navigation;
    const game_entity_t *other = ctx.dodge.ent;
    if (!nav.waitStartTime)
        nav.waitStartTime = level.time + WAIT_FIRST;
    const actor_t *otherActor = other->actor;
    // The other already waits for this actor; waiting back would lock both in place.
    if (otherActor && otherActor->navigation.waitEnt.isDefined() && otherActor->navigation.waitEnt.ent() == self->ent)
        return false;
    if (ctx.maxDistSq >= NO_WAIT_SQ)
        return false;
    if (level.time < nav.waitStartTime)
        return true;
    if (nav.waitStartTime + WAIT_LONGEST < level.time)
        return false;
    // This is more than a query: it may extend the other's wait time, hence the cast.
    if (otherActor && Actor_IsWaitingForTeam(const_cast<actor_t *>(otherActor)))
        return true;
    return Dot2(ctx.dodge.vel, ctx.dodge.vel) > 1.0f;
}

actor_team_move_result_t StartPileUp(actor_t *self, const game_entity_t *target)
{
    // If the target is already piled up on this actor, no second link is made, which would close a
    // circle. The wait is set either way.
    if (!(target->actor && target->actor->navigation.pPileUpEnt == self->ent)) {
        self->navigation.pPileUpActor = self;
        self->navigation.pPileUpEnt = const_cast<game_entity_t *>(target);
    }
    Actor_SetTeamMoveWait(self);
    return TEAM_MOVE_STOP;
}

// Step 7b: where the side step rejoins the path; -1 when it cannot.
int SideStepStart(const actor_t *self, const TeamMoveContext &ctx, bool *checkLookahead)
{
    // Goes down from the look-ahead node, past points nearer than maxDistSq, and does not go below
    // the negotiation start. With six points the search begins at index 4 at most, since the last
    // point can't be the start.
    const path_t &path = self->navigation.Path;
    int i = std::min<int>(path.lookaheadNextNode, path.wPathLen - 2);
    while (i >= path.wNegotiationStartNode && Vec3DistanceSq(path.pts[i].vOrigPoint, ctx.vOrigin) < ctx.maxDistSq)
        --i;
    *checkLookahead = path.fLookaheadDist >= std::sqrt(ctx.dodge.distSq) + DODGE_RADIUS &&
                      !Path_IsLookaheadAtEnd(&path);
    // Every point was too near. If the look-ahead reaches clear past the target, the negotiation
    // start, or 0 if that is negative, still serves.
    if (i < path.wNegotiationStartNode)
        return *checkLookahead ? std::max<int>(path.wNegotiationStartNode, 0) : -1;
    return i;
}

// Step 7c: an actor to wait for that stands too close moves the side step's start back, so that
// the step clears it.
void BackAwayFromCloseActor(const actor_t *self, const TeamMoveContext &ctx, vec3_t pos)
{
    const actor_t *other = ctx.pDodgeOther;
    if (!other || ctx.maxDistSq >= DODGE_RADIUS_SQ)
        return;
    const float *at = other->ent->r.currentOrigin;
    const float d[2] = {at[0] - pos[0], at[1] - pos[1]};
    const float dist = std::sqrt(Dot2(d, d));
    // At distance zero there is no direction to back away in, and the division below would fail.
    if (dist >= DODGE_RADIUS || dist == 0.0f)
        return;
    // Negative, so the step leads away from the other: at 25 units it is -12.5 / 25 = -0.5, which
    // moves 12.5 back and makes the distance 37.5. The trace then limits this to what can be
    // reached.
    const float back = (dist - DODGE_RADIUS) / dist;
    const vec3_t goal = {pos[0] + d[0] * back, pos[1] + d[1] * back, pos[2]};
    vec3_t reached;
    Path_TraceAgainstEntities(pos, goal, nullptr, 0, self->ent->s.number, static_cast<int>(self->Physics.iClipMask),
                              reached);
    Vec3Copy(reached, pos);
}

bool TrySideStep(actor_t *self, TeamMoveContext *ctx)
{
    bool checkLookahead = false;
    const int start = SideStepStart(self, *ctx, &checkLookahead);
    if (start < 0 || start >= self->navigation.Path.wPathLen - 1)
        return false;
    const game_entity_t *target = ctx->dodge.ent;
    vec3_t pos;
    Vec3Copy(ctx->vOrigin, pos);
    BackAwayFromCloseActor(self, *ctx, pos);
    const float *tpos = target->r.currentOrigin;
    const float dir[2] = {ctx->vVelDirSelf[0], ctx->vVelDirSelf[1]};
    const float right[2] = {dir[1], -dir[0]};
    int mask = static_cast<int>(self->Physics.iClipMask) | CLIP_DODGE_EXTRA;
    if (!target->actor)
        mask |= CLIP_DODGE_NOT_ACTOR;
    const int selfNum = self->ent->s.number;
    const int otherNum = target->s.number;
    // The right side is tried first. Both points lie 37.5 to the side of the target, one 37.5
    // before it and one as far past it. With the target at (100, 0) and direction (1, 0), the
    // right side runs from (62.5, -37.5) to (137.5, -37.5).
    for (const float side : {1.0f, -1.0f}) {
        const vec3_t a = {tpos[0] - dir[0] * DODGE_RADIUS + right[0] * DODGE_RADIUS * side,
                          tpos[1] - dir[1] * DODGE_RADIUS + right[1] * DODGE_RADIUS * side, pos[2]};
        const vec3_t b = {a[0] + dir[0] * SIDE_STEP_LENGTH, a[1] + dir[1] * SIDE_STEP_LENGTH, pos[2]};
        const bool right_ = side > 0.0f;
        if (Path_AttemptDodge(&self->navigation.Path, pos, a, b, start, ctx->dodgeEnts, ctx->dodgeEntCount, selfNum,
                              mask, checkLookahead)) {
            if (ShowDodge())
                Com_Printf(CON_CHANNEL_AI, right_ ? "AI %d right dodge succeed AI %d\n" : "AI %d left dodge succeed AI %d\n",
                           selfNum, otherNum);
            return true;
        }
        Com_Printf(CON_CHANNEL_AI, right_ ? "AI %d failed right dodge pathing AI %d\n" : "AI %d failed left dodge pathing AI %d\n",
                   selfNum, otherNum);
    }
    return false;
}

void ReportFailedDodge(const char *format, const actor_t *self, const game_entity_t *target)
{
    if (ShowDodge())
        Com_Printf(CON_CHANNEL_AI, format, self->ent->s.number, target->s.number);
}

// Uses the real stack's top, so a scripted state that is only queued doesn't count yet.
bool IsScripted(const actor_t *actor)
{
    const int state = actor->state.eState[actor->state.stateLevel];
    return state == AIS_SCRIPTEDANIM || state == AIS_CUSTOMANIM;
}

// Result returns what the move had so far, PileUp makes the actor wait on the target, and
// RetryLater sets the retry time before deciding.
enum class FailStep { Result, PileUp, RetryLater };

// Step 8 before its last line: what a failed or impossible side step leads to.
FailStep AfterFailedSideStep(actor_t *self, const TeamMoveContext &ctx)
{
    actor_navigation_t &nav = self->navigation;
    const game_entity_t *target = ctx.dodge.ent;
    const actor_t *other = target->actor;
    const int level_ = self->state.stateLevel;
    if (self->state.eSubState[level_] == SUBSTATE_SEEKING && other &&
        (other->state.eSubState[level_] != SUBSTATE_SEEKING || !Actor_HasPath(other)))
        return FailStep::RetryLater;
    const bool shortIndirect = nav.Path.fLookaheadDist < SHORT_LOOKAHEAD && !PathIsDirect(self);
    // With more than the dodge radius between them there is no contact yet: a moving actor just
    // goes on, and a standing one 60 or more away tries again later unless its look-ahead is
    // short.
    if (ctx.dodge.distSq >= DODGE_RADIUS_SQ) {
        if (self->anim.movemode)
            return FailStep::Result;
        if (ctx.dodge.distSq >= FAR_DODGE_SQ && !shortIndirect)
            return FailStep::RetryLater;
    }
    // A dodge state of -1 together with a short look-ahead skips the checks and the time slots
    // below and goes straight to the final decision.
    bool toD = nav.dodgeState < 0 && shortIndirect;
    if (!toD && nav.dodgeState == 0 && other) {
        // An actor standing in its goal won't clear the way by itself, so piling up behind it
        // would not end; the same goes for a scripted one.
        if (other->anim.eAnimMode == AI_ANIM_MOVE_CODE || other->anim.eAnimMode == AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS) {
            if (!other->anim.movemode && Actor_IsInGoal(other)) {
                ReportFailedDodge("AI %d failed to dodge stationary AI %d\n", self, target);
                return FailStep::RetryLater;
            }
        }
        if (IsScripted(other)) {
            ReportFailedDodge("AI %d failed to dodge scripted AI %d\n", self, target);
            return FailStep::RetryLater;
        }
    }
    if (!toD) {
        // Only one 500 ms slot in four gets past this: at 2000 to 2499 the quotient is 4 and
        // passes, while from 2500 to 3999 the actor just piles up.
        if ((level.time / PILE_UP_PERIOD) % 4 != 0)
            return FailStep::PileUp;
        // Escalates by steps: a state of 0 becomes -1, and a later pass finds it negative and
        // falls through to the last checks. A positive state, or the path's end, drops the path
        // instead.
        if (nav.dodgeState >= 0) {
            if (nav.dodgeState > 0 || ctx.atPathEnd)
                Actor_ClearPath(self);
            else
                nav.dodgeState = -1;
            return FailStep::PileUp;
        }
    }
    if (!other) {
        nav.dodgeState = 0;
        return FailStep::PileUp;
    }
    if (other->anim.eAnimMode == AI_ANIM_MOVE_CODE) {
        ReportFailedDodge("AI %d failed to dodge pathing AI %d\n", self, target);
        return FailStep::RetryLater;
    }
    if (IsScripted(other)) {
        ReportFailedDodge("AI %d failed to dodge scripted AI %d\n", self, target);
        return FailStep::RetryLater;
    }
    nav.dodgeState = 0;
    return FailStep::PileUp;
}

// Of moving and the path flag, having both allows the side step and having neither forbids it.
// With just one, it is allowed unless the look-ahead is short and doesn't reach the goal.
bool SideStepAllowedAtOnce(const actor_t *self)
{
    const bool moves = self->anim.movemode != 0;
    const bool flag2 = PathHasFlag2(self);
    if (!moves && !flag2)
        return false;
    const bool shortIndirect = self->navigation.Path.fLookaheadDist < SHORT_LOOKAHEAD && !PathIsDirect(self);
    return !(moves != flag2 && shortIndirect);
}

// The side step is tried at most once per call. After RetryLater the retry time lies in the
// future, so a second pass returns at the top with the stop set below.
actor_team_move_result_t DodgeLoop(actor_t *self, TeamMoveContext *ctx, actor_team_move_result_t result)
{
    actor_navigation_t &nav = self->navigation;
    const bool allowed = SideStepAllowedAtOnce(self);
    actor_t *targetActor = ctx->dodge.ent->actor;
    // An actor not allowed to step aside first tries to join the pile-up its target belongs to.
    if (!allowed && targetActor && Actor_FollowPileUp(self, targetActor))
        return TEAM_MOVE_STOP;
    for (;;) {
        if (level.time < nav.dodgeRetryTime)
            return result;
        if (TrySideStep(self, ctx)) {
            nav.dodgeRetryTime = level.time + DODGE_RETRY;
            // A moving actor flows into the changed path, while a standing one stays put for this
            // move and starts later.
            return self->anim.movemode ? result : TEAM_MOVE_STOP;
        }
        switch (AfterFailedSideStep(self, *ctx)) {
        case FailStep::Result:
            return result;
        case FailStep::PileUp:
            return StartPileUp(self, ctx->dodge.ent);
        case FailStep::RetryLater:
            break;
        }
        nav.dodgeRetryTime = level.time + DODGE_RETRY;
        if (self->anim.movemode)
            return result;
        if (!allowed)
            return TEAM_MOVE_STOP;
        result = TEAM_MOVE_STOP;
        if (targetActor && Actor_FollowPileUp(self, targetActor))
            return TEAM_MOVE_STOP;
    }
}

actor_team_move_result_t NoDodge(actor_t *self, const TeamMoveContext &ctx, actor_team_move_result_t result)
{
    actor_navigation_t &nav = self->navigation;
    // A slower mover ahead is noted as the dodge entity with state -1, so the next moves remember
    // it, but this move goes on.
    if (!ctx.atPathEnd && ctx.waitFor.ent && ctx.speedSq > Dot2(ctx.waitFor.vel, ctx.waitFor.vel)) {
        if (!nav.dodgeState) {
            nav.dodgeState = -1;
            nav.dodgeEntNum = static_cast<int16_t>(ctx.waitFor.ent->s.number);
        }
        return TEAM_MOVE_GO_ON;
    }
    // Holds the dodge state while the remembered entity is within 60 units, so that a moment
    // without a candidate doesn't end the dodge.
    if (nav.dodgeState && nav.dodgeEntNum != ENTITYNUM_NONE) {
        const float *pos = g_entities[nav.dodgeEntNum].r.currentOrigin;
        const float dx = pos[0] - ctx.vOrigin[0];
        const float dy = pos[1] - ctx.vOrigin[1];
        if (dx * dx + dy * dy < SHORT_LOOKAHEAD * SHORT_LOOKAHEAD &&
            (nav.dodgeState > 0 || nav.Path.fLookaheadDist >= DODGE_RADIUS))
            return result;
    }
    if (nav.dodgeState < 0)
        nav.dodgeState = 0;
    // On forgetting the entity, a standing actor whose retry time has run out stops for this one
    // move. The next call finds no entity and passes.
    if (nav.dodgeEntNum != ENTITYNUM_NONE) {
        nav.dodgeEntNum = ENTITYNUM_NONE;
        if (!self->anim.movemode && level.time >= nav.dodgeRetryTime)
            return TEAM_MOVE_STOP;
    }
    nav.dodgeRetryTime = 0;
    return result;
}

// Step 3: the sentient to wait for; false when the move stops.
bool WaitForMover(actor_t *self, TeamMoveContext *ctx, actor_team_move_result_t *result)
{
    const Mover &w = ctx->waitFor;
    if (!w.ent || w.distSq >= ctx->maxDistSq)
        return true;
    const actor_t *other = w.ent->actor;
    // A sentient that is not an actor, or anyone coming the other way, makes this actor stand
    // still for a while.
    if (!other || Dot2(ctx->vVelSelf, w.vel) < 0.0f) {
        Actor_SetTeamMoveWait(self);
        *result = TEAM_MOVE_STOP;
        return false;
    }
    // Behind an actor that runs, or one in move mode 2 outside the dodge radius, slowing to a walk
    // is enough. Any other becomes the one to back away from, and its distance becomes the new
    // limit: at 25 units maxDistSq falls to 625.
    if (other->anim.eAnimMode == AI_ANIM_MOVE_CODE &&
        (other->anim.movemode == MOVEMODE_RUN || (other->anim.movemode == 2 && w.distSq >= ctx->dodgeRadiusSq))) {
        *result = TEAM_MOVE_NEAR_GOAL;
    } else {
        ctx->pDodgeOther = const_cast<actor_t *>(other);
        ctx->maxDistSq = w.distSq;
    }
    return true;
}

} // namespace

void Actor_SetTeamMoveWait(actor_t *self)
{
    self->navigation.teammovewaittime = level.time + TEAM_MOVE_WAIT;
}

void Actor_ClearTeamMoveWait(actor_t *self)
{
    self->navigation.teammovewaittime = 0;
}

// Besides the timer, follows the close-entity links: if the near actor is itself held by a third
// party, this one waits another 50 ms. If that link leads back here the answer is no, or both
// would wait forever.
bool Actor_IsWaitingForTeam(actor_t *self)
{
    if (level.time < self->navigation.teammovewaittime)
        return true;
    const EntHandle &close = self->navigation.pCloseEnt;
    if (!close.isDefined() || !close.ent()->actor)
        return false;
    const EntHandle &theirs = close.ent()->actor->navigation.pCloseEnt;
    if (!theirs.isDefined() || theirs.ent() == self->ent)
        return false;
    self->navigation.teammovewaittime = level.time + CLOSE_WAIT;
    return true;
}

// Links this actor to the head and the obstacle of the other's pile-up, not to the other itself,
// so each follower points directly at the head.
bool Actor_FollowPileUp(actor_t *self, actor_t *other)
{
    actor_navigation_t &theirs = other->navigation;
    // The head no longer points to itself, so that pile-up has dissolved and the other's stale
    // links are cleared first.
    if (theirs.pPileUpActor && theirs.pPileUpActor != other && theirs.pPileUpActor->navigation.pPileUpActor !=
                                                                  theirs.pPileUpActor) {
        theirs.pPileUpActor = nullptr;
        theirs.pPileUpEnt = nullptr;
    }
    // Refuses a pile-up that this actor heads or is the obstacle of, since joining it would make
    // the actor wait on itself.
    if (!theirs.pPileUpActor || theirs.pPileUpActor == self || theirs.pPileUpEnt == self->ent ||
        self->state.eState[self->state.stateLevel] == STATE_GRENADE_REACTION)
        return false;
    actor_navigation_t &nav = self->navigation;
    if (nav.dodgeState < 0)
        nav.dodgeState = 0;
    nav.pPileUpActor = theirs.pPileUpActor;
    nav.pPileUpEnt = theirs.pPileUpEnt;
    nav.dodgeRetryTime = 0;
    Actor_SetTeamMoveWait(self);
    return true;
}

actor_team_move_result_t Actor_TeamMove(actor_t *self, bool wideSpacing, bool stopAtGoal, bool moving)
{
    if (Actor_IsWaitingForTeam(self))
        return TEAM_MOVE_STOP;
    // One context shared by all calls, cleared by SetUpContext; a nested call would overwrite the
    // outer one's data.
    static TeamMoveContext ctx;
    actor_team_move_result_t result = TEAM_MOVE_GO_ON;
    if (!SetUpContext(&ctx, self, wideSpacing, stopAtGoal, &result))
        return result;
    // All bits set, so sentients of every team are examined.
    const int all = -1;
    for (sentient_t *s = Sentient_FirstOnTeams(all); s; s = Sentient_NextOnTeams(s, all))
        Examine(&ctx, s);
    if (!WaitForMover(self, &ctx, &result))
        return result;
    actor_navigation_t &nav = self->navigation;
    nav.Path.wDodgeCount = 0;
    if (!ctx.dodge.ent || nav.nododgemove || Dvar_GetBool(ai_noDodge))
        return NoDodge(self, ctx, result);
    // Cleared before the decision, so a wait from an earlier move doesn't linger and make the
    // other actor think it is still being waited for.
    nav.waitEnt.setEnt(nullptr);
    if (!moving && ShouldWait(self, ctx)) {
        nav.waitEnt.setEnt(ctx.dodge.ent);
        return TEAM_MOVE_STOP;
    }
    // A new target starts without the old one's retry time or negative state; a positive state is
    // kept.
    if (nav.dodgeEntNum != ctx.dodge.ent->s.number) {
        nav.dodgeRetryTime = 0;
        if (nav.dodgeState < 0)
            nav.dodgeState = 0;
        nav.dodgeEntNum = static_cast<int16_t>(ctx.dodge.ent->s.number);
    }
    // A hostile sentient is never stepped around. Beyond 37.5 units the move continues; closer,
    // the actor stops, and if that sentient is its target the path has served its purpose and is
    // dropped.
    if (HostileByTeam(self, ctx.dodge.ent)) {
        if (ctx.dodge.distSq >= DODGE_RADIUS_SQ)
            return result;
        if (Actor_GetTargetEntity(self) == ctx.dodge.ent)
            Actor_ClearPath(self);
        Actor_SetTeamMoveWait(self);
        return TEAM_MOVE_STOP;
    }
    return DodgeLoop(self, &ctx, result);
}

void Actor_MoveAlongPathWithTeam(actor_t *self, int kind, bool wideSpacing, bool stopAtGoal)
{
    const PixNamedEventScope event("MoveAlongPathWithTeam");
    ASSERT(Actor_HasPath(self));
    const path_t &path = self->navigation.Path;
    // Far decides between run and walk. With a walk distance of 100, a goal 120 away gives 14400 >
    // 10000 and the actor runs.
    bool far = kind == MOVE_KIND_FAR || self->arrivalPending;
    if (!far) {
        const float walk = self->orientation.facemotion ? self->anim.walkdistFacingMotion : self->anim.walkdist;
        far = Vec3DistanceSq(path.vFinalGoal, self->ent->r.currentOrigin) > walk * walk;
    }
    const bool wasMoving = self->anim.movemode > 1;
    actor_team_move_result_t result;
    if (wasMoving) {
        result = self->anim.eAnimMode == AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS
                     ? TEAM_MOVE_GO_ON
                     : Actor_TeamMove(self, wideSpacing, stopAtGoal, true);
    } else {
        // Set before the call because Actor_TeamMove reads the move mode: at 0 the margin is zero
        // and the rules for a standing actor apply.
        self->anim.eAnimMode = AI_ANIM_MOVE_CODE;
        self->anim.movemode = 0;
        if (self->state.eState[self->state.stateLevel] != AIS_NEGOTIATION) {
            self->navigation.leanamount = 0.0f;
            self->turnLerp.turnScale = 0.0f;
        }
        result = Actor_TeamMove(self, wideSpacing, stopAtGoal, false);
    }
    switch (result) {
    case TEAM_MOVE_STOP:
        Actor_AnimStop(self, Actor_GetStopSlot(self));
        Actor_ClearArrivalRequest(self);
        break;
    // Walks even when the goal is far, so as not to run into the actor ahead.
    case TEAM_MOVE_NEAR_GOAL:
        Actor_AnimWalkPath(self);
        break;
    case TEAM_MOVE_GO_ON:
        if (far)
            Actor_AnimRunPath(self);
        else
            Actor_AnimWalkPath(self);
        break;
    default:
        ASSERT_MSG(false, "unhandled case %i for Actor_MoveAlongPathWithTeam", result);
        break;
    }
    // A request for the arrival notify lasts one move along the path, moving or not.
    self->requestarrivalnotify = 0;
    // The animation calls above may have raised the move mode; the move state is reset only on
    // this change from standing to moving.
    if (!wasMoving && self->anim.movemode > 1)
        Actor_ResetMoveState(self);
}
