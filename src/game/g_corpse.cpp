/*
 * Moves, settles and animates the bodies held in the slots of g_playerCorpseInfo, the state this
 * code shares. PlayerCorpse_Init must run before a slot is taken; PlayerCorpse_TakeSlot then ties
 * a body to a slot and starts its fall. From there G_RunCorpse drives the frame: the move traces
 * toward a target made of trajectory and animation motion and leaves the body falling, lying or
 * freed, and the animation follows if the entity is still in use. A slot is found again by
 * comparing its entnum with the entity's number.
 */
#include "game/g_corpse.h"

#include <cstring>

#include "bgame/bg_events.h"
#include "bgame/bg_player_lerp.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"

player_corpse_info_t g_playerCorpseInfo[MAX_CLIENT_CORPSES];

namespace {

// Bit 31 is the sign bit of an int, so a masked result is negative when set: test it for nonzero,
// not for greater than zero.
constexpr int CONTENTS_NODROP = static_cast<int>(0x80000000u);
constexpr int FL_SUPPORTS_CORPSE = 0x100000;
constexpr int CLIP_WITHOUT_BIT16 = ~0x10000;

// Callers read this before they overwrite trType and pass the answer to FallingType or LyingType,
// so a body stays ragdoll or plain through every change between falling and lying.
bool IsRagdollType(int trType)
{
    return trType == TR_RAGDOLL || trType == TR_RAGDOLL_GRAVITY || trType == TR_RAGDOLL_INTERPOLATE;
}

int FallingType(bool ragdoll)
{
    return ragdoll ? TR_RAGDOLL_GRAVITY : TR_GRAVITY;
}

int LyingType(bool ragdoll)
{
    return ragdoll ? TR_RAGDOLL_INTERPOLATE : TR_INTERPOLATE;
}

void PrintCorpseList()
{
    Com_Printf(CON_CHANNEL_CLIENT, "Corpse List:\n");
    for (int i = 0; i < MAX_CLIENT_CORPSES; ++i)
        Com_Printf(CON_CHANNEL_CLIENT, "Corpse %i entnum %i %i\n", i, g_playerCorpseInfo[i].entnum,
                   g_playerCorpseInfo[i].time);
}

// Takes the lowest-numbered match. Class names are compared as string handles, and the nonzero
// test keeps an entity without a class name from matching.
const game_entity_t *FirstPlayerEntity()
{
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].classname && g_entities[i].classname == scr_const.player)
            return &g_entities[i];
    }
    return nullptr;
}

void Trace(const game_entity_t *ent, const vec3_t start, const vec3_t end, int clipmask, TraceResults *trace)
{
    // The result starts as an unobstructed trace (fraction 1), the value G_RunCorpseMove tests
    // for.
    std::memset(trace, 0, sizeof(*trace));
    trace->fraction = 1.0f;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    // The owner is left out of the trace; a corpse without one passes ENTITYNUM_NONE instead.
    const int owner = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.entnum() : ENTITYNUM_NONE;
    G_TraceCapsule(trace, start, ent->r.mins, ent->r.maxs, end, owner, clipmask, &params);
}

// Sweeps the corpse's box from where it is now to one unit under the target; a blocked sweep
// counts as ground. The caller has already moved currentOrigin to the end of this frame's motion.
bool GroundBelow(const game_entity_t *ent, const vec3_t target)
{
    vec3_t below;
    Vec3Copy(target, below);
    below[2] -= 1.0f;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.contentmask = static_cast<uint32_t>(ent->clipmask);
    params.entityNum = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.entnum() : ENTITYNUM_NONE;
    int hit = 0;
    return !SV_SightTrace(&hit, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, below, &params);
}

// Forward and left of the corpse's heading.
void HeadingAxes(const game_entity_t *ent, vec3_t forward, vec3_t left)
{
    vec3_t right;
    AnglesToVectors(ent->r.currentAngles, forward, right, nullptr);
    Vec3Scale(right, -1.0f, left);
    Vec3Normalize(forward);
    Vec3Normalize(left);
}

// Pins the body at endpos with no time or velocity left over from a fall. The slot's falling flag
// is not touched here.
void SetLying(game_entity_t *ent, bool ragdoll, const vec3_t endpos)
{
    trajectory_t &pos = ent->s.lerp.pos;
    pos.trType = static_cast<uint8_t>(LyingType(ragdoll));
    Vec3Copy(endpos, pos.trBase);
    pos.trTime = 0;
    pos.trDuration = 0;
    pos.trDelta[0] = pos.trDelta[1] = pos.trDelta[2] = 0.0f;
}

// Tilts the body to the slope while keeping its heading: normal x forward gives the left axis, and
// left x normal gives the forward axis flattened into the surface. With normal (0,0,1) and forward
// (1,0,0) the axes come out as (0,1,0) and (1,0,0), so level ground leaves the yaw alone.
void LayOnSurface(game_entity_t *ent, const vec3_t normal)
{
    vec3_t forward;
    AnglesToVectors(ent->r.currentAngles, forward, nullptr, nullptr);
    vec3_t axis[3];
    Vec3Cross(normal, forward, axis[1]);
    Vec3Cross(axis[1], normal, axis[0]);
    Vec3Copy(normal, axis[2]);
    Vec3Normalize(axis[0]);
    Vec3Normalize(axis[1]);
    vec3_t angles;
    AxisToAngles(axis, angles);
    G_SetEntityAngles(ent, angles);
}

void G_CorpseLand(game_entity_t *ent, const TraceResults &trace, int slot, const vec3_t endpos)
{
    const bool ragdoll = IsRagdollType(ent->s.lerp.pos.trType);
    trajectory_t &pos = ent->s.lerp.pos;
    pos.trDelta[0] = pos.trDelta[1] = pos.trDelta[2] = 0.0f;
    // A normal with no upward part cannot carry the body. When the trace was solid throughout, the
    // normal is not consulted and the body settles where it is.
    if (!trace.allsolid && trace.normal[2] <= 0.0f) {
        // A wall or a ceiling: nudged off it, the fall goes on.
        Vec3Add(ent->r.currentOrigin, trace.normal, ent->r.currentOrigin);
        // The trajectory restarts from the nudged origin at the current time with zero velocity;
        // with the old base and time, the next target would again be worked out from before the
        // hit.
        Vec3Copy(ent->r.currentOrigin, pos.trBase);
        ASSERT(pos.trType == TR_GRAVITY || ragdoll);
        pos.trTime = level.time;
        return;
    }
    g_playerCorpseInfo[slot].falling = false;
    SetLying(ent, ragdoll, endpos);
    // A start in solid arrives here with its fraction set to 0 by G_RunCorpseMove, so it too takes
    // the hit entity as its ground.
    const int ground = trace.fraction < 1.0f ? static_cast<int>(trace.hitId) : static_cast<int>(ENTITYNUM_NONE);
    ent->s.groundEntityNum = static_cast<int16_t>(ground);
    if (ground != ENTITYNUM_NONE)
        g_entities[ground].flags |= FL_SUPPORTS_CORPSE;
    if (!trace.allsolid)
        LayOnSurface(ent, trace.normal);
    else
        G_SetEntityAngles(ent, ent->r.currentAngles);
    SV_LinkEntity(ent);
}

// The corpse's target for this frame: its trajectory, plus the animation's motion.
void CorpseTarget(game_entity_t *ent, bool hasDelta, const vec3_t delta, vec3_t target, vec3_t motion)
{
    // Only the first two delta components are used, along the heading and to its left. For a body
    // at yaw 0 a delta of (3, 2, 5) adds (3, 2, 0) to the target. Without a delta, motion is zero
    // and the target is the plain trajectory point.
    BG_EvaluateTrajectory(&ent->s.lerp.pos, level.time, target);
    motion[0] = motion[1] = motion[2] = 0.0f;
    if (!hasDelta)
        return;
    vec3_t forward;
    vec3_t left;
    HeadingAxes(ent, forward, left);
    Vec3Scale(forward, delta[0], motion);
    Vec3Mad(motion, delta[1], left, motion);
    Vec3Add(target, motion, target);
}

// The animation's motion becomes the trajectory's starting trDelta, so a body that walks off an
// edge does not just drop straight down.
void StartFalling(game_entity_t *ent, int slot, bool ragdoll, const vec3_t endpos, const vec3_t motion)
{
    trajectory_t &pos = ent->s.lerp.pos;
    g_playerCorpseInfo[slot].falling = true;
    pos.trType = static_cast<uint8_t>(FallingType(ragdoll));
    Vec3Copy(endpos, pos.trBase);
    Vec3Copy(motion, pos.trDelta);
    pos.trTime = level.time;
    pos.trDuration = 0;
}

} // namespace

void PlayerCorpse_Init()
{
    // A slot's anim tree is made with the game's other trees and outlives the slot's bodies.
    for (player_corpse_info_t &info : g_playerCorpseInfo) {
        // The tree pointer is saved around the reset because assigning a fresh record would clear
        // it.
        XAnimTree_s *tree = info.clientInfo.pXAnimTree;
        info = player_corpse_info_t{};
        info.clientInfo.pXAnimTree = tree;
        // The reset leaves entnum at 0, which is a usable entity number, so the free mark has to
        // be written explicitly.
        info.entnum = -1;
    }
}

// Callers must check for -1 before indexing the slots. callerName serves the error message only.
int G_GetPlayerCorpseIndex(const game_entity_t *ent, const char *callerName)
{
    for (int i = 0; i < MAX_CLIENT_CORPSES; ++i) {
        if (g_playerCorpseInfo[i].entnum == ent->s.number)
            return i;
    }
    PrintCorpseList();
    Com_PrintError(CON_CHANNEL_CLIENT, "G_GetPlayerCorpseIndex called for non player corpse from %s entity num: %i type: %s\n",
                   callerName, ent->s.number, BG_GetEntityTypeName(ent->s.eType));
    return -1;
}

// Returns a free slot or makes one by freeing the corpse farthest from the first player, or from
// the world origin when there is no player. The slot is not reserved: it counts as free until the
// caller writes its entnum.
int G_GetFreePlayerCorpseIndex()
{
    const game_entity_t *player = FirstPlayerEntity();
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const float *reference = player ? player->s.lerp.pos.trBase : zero;
    for (int i = 0; i < MAX_CLIENT_CORPSES; ++i) {
        if (g_playerCorpseInfo[i].entnum == -1)
            return i;
    }
    int farthest = 0;
    // Starting below zero lets slot 0 win even at distance 0, and the strict comparison keeps the
    // lower slot on a tie: squared distances 100, 400, 400, 25 pick slot 1.
    float best = -1.0f;
    for (int i = 0; i < MAX_CLIENT_CORPSES; ++i) {
        // No free slot is left at this point, so no entnum is -1 and each one can index
        // g_entities.
        const float distSq = Vec3DistanceSq(g_entities[g_playerCorpseInfo[i].entnum].r.currentOrigin, reference);
        if (distSq > best) {
            best = distSq;
            farthest = i;
        }
    }
    player_corpse_info_t &info = g_playerCorpseInfo[farthest];
    Com_Printf(CON_CHANNEL_CLIENT, "Freeing Corpse Entity %i entnum %i %i %i\n", farthest, info.entnum, info.time,
               level.time);
    // The entity is freed first because entnum is still needed to find it.
    G_FreeEntity(&g_entities[info.entnum]);
    info.entnum = -1;
    return farthest;
}

int PlayerCorpse_TakeSlot(game_entity_t *body, game_entity_t *player)
{
    ASSERT(body->s.eType == ET_PLAYER_CORPSE);
    ASSERT(player->client);
    const int slot = G_GetFreePlayerCorpseIndex();
    player_corpse_info_t &info = g_playerCorpseInfo[slot];
    info.entnum = body->s.number;
    info.time = level.time;
    info.falling = true;
    // The slot keeps its own tree: the corpse's animation must not move the player's.
    const clientinfo_t &from = level_bgs.clientinfo[player->s.number];
    XAnimTree_s *tree = info.clientInfo.pXAnimTree;
    info.clientInfo = from;
    info.clientInfo.pXAnimTree = tree;
    // Copying the record copied only settings and pointers; the animation state itself is cloned
    // from tree to tree, and only when both exist.
    if (tree && from.pXAnimTree)
        XAnimCloneAnimTree(from.pXAnimTree, tree);
    info.clientInfo.dobjDirty = 1;
    // The model instance is built only while bgs points at the server's level_bgs; otherwise the
    // slot is still taken and the record stays marked dirty.
    if (bgs == &level_bgs)
        BG_UpdatePlayerDObj(-1, Com_GetServerDObj(body->s.number), &body->s, &info.clientInfo, 0);
    player->client->ps.corpseIndex = slot;
    return slot;
}

// Gives up the slot but does not free the entity. The rest of the record stays until the slot is
// taken again, and the slot keeps its tree.
void PlayerCorpse_Free(game_entity_t *ent)
{
    const int slot = G_GetPlayerCorpseIndex(ent, "PlayerCorpse_Free");
    if (slot < 0)
        return;
    player_corpse_info_t &info = g_playerCorpseInfo[slot];
    Com_Printf(CON_CHANNEL_CLIENT, "Freeing Corpse %i entnum %i %i %i\n", slot, info.entnum, info.time, level.time);
    info.entnum = -1;
}

// On false, delta is left as the caller set it. The rotation is calculated as well but dropped.
bool G_GetCorpseAnimDelta(const game_entity_t *ent, vec3_t delta)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return false;
    float rot[2];
    XAnimCalcDelta(obj, 0, rot, delta, true);
    const dvar_t *debug = Dvar_FindByName("anim_deltas_debug");
    if (debug && Dvar_GetBool(debug) && delta[0] != 0.0f)
        Com_Printf(CON_CHANNEL_ANIM, "got anim delta for this frame of ( %f, %f, %f )\n", delta[0], delta[1], delta[2]);
    return true;
}

// Steps a corpse through one frame. A body at rest whose animation does not move it returns early,
// without a trace or a think.
void G_RunCorpseMove(game_entity_t *ent)
{
    const bool ragdoll = IsRagdollType(ent->s.lerp.pos.trType);
    ASSERT(ent->s.eType == ET_PLAYER_CORPSE);
    const int slot = G_GetPlayerCorpseIndex(ent, "G_RunCorpseMove");
    if (slot < 0)
        return;
    vec3_t delta = {0.0f, 0.0f, 0.0f};
    // The squared length is tested, so motion of one unit or less is ignored: (0.6, 0.6, 0) gives
    // 0.72 and does not count, (1, 1, 0) gives 2 and does.
    const bool hasDelta = G_GetCorpseAnimDelta(ent, delta) && Vec3Dot(delta, delta) > 1.0f;
    bool falling = g_playerCorpseInfo[slot].falling;
    if (!falling && !hasDelta)
        return;
    ent->s.lerp.pos.trType = static_cast<uint8_t>(falling ? FallingType(ragdoll) : LyingType(ragdoll));
    vec3_t target;
    vec3_t motion;
    CorpseTarget(ent, hasDelta, delta, target, motion);
    // The mask must share no bit with the corpse's own contents, which keeps its own body out of
    // its traces.
    ASSERT(ent->clipmask && !(ent->clipmask & ent->r.contents));
    TraceResults trace;
    Trace(ent, ent->r.currentOrigin, target, ent->clipmask, &trace);
    vec3_t endpos;
    // endpos first holds the full move, then the point the trace reached along it: origin plus
    // fraction times move.
    Vec3Sub(target, ent->r.currentOrigin, endpos);
    Vec3Mad(ent->r.currentOrigin, trace.fraction, endpos, endpos);
    Vec3Copy(endpos, ent->r.currentOrigin);
    // Forces a start in solid past the unobstructed case below, whatever fraction the trace gave.
    if (trace.startsolid)
        trace.fraction = 0.0f;
    SV_LinkEntity(ent);
    G_RunThink(ent);
    // The think may have freed the entity, so nothing after it may touch the corpse without this
    // check.
    if (!ent->r.inuse)
        return;
    if (trace.fraction == 1.0f) {
        // A plain fall through open space simply goes on. With animation motion the body is laid
        // at its new place first, and falls from there if nothing is under it.
        if (falling && !hasDelta)
            return;
        SetLying(ent, ragdoll, endpos);
        if (!GroundBelow(ent, target))
            StartFalling(ent, slot, ragdoll, endpos, motion);
        return;
    }
    if (SV_PointContents(ent->r.currentOrigin, ENTITYNUM_NONE, CONTENTS_NODROP) & CONTENTS_NODROP) {
        G_FreeEntity(ent);
        return;
    }
    // A lying body that its animation pushed into something has already been moved up to it; only
    // a falling one can land.
    if (!falling)
        return;
    // Stuck in solid, the body is traced again from 32 units higher, down to the same target and
    // with bit 16 dropped from the mask. If that gets free, its end becomes the resting place; the
    // first trace still goes to G_CorpseLand, so the angles are kept.
    if (trace.allsolid) {
        vec3_t raised;
        Vec3Copy(ent->r.currentOrigin, raised);
        raised[2] += 32.0f;
        TraceResults retry;
        Trace(ent, raised, target, ent->clipmask & CLIP_WITHOUT_BIT16, &retry);
        if (!retry.allsolid) {
            Vec3Sub(target, raised, endpos);
            Vec3Mad(raised, retry.fraction, endpos, endpos);
            Vec3Copy(endpos, ent->r.currentOrigin);
        }
    }
    G_CorpseLand(ent, trace, slot, endpos);
}

// The entity must not have a model instance yet. The record is marked dirty because there is no
// old instance to reuse.
void PlayerCorpse_RebuildDObj(game_entity_t *ent)
{
    ASSERT(!Com_GetServerDObj(ent->s.number));
    const int slot = G_GetPlayerCorpseIndex(ent, "G_RestoreEntityDObj");
    if (slot < 0)
        return;
    clientinfo_t *ci = &g_playerCorpseInfo[slot].clientInfo;
    if (!ci->infoValid)
        return;
    ci->dobjDirty = 1;
    BG_UpdatePlayerDObj(-1, nullptr, &ent->s, ci, 0);
}

void G_RunCorpseAnimate(game_entity_t *ent)
{
    const int slot = G_GetPlayerCorpseIndex(ent, "G_RunCorpseAnimate");
    if (slot < 0 || bgs != &level_bgs)
        return;
    clientinfo_t *ci = &g_playerCorpseInfo[slot].clientInfo;
    // A slot never given a body has nothing to show.
    if (!ci->infoValid)
        return;
    BG_UpdatePlayerDObj(-1, Com_GetServerDObj(ent->s.number), &ent->s, ci, 0);
    // Looked up again because the update may have changed or failed to make the instance.
    if (Com_GetServerDObj(ent->s.number))
        BG_PlayerAnimation(-1, &ent->s, ci, ent->r.currentOrigin, ent->r.currentAngles);
}

// The move comes first so that the animation is given this frame's origin and angles. It can also
// free the corpse, hence the check between them.
void G_RunCorpse(game_entity_t *ent)
{
    G_RunCorpseMove(ent);
    if (!ent->r.inuse)
        return;
    G_RunCorpseAnimate(ent);
    G_RunThink(ent);
}
