/*
 * Keeps crowded actors apart by trying short physics steps and judging where they end. One close
 * entity per actor, held in navigation.pCloseEnt, is settled first; the actor then steps away from
 * it, or follows its path and slides along what it hits. Both kinds of step start from the
 * entity's currentOrigin, leave their result in Physics.vOrigin and retry more slowly after a hit.
 * The avoid bits in ent->flags carry the chosen side between calls, and Physics.iHitEntnum reports
 * what blocked the step. Pile-ups are a separate chain of actors that share the wait time of its
 * head.
 */
#include "game/actor_close.h"

#include <algorithm>
#include <cmath>

#include "game/actor_animscript.h"
#include "game/actor_goal.h"
#include "game/actor_motion.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_enthandle.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// Squared distances: an entity becomes close under 30 units and is dropped at 37.5. The gap keeps
// a pair near the limit from being linked and unlinked in turn.
constexpr float CLOSE_DIST_SQ = 900.0f;
constexpr float DROP_DIST_SQ = 1406.25f;
constexpr float CLOSE_HEIGHT = 80.0f;
constexpr float PUSH_BOX_SIDE = 15.0f;
constexpr float PUSH_BOX_HEIGHT = 70.0f;
constexpr float PUSH_MIN_SPEED = 60.0f;
constexpr float THINK_SECONDS = 0.05f;
constexpr float AWAY_MIN_SPEED = 1.5f;
// The square of RETRY_SPEED_SCALE (0.75 * 0.75), because the gain is a squared distance. Change
// the two together, or retries are held to a different share of their step.
constexpr float RETRY_GAIN_SCALE = 0.5625f;
constexpr float RETRY_SPEED_SCALE = 0.75f;
constexpr int AVOID_RETRIES = 2;
constexpr int REPATH_AGE = 1000;
constexpr int PILE_UP_WAIT = 50;
constexpr int STATE_NOT_PUSHED = 2;

bool Close(const float *a, const float *b, float distSq)
{
    return Vec2DistanceSq(a, b) < distSq && std::fabs(a[2] - b[2]) < CLOSE_HEIGHT;
}

game_entity_t *CloseEnt(const actor_t *self)
{
    return self->navigation.pCloseEnt.isDefined() ? self->navigation.pCloseEnt.ent() : nullptr;
}

void ClearCloseEnt(actor_t *self)
{
    self->navigation.pCloseEnt.setEnt(nullptr);
}

void ClearAvoidFlags(actor_t *self)
{
    self->ent->flags &= ~ACTOR_AVOID_FLAGS;
}

// The range test comes first: hit numbers such as ENTITYNUM_NONE must not index g_entities.
bool IsSentientEnt(int entnum)
{
    return entnum >= 0 && entnum < ENTITYNUM_WORLD && g_entities[entnum].sentient;
}

// The physics fields a retried step starts from again.
struct saved_move_t {
    uint16_t groundEntNum;
    vec3_t velocity;
    vec3_t delta;
};

void SaveMove(const actor_t *self, saved_move_t *saved)
{
    saved->groundEntNum = self->Physics.wGroundEntNum;
    Vec3Copy(self->Physics.vVelocity, saved->velocity);
    Vec3Copy(self->Physics.prevanimdelta, saved->delta);
}

// Puts the step back to its start but leaves prevanimdelta alone: the retries write their new
// sideways delta before calling this, and restoring the old one would undo it.
void RestoreMove(const saved_move_t &saved, actor_t *self)
{
    self->Physics.wGroundEntNum = saved.groundEntNum;
    Vec3Copy(saved.velocity, self->Physics.vVelocity);
    Vec3Copy(self->ent->r.currentOrigin, self->Physics.vOrigin);
}

bool Step(actor_t *self)
{
    return Actor_RunPhysics(&self->Physics) != 0;
}

bool Fail(actor_t *self)
{
    ClearAvoidFlags(self);
    return false;
}

// Writes the flattened unit normal back, because Actor_SetAvoidVelocity scales it by the speed. A
// normal of (0.6, 0, 0.8) becomes (1, 0, 0.8); left as it was, the slide would run at 0.6 of the
// speed.
void NormalizeHitNormal(actor_t *self, float *n)
{
    n[0] = self->Physics.vHitNormal[0];
    n[1] = self->Physics.vHitNormal[1];
    Vec2Normalize(n);
    self->Physics.vHitNormal[0] = n[0];
    self->Physics.vHitNormal[1] = n[1];
}

// The distance a step covered along the requested direction.
float CoveredAlong(const actor_t *self, const float *dir)
{
    // A dot product, so dir must have unit length. Sideways movement counts as nothing and a step
    // backwards gives a negative result.
    const float *from = self->ent->r.currentOrigin;
    const float *to = self->Physics.vOrigin;
    return (to[0] - from[0]) * dir[0] + (to[1] - from[1]) * dir[1];
}

bool MayAvoid(const actor_t *self)
{
    return Actor_IsHitEntityBlocking(self, self->Physics.iHitEntnum) && !Path_IsLookaheadAtEnd(&self->navigation.Path);
}

// Which side of the path's last segment the hit point lies on: 1 left, 0 right.
int SideOfHit(const actor_t *self)
{
    const path_t &path = self->navigation.Path;
    const float *dir = path.pts[0].fDir2D;
    const float *origin = self->ent->r.currentOrigin;
    const float *hit = self->Physics.vHitPos;
    const float cross = dir[0] * (hit[1] - origin[1]) - dir[1] * (hit[0] - origin[0]);
    return cross > 0.0f ? 0 : 1;
}

} // namespace

bool Actor_ShouldMoveAwayFromCloseEnt(const actor_t *self)
{
    return self->navigation.pCloseEnt.isDefined() && self->Physics.ePhysicsType != AIPHYS_NOCLIP &&
           (self->flags & ACTOR_FLAG_PUSHABLE);
}

// Works in three stages: drop a close entity that no longer matters, let players push, then
// release one that the path already leads away from.
void Actor_UpdateCloseEnt(actor_t *self)
{
    const float *origin = self->ent->r.currentOrigin;
    if (game_entity_t *close = CloseEnt(self)) {
        if (Vec2DistanceSq(close->r.currentOrigin, origin) >= DROP_DIST_SQ) {
            ClearCloseEnt(self);
            // If the other actor's link points back here, both ends go together, so it does not
            // keep stepping away from an actor that has left.
            if (close->actor && close->actor->navigation.pCloseEnt.isDefined() &&
                close->actor->navigation.pCloseEnt.ent() == self->ent)
                ClearCloseEnt(close->actor);
        } else if (close->actor && close->actor->navigation.pPileUpEnt == self->ent) {
            // The close actor is itself piled up on this one, so this one stops giving way to it.
            ClearCloseEnt(self);
        }
    }
    // Clients fill the first maxclients entity slots. A pushing player replaces whatever was
    // close, including a player found earlier in this loop.
    for (int i = 0; i < level.maxclients; ++i) {
        game_entity_t *player = &g_entities[i];
        if (!player->r.inuse || !player->client || !player->sentient)
            continue;
        if (CloseEnt(self) != player)
            Actor_CheckPlayerPush(self, player);
    }
    // Read again, since both stages above may have changed it.
    game_entity_t *close = CloseEnt(self);
    if (!close || Vec2DistanceSq(close->r.currentOrigin, origin) < CLOSE_DIST_SQ || self->navigation.pPileUpActor ||
        self->anim.eAnimMode != AI_ANIM_MOVE_CODE || !Actor_HasPath(self))
        return;
    const float *ahead = self->navigation.Path.lookaheadDir;
    // The vector runs from the close entity to the actor. With the entity at x 0, the actor at x
    // 33 and a lookahead of (1, 0), the product is 33, so the path leads away and the link can go.
    if (ahead[0] * (origin[0] - close->r.currentOrigin[0]) + ahead[1] * (origin[1] - close->r.currentOrigin[1]) > 0.0f)
        ClearCloseEnt(self);
}

// Makes the player the close entity when the player's box, moved ahead by a tenth of a second of
// velocity, overlaps the actor's bounds. Players whose enemy mask holds the actor's team do not
// push.
void Actor_CheckPlayerPush(actor_t *self, game_entity_t *player)
{
    ASSERT(self && self->ent && self->sentient);
    ASSERT(player && player->client && player->sentient);
    if (self->navigation.dontavoidplayer || !(self->Physics.iClipMask & ACTOR_CLIP_PLAYER_CLIP) ||
        self->state.eState[self->state.stateLevel] == STATE_NOT_PUSHED ||
        (Sentient_EnemyTeamMask(player->sentient->eTeam) & (1 << self->sentient->eTeam)))
        return;
    vec3_t mins;
    vec3_t maxs;
    const float *velocity = player->client->ps.velocity;
    for (int i = 0; i < 2; ++i) {
        // At 200 units per second the box is centred 20 units ahead, so the actor starts to give
        // way before contact.
        const float centre = player->r.currentOrigin[i] + velocity[i] * 0.1f;
        mins[i] = centre - PUSH_BOX_SIDE;
        maxs[i] = centre + PUSH_BOX_SIDE;
    }
    mins[2] = player->r.currentOrigin[2] + velocity[2] * 0.1f;
    maxs[2] = mins[2] + PUSH_BOX_HEIGHT;
    const game_entity_t *ent = self->ent;
    for (int i = 0; i < 3; ++i) {
        // One separated axis is enough to rule out a push; boxes that just touch still count as
        // overlapping.
        if (ent->r.absmin[i] > maxs[i] || ent->r.absmax[i] < mins[i])
            return;
    }
    if (Actor_IsAtClaimedNodeNow(self))
        Sentient_TakeClaimedNode(player->sentient, self->sentient);
    self->navigation.pCloseEnt.setEnt(player);
}

// Takes the first match in pool order, not the nearest, and leaves an existing close entity in
// place.
void Actor_FindCloseActor(actor_t *self)
{
    if (self->navigation.pCloseEnt.isDefined())
        return;
    // The slot after the stop slot is the second of the stop scripts.
    const bool restricted = (self->anim.pAnimScriptFunc &&
                             self->anim.pAnimScriptFunc == Actor_GetAnimSlot(self, &scr_animscript_t::flashed)) ||
                            Actor_IsAtClaimedNodeNow(self);
    for (int i = 0; i < MAX_ACTORS; ++i) {
        actor_t *other = &g_actors[i];
        if (other == self || !(other->flags & ACTOR_FLAG_INUSE) || !other->sentient)
            continue;
        // A restricted actor gives way just to actors whose own last hit was a sentient, so mere
        // nearness does not move it off its node or out of the flashed script.
        if (restricted && !IsSentientEnt(other->Physics.iHitEntnum))
            continue;
        game_entity_t *otherEnt = other->sentient->ent;
        if (Close(otherEnt->r.currentOrigin, self->ent->r.currentOrigin, CLOSE_DIST_SQ)) {
            self->navigation.pCloseEnt.setEnt(otherEnt);
            return;
        }
    }
}

// Points dir sideways to the player's movement, towards the side the actor is already on, and
// returns the distance for one think. For a velocity of (100, 0) and an actor 5 units to the
// player's right, dir turns from (0, 1) to (0, -1) and the result is 100 * 0.05 = 5.
float Actor_GetPushDirFromPlayer(const game_entity_t *player, const actor_t *self, float *dir)
{
    const float *velocity = player->client->ps.velocity;
    float along[2] = {velocity[0], velocity[1]};
    const float speed = Vec2Normalize(along);
    // A player standing still gives no direction, so the view direction serves. The minimum speed
    // then yields 60 * 0.05 = 3 units.
    if (speed == 0.0f) {
        vec3_t forward;
        G_GetPlayerViewDirection(player, forward, nullptr, nullptr);
        along[0] = forward[0];
        along[1] = forward[1];
        Vec2Normalize(along);
    }
    dir[0] = -along[1];
    dir[1] = along[0];
    const float *from = player->r.currentOrigin;
    const float *to = self->ent->r.currentOrigin;
    if (dir[0] * (to[0] - from[0]) + dir[1] * (to[1] - from[1]) < 0.0f) {
        dir[0] = -dir[0];
        dir[1] = -dir[1];
    }
    return std::max(speed, PUSH_MIN_SPEED) * THINK_SECONDS;
}

// True when the stepped position crowds no further actor. It also has a side effect: a newly
// crowded actor that has no close entity and is not at its node gets this one as its close entity,
// so it can make room later.
bool Actor_ClaimCloseEntForOthers(actor_t *self)
{
    bool none = true;
    const game_entity_t *close = CloseEnt(self);
    for (int i = 0; i < MAX_ACTORS; ++i) {
        actor_t *other = &g_actors[i];
        if (other == self || !(other->flags & ACTOR_FLAG_INUSE) || other->ent == close)
            continue;
        const float *at = other->ent->r.currentOrigin;
        // An actor that was already close before the step does not count against it; otherwise a
        // crowded actor could not move at all.
        if (!Close(at, self->Physics.vOrigin, CLOSE_DIST_SQ) || Close(at, self->ent->r.currentOrigin, CLOSE_DIST_SQ))
            continue;
        // Actors that cannot be linked still make the position unacceptable.
        if (!other->navigation.pCloseEnt.isDefined() && !Actor_IsAtClaimedNodeNow(other))
            other->navigation.pCloseEnt.setEnt(self->ent);
        none = false;
    }
    return none;
}

// Accepts a step that ends farther from the close entity than minDistSq and has moved more than
// minGainSq. On refusal the avoid flags stay as they were.
bool Actor_TryAvoidMove(actor_t *self, const game_entity_t *closeEnt, int sideFlag, float minDistSq, float minGainSq)
{
    const float *at = self->Physics.vOrigin;
    // The claim is tested last because it changes other actors, which must not happen for a step
    // refused on distance.
    if (Vec2DistanceSq(at, closeEnt->r.currentOrigin) <= minDistSq || Vec2DistanceSq(at, self->ent->r.currentOrigin) <= minGainSq ||
        !Actor_ClaimCloseEntForOthers(self))
        return false;
    self->ent->flags = (self->ent->flags & ~ACTOR_AVOID_FLAGS) | sideFlag;
    return true;
}

// Turns the flat hit normal a quarter turn, counterclockwise for a nonzero side and clockwise for
// 0, and returns that side's flag. The normal must have been through NormalizeHitNormal.
int Actor_SetAvoidVelocity(actor_t *self, int side, float speed)
{
    const float *n = self->Physics.vHitNormal;
    float *delta = self->Physics.prevanimdelta;
    const int flag = side ? ACTOR_AVOID_LEFT : ACTOR_AVOID_RIGHT;
    const int other = side ? ACTOR_AVOID_RIGHT : ACTOR_AVOID_LEFT;
    const float sideways[2] = {side ? -n[1] * speed : n[1] * speed, side ? n[0] * speed : -n[0] * speed};
    // After sliding the other way, the new slide is added at a third of its strength instead of
    // replacing the delta, which damps flipping from side to side.
    if (self->ent->flags & other) {
        delta[0] += sideways[0] / 3.0f;
        delta[1] += sideways[1] / 3.0f;
    } else {
        delta[0] = sideways[0];
        delta[1] = sideways[1];
    }
    return flag;
}

// False means the physics step failed. True does not promise movement: when no step is accepted,
// the actor is put back at its start and true is still returned.
bool Actor_MoveAwayFromCloseEnt(actor_t *self)
{
    ASSERT(Actor_ShouldMoveAwayFromCloseEnt(self));
    game_entity_t *close = CloseEnt(self);
    ASSERT(close);
    saved_move_t saved;
    SaveMove(self, &saved);
    actor_physics_t *phys = &self->Physics;
    Vec3Copy(self->ent->r.currentOrigin, phys->vOrigin);
    float dir[2];
    float speed;
    if (close->client) {
        speed = Actor_GetPushDirFromPlayer(close, self, dir);
    } else {
        dir[0] = self->ent->r.currentOrigin[0] - close->r.currentOrigin[0];
        dir[1] = self->ent->r.currentOrigin[1] - close->r.currentOrigin[1];
        // Both origins coincide, so there is no direction away; a random one in tenths of a degree
        // is taken. A remainder of 900 gives 90 degrees.
        if (Vec2Normalize(dir) == 0.0f) {
            const float angle = static_cast<float>(G_Random() % 3600) * (static_cast<float>(M_PI) / 1800.0f);
            dir[0] = std::cos(angle);
            dir[1] = std::sin(angle);
        }
        speed = std::max(Actor_GetAnimTranslationSpeed(self), AWAY_MIN_SPEED);
    }
    const float startDistSq = Vec2DistanceSq(self->ent->r.currentOrigin, close->r.currentOrigin);
    // The square of half the step: at speed 3 it is 2.25, so the actor must move more than 1.5
    // units.
    float gain = speed * speed / 4.0f;
    phys->prevanimdelta[0] = dir[0] * speed;
    phys->prevanimdelta[1] = dir[1] * speed;
    phys->prevanimdelta[2] = 0.0f;
    if (!Step(self))
        return Fail(self);
    // An actor that has left the ground keeps its step even if it gained too little, so that it
    // can fall.
    if (Actor_TryAvoidMove(self, close, 0, startDistSq, gain) || phys->wGroundEntNum == ENTITYNUM_NONE)
        return true;
    for (int retry = 0; retry < AVOID_RETRIES && phys->bHitSomething; ++retry) {
        float n[2];
        NormalizeHitNormal(self, n);
        // From speed 3, the first retry uses 2.25 and a gain of about 1.27, whose root is 1.125:
        // again half the step.
        gain *= RETRY_GAIN_SCALE;
        speed *= RETRY_SPEED_SCALE;
        const int side = dir[0] * n[1] - dir[1] * n[0] > 0.0f ? 1 : 0;
        const int flag = Actor_SetAvoidVelocity(self, side, speed);
        RestoreMove(saved, self);
        if (!Step(self))
            return Fail(self);
        if (Actor_TryAvoidMove(self, close, flag, startDistSq, gain))
            return true;
    }
    // Every attempt was refused, so the close entity is reported as the blocker and, if it is an
    // actor with no link yet, asked to move instead.
    phys->iHitEntnum = close->s.number;
    if (close->actor && !close->actor->navigation.pCloseEnt.isDefined())
        close->actor->navigation.pCloseEnt.setEnt(self->ent);
    ClearAvoidFlags(self);
    RestoreMove(saved, self);
    return true;
}

bool Actor_MoveWithCloseEnt(actor_t *self)
{
    ASSERT(self->anim.eAnimMode == AI_ANIM_MOVE_CODE && Actor_HasPath(self));
    actor_physics_t *phys = &self->Physics;
    saved_move_t saved;
    SaveMove(self, &saved);
    Vec3Copy(self->ent->r.currentOrigin, phys->vOrigin);
    // Kept as direction and length, because retries overwrite prevanimdelta while progress is
    // still measured against the original request.
    float want[2] = {phys->prevanimdelta[0], phys->prevanimdelta[1]};
    const float wantLength = Vec2Normalize(want);
    if (!Step(self))
        return Fail(self);
    if (!phys->bHitSomething) {
        ClearAvoidFlags(self);
        return true;
    }
    // Retries overwrite iHitEntnum, and the first obstacle is still needed for the report.
    const int firstHit = phys->iHitEntnum;
    const int oldSide = self->ent->flags & ACTOR_AVOID_FLAGS;
    int newSide = 0;
    // Sliding starts when over a tenth of the step is lost: of 10 units wanted, covering 9.5 is
    // accepted and covering 8 is not.
    if (MayAvoid(self) && CoveredAlong(self, want) < wantLength * 0.9f) {
        float speed = wantLength;
        for (int retry = 0; retry < AVOID_RETRIES && phys->bHitSomething && MayAvoid(self); ++retry) {
            float n[2];
            NormalizeHitNormal(self, n);
            speed *= RETRY_SPEED_SCALE;
            newSide = Actor_SetAvoidVelocity(self, SideOfHit(self), speed);
            RestoreMove(saved, self);
            if (!Step(self))
                return Fail(self);
        }
    }
    // Going from one side to the other means the actor is swinging in front of the obstacle, which
    // counts as stuck even if it covers ground.
    const bool switched = oldSide && newSide && newSide != oldSide;
    // Added, not swapped in: after a switch both bits are set, and Actor_SetAvoidVelocity damps
    // either side until the flags are cleared.
    self->ent->flags |= newSide;
    if (!phys->bHitSomething)
        return true;
    const bool stuck = switched || CoveredAlong(self, want) < wantLength * 0.25f;
    const int hit = phys->iHitEntnum;
    if (!IsSentientEnt(firstHit) && !IsSentientEnt(hit)) {
        // Only a path at least a second old is rebuilt, which stops a stuck actor from searching
        // again at each step. An unchanged length afterwards is taken as no new way, and the move
        // fails.
        if (stuck && level.time - self->navigation.Path.iPathTime >= REPATH_AGE) {
            const int16_t length = self->navigation.Path.wPathLen;
            Actor_RepathToGoal(self);
            if (self->navigation.Path.wPathLen == length)
                return false;
        }
        phys->iHitEntnum = firstHit;
        return true;
    }
    self->navigation.Path.wDodgeEntity = static_cast<int16_t>(IsSentientEnt(hit) ? hit : firstHit);
    // The dodge entity is noted either way, but a hit is reported only when stuck; an actor still
    // making progress should not be treated as blocked.
    phys->iHitEntnum = stuck ? (IsSentientEnt(hit) ? hit : firstHit) : ENTITYNUM_NONE;
    return true;
}

// For a sentient the answer rests on this actor's own wait time, not on who was hit. Other
// entities block if they lack the obstacle flag and their time stamp is older than the path.
bool Actor_IsHitEntityBlocking(const actor_t *self, int entnum)
{
    if (entnum < 0 || entnum >= ENTITYNUM_WORLD)
        return false;
    const game_entity_t *ent = &g_entities[entnum];
    if (!ent->sentient)
        return !(ent->flags & FL_OBSTACLE) && ent->trigger.timeStamp < self->navigation.Path.iPathTime;
    return level.time < self->navigation.teammovewaittime;
}

void Actor_ClearPileUp(actor_t *self)
{
    self->navigation.pPileUpActor = nullptr;
    self->navigation.pPileUpEnt = nullptr;
}

// Finds the head of the chain, the actor whose pPileUpActor is itself, and either points straight
// at it or leaves the pile-up.
void Actor_UpdatePileUp(actor_t *self)
{
    actor_navigation_t &nav = self->navigation;
    if (self->anim.eAnimMode != AI_ANIM_MOVE_CODE) {
        Actor_ClearPileUp(self);
        return;
    }
    if (nav.pPileUpActor == self)
        return;
    actor_t *head = nav.pPileUpActor;
    // The count bounds the walk, since links that form a ring without a head would otherwise loop
    // forever.
    for (int i = 0; head && head->navigation.pPileUpActor != head && i < MAX_ACTORS; ++i)
        head = head->navigation.pPileUpActor;
    if (!head || head->navigation.pPileUpActor != head) {
        Actor_ClearPileUp(self);
        return;
    }
    ASSERT(head->navigation.pPileUpEnt && head != self);
    int waitEnd = head->navigation.teammovewaittime;
    // The head's think is due but may not have run yet, so its wait time gets 50 ms of grace
    // before the followers give up.
    if (level.time >= head->ent->thinkTime)
        waitEnd += PILE_UP_WAIT;
    // If the head is blocked by this very actor, waiting for it would lock both, so this one
    // leaves.
    if (level.time >= waitEnd || head->navigation.pPileUpEnt == self->ent) {
        Actor_ClearPileUp(self);
        return;
    }
    // Shortens the chain: with C behind B behind A, C now points at A directly and survives B
    // leaving.
    nav.pPileUpActor = head;
    nav.pPileUpEnt = head->navigation.pPileUpEnt;
}
