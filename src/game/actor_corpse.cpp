/*
 * Carries an actor from its death to a body on the ground, and tilts actors to the slope under
 * them. The death think keeps the death script going until it ends, then asks for the move to the
 * body queue, and Actor_BecomeCorpse copies pose, flags, attachments and motion into a queue
 * entity before the actor is freed. Two limits apply at once: a ring of body entities, and the
 * slots in g_scr_data.actorCorpseInfo, which also hold a tree that later corpses can reuse. Tilt
 * comes from short traces fore, aft and sideways, kept in the actor's groundAlign record and
 * partly written to its networked state.
 */
#include "game/actor_corpse.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_animscript.h"
#include "game/actor_animstate.h"
#include "game/actor_events.h"
#include "game/actor_goal.h"
#include "game/actor_orient.h"
#include "game/actor_spawn.h"
#include "game/actor_think.h"
#include "game/g_animscript.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/path_claims.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"

namespace {

// Times are on the level.time clock. The contents change is due at 500, before the death itself is
// finished at 800, and both count from the start of the death state.
enum : int {
    DEATH_FINISH_TIME = 800,
    DEATH_CONTENTS_TIME = 500,
    ALIGN_BLEND_TIME = 500,
    CORPSE_THINK_DELAY = 300,
    CORPSE_CLIP_MASK = 0x10001,
    CORPSE_CONTENTS = 0x4004000,
    CORPSE_SVFLAGS = 2,
    TRAJECTORY_MOVER_FIRST = 12,
    TRAJECTORY_MOVER_LAST = 14,
    ALIGN_MASK_DROPPED = 0x2000000 | 0x8000,
};

// Each probe goes up 30, out at most 10.9, then down, so the front and rear points lie at most
// 21.8 apart. The two ALIGN steps are limits per update call, not per second.
constexpr float SLOPE_RISE = 30.0f;
constexpr float SLOPE_REACH = 10.9f;
constexpr float SLOPE_DROP = 30.0f;
constexpr float SLOPE_DROP_DOG = 45.0f;
constexpr float ROLL_PITCH_LIMIT = 30.0f;
constexpr float ALIGN_ANGLE_STEP = 12.0f;
constexpr float ALIGN_HEIGHT_STEP = 0.6f;
constexpr float ACTOR_BOX_HALF = 15.0f;
constexpr float ACTOR_BOX_HEIGHT = 48.0f;

// An offset into the body queue, 0 to BODY_QUEUE_COUNT - 1, not an entity number.
int s_bodyQueueNext;

bool IsMoverTrajectory(int type)
{
    return type >= TRAJECTORY_MOVER_FIRST && type <= TRAJECTORY_MOVER_LAST;
}

// The slope along u: the front and back points found by stepping up, out and down.
bool SlopePoint(const game_entity_t *pass, int mask, const vec3_t origin, const float *u, float drop, vec3_t out)
{
    static const vec3_t mins = {-4.0f, -4.0f, 0.0f};
    static const vec3_t maxs = {4.0f, 4.0f, 8.0f};
    const int passNum = pass ? pass->s.number : ENTITYNUM_NONE;
    const vec3_t up = {origin[0], origin[1], origin[2] + SLOPE_RISE};
    const vec3_t out1 = {up[0] + u[0] * SLOPE_REACH, up[1] + u[1] * SLOPE_REACH, up[2]};
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, up, mins, maxs, out1, passNum, mask, &params);
    // Blocked before moving at all, so there is no point on this side. A partly blocked probe
    // still counts and drops from where it stopped.
    if (trace.fraction == 0.0f)
        return false;
    vec3_t reached;
    Vec3Lerp(up, out1, trace.fraction, reached);
    const vec3_t down = {reached[0], reached[1], origin[2] - drop};
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, reached, mins, maxs, down, passNum, mask, &params);
    // With no ground within reach, or a drop that starts in solid, the origin stands in for the
    // point. At a ledge the slope is then measured from the origin to the other side alone.
    if (trace.fraction == 1.0f || trace.startsolid)
        Vec3Copy(origin, out);
    else
        Vec3Lerp(reached, down, trace.fraction, out);
    return true;
}

// Pitch of the ground along u (0 when blocked at once) and the ground height there.
float SlopeAlong(const game_entity_t *pass, int mask, const vec3_t origin, const float *u, float *height)
{
    // Dogs search 45 below the origin instead of 30, so steeper falls still count as ground for
    // them.
    const bool dog = pass && pass->actor && Actor_IsDogSpecies(pass->actor->species);
    const float drop = dog ? SLOPE_DROP_DOG : SLOPE_DROP;
    const vec3_t back = {-u[0], -u[1], 0.0f};
    vec3_t front;
    vec3_t rear;
    *height = origin[2];
    // The height keeps the origin's own level if either side is blocked. Otherwise it is the mean
    // of three points: with the front 6 higher and the rear level, it is 2 above the origin.
    if (!SlopePoint(pass, mask, origin, u, drop, front) || !SlopePoint(pass, mask, origin, back, drop, rear))
        return 0.0f;
    *height = (origin[2] + front[2] + rear[2]) / 3.0f;
    // Both points can fall back to the origin, and a zero vector has no direction to take a pitch
    // from.
    if (front[0] == rear[0] && front[1] == rear[1] && front[2] == rear[2])
        return 0.0f;
    vec3_t d;
    Vec3Sub(front, rear, d);
    vec3_t angles;
    Vec3ToAngles(d, angles);
    return AngleNormalize180(angles[0]);
}

// Turns the short way round, by at most step. From 170 to -170 with step 12 the difference of -340
// becomes 20, so the result is 182; the next call adds 8 and gives 190, the same angle as -170.
// The result itself is not normalized.
float Toward(float from, float to, float step)
{
    return from + std::clamp(AngleNormalize180(to - from), -step, step);
}

// The actor's own clip mask with the ALIGN_MASK_DROPPED bits taken out, so the slope traces do not
// stop on those contents.
int AlignMask(const game_entity_t *ent)
{
    return ent->clipmask & ~ALIGN_MASK_DROPPED;
}

// Dying: the death event, the sentient out of everyone's view, no path.
void FinishDying(actor_t *self)
{
    Actor_BroadcastTeamEvent(self->sentient, AI_EV_DEATH);
    // The actor's release frees the sentient itself: here it only leaves every other's view.
    Sentient_Dissociate(self->sentient);
    ASSERT(!self->Physics.bIsAlive);
    Actor_ClearPath(self);
}

// The substate at the current level of the state stack.
int SubState(const actor_t *self)
{
    return self->state.eSubState[self->state.stateLevel];
}

// The reference a corpse's visibility is judged from: the first player's eye and view.
void CorpseReference(vec3_t origin, vec3_t dir, bool *flat)
{
    *flat = true;
    // With no player in the game, the reference is the world origin looking along +Y.
    Vec3Clear(origin);
    Vec3Set(dir, 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (!ent->r.inuse || !ent->client || ent->classname != scr_const.player)
            continue;
        G_GetPlayerViewOrigin(&ent->client->ps, origin, false);
        vec3_t forward;
        G_GetPlayerViewDirection(ent, forward, nullptr, nullptr);
        Vec3Set(dir, forward[0], forward[1], 0.0f);
        // Looking straight up or down leaves no horizontal direction. The full view vector is used
        // then, and flat turns false so that the caller keeps the height difference in its
        // distances.
        if (Vec3Normalize(dir) == 0.0f) {
            Vec3Copy(forward, dir);
            *flat = false;
        }
        return;
    }
}

void FreeCorpseSlot(int slot)
{
    actor_corpse_info_t &info = g_scr_data.actorCorpseInfo[slot];
    const int entnum = info.entnum;
    // The slot is emptied before the entity is freed, so an Actor_FreeCorpse call for that entity
    // during the free finds no slot to match.
    info.entnum = -1;
    if (entnum >= 0 && g_entities[entnum].r.inuse)
        G_FreeEntity(&g_entities[entnum]);
}

// The corpse's own tree, made on first use in the zombies mode for the actor's definition.
void PrepareCorpseTree(actor_corpse_info_t &info, const game_entity_t *actorEnt)
{
    if (!Com_SessionMode_IsZombiesGame())
        return;
    XAnim_s *anims = Actor_GetAnimStateDefAnims(actorEnt->s.lerp.u.actor.aiType);
    // A slot's tree outlives its corpse and is reused when the next actor has the same animations;
    // only a different set forces a new tree.
    if (info.tree && XAnimGetAnims(info.tree) == anims)
        return;
    G_FreeActorCorpseTree(&info);
    if (!anims)
        return;
    info.tree = Com_XAnimCreateTree(anims);
    info.treeInScriptMemory = 1;
}

// The corpse goes on from the pose the actor died in. The copy holds its own references to the
// actor's bone mappings and note names, so the actor's tree can be freed after it.
void CopyAnimationState(XAnimTree_s *corpseTree, const XAnimTree_s *actorTree)
{
    if (!corpseTree || !actorTree || corpseTree == actorTree)
        return;
    const XAnim_s *anims = XAnimGetAnims(actorTree);
    // A clone only makes sense between trees over the same animations. On a mismatch or an empty
    // set the corpse's tree is left as it was.
    if (XAnimGetAnims(corpseTree) != anims || !anims || !anims->size)
        return;
    XAnimCloneAnimTree(actorTree, corpseTree);
}

// Clears the delta too, so a velocity to be kept must be written after this call.
void SetStationary(trajectory_t *tr, const vec3_t base)
{
    tr->trType = TR_STATIONARY;
    tr->trTime = level.time;
    Vec3Copy(base, tr->trBase);
    Vec3Clear(tr->trDelta);
}

void PlaceBody(game_entity_t *body, const game_entity_t *ent)
{
    // The actor's flags move over except EF_SLOT_REUSED, which belongs to the entity slot and so
    // keeps the body's own value.
    body->s.lerp.eFlags = (ent->s.lerp.eFlags & ~EF_SLOT_REUSED) | (body->s.lerp.eFlags & EF_SLOT_REUSED) |
                          (EF_CORPSE_CREATING | EF_DEAD);
    G_SetEntityOrigin(body, ent->r.currentOrigin);
    vec3_t angles;
    Vec3Copy(ent->r.currentAngles, angles);
    G_SetEntityAngles(body, angles);
    SetStationary(&body->s.lerp.pos, ent->r.currentOrigin);
    SetStationary(&body->s.lerp.apos, ent->r.currentAngles);
    const float limit = Dvar_GetFloat(g_clonePlayerMaxVelocity);
    const float *v = ent->s.lerp.pos.trDelta;
    // std::clamp would not stop a NaN: both of its comparisons are false, and the value passes
    // through.
    ASSERT(!std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2]));
    // Only the horizontal speed is limited: with a limit of 80, a velocity of (200, -30, -400)
    // becomes (80, -30, -400).
    body->s.lerp.pos.trDelta[0] = std::clamp(v[0], -limit, limit);
    body->s.lerp.pos.trDelta[1] = std::clamp(v[1], -limit, limit);
    body->s.lerp.pos.trDelta[2] = v[2];
    body->s.eType = ET_ACTOR_CORPSE;
}

// Runs after PlaceBody, since it replaces the stationary trajectory type set there. The
// attachments, model and actor state must be copied while the old entity still has them.
void DressBody(game_entity_t *body, const game_entity_t *ent)
{
    body->r.ownerNum.setEnt(nullptr);
    ASSERT(!body->r.svFlags);
    body->r.svFlags = CORPSE_SVFLAGS;
    for (int i = 0; i < ACTOR_STATE_ATTACHMENTS; ++i) {
        Scr_SetString(&body->attachModelNames[i], ent->attachModelNames[i]);
        Scr_SetString(&body->attachTagNames[i], ent->attachTagNames[i]);
    }
    body->clipmask = CORPSE_CLIP_MASK;
    body->r.contents = CORPSE_CONTENTS;
    body->thinkTime = level.time + CORPSE_THINK_DELAY;
    body->model = ent->model;
    body->s.un2 = ent->s.un2;
    // This block includes the networked body pitch, so the corpse keeps the tilt its actor last
    // had.
    body->s.lerp.u.actor = ent->s.lerp.u.actor;
    // Mover trajectories, types 12 to 14, carry on in the corpse; any other type becomes
    // stationary, even though the clamped velocity stays in trDelta.
    body->s.lerp.pos.trType =
        IsMoverTrajectory(ent->s.lerp.pos.trType) ? ent->s.lerp.pos.trType : static_cast<uint8_t>(TR_STATIONARY);
    body->handler = ENT_HANDLER_ACTOR_CORPSE;
}

} // namespace

bool Actor_GroundAlignBlendActive(actor_ground_align_t *align, int time)
{
    return Actor_BlendActive(&align->blend, align->alignRoll || align->alignPitch, align->blendStart,
                             &align->blendDuration, time);
}

bool Actor_Death_Start(actor_t *self, int)
{
    game_entity_t *ent = self->ent;
    ASSERT_MSG(ent->health <= 0, "(self->ent->health) = %i", ent->health);
    Actor_ClearNodeClaimFlags(self);
    Sentient_ClaimNode(self->sentient, nullptr);
    // The node where the actor died is marked dangerous for its own team, and only for team
    // numbers from 1 to PATH_VALID_TEAMS.
    if (path_node_t *node = self->sentient->bNearestNodeValid ? self->sentient->pNearestNode : nullptr) {
        if (self->sentient->eTeam >= 1 && self->sentient->eTeam <= PATH_VALID_TEAMS)
            Path_MarkNodeDangerous(node, self->sentient->eTeam);
    }
    actor_ground_align_t &align = self->groundAlign;
    // Ground alignment starts here only for an actor that moves with physics, is not attached to a
    // tag, has no blend running and is not on a mover trajectory.
    if (self->anim.eAnimMode != AI_ANIM_NOPHYSICS && !ent->tagInfo && !Actor_GroundAlignBlendActive(&align, level.time) &&
        !IsMoverTrajectory(ent->s.lerp.pos.trType)) {
        // The flag must be set before Actor_UpdatePitchAndRoll, which returns at once without it.
        // The call passes smooth as false, so the record takes the full slope immediately.
        align.alignRoll = 1;
        align.blend = 1;
        align.blendStart = level.time;
        align.blendDuration = ALIGN_BLEND_TIME;
        align.pitch = 0.0f;
        align.roll = 0.0f;
        Actor_UpdatePitchAndRoll(ent, false);
    }
    Actor_SetSubState(self, DEATH_SUBSTATE_DYING);
    return true;
}

actor_think_result_t Actor_Death_Think(actor_t *self)
{
    self->debugThinkName = "death";
    const int elapsed = level.time - self->state.stateStartTime;
    // A long death script does not hold up the death: from 800 on it is finished while the script
    // still plays. The move to DIED keeps later thinks from doing it again.
    if (SubState(self) == DEATH_SUBSTATE_DYING && elapsed >= DEATH_FINISH_TIME) {
        FinishDying(self);
        Actor_SetSubState(self, DEATH_SUBSTATE_DIED);
    }
    const scr_animscript_member_t *death = Actor_GetAnimSlot(self, &scr_animscript_t::death);
    // True both before the death script has started and while it runs, so the actor stays in this
    // branch until its own death script has ended.
    if (self->anim.pAnimScriptFunc != death || Actor_IsAnimScriptRunning(self)) {
        Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
        Actor_AnimDeath(self);
        Actor_PostThink(self);
        if (elapsed >= DEATH_CONTENTS_TIME) {
            // The entity is linked again after its contents change, so the world's records match
            // the new value.
            self->ent->r.contents = static_cast<int32_t>(self->damage.deathContents);
            SV_LinkEntity(self->ent);
        }
        return ACTOR_THINK_DONE;
    }
    // A script that ends early, say at 600, gets here still DYING, so the death is finished now.
    // After a script of 2000 the substate is already DIED and this is skipped.
    if (SubState(self) == DEATH_SUBSTATE_DYING)
        FinishDying(self);
    return ACTOR_THINK_MOVE_TO_BODY_QUEUE;
}

// Hands out entities 54 to 61 in turn, then 54 again, freeing whatever body is still in the one it
// reaches.
game_entity_t *G_GetBodyQueueEntity()
{
    game_entity_t *body = &g_entities[BODY_QUEUE_FIRST + s_bodyQueueNext];
    s_bodyQueueNext = (s_bodyQueueNext + 1) % BODY_QUEUE_COUNT;
    // Read before the free and put back after the slot is initialized, because the flag must
    // survive both; PlaceBody then preserves it as well.
    const int kept = body->s.lerp.eFlags & EF_SLOT_REUSED;
    if (body->r.inuse)
        G_FreeEntity(body);
    G_InitEntitySlot(body);
    body->s.lerp.eFlags |= kept;
    return body;
}

// Call it only for an entity that holds a slot: for others the assert fires, and the 0 returned is
// also the index of the first slot.
int G_GetActorCorpseIndex(const game_entity_t *ent)
{
    for (int i = 0; i < ACTOR_CORPSE_COUNT; ++i) {
        if (g_scr_data.actorCorpseInfo[i].entnum == ent->s.number)
            return i;
    }
    ASSERT_MSG(false, "G_GetActorCorpseIndex called for non actor corpse");
    return 0;
}

// Only gives up the slot; the entity and the slot's tree are left alone. An entity in no slot
// changes nothing.
void Actor_FreeCorpse(game_entity_t *ent)
{
    for (actor_corpse_info_t &info : g_scr_data.actorCorpseInfo) {
        if (info.entnum == ent->s.number) {
            info.entnum = -1;
            return;
        }
    }
}

int Actor_TakeCorpseSlot()
{
    vec3_t reference;
    vec3_t dir;
    bool flat;
    CorpseReference(reference, dir, &flat);
    int behind = -1;
    int outside = -1;
    // Since any squared distance beats -1, this is set whenever no slot is free, so with a count
    // of at least 1 the final choice is a valid index.
    int any = -1;
    float behindSq = -1.0f;
    float outsideSq = -1.0f;
    float anySq = -1.0f;
    ASSERT(level.actorCorpseCount >= 1 && level.actorCorpseCount <= ACTOR_CORPSE_COUNT);
    for (int i = 0; i < level.actorCorpseCount; ++i) {
        const actor_corpse_info_t &info = g_scr_data.actorCorpseInfo[i];
        if (info.entnum < 0)
            return i;
        vec3_t v;
        Vec3Sub(g_entities[info.entnum].r.currentOrigin, reference, v);
        if (flat)
            v[2] = 0.0f;
        const float d = Vec3Dot(v, dir);
        const float s = Vec3LengthSq(v);
        // Behind the viewer; the farthest such corpse is the first choice.
        if (d < 0.0f && s > behindSq) {
            behind = i;
            behindSq = s;
        }
        // True from 45 degrees off the view direction. A corpse 100 ahead and 150 to the side has
        // d * d = 10000 and s = 32500, and half of that, 16250, is larger, so it counts as
        // outside.
        if (s * 0.5f >= d * d && s > outsideSq) {
            outside = i;
            outsideSq = s;
        }
        if (s > anySq) {
            any = i;
            anySq = s;
        }
    }
    const int slot = behind >= 0 ? behind : outside >= 0 ? outside : any;
    FreeCorpseSlot(slot);
    return slot;
}

void ActorCorpse_Frame()
{
    // The dvar's range allows 0; the corpses need at least one slot.
    const int count = std::clamp(Dvar_GetInt(ai_corpseCount), 1, static_cast<int>(ACTOR_CORPSE_COUNT));
    if (count == level.actorCorpseCount)
        return;
    // Slots past the new limit are emptied, as Actor_TakeCorpseSlot no longer looks at them: going
    // from 8 to 3 frees slots 3 to 7.
    for (int i = count; i < ACTOR_CORPSE_COUNT; ++i) {
        if (g_scr_data.actorCorpseInfo[i].entnum >= 0)
            FreeCorpseSlot(i);
    }
    level.actorCorpseCount = count;
}

// The order matters. All that the body takes from the actor, its pose included, is copied before
// Actor_Free. The death notify goes out before the script side of the old entity number is
// released. The DObj is updated once model, attachments and tree are in place, and linking comes
// last.
int Actor_BecomeCorpse(game_entity_t *ent)
{
    actor_t *actor = ent->actor;
    ASSERT(actor && !actor->Physics.bIsAlive);
    AIEV_RemoveListener(ent->s.number);
    game_entity_t *body = G_GetBodyQueueEntity();
    PlaceBody(body, ent);
    const int slot = Actor_TakeCorpseSlot();
    actor_corpse_info_t &info = g_scr_data.actorCorpseInfo[slot];
    info.entnum = body->s.number;
    info.time = level.time;
    info.filled = 1;
    PrepareCorpseTree(info, ent);
    CopyAnimationState(info.tree, ent->pAnimTree);
    body->pAnimTree = info.tree;
    DressBody(body, ent);
    Actor_Free(actor);
    ASSERT(!ent->actor && !ent->sentient);
    GScr_Notify(ent, scr_const.death, 0);
    Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, ent->s.number, 0);
    G_UpdateEntityDObj(body);
    SV_LinkEntity(body);
    return 0;
}

void Corpse_GetGroundSlope(const game_entity_t *pass, int mask, const vec3_t origin, float yaw, float *pitch,
                           float *roll, float *height)
{
    const float rad = DegToRad(yaw);
    const float forward[2] = {std::cos(rad), std::sin(rad)};
    // The forward direction turned a quarter clockwise: at yaw 0 forward is (1, 0) and right is
    // (0, -1).
    const float right[2] = {std::sin(rad), -std::cos(rad)};
    float frontHeight;
    *pitch = SlopeAlong(pass, mask, origin, forward, &frontHeight);
    float ground = frontHeight;
    if (roll) {
        *roll = 0.0f;
        // On steeper ground the roll stays 0 and the height comes from the forward line alone.
        if (std::fabs(*pitch) < ROLL_PITCH_LIMIT) {
            float sideHeight;
            *roll = SlopeAlong(pass, mask, origin, right, &sideHeight);
            // With the origin at 100, a forward mean of 98 and a sideways mean of 96 give 97, so
            // the height is -3 before the check below.
            ground = (frontHeight + sideHeight) * 0.5f;
        }
    }
    if (!height)
        return;
    *height = ground - origin[2];
    if (*height >= 0.0f)
        return;
    // A negative height would sink the body. The full actor box is tried one unit down, and if
    // anything stops it, the height becomes 0; only a box with nothing just beneath it keeps the
    // negative value.
    static const vec3_t mins = {-ACTOR_BOX_HALF, -ACTOR_BOX_HALF, 0.0f};
    static const vec3_t maxs = {ACTOR_BOX_HALF, ACTOR_BOX_HALF, ACTOR_BOX_HEIGHT};
    const vec3_t below = {origin[0], origin[1], origin[2] - 1.0f};
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, origin, mins, maxs, below, pass ? pass->s.number : ENTITYNUM_NONE, mask, &params);
    if (trace.fraction < 1.0f)
        *height = 0.0f;
}

// The networked body pitch, as a 16-bit angle.
static void WriteBodyPitch(game_entity_t *ent, float pitch)
{
    // 90 degrees is stored as 16384. Angles past 180 wrap: 182 gives 33132, which becomes -32404,
    // the value for -178. This matters because Toward can return such angles.
    ent->s.lerp.u.actor.proneInfo.fBodyPitch = static_cast<int16_t>(std::lround(pitch * 65536.0f / 360.0f));
}

void Actor_UpdatePitch(game_entity_t *ent, bool smooth)
{
    ASSERT(ent->s.eType == ET_ACTOR && ent->actor);
    actor_ground_align_t &align = ent->actor->groundAlign;
    // Does nothing unless alignPitch is set; alignRoll has its own update,
    // Actor_UpdatePitchAndRoll.
    if (!align.alignPitch)
        return;
    float pitch;
    float height;
    Corpse_GetGroundSlope(ent, AlignMask(ent), ent->r.currentOrigin, ent->r.currentAngles[1], &pitch, nullptr,
                          &height);
    if (smooth) {
        // From 0 towards a slope of 30, successive calls give 12, 24 and 30. The height offset
        // moves by at most 0.6 a call, so an offset of 2 takes four.
        align.pitch = Toward(align.pitch, pitch, ALIGN_ANGLE_STEP);
        align.heightOffset += std::clamp(height - align.heightOffset, -ALIGN_HEIGHT_STEP, ALIGN_HEIGHT_STEP);
    } else {
        align.pitch = pitch;
        align.heightOffset = height;
    }
    WriteBodyPitch(ent, align.pitch);
}

void Actor_UpdatePitchAndRoll(game_entity_t *ent, bool smooth)
{
    ASSERT(ent->s.eType == ET_ACTOR || ent->s.eType == ET_ACTOR_CORPSE);
    // A corpse keeps no alignment record of its own: it stays as its actor was last tilted.
    if (!ent->actor)
        return;
    actor_ground_align_t &align = ent->actor->groundAlign;
    if (!align.alignRoll)
        return;
    float pitch;
    float roll;
    float height;
    Corpse_GetGroundSlope(ent, AlignMask(ent), ent->r.currentOrigin, ent->r.currentAngles[1], &pitch, &roll,
                          &height);
    if (smooth) {
        align.pitch = Toward(align.pitch, pitch, ALIGN_ANGLE_STEP);
        align.roll = Toward(align.roll, roll, ALIGN_ANGLE_STEP);
        align.heightOffset += std::clamp(height - align.heightOffset, -ALIGN_HEIGHT_STEP, ALIGN_HEIGHT_STEP);
    } else {
        align.pitch = pitch;
        align.roll = roll;
        align.heightOffset = height;
    }
    // Only the pitch goes into the networked state here; the roll and the height offset stay in
    // the actor's record.
    WriteBodyPitch(ent, align.pitch);
}
