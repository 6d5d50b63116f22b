/*
 * Keeps, for each local client, a list of up to 64 entities the player could aim at, and works out
 * the aim points, boxes, radii and sight tests that go with them. A rebuild empties the list and
 * walks the next snapshot; an entity that passes the flag, team and view tests is appended with
 * its distance, box and velocity. The list stays in snapshot order until it is fetched, which
 * sorts it in place by distance. The helpers read their tuning from dvars, so registration has to
 * come before any other call. The lists and the cached frustum margin are file-wide state, and the
 * margin is shared by all local clients.
 */
#include "aim_assist/aim_target.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "aim_assist/aim_assist.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_tag_cache.h"
#include "cgame/cg_trace.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "EffectsCore/fx_system.h"
#include "gfx_d3d/r_dpvs.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "xanim/dobj.h"

const dvar_t *aim_target_sentient_radius;
const dvar_t *aim_target_sentient_half_height;
const dvar_t *aim_target_frustum_expand_fast_updates;
const dvar_t *aim_target_frustum_min_distance;
const dvar_t *aim_target_alternate_frustum_min_distance;
const dvar_t *aim_target_aim_tag_fast_update_interval;
const dvar_t *aim_target_aim_tag_slow_update_interval;
const dvar_t *aim_target_ignore_team_checking;
const dvar_t *aim_target_fixed_actor_size;
const dvar_t *tu7_aim_assist_workaround_enabled;

namespace {

enum : uint32_t {
    OTHERFLAGS_NO_TARGETS = 0x2,
};
constexpr int kBrushModelSolid = 0xFFFFFF;
constexpr int kVisibilityMask = 0x803003;

// Views the plain count as an atomic, so that a slot can be claimed in one step while the struct
// stays plain data that memset may clear. The assertion guards the cast by requiring equal sizes.
std::atomic<int> *CountOf(AimTargetGlob *glob)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int32_t));
    return reinterpret_cast<std::atomic<int> *>(&glob->targetCount);
}

AimTargetGlob s_atGlobArray[MAX_LOCAL_CLIENTS];

// An index out of range asserts and then falls back to the first record, so the array is never
// read outside its bounds. The unsigned comparison catches negative numbers too.
AimTargetGlob &Glob(int localClientNum)
{
    ASSERT((unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS);
    return s_atGlobArray[(unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS ? localClientNum : 0];
}

// The point that target distances and the behind-the-viewer test start from: the vehicle's origin
// while the player is in one, else the player's own. The pointer leads into the predicted state,
// so it must not be kept beyond it.
const float *ViewerBase(const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    return ps.vehicleState.entity != ENTITYNUM_NONE ? ps.vehicleState.origin : ps.origin;
}

// Taken from the dvar at the first use after the client game's start and kept until the next.
bool s_frustumMarginSet;
float s_frustumMargin;

// The negated half height: 32 gives -32. Positive margins lie inwards, so this widens the view,
// and a target whose centre is just outside the edge still counts. A change to the dvar has no
// effect here until AimTarget_Init clears the flag.
float FrustumMargin()
{
    if (!s_frustumMarginSet) {
        s_frustumMargin = -Dvar_GetFloat(aim_target_sentient_half_height);
        s_frustumMarginSet = true;
    }
    return s_frustumMargin;
}

// Tests one point, the origin raised by the half height, not the whole body. With the default of
// 32, an origin at height 100 is tested at 132.
bool CenterOutsideView(int localClientNum, const centity_t *cent, float margin)
{
    const float point[3] = {cent->pose.origin[0], cent->pose.origin[1],
                            cent->pose.origin[2] + Dvar_GetFloat(aim_target_sentient_half_height)};
    return R_IsPointOutsideView(localClientNum, point, margin);
}

bool PlayerStateAllowsTargets(const player_state_t &ps)
{
    if (ps.otherFlags & OTHERFLAGS_NO_TARGETS)
        return false;
    const int t = ps.pm_type;
    // Of the movement types 0 to 11, this refuses 2, 3, 5, 6, 10 and 11; everything above 11
    // passes.
    return t < 2 || t > 11 || t == 4 || t == 7 || t == 8 || t == 9;
}

// Gives -1 when the predicted client number is outside the client table, so that clientinfo is not
// indexed with it.
int LocalTeam(const CgameGlobals *cgameGlob)
{
    const int clientNum = cgameGlob->predictedPlayerState.clientNum;
    return clientNum >= 0 && clientNum < CG_MAX_CLIENTS ? cgameGlob->clientinfo[clientNum].team : -1;
}

DObj *EntityDObj(const centity_t *cent)
{
    return CG_GetEntityDObj(cent->pose.localClientNum, cent->nextState.number);
}

// Decides by team, ownership and the aim assist mark, without regard to position. Players need no
// mark; every other type does.
bool TypeAllowsTarget(const centity_t *cent, const CgameGlobals *cgameGlob)
{
    const int myTeam = LocalTeam(cgameGlob);
    const int eFlags = cent->nextState.lerp.eFlags;
    switch (cent->nextState.eType) {
    case ET_PLAYER: {
        // The client number comes from the snapshot: one that names no client is no target.
        const int clientNum = cent->nextState.clientNum;
        if (clientNum >= CG_MAX_CLIENTS)
            return false;
        const cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
        // A player whose client info is not valid yet, who has no model name or whose model object
        // does not exist is passed over.
        if (!ci.infoValid || !ci.model[0] || !EntityDObj(cent))
            return false;
        // Team 0 is exempt from the same-team rule: two players on team 0 can target each other,
        // two on team 1 cannot.
        return !(ci.team == myTeam && ci.team != 0);
    }
    case ET_ACTOR:
        if (cent->nextState.lerp.u.actor.team == myTeam)
            return false;
        return (eFlags & EF_AIM_ASSIST) != 0;
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE: {
        // The low four bits hold the team and the bits above them the owner: 0x53 is team 3, owner
        // 5. The signed cast keeps a negative owner negative through the shift, so it cannot turn
        // into a valid client number.
        const int faction = static_cast<int16_t>(cent->nextState.lerp.faction.teamAndOwnerIndex);
        if ((faction & 15) == myTeam || !(eFlags & EF_AIM_ASSIST))
            return false;
        // What the local client owns is no target for that client, whatever its team bits say.
        return (faction >> 4) != cgameGlob->clientNum;
    }
    default: return (eFlags & EF_AIM_ASSIST) != 0;
    }
}

// Runs the tests from team to position, and leaves the frustum test for last, as near targets do
// not need it.
bool IsTargetValid(int localClientNum, const centity_t *cent, const CgameGlobals *cgameGlob)
{
    if (!TypeAllowsTarget(cent, cgameGlob))
        return false;
    const float *base = ViewerBase(cgameGlob);
    vec3_t toTarget;
    Vec3Sub(cent->pose.origin, base, toTarget);
    // The dot product is the distance along the view direction. Adding the radius keeps a target
    // that still reaches past the viewer's plane: with radius 10, one 8 units behind gives 2 and
    // stays, one 12 behind gives -2 and goes.
    if (Vec3Dot(toTarget, cgameGlob->refdef.viewaxis[0]) + AimTarget_GetTargetRadius(cent) < 0.0f)
        return false;
    const float nearDistance = Dvar_GetFloat(cgameGlob->scriptMP.alternateAimParams
                                                 ? aim_target_alternate_frustum_min_distance
                                                 : aim_target_frustum_min_distance);
    // Nearby targets are accepted even off screen. Both sides are squared to save a root: a limit
    // of 256 compares against 65536.
    if (Vec3LengthSq(toTarget) < nearDistance * nearDistance)
        return true;
    return !CenterOutsideView(localClientNum, cent, FrustumMargin());
}

void CreateTarget(int localClientNum, centity_t *cent, const CgameGlobals *cgameGlob)
{
    // Zeroed at the start, so the velocity stays zero when the two snapshots are not apart in
    // time.
    AimTarget target{};
    target.entIndex = cent->nextState.number;
    target.distSqr = Vec3DistanceSq(cent->pose.origin, ViewerBase(cgameGlob));
    AimTarget_GetTargetBounds(cent, target.mins, target.maxs);
    // Server times are in milliseconds: snapshots at 1000 and 1050 give 0.05 seconds. The check
    // that follows keeps the division from running on zero.
    const float dt = static_cast<float>(cgameGlob->nextSnap->serverTime - cgameGlob->snap->serverTime) * 0.001f;
    if (dt > 0.0f) {
        vec3_t next;
        vec3_t prev;
        // Each position is evaluated at its own snapshot's time, so the result is the average
        // velocity between them: 10 units in 0.05 seconds is 200 units per second.
        BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->nextSnap->serverTime, next);
        BG_EvaluateTrajectoryFast(&cent->prevState.pos, cgameGlob->snap->serverTime, prev);
        for (int i = 0; i < 3; ++i)
            target.velocity[i] = (next[i] - prev[i]) / dt;
    }
    AimTargetGlob &glob = Glob(localClientNum);
    // A full list drops the newcomer, even if it is nearer than entries already held, because the
    // list is not sorted yet.
    if (glob.targetCount >= AIM_TARGET_MAX)
        return;
    // fetch_add returns the count before the increase, which is the index of the new entry.
    const int slot = CountOf(&glob)->fetch_add(1);
    glob.targets[slot] = target;
}

// Players and actors stand as high as the helmet, or as the fixed height.
float SentientHeight(centity_t *cent)
{
    // The fixed height is 64 with the default half height of 32, and this path needs no bone
    // lookup.
    if (Dvar_GetBool(aim_target_fixed_actor_size))
        return 2.0f * Dvar_GetFloat(aim_target_sentient_half_height);
    vec3_t helmet;
    AimTarget_GetTagPos(cent, SL_FindString("j_helmet"), helmet);
    // Made relative to the origin, as the bounds are. When the tag lookup uses the player
    // fallback, this comes out as the stance height.
    return helmet[2] - cent->pose.origin[2];
}

// Chooses the age limit handed to the tag cache. Targets near the player or well inside the view
// get the fast interval, the rest the slow one. The default margin of 40 points inwards, so a
// target close to the screen edge already counts as outside.
int TagCacheAge(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const float minDistance = Dvar_GetFloat(aim_target_frustum_min_distance);
    if (Vec3DistanceSq(cent->pose.origin, cgameGlob->predictedPlayerState.origin) < minDistance * minDistance)
        return Dvar_GetInt(aim_target_aim_tag_fast_update_interval);
    if (CenterOutsideView(localClientNum, cent, Dvar_GetFloat(aim_target_frustum_expand_fast_updates)))
        return Dvar_GetInt(aim_target_aim_tag_slow_update_interval);
    return Dvar_GetInt(aim_target_aim_tag_fast_update_interval);
}

// Stands in for whichever bone was asked for, so head and helmet land on the same point above the
// origin. Prone is tested before crouching and wins if both flags are set. A crouching player with
// origin height 100 gives 140.
void PlayerTagFallback(const centity_t *cent, vec3_t pos)
{
    const int eFlags = cent->nextState.lerp.eFlags;
    const float height = (eFlags & EF_PRONE) ? 11.0f : (eFlags & EF_CROUCHING) ? 40.0f : 60.0f;
    pos[0] = cent->pose.origin[0];
    pos[1] = cent->pose.origin[1];
    pos[2] = cent->pose.origin[2] + height;
}

// The brush model index comes with the snapshot: one the map lacks is no brush model.
bool IsMapBrushModel(const centity_t *cent)
{
    return cent->nextState.solid == kBrushModelSolid && cent->nextState.index < cm.numSubModels;
}

// Tag 0 means no such string, so it is shown as empty text and not looked up.
const char *TagText(unsigned int tagName)
{
    return tagName ? SL_ConvertToString(tagName) : "";
}

} // namespace

// The dvar pointers are null until this has run, and nearly every function here reads them.
void AimTarget_RegisterDvars()
{
    constexpr uint32_t kCheat = DVAR_CHEAT;
    aim_target_sentient_radius =
        Dvar_RegisterFloat("aim_target_sentient_radius", 10.0f, 0.0f, 128.0f, kCheat,
                           "The radius used to calculate target bounds for a sentient(actor or player)");
    aim_target_sentient_half_height =
        Dvar_RegisterFloat("aim_target_sentient_half_height", 32.0f, 0.0f, 128.0f, kCheat,
                           "The radius used to calculate frustum target center for a sentient(actor or player)");
    aim_target_frustum_expand_fast_updates = Dvar_RegisterFloat(
        "aim_target_frustum_expand_fast_updates", 40.0f, -1000.0f, 1000.0f, kCheat,
        "The frustum expansion to determine if a target is in the fast interval tag update zone.  Positive is inwards.");
    aim_target_frustum_min_distance =
        Dvar_RegisterFloat("aim_target_frustum_min_distance", 256.0f, 0.0f, 10000.0f, kCheat,
                           "If target is inside this distance frustum culling is not applied.");
    aim_target_alternate_frustum_min_distance =
        Dvar_RegisterFloat("aim_target_alternate_frustum_min_distance", 1024.0f, 0.0f, 10000.0f, kCheat,
                           "If target is inside this distance frustum culling is not applied.");
    aim_target_aim_tag_fast_update_interval = Dvar_RegisterInt(
        "aim_target_aim_tag_fast_update_interval", 59, 1, 10000, kCheat,
        "How often the aim target tag is updated instead of pulled from cache inside of the \"fast\" zone.");
    aim_target_aim_tag_slow_update_interval = Dvar_RegisterInt(
        "aim_target_aim_tag_slow_update_interval", 131, 1, 10000, kCheat,
        "How often the aim target tag is updated instead of pulled from cache inside of the \"fast\" zone.");
    aim_target_ignore_team_checking =
        Dvar_RegisterBool("aim_target_ignore_team_checking", false, DVAR_GAME_INIT_RESET,
                          "Disable team checking so that aim assist works on everybody");
    aim_target_fixed_actor_size =
        Dvar_RegisterBool("aim_target_fixed_actor_size", false, DVAR_GAME_INIT_RESET,
                          "Use a fixed box for actors so you don't have to calculate the skel on the main thread");
    // The default depends on the session mode at this moment: on outside zombies, off in zombies,
    // where a missing tag then raises the drop error.
    tu7_aim_assist_workaround_enabled = Dvar_RegisterBool(
        "tu7_aim_assist_workaround_enabled", !Com_SessionMode_IsZombiesGame(), DVAR_CONFIG,
        "Don't Com_Error if the aim tag is unable to be found on an aim assist target, use an offset from the origin "
        "instead");
}

void AimTarget_Init(int localClientNum)
{
    std::memset(&Glob(localClientNum), 0, sizeof(AimTargetGlob));
    // Makes the next frustum test read the half height again. The flag is shared, so starting one
    // local client refreshes the margin for all of them.
    s_frustumMarginSet = false;
    AimTarget_RegisterDvars();
    Cbuf_InsertText(localClientNum, "exec devgui_aimassist\n");
}

void AimTarget_UpdateTargetList(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob && cgameGlob->nextSnap));
    // Emptied before the snapshot check, so that a missing snapshot leaves no targets from the
    // previous frame behind.
    Glob(localClientNum).targetCount = 0;
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    const snapshot_t *next = cgameGlob->nextSnap;
    // The second limit keeps the walk inside the entity array, whatever count the snapshot
    // carries.
    for (int i = 0; i < next->numEntities && i < SNAPSHOT_MAX_ENTITIES; ++i) {
        const int number = next->entities[i].number;
        // The number comes from the snapshot and is about to select an entity, so one out of range
        // is skipped.
        if (number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        const int eFlags = cent->nextState.lerp.eFlags;
        // Passes over hidden entities, those not valid in the next snapshot and the local player,
        // as AimTarget_ProcessEntity asserts the last two.
        if ((eFlags & EF_NODRAW) || !(cent->flags & CENT_FLAG_NEXT_VALID) ||
            number == cgameGlob->predictedPlayerState.clientNum)
            continue;
        // Players and actors only have to be alive to go on; an actor's mark is checked later in
        // TypeAllowsTarget. Movers, helicopters and vehicles need the mark already here.
        switch (cent->nextState.eType) {
        case ET_PLAYER:
        case ET_ACTOR:
            if (!(eFlags & EF_DEAD))
                AimTarget_ProcessEntity(localClientNum, cent);
            break;
        case ET_SCRIPTMOVER:
        case ET_HELICOPTER:
        case ET_VEHICLE:
            if (eFlags & EF_AIM_ASSIST)
                AimTarget_ProcessEntity(localClientNum, cent);
            break;
        default: break;
        }
    }
}

// The entity must be valid in the next snapshot and must not be the local player. During demo
// playback, or when the player's state rules targets out, nothing is added and the list stays
// empty.
void AimTarget_ProcessEntity(int localClientNum, centity_t *cent)
{
    const PixNamedEventScope event("AimTarget_ProcessEntity");
    if (Demo_IsPlaying())
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cent->flags & CENT_FLAG_NEXT_VALID));
    ASSERT((cent->nextState.number != cgameGlob->predictedPlayerState.clientNum));
    if (!PlayerStateAllowsTargets(cgameGlob->predictedPlayerState))
        return;
    if (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_NO_PLAYER_COLLISION)
        return;
    if (cent->pose.eType == ET_ACTOR && (cent->nextState.lerp.eFlags & EF_DEAD))
        return;
    if (IsTargetValid(localClientNum, cent, cgameGlob))
        CreateTarget(localClientNum, cent, cgameGlob);
}

// Hands out the stored array, not a copy: the pointer's contents change with the next rebuild, and
// an index taken before the sort may name another target after it. Call it once the list is
// complete.
void AimTarget_GetTargetList(int localClientNum, AimTarget **targetList, int *targetCount)
{
    ASSERT((targetList));
    ASSERT((targetCount));
    AimTargetGlob &glob = Glob(localClientNum);
    const PixNamedEventScope event("aim target sort");
    std::sort(glob.targets, glob.targets + glob.targetCount,
              [](const AimTarget &a, const AimTarget &b) { return a.distSqr < b.distSqr; });
    *targetList = glob.targets;
    *targetCount = glob.targetCount;
}

// Players go through the tag cache; other entities are read from their model object each time. Tag
// 0 skips the lookup and counts as a missing bone.
void AimTarget_GetTagPos(centity_t *cent, unsigned int tagName, vec3_t pos)
{
    ASSERT((cent));
    const int localClientNum = cent->pose.localClientNum;
    const bool workaround = Dvar_GetBool(tu7_aim_assist_workaround_enabled);
    if (cent->nextState.eType == ET_PLAYER) {
        // Tells the cache whether aim assist is following this player at present.
        const bool current = AimAssist_IsCurrentTarget(localClientNum, cent->nextState.number);
        if (tagName && CachedTag_GetTagPos(cent, tagName, pos, TagCacheAge(localClientNum, cent), current))
            return;
        if (!workaround)
            Com_Error(ERR_DROP, "AimTarget_GetTagPos: Cannot find tag [%s] on player entity\n", TagText(tagName));
        PlayerTagFallback(cent, pos);
        return;
    }
    DObj *obj = EntityDObj(cent);
    if (obj && tagName && CG_DObjGetWorldTagPos(&cent->pose, obj, tagName, pos))
        return;
    if (!workaround)
        Com_Error(ERR_DROP, "AimTarget_GetTagPos: Cannot find tag [%s] on entity of type [%d]\n", TagText(tagName),
                  cent->nextState.eType);
    // Without the bone, an entity other than a player is aimed at in the middle of its world
    // bounds.
    AimTarget_GetTargetCenter(cent, pos);
}

// Traces from the eye to the head of a player or actor, or to the centre of anything else, and
// then asks how much the effects along that line leave visible.
bool AimTarget_IsTargetVisible(int localClientNum, centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    vec3_t aimPos;
    const int type = cent->nextState.eType;
    const unsigned int head = SL_FindString("j_head");
    // The head is used only if its name is in the string table; otherwise the centre serves for
    // players and actors too.
    if ((type == ET_PLAYER || type == ET_ACTOR) && head)
        AimTarget_GetTagPos(cent, head, aimPos);
    else
        AimTarget_GetTargetCenter(cent, aimPos);
    const float *start = cgameGlob->refdef.vieworg;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    TraceResults trace;
    // Zero mins and maxs make the capsule a plain line, and the local player's own entity is left
    // out of the trace.
    CG_TraceCapsule(&trace, start, zero, zero, aimPos, cgameGlob->predictedPlayerState.clientNum, kVisibilityMask);
    // A fraction of 1 means nothing was hit. Hitting the target itself also counts as clear, since
    // its surface can lie before the aim point.
    bool clear = trace.fraction == 1.0f || Trace_GetEntityHitId(&trace) == cent->nextState.number;
    if (!clear && cent->nextState.solid == kBrushModelSolid) {
        if (!IsMapBrushModel(cent))
            return false;
        vec3_t hit;
        // The point where the trace stopped: from 0 towards 200 with fraction 0.5 it is 100.
        for (int i = 0; i < 3; ++i)
            hit[i] = start[i] + (aimPos[i] - start[i]) * trace.fraction;
        // For a brush model the line is also clear if the stopping point lies inside the target's
        // own model, placed at its current origin and angles.
        clear = CM_TransformedPointContents(hit, cent->nextState.index, cent->pose.origin, cent->pose.angles) != 0;
    } else if (!clear) {
        // A barrier in the way leaves the target in sight.
        if (trace.hitType == TRACE_HITTYPE_ENTITY) {
            const int hitId = Trace_GetEntityHitId(&trace);
            // This return comes before the effects test, so effects do not hide a target behind a
            // barrier.
            if (hitId < CG_MAX_ENTITIES && CG_GetEntity(localClientNum, hitId)->nextState.eType == ET_ZBARRIER)
                return true;
        }
        return false;
    }
    if (!clear)
        return false;
    return FX_GetClientVisibility(localClientNum, start, aimPos) >= 0.0001f;
}

// The box is relative to the entity's origin. The order of the cases matters: actors and players
// get a box sized by the radius dvar, and the others use their brush model, then their model
// object, then a small default.
void AimTarget_GetTargetBounds(centity_t *cent, vec3_t mins, vec3_t maxs)
{
    ASSERT((cent));
    ASSERT((mins));
    ASSERT((maxs));
    const float r = Dvar_GetFloat(aim_target_sentient_radius);
    const int type = cent->nextState.eType;
    if (type == ET_ACTOR) {
        vec3_t forward;
        vec3_t right;
        vec3_t up;
        AnglesToVectors(cent->pose.angles, forward, right, up);
        // Four points around the actor: r ahead, r + 20 behind and r to each side. The loop takes
        // the axis-aligned box around them, so it changes with the facing. With r = 10 and yaw 0,
        // x runs from -30 to 10 and y from -10 to 10.
        const float scales[4] = {r, -(r + 20.0f), r, -r};
        const float *dirs[4] = {forward, forward, right, right};
        for (int i = 0; i < 3; ++i) {
            mins[i] = maxs[i] = dirs[0][i] * scales[0];
            for (int k = 1; k < 4; ++k) {
                const float v = dirs[k][i] * scales[k];
                mins[i] = std::min(mins[i], v);
                maxs[i] = std::max(maxs[i], v);
            }
        }
        // Replaces the top found by the loop, which covers only the flat points and knows nothing
        // of the actor's height.
        maxs[2] = SentientHeight(cent);
        return;
    }
    // This box ignores the facing. A player whose movementDir is 1 goes on to the model cases
    // below.
    if (type == ET_PLAYER && cent->nextState.lerp.u.player.movementDir != 1) {
        mins[0] = -r;
        mins[1] = -r;
        mins[2] = 0.0f;
        maxs[0] = r;
        maxs[1] = r;
        maxs[2] = SentientHeight(cent);
        return;
    }
    if (cent->nextState.solid == kBrushModelSolid) {
        if (IsMapBrushModel(cent)) {
            CM_ModelBounds(cent->nextState.index, mins, maxs);
        } else {
            // An index the map lacks gives an empty box at the origin, so the model table is not
            // read with it.
            Vec3Clear(mins);
            Vec3Clear(maxs);
        }
        return;
    }
    if (DObj *obj = EntityDObj(cent)) {
        DObjGetRootModelBounds(obj, mins, maxs);
        return;
    }
    // With neither a brush model nor a model object, a cube two units wide keeps the box from
    // being empty.
    for (int i = 0; i < 3; ++i) {
        mins[i] = -1.0f;
        maxs[i] = 1.0f;
    }
}

float AimTarget_GetTargetRadius(const centity_t *cent)
{
    ASSERT((cent));
    // Players and actors use the dvar, so their radius does not follow the pose or the world
    // bounds.
    if (cent->nextState.eType == ET_PLAYER || cent->nextState.eType == ET_ACTOR)
        return Dvar_GetFloat(aim_target_sentient_radius);
    // Half the diagonal of the world bounds: the ball about the target's centre.
    vec3_t size;
    Vec3Sub(cent->pose.absMax, cent->pose.absMin, size);
    return 0.5f * Vec3Length(size);
}

// The midpoint of the world bounds, so it is only as current as absMin and absMax: 100 and 140 on
// an axis give 120. Visibility tests and the missing-bone fallback aim here.
void AimTarget_GetTargetCenter(const centity_t *cent, vec3_t center)
{
    ASSERT((cent));
    ASSERT((center));
    for (int i = 0; i < 3; ++i)
        center[i] = 0.5f * (cent->pose.absMin[i] + cent->pose.absMax[i]);
}

// One record covers the lists of all local clients, so a single call is enough.
void AimTarget_RegisterMemory()
{
    track_set_source_label("aim_target");
    track_static_alloc(s_atGlobArray, sizeof(s_atGlobArray), "atGlobArray", TRACK_MISC);
}
