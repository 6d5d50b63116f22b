/*
 * Lets a player climb onto or over a ledge and finds spots where a weapon can be mounted.
 * Mantle_Check traces for a marked surface and then for a ledge with room on top, gathers what it
 * finds in a MantleResults and leaves hints in the player's mantleState. With jump pressed it
 * hands over to Mantle_Start, which picks the animation, puts the player where that animation has
 * to begin and sets PMF_MANTLE. Mantle_Move then carries the player by the animation's own
 * movement, step by step, until the timer reaches the full duration. The dvars and the animation
 * list are shared by all players, and the dvars have to be registered before the rest runs.
 */
#include "bgame/bg_mantle.h"

#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_debug_draw.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"

// Mantle_RegisterDvars hands the addresses of these pointers to the registration through
// s_mantleDvarRows; the checks and the movement below read them on each call, so a changed value
// takes effect even in the middle of a climb.
const dvar_t *mantle_enable;
const dvar_t *mantle_debug;
const dvar_t *mantle_check_range;
const dvar_t *mantle_adjustment_tu;
const dvar_t *mantle_check_range_mp;
const dvar_t *mantle_check_radius;
const dvar_t *mantle_check_angle;
const dvar_t *mantle_check_glass_extra_range;
const dvar_t *mantle_view_yawcap;
const dvar_t *mantle_weapon_height;
const dvar_t *mantle_weapon_anim_height;
const dvar_t *vehicle_push_during_mantle;
const dvar_t *prone_bipod_enable;
const dvar_t *hatch_mantle_up;
const dvar_t *hatch_mantle_fwd;

namespace {

// The MANTLE_ANIM values are indices into s_mantleAnimNames and into the animation list built from
// it. The three over animations have to stay next to each other, as Mantle_RegisterAnims loops
// from the first to the last of them.
enum : int {
    PERK_FASTMANTLE = 18,
    MANTLE_ANIM_ROOT = 0,
    MANTLE_ANIM_FIRST_UP = 1,
    MANTLE_ANIM_OVER_HIGH = 8,
    MANTLE_ANIM_OVER_MID = 9,
    MANTLE_ANIM_OVER_LOW = 10,
    // The move type of an animation of the list is its index plus this.
    MANTLE_MOVE_TYPE_BASE = 8,
    ANIM_ET_JUMP_OVER = 3,
    CON_CHANNEL_MANTLE = CON_CHANNEL_PLAYERWEAP,
};

// One climb: how far it rises, the animation that rises and the one that goes on over the
// obstacle. The second is used only when MANTLE_FLAG_OVER is set.
struct MantleTransition {
    float height;
    int upAnim;
    int overAnim;
};

// Mantle_RegisterAnims drops with an error if an up animation rises more than 1 unit off its
// height here, so a row and its animation have to change together. mantleState.transIndex is an
// index into this table, and hatch climbs rely on the 57 unit row being first.
const MantleTransition s_mantleTrans[MANTLE_UP_COUNT] = {
    {57.0f, 1, MANTLE_ANIM_OVER_HIGH},
    {51.0f, 2, MANTLE_ANIM_OVER_HIGH},
    {45.0f, 3, MANTLE_ANIM_OVER_MID},
    {39.0f, 4, MANTLE_ANIM_OVER_MID},
    {33.0f, 5, MANTLE_ANIM_OVER_MID},
    {27.0f, 6, MANTLE_ANIM_OVER_LOW},
    {21.0f, 7, MANTLE_ANIM_OVER_LOW},
};

// The order must match the MANTLE_ANIM values and the animation numbers in s_mantleTrans. Entry 0
// is the blend node that holds the others, not a climb.
const char *const s_mantleAnimNames[MANTLE_ANIM_COUNT] = {
    "mp_mantle_root",
    "mp_mantle_up_57",
    "mp_mantle_up_51",
    "mp_mantle_up_45",
    "mp_mantle_up_39",
    "mp_mantle_up_33",
    "mp_mantle_up_27",
    "mp_mantle_up_21",
    "mp_mantle_over_high",
    "mp_mantle_over_mid",
    "player_mantle_over_low",
};

const bgDvarRow_t s_mantleDvarRows[] = {
    {"mantle_enable", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Enable player mantling", &mantle_enable},
    {"mantle_debug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Show debug information for mantling", &mantle_debug},
    {"mantle_check_range", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, 128.0f}}, 0x80, "The minimum distance from a player to a mantle surface to allow a mantle", &mantle_check_range},
    {"mantle_adjustment_tu", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Enable the mantle adjustments for the cylindrical player collision", &mantle_adjustment_tu, true, DvarValue{.enabled = false}, 0x80},
    {"mantle_check_range_mp", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 128.0f}}, 0x80, "The minimum distance from a player to a mantle surface to allow a mantle", &mantle_check_range_mp},
    {"mantle_check_radius", DVAR_TYPE_FLOAT, DvarValue{.value = 0.1f}, DvarLimits{.value = {0.0f, 15.0f}}, 0x80, "The player radius to test against while mantling", &mantle_check_radius},
    {"mantle_check_angle", DVAR_TYPE_FLOAT, DvarValue{.value = 60.0f}, DvarLimits{.value = {0.0f, 180.0f}}, 0x80, "The minimum angle from the player to a mantle surface to allow a mantle", &mantle_check_angle},
    {"mantle_check_glass_extra_range", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 32.0f}}, 0x80, "The extra distance to test if glass is ", &mantle_check_glass_extra_range},
    {"mantle_view_yawcap", DVAR_TYPE_FLOAT, DvarValue{.value = 60.0f}, DvarLimits{.value = {0.0f, 180.0f}}, 0x80, "The angle at which to restrict a sideways turn while mantling", &mantle_view_yawcap},
    {"mantle_weapon_height", DVAR_TYPE_FLOAT, DvarValue{.value = 39.0f}, DvarLimits{.value = {0.0f, 57.0f}}, 0x80, "If the player is mantling at this height or lower, his weapon will remain equipped.", &mantle_weapon_height},
    {"mantle_weapon_anim_height", DVAR_TYPE_FLOAT, DvarValue{.value = 32.0f}, DvarLimits{.value = {0.0f, 57.0f}}, 0x80, "If the player is mantling at this height or higher, the mantle animation will play.", &mantle_weapon_anim_height},
    {"vehicle_push_during_mantle", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Enable player mantling", &vehicle_push_during_mantle},
    {"prone_bipod_enable", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Enable bipods whilst prone", &prone_bipod_enable},
    {"hatch_mantle_up", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {-256.0f, 256.0f}}, 0x80, "hatch_mantle_up", &hatch_mantle_up},
    {"hatch_mantle_fwd", DVAR_TYPE_FLOAT, DvarValue{.value = 44.0f}, DvarLimits{.value = {-256.0f, 256.0f}}, 0x80, "hatch_mantle_fwd", &hatch_mantle_fwd},
};

// Null until Mantle_RegisterAnims has checked the whole list, and null again after
// Mantle_ClearAnims. Climb times and offsets are read from it, so it has to be set before they are
// asked for.
XAnim_s *s_mantleAnims;

void Mantle_DebugPrint(const char *text)
{
    if (Dvar_GetBool(mantle_debug))
        Com_Printf(CON_CHANNEL_MANTLE, "%s\n", text);
}

// Returns false in every case, so a failing check can print its reason and leave in one statement.
bool Mantle_Refuse(const char *why)
{
    Mantle_DebugPrint(why);
    return false;
}

// Compares the whole movement of an animation with what the climb code counts on, axis by axis,
// with 1 unit of tolerance. A rise of 56.5 passes for the 57 unit climb; a rise of 55 raises the
// error. Without this a climb could end away from the spot that was tested for room.
void Mantle_CheckTranslation(const XAnim_s *anims, unsigned int animIndex, const vec3_t expected)
{
    float rot[2];
    vec3_t pos;
    XAnimGetRelDelta(anims, animIndex, rot, pos, 0.0f, 1.0f);
    static const char axes[] = "XYZ";
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(pos[axis] - expected[axis]) > 1.0f)
            Com_Error(ERR_DROP, "Mantle anim [%s] has %c translation %f, should be %f\n", s_mantleAnimNames[animIndex],
                      axes[axis], pos[axis], expected[axis]);
}

// Needs a transIndex set by Mantle_Start; the row stays in use for the whole climb.
const MantleTransition &Mantle_Transition(const player_state_t *ps)
{
    const int row = ps->mantleState.transIndex;
    ASSERT(row >= 0 && row < MANTLE_UP_COUNT);
    return s_mantleTrans[row];
}

// The up time; at least 1 ms, so a climb always advances and its velocity is defined.
int Mantle_UpTime(const player_state_t *ps)
{
    int upTime = XAnimGetLengthMsec(s_mantleAnims, static_cast<unsigned int>(Mantle_Transition(ps).upAnim));
    // The perk shortens only the way up; the over part keeps its full length. With a factor of
    // 0.5, a 600 ms climb takes 300 ms, and the animation's movement is spread over the shorter
    // time.
    if (ps->mantleState.flags & MANTLE_FLAG_FAST)
        upTime = static_cast<int>(static_cast<float>(upTime) * Dvar_GetFloat(perk_mantleReduction));
    return upTime < 1 ? 1 : upTime;
}

// Zero for a climb that ends on top of the ledge, so callers can add it to the up time without
// looking at the flag.
int Mantle_OverTime(const player_state_t *ps)
{
    if (!(ps->mantleState.flags & MANTLE_FLAG_OVER))
        return 0;
    return XAnimGetLengthMsec(s_mantleAnims, static_cast<unsigned int>(Mantle_Transition(ps).overAnim));
}

void Mantle_AnimDelta(unsigned int animIndex, float fraction, vec3_t out)
{
    float rot[2];
    XAnimGetRelDelta(s_mantleAnims, animIndex, rot, out, 0.0f, fraction);
}

// Where the climb has carried the player at time t, turned to the climb's yaw.
void Mantle_OffsetAt(const player_state_t *ps, int t, vec3_t out)
{
    const int upTime = Mantle_UpTime(ps);
    const int overTime = Mantle_OverTime(ps);
    ASSERT(t >= 0 && t <= upTime + overTime);
    const MantleTransition &trans = Mantle_Transition(ps);
    // At exactly upTime the up animation is complete and the over part is not touched. The other
    // branch is reached only with t above upTime, which the range check allows only when overTime
    // is above zero, so the division there is defined. With 500 ms up and 300 ms over, t = 650
    // gives the whole up movement plus the over movement at fraction 0.5.
    if (t <= upTime) {
        Mantle_AnimDelta(static_cast<unsigned int>(trans.upAnim), static_cast<float>(t) / static_cast<float>(upTime), out);
    } else {
        vec3_t over;
        Mantle_AnimDelta(static_cast<unsigned int>(trans.upAnim), 1.0f, out);
        Mantle_AnimDelta(static_cast<unsigned int>(trans.overAnim),
                         static_cast<float>(t - upTime) / static_cast<float>(overTime), over);
        Vec3Add(out, over, out);
    }
    // The animations move along +X, so turning the sum by the climb's yaw points it at the ledge.
    // Height is not affected.
    Vec2Rotate(out, ps->mantleState.yaw);
}

// The box has its bottom at the traced point, so the points passed in are feet positions, like the
// player's origin.
void Mantle_Trace(pmove_t *pm, TraceResults *trace, const vec3_t start, const vec3_t end, float halfWidth, float height,
                  int mask)
{
    const vec3_t mins = {-halfWidth, -halfWidth, 0.0f};
    const vec3_t maxs = {halfWidth, halfWidth, height};
    PM_trace(pm, trace, start, mins, maxs, end, pm->ps->clientNum, mask);
}

// Ledge and room tests use the player's own trace mask without the player clip bits, so clip
// brushes around a ledge do not block a climb.
int Mantle_LedgeMask(const pmove_t *pm)
{
    return pm->tracemask & ~CONTENTS_PLAYERCLIP_MASK;
}

// Uses the yaw alone: looking up or down neither shortens the probe nor changes the facing angle.
void Mantle_ViewDirection(const player_state_t *ps, vec3_t dir)
{
    vec3_t forward;
    const vec3_t angles = {0.0f, ps->viewangles[1], 0.0f};
    AnglesToVectors(angles, forward, nullptr, nullptr);
    Vec3Set(dir, forward[0], forward[1], 0.0f);
    Vec3Normalize(dir);
}

// Finds the marked surface in front of the player. On success mr->dir is the level direction into
// the surface, which the ledge, mount and start code build on, and surfaceFlags is written; on
// failure surfaceFlags is left as it was.
bool Mantle_SurfaceProbe(pmove_t *pm, MantleResults *mr, int *surfaceFlags)
{
    const player_state_t *ps = pm->ps;
    const float range = Dvar_GetBool(mantle_adjustment_tu) ? Dvar_GetFloat(mantle_check_range_mp) : Dvar_GetFloat(mantle_check_range);
    const float r = Dvar_GetFloat(mantle_check_radius);
    vec3_t view, start, end;
    Mantle_ViewDirection(ps, view);
    // The probe starts inside the player's 15 unit half width, so a surface the player is pressed
    // against is still met from outside. With a range of 10 and a radius of 0.1 it runs from 14.9
    // behind the origin to 24.9 ahead, and the box's front then reaches 25, which is 10 past the
    // player's side.
    Vec3Mad(ps->origin, -(15.0f - r), view, start);
    Vec3Mad(ps->origin, range + 15.0f - r, view, end);
    TraceResults trace;
    Mantle_Trace(pm, &trace, start, end, r, 70.0f, CONTENTS_MANTLE);
    if (trace.startsolid || trace.allsolid)
        return Mantle_Refuse("Mantle Failed: Mantle brush is too thick");
    if (trace.fraction >= 1.0f)
        return Mantle_Refuse("Mantle Failed: No mantle surface found");
    if (!(trace.sflags & (SURF_MANTLE_ON | SURF_MANTLE_OVER | SURF_MOUNT)))
        return Mantle_Refuse("Mantle Failed: No mantle surface with MANTLE_ON, MANTLE_OVER or MOUNT found");
    Vec3Set(mr->dir, -trace.normal[0], -trace.normal[1], 0.0f);
    // The normal of a floor or ceiling has no level part, so there is no direction to climb in.
    if (Vec3Normalize(mr->dir) < 0.0001f)
        return Mantle_Refuse("Mantle Failed: Mantle surface has vertical normal");
    // Rounding can push the dot product of two unit vectors just past 1, where acos has no result;
    // the clamp keeps the angle test meaningful.
    const float dot = std::fmax(-1.0f, std::fmin(1.0f, Vec3Dot(mr->dir, view)));
    if (std::acos(dot) * 57.295776f > Dvar_GetFloat(mantle_check_angle))
        return Mantle_Refuse("Mantle Failed: Player is not facing mantle surface");
    *surfaceFlags = trace.sflags;
    return true;
}

bool Mantle_CanMountHere(const player_state_t *ps)
{
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    return def && def->mountableWeapon && Mantle_CanMountWeapon(ps);
}

// Publishes a mount spot to the player state and, when there is one, to the running results. mr is
// null for a prone bipod, which has no ledge. The old bipod bit is removed first, so a ledge mount
// after a bipod mount does not keep it.
void Mantle_SetMountSpot(player_state_t *ps, MantleResults *mr, const vec3_t origin, float yaw, bool bipod)
{
    ps->mountAvailable = 1;
    ps->cursorHintEntIndex = ENTITYNUM_NONE;
    Vec3Copy(origin, ps->mountOrigin);
    ps->mountYaw = yaw;
    const int set = MANTLE_FLAG_MOUNT_AVAILABLE | (bipod ? MANTLE_FLAG_BIPOD : 0);
    // mr needs the same bits as the player state, because Mantle_Start replaces the player's flags
    // with those of mr.
    ps->mantleState.flags = (ps->mantleState.flags & ~MANTLE_FLAG_BIPOD) | set;
    if (mr)
        mr->flags = (mr->flags & ~MANTLE_FLAG_BIPOD) | set;
}

// Offers a ledge as a weapon rest. The ledge must be marked for it, lie within 50 units of the
// feet in height and within 30 degrees of the view, and there must be ground behind the player to
// stand on.
void Mantle_CheckMount(pmove_t *pm, MantleResults *mr)
{
    player_state_t *ps = pm->ps;
    if (!(mr->flags & MANTLE_FLAG_MOUNT) || std::fabs(mr->ledgePos[2] - ps->origin[2]) > 50.0f || !Mantle_CanMountHere(ps))
        return;
    vec3_t view, toLedge;
    Mantle_ViewDirection(ps, view);
    Vec3Set(toLedge, mr->ledgePos[0] - ps->origin[0], mr->ledgePos[1] - ps->origin[1], 0.0f);
    Vec3Normalize(toLedge);
    if (std::acos(std::fmax(-1.0f, std::fmin(1.0f, Vec3Dot(view, toLedge)))) * 57.295776f > 30.0f)
        return;
    vec3_t start, end;
    // The ledge point lies 16 units ahead of the player, so 36 back from it is 20 units behind the
    // player. The small box drops from 6 above to 6 below foot height there, and only a hit on the
    // way counts as ground.
    Vec3Mad(mr->ledgePos, -36.0f, mr->dir, start);
    start[2] = ps->origin[2] + 6.0f;
    Vec3Copy(start, end);
    end[2] = ps->origin[2] - 6.0f;
    TraceResults trace;
    const vec3_t mins = {-2.0f, -2.0f, 0.0f};
    const vec3_t maxs = {2.0f, 2.0f, 4.0f};
    PM_trace(pm, &trace, start, mins, maxs, end, ps->clientNum, Mantle_LedgeMask(pm));
    const bool hit = trace.fraction < 1.0f;
    if (pm->handler == PMOVE_HANDLER_SERVER && Dvar_GetInt(cg_debugMounting) >= 3) {
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        vec3_t at, delta;
        Vec3Sub(end, start, delta);
        Vec3Mad(start, trace.fraction, delta, at);
        G_DebugBox(at, mins, maxs, 0.0f, hit ? green : red, 1, 0);
    }
    if (hit)
        Mantle_SetMountSpot(ps, mr, mr->ledgePos, Vec3ToYaw(mr->dir), false);
}

// Offers a bipod spot to a prone player lying nearly level. The ground has to carry both ends of
// the body: a point 16 units ahead, then one 40 units behind.
void Mantle_CheckBipod(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (!Mantle_CanMountHere(ps) || std::fabs(ps->proneDirectionPitch) >= 8.0f)
        return;
    vec3_t forward;
    const vec3_t angles = {ps->proneDirectionPitch, ps->proneDirection, 0.0f};
    AnglesToVectors(angles, forward, nullptr, nullptr);
    const vec3_t mins = {-2.0f, -2.0f, 0.0f};
    const vec3_t maxs = {2.0f, 2.0f, 4.0f};
    const int mask = Mantle_LedgeMask(pm);
    vec3_t start, end;
    Vec3Mad(ps->origin, 16.0f, forward, start);
    Vec3Copy(start, end);
    end[2] -= 3.0f;
    TraceResults trace;
    PM_trace(pm, &trace, start, mins, maxs, end, ps->clientNum, mask);
    if (trace.fraction >= 1.0f)
        return;
    Vec3Copy(ps->origin, start);
    start[2] += 8.0f;
    Vec3Mad(start, -40.0f, forward, end);
    PM_trace(pm, &trace, start, mins, maxs, end, ps->clientNum, mask);
    // A blocked way back already counts as support behind the player. Only when it is clear does
    // the box drop 24 units from the far end to look for ground; it started 8 above the origin, so
    // on level ground it reaches 16 below.
    if (trace.fraction >= 1.0f) {
        Vec3Copy(end, start);
        end[2] -= 24.0f;
        PM_trace(pm, &trace, start, mins, maxs, end, ps->clientNum, mask);
        if (trace.fraction >= 1.0f)
            return;
    }
    Mantle_SetMountSpot(ps, nullptr, ps->origin, ps->viewangles[1], true);
}

// Finds where the climb ends and writes mr->overPos, which stays unset when the result is false. A
// climb that is not an over climb ends on the ledge itself and cannot fail here.
bool Mantle_FindOverPos(pmove_t *pm, MantleResults *mr)
{
    if (!(mr->flags & MANTLE_FLAG_OVER)) {
        Vec3Copy(mr->ledgePos, mr->overPos);
        return true;
    }
    const int mask = Mantle_LedgeMask(pm);
    vec3_t ahead, below;
    // The 31 forward and 18 down are the movement Mantle_RegisterAnims demands of the over
    // animations, so the space tested is where the climb ends. Change these numbers only together
    // with that check.
    Vec3Mad(mr->ledgePos, 31.0f, mr->dir, ahead);
    TraceResults trace;
    Mantle_Trace(pm, &trace, mr->ledgePos, ahead, 15.0f, 50.0f, mask);
    if (!trace.startsolid && trace.fraction >= 1.0f) {
        Vec3Copy(ahead, below);
        below[2] -= 18.0f;
        Mantle_Trace(pm, &trace, ahead, below, 15.0f, 50.0f, mask);
        if (!trace.startsolid && trace.fraction >= 1.0f) {
            Vec3Copy(below, mr->overPos);
            return true;
        }
    }
    // With both climb bits gone, no later step can take this ledge for a climb.
    mr->flags &= ~(MANTLE_FLAG_OVER | MANTLE_FLAG_ON);
    return false;
}

void Mantle_Start(pmove_t *pm, player_state_t *ps, MantleResults *mr);

// Looks for a ledge no higher than height above the player's feet. False means try the next
// height; true ends the search, whether it led to a climb, only to a hint, or to an over climb
// without room.
bool Mantle_CheckLedge(pmove_t *pm, pml_t *pml, MantleResults *mr, float height)
{
    player_state_t *ps = pm->ps;
    if (Dvar_GetBool(mantle_debug))
        Com_Printf(CON_CHANNEL_MANTLE, "Checking for ledge at %f units\n", height);
    const int mask = Mantle_LedgeMask(pm);
    vec3_t start, end;
    Vec3Copy(mr->startPos, start);
    start[2] += height;
    // Pushes a 30 unit tall box forward at the tested height, then drops it. The way forward must
    // be clear and the way down must hit something, which together mean an edge with open space
    // above it.
    Vec3Mad(start, 16.0f, mr->dir, end);
    TraceResults trace;
    Mantle_Trace(pm, &trace, start, end, 15.0f, 30.0f, mask);
    if (trace.startsolid || trace.fraction < 1.0f)
        return Mantle_Refuse("Mantle Failed: Forward movement is blocked");
    vec3_t low;
    Vec3Copy(end, low);
    // The drop stops 18 units above the feet, so lower ledges are not climbed. From 60 the box
    // falls up to 42 units: a hit at fraction 0.5 puts the ledge at 60 - 21 = 39.
    low[2] = mr->startPos[2] + 18.0f;
    Mantle_Trace(pm, &trace, end, low, 15.0f, 30.0f, mask);
    if (trace.startsolid || trace.fraction >= 1.0f)
        return Mantle_Refuse("Mantle Failed: Can't find ledge");
    if (!PM_TraceWalkable(&trace))
        return Mantle_Refuse("Mantle Failed: Ledge is too steep");
    vec3_t delta;
    Vec3Sub(low, end, delta);
    Vec3Mad(end, trace.fraction, delta, mr->ledgePos);
    mr->entityNum = trace.hitType == TRACE_HITTYPE_ENTITY ? static_cast<int>(trace.hitId) : static_cast<int>(ENTITYNUM_WORLD);
    if (mr->ledgePos[2] <= mr->startPos[2])
        return Mantle_Refuse("Mantle Failed: Can't find ledge");
    // The earlier box was only 30 units tall, so this tests in place for the 50 units a crouched
    // player needs.
    Mantle_Trace(pm, &trace, mr->ledgePos, mr->ledgePos, 15.0f, 50.0f, mask);
    if (trace.startsolid)
        return Mantle_Refuse("Mantle Failed: Player can't fit crouched on ledge");
    // Repeats the forward push with extra reach, 26 units with the default setting, to find glass
    // standing just behind the edge. Other obstacles that far in are accepted, since the player
    // already fits on the ledge.
    Vec3Mad(start, Dvar_GetFloat(mantle_check_glass_extra_range) + 16.0f, mr->dir, end);
    Mantle_Trace(pm, &trace, start, end, 15.0f, 30.0f, mask);
    if (trace.startsolid || (trace.fraction < 1.0f && trace.hitType == TRACE_HITTYPE_GLASS))
        return Mantle_Refuse("Mantle Failed: Glass is no the way");
    if (!(ps->mantleState.flags & MANTLE_FLAG_MOUNTED))
        Mantle_CheckMount(pm, mr);
    // A surface marked for mounting only ends the search here: the ledge was found, but there is
    // nothing to climb.
    if (!(mr->flags & (MANTLE_FLAG_OVER | MANTLE_FLAG_ON)))
        return true;
    ps->mantleState.flags |= MANTLE_FLAG_AVAILABLE;
    mr->flags |= MANTLE_FLAG_AVAILABLE;
    Mantle_DebugPrint("Mantle available!");
    // An over climb with no room past the ledge has no place to end: no hint and no climb,
    // which would otherwise put the player at the unset over position.
    if (!Mantle_FindOverPos(pm, mr)) {
        ps->mantleState.flags &= ~MANTLE_FLAG_AVAILABLE;
        mr->flags &= ~MANTLE_FLAG_AVAILABLE;
        return true;
    }
    // The hint is shown as long as the ledge is in reach; the climb itself waits for the button.
    if (!PM_ButtonDown(&pm->cmd, BUTTON_NUM_JUMP))
        return true;
    if (!(ps->eFlags & EF_CROUCHING)) {
        const vec3_t standMins = {-15.0f, -15.0f, 0.0f};
        const vec3_t standMaxs = {15.0f, 15.0f, 70.0f};
        // A 70 unit standing box decides the stance. If it does not fit on the ledge the player is
        // forced to crouch during the climb; if it fits at the end position the player is stood up
        // when the climb is done. Under a low ceiling an over climb can set both.
        if (!PM_PositionFits(mr->ledgePos, standMins, standMaxs, pm, mr->ledgePos, mask))
            mr->flags |= MANTLE_FLAG_CROUCH;
        if (PM_PositionFits(mr->overPos, standMins, standMaxs, pm, mr->overPos, mask))
            mr->flags |= MANTLE_FLAG_STAND;
    }
    Mantle_Start(pm, ps, mr);
    return true;
}

// Looks for a marked hatch overhead. A true result ends Mantle_Check, so under a hatch the
// ordinary ledge search does not run, even if no climb starts.
bool Mantle_CheckHatch(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    Mantle_DebugPrint("====== Hatch Mantle Debug ======");
    const float up = Dvar_GetFloat(hatch_mantle_up);
    const float forward = Dvar_GetFloat(hatch_mantle_fwd);
    const float r = Dvar_GetFloat(mantle_check_radius);
    vec3_t viewUp;
    AnglesToVectors(ps->viewangles, nullptr, nullptr, viewUp);
    vec3_t start, end;
    // Sweeps along the view's up vector from 10 units below the origin to hatch_mantle_up above
    // it. At the default of 10 the box covers 20 to 70 units above the traced point, so it meets
    // what is above the player rather than the floor.
    Vec3Mad(ps->origin, -10.0f, viewUp, start);
    Vec3Mad(ps->origin, up, viewUp, end);
    const vec3_t mins = {-r, -r, 2.0f * up};
    const vec3_t maxs = {r, r, 70.0f};
    TraceResults trace;
    PM_trace(pm, &trace, start, mins, maxs, end, ps->clientNum, CONTENTS_MANTLE);
    const char *failure = nullptr;
    if (trace.startsolid || trace.allsolid)
        failure = "Hatch Mantle Failed: Mantle brush is too thick";
    else if (trace.fraction >= 1.0f)
        failure = "Hatch Mantle Failed: No mantle surface found";
    else if (!(trace.sflags & (SURF_MANTLE_ON | SURF_MANTLE_OVER | SURF_MOUNT)))
        failure = "Hatch Mantle Failed: No mantle surface with MANTLE_ON, MANTLE_OVER or MOUNT found";
    if (failure) {
        Mantle_DebugPrint(failure);
        // Leaving the hatch takes the readiness away, so it has to be earned again under the next
        // one.
        ps->mantleState.flags &= ~MANTLE_FLAG_HATCH_READY;
        return false;
    }
    MantleResults mr = {};
    mr.flags = MANTLE_FLAG_HATCH;
    Mantle_ViewDirection(ps, mr.dir);
    Vec3Copy(ps->origin, mr.startPos);
    vec3_t hit;
    Vec3Sub(end, start, hit);
    Vec3Mad(start, trace.fraction, hit, hit);
    // The end position is worked out, not traced: with the defaults it is 44 units forward of the
    // hit and 10 + 77 = 87 above it. It serves as both ledge and over position, as a hatch climb
    // has no over part.
    Vec3Mad(hit, forward, mr.dir, mr.ledgePos);
    mr.ledgePos[2] += up + 77.0f;
    Vec3Copy(mr.ledgePos, mr.overPos);
    mr.entityNum = ENTITYNUM_WORLD;
    Mantle_DebugPrint("Checking for hatch");
    const bool jump = PM_ButtonDown(&pm->cmd, BUTTON_NUM_JUMP);
    // Jump has to be seen released under the hatch before it can start a climb, so a player who
    // arrives with the button held does not climb at once. Mantle_Start replaces the flags, which
    // uses up the readiness.
    if (!jump) {
        ps->mantleState.flags |= MANTLE_FLAG_HATCH_READY | MANTLE_FLAG_HATCH;
        mr.flags |= MANTLE_FLAG_HATCH_READY;
    }
    if (!(ps->mantleState.flags & MANTLE_FLAG_HATCH_READY))
        return true;
    Mantle_DebugPrint("Hatch Mantle available!");
    if (jump) {
        mr.flags |= MANTLE_FLAG_ON | MANTLE_FLAG_STAND;
        Mantle_Start(pm, ps, &mr);
    }
    return true;
}

// Begins the climb. The yaw, row and flags must be in the player state before the duration and
// offset are computed, because those functions read them from there.
void Mantle_Start(pmove_t *pm, player_state_t *ps, MantleResults *mr)
{
    if (!s_mantleAnims)
        Mantle_RegisterAnims(Hunk_AllocXAnimPrecache);
    MantleState *ms = &ps->mantleState;
    ms->yaw = Vec3ToYaw(mr->dir);
    ms->timer = 0;
    // A hatch takes the 57 unit climb whatever its height. Other climbs have a ledge above the
    // start, as Mantle_CheckLedge refuses the rest, which Mantle_FindTransition depends on.
    ms->transIndex = (mr->flags & MANTLE_FLAG_HATCH) ? 0 : Mantle_FindTransition(mr->ledgePos[2] - mr->startPos[2]);
    ms->flags = mr->flags;
    if (PM_PlayerOrWeaponHasPerk(ps, PERK_FASTMANTLE))
        ms->flags |= MANTLE_FLAG_FAST;
    const int duration = Mantle_UpTime(ps) + Mantle_OverTime(ps);
    vec3_t offset;
    Mantle_OffsetAt(ps, duration, offset);
    // Works back from the end, so the animation lands exactly on the tested position and the
    // rounding to a table row is taken up at the start. An over climb to a ledge 40 up uses the 39
    // unit row: its offset is 47 forward and 39 - 18 = 21 up, the end is 31 past and 18 below the
    // ledge, so the origin becomes 39 below the ledge, 1 above where the player stood.
    Vec3Sub(mr->overPos, offset, ps->origin);
    ps->pm_flags |= PMF_MANTLE;
    if (mr->entityNum != 0 && mr->entityNum != ENTITYNUM_WORLD)
        ps->moverEntityNum = mr->entityNum;
    BG_AddPredictableEventToPlayerstate(EV_MANTLE, 0, ps);
    ps->eFlags |= EF_MANTLE;
    pm->mantleStarted = true;
    Vec3Copy(mr->overPos, pm->mantleEndPos);
    pm->mantleDuration = duration;
}

} // namespace

void Mantle_RegisterDvars()
{
    BG_RegisterDvarRows(s_mantleDvarRows, static_cast<int>(ARRAY_COUNT(s_mantleDvarRows)));
}

// Builds and checks the shared animation list once; later calls do nothing until
// Mantle_ClearAnims. The allocator supplies the list's memory.
void Mantle_RegisterAnims(void *(*allocator)(int size))
{
    if (s_mantleAnims)
        return;
    // The list is kept only once every climb moves as the table says.
    XAnim_s *anims = XAnimCreateAnimList("PLAYER_MANTLE", MANTLE_ANIM_COUNT, allocator);
    XAnimBlend(anims, MANTLE_ANIM_ROOT, s_mantleAnimNames[MANTLE_ANIM_ROOT], 1, MANTLE_ANIM_COUNT - 1, 0);
    for (unsigned int i = 1; i < MANTLE_ANIM_COUNT; ++i)
        XAnimCreate(anims, i, s_mantleAnimNames[i]);
    for (const MantleTransition &trans : s_mantleTrans) {
        const vec3_t up = {16.0f, 0.0f, trans.height};
        Mantle_CheckTranslation(anims, static_cast<unsigned int>(trans.upAnim), up);
    }
    const vec3_t over = {31.0f, 0.0f, -18.0f};
    for (unsigned int i = MANTLE_ANIM_OVER_HIGH; i <= MANTLE_ANIM_OVER_LOW; ++i)
        Mantle_CheckTranslation(anims, i, over);
    s_mantleAnims = anims;
}

// Gives the list back to the caller without freeing it. A climb still running is then cancelled by
// Mantle_Move, and the next Mantle_Start builds a new list.
XAnim_s *Mantle_ClearAnims()
{
    XAnim_s *anims = s_mantleAnims;
    s_mantleAnims = nullptr;
    return anims;
}

const XAnim_s *Mantle_GetAnims()
{
    return s_mantleAnims;
}

// Returns the row nearest in height. Only a strictly smaller difference wins, so a tie goes to the
// taller climb: 54 is 3 away from both 57 and 51 and gives row 0. Heights above 57 also give row
// 0.
int Mantle_FindTransition(float height)
{
    ASSERT(height > 0.0f);
    int best = 0;
    for (int row = 1; row < MANTLE_UP_COUNT; ++row)
        if (std::fabs(s_mantleTrans[row].height - height) < std::fabs(s_mantleTrans[best].height - height))
            best = row;
    return best;
}

void Mantle_ClearHintFlags(player_state_t *ps)
{
    ps->mantleState.flags &= ~(MANTLE_FLAG_AVAILABLE | MANTLE_FLAG_MOUNT_AVAILABLE);
}

// Runs the search for a climb or mount spot. The hints are cleared before the state tests, so a
// player who dies, crouches or is already climbing does not keep an old one.
void Mantle_Check(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    Mantle_DebugPrint("====== Mantle Debug ======");
    ps->mantleState.flags &= ~MANTLE_FLAG_DONE;
    ps->mountAvailable = 0;
    if (!Dvar_GetBool(mantle_enable)) {
        Mantle_DebugPrint("Mantle Failed: Not enabled");
        return;
    }
    Mantle_ClearHintFlags(ps);
    if (ps->pm_type >= PM_DEAD) {
        Mantle_DebugPrint("Mantle Failed: Player is dead");
        return;
    }
    if (ps->pm_flags & PMF_MANTLE) {
        Mantle_DebugPrint("Mantle Failed: Player already mantling");
        return;
    }
    if (ps->eFlags & (EF_CROUCHING | EF_PRONE)) {
        // A prone player cannot climb but may still get a bipod spot, so this comes before the
        // refusal.
        if ((ps->eFlags & EF_PRONE) && Dvar_GetBool(prone_bipod_enable))
            Mantle_CheckBipod(pm);
        Mantle_DebugPrint("Mantle Failed: Player not standing");
        return;
    }
    if (Com_SessionMode_IsZombiesGame() && Mantle_CheckHatch(pm))
        return;
    MantleResults mr = {};
    int surfaceFlags = 0;
    if (!Mantle_SurfaceProbe(pm, &mr, &surfaceFlags))
        return;
    Vec3Copy(ps->origin, mr.startPos);
    // A surface marked for both is climbed over, not onto.
    if (surfaceFlags & SURF_MANTLE_OVER)
        mr.flags |= MANTLE_FLAG_OVER;
    else if (surfaceFlags & SURF_MANTLE_ON)
        mr.flags |= MANTLE_FLAG_ON;
    if (surfaceFlags & SURF_MOUNT)
        mr.flags |= MANTLE_FLAG_MOUNT;
    // The highest try comes first, and lower ones help under an overhang. With a ledge at 30 and
    // an overhang at 85, the 30 unit box at 60 reaches 90 and is blocked, while at 40 it reaches
    // 70, passes and drops onto the ledge.
    for (float height : {60.0f, 40.0f, 20.0f})
        if (Mantle_CheckLedge(pm, pml, &mr, height))
            return;
}

// Advances a running climb by one movement step and ends it when the time is up. If mantling is
// switched off or the list is gone, the climb is cancelled and the player stays where it had got
// to.
void Mantle_Move(pmove_t *pm, player_state_t *ps, pml_t *pml)
{
    MantleState *ms = &ps->mantleState;
    ms->flags &= ~MANTLE_FLAG_AVAILABLE;
    if (!Dvar_GetBool(mantle_enable) || !s_mantleAnims) {
        ps->pm_flags &= ~PMF_MANTLE;
        ps->eFlags &= ~EF_MANTLE;
        pm->mantleStarted = false;
        return;
    }
    ps->moverTimestamp = pm->cmd.serverTime;
    if (ms->flags & MANTLE_FLAG_CROUCH)
        BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_CROUCH, 0, ps);
    const int upTime = Mantle_UpTime(ps);
    const int duration = upTime + Mantle_OverTime(ps);
    const int oldTimer = ms->timer;
    // Held at the duration, since Mantle_OffsetAt accepts nothing beyond it. At 790 of 800 ms, a
    // 16 ms step ends at 800 and counts as 10 ms.
    ms->timer = ms->timer + pml->msec > duration ? duration : ms->timer + pml->msec;
    const int anim = ms->timer <= upTime ? Mantle_Transition(ps).upAnim : Mantle_Transition(ps).overAnim;
    // The list's entries 1 to 10 become move types 9 to 18.
    BG_PlayMoveTypeAnim(pm, 0, anim + MANTLE_MOVE_TYPE_BASE, 1);
    vec3_t before, after, moved;
    Mantle_OffsetAt(ps, oldTimer, before);
    Mantle_OffsetAt(ps, ms->timer, after);
    Vec3Sub(after, before, moved);
    // Adds only the difference between the two offsets and does not set an absolute position, so a
    // shift of the origin from elsewhere during the climb is kept.
    Vec3Add(ps->origin, moved, ps->origin);
    // A step without elapsed time moves nothing and keeps the velocity.
    if (ms->timer > oldTimer)
        Vec3Scale(moved, 1000.0f / static_cast<float>(ms->timer - oldTimer), ps->velocity);
    if (ms->timer < duration)
        return;
    ps->pm_flags &= ~PMF_MANTLE;
    // A climb onto a ledge ends at rest, so the player does not slide on across it. An over climb
    // keeps the speed of its last step.
    if (Dvar_GetBool(mantle_adjustment_tu) && (ms->flags & MANTLE_FLAG_ON))
        Vec3Clear(ps->velocity);
    pm->mantleStarted = false;
    if (ms->flags & MANTLE_FLAG_OVER)
        BG_RunAnimScriptEvent(pm, ANIM_ET_JUMP_OVER, 0, 1, &pml->holdrand);
    if (ms->flags & MANTLE_FLAG_STAND) {
        BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_STAND, 0, ps);
        ps->eFlags &= ~EF_MANTLE;
    }
    ms->flags |= MANTLE_FLAG_DONE;
}

// Keeps the view within the cap to either side of the climb's yaw. With yaw 90, view 170 and cap
// 60, delta is -80 and its excess -20; the view becomes 150 and delta_angles turns by the same
// -20, so the two stay in step.
void Mantle_CapViewYaw(player_state_t *ps)
{
    if (!Dvar_GetBool(mantle_enable))
        return;
    const float cap = Dvar_GetFloat(mantle_view_yawcap);
    float delta = AngleDelta(ps->mantleState.yaw, ps->viewangles[1]);
    if (delta >= -cap && delta <= cap)
        return;
    delta += delta < -cap ? cap : -cap;
    ps->delta_angles[1] += delta;
    ps->viewangles[1] = AngleNormalize360(ps->mantleState.yaw + (delta > 0.0f ? -cap : cap));
}

// During a climb exactly one of this and Mantle_IsWeaponUsable is true; outside a climb both are
// false, so neither may be read as the opposite of the other.
bool Mantle_IsWeaponLowered(const player_state_t *ps)
{
    return (ps->pm_flags & PMF_MANTLE) && Dvar_GetBool(mantle_enable) && !(ps->mantleState.flags & MANTLE_FLAG_KEEP_WEAPON);
}

bool Mantle_IsWeaponUsable(const player_state_t *ps)
{
    return (ps->pm_flags & PMF_MANTLE) && (!Dvar_GetBool(mantle_enable) || (ps->mantleState.flags & MANTLE_FLAG_KEEP_WEAPON));
}

bool Mantle_PlaysWeaponAnim(const player_state_t *ps)
{
    // Compares the height of the chosen row, not of the real ledge. With the default of 32, a
    // ledge at 31 falls to the 33 unit row and plays the animation, while one at 29 falls to the
    // 27 unit row and does not.
    return Dvar_GetFloat(mantle_weapon_anim_height) < Mantle_Transition(ps).height;
}

int Mantle_GetDuration(const player_state_t *ps)
{
    return Mantle_UpTime(ps) + Mantle_OverTime(ps);
}

// Runs from 0 to 1, as the timer is held at the duration. The division is defined because the up
// time is at least 1 ms.
float Mantle_GetFraction(const player_state_t *ps)
{
    const int duration = Mantle_GetDuration(ps);
    ASSERT(duration > 0);
    return static_cast<float>(ps->mantleState.timer) / static_cast<float>(duration);
}

// Shared by the ledge and bipod checks through Mantle_CanMountHere. The weapon must be in none of
// the listed states and have a round in the clip, and the player must not be on a turret or in one
// of the blocking movements.
bool Mantle_CanMountWeapon(const player_state_t *ps)
{
    const int state = ps->weaponstate;
    if ((state >= 1 && state <= 5) || (state >= 11 && state <= 34) || (state >= 36 && state <= 38) ||
        (state >= 44 && state <= 46) || (ps->eFlags & EF_TURRET))
        return false;
    if (BG_GetAmmoInClip(ps, ps->weapon) <= 0)
        return false;
    int blocking = PMF_MANTLE | PMF_LADDER | PMF_LADDER_FALL | PMF_JUMPING | PMF_SPRINTING | PMF_MELEE_CHARGE;
    // For a prone player the jumping bit does not stand in the way of a mount; the other movements
    // still do.
    if (ps->pm_flags & PMF_PRONE)
        blocking &= ~PMF_JUMPING;
    return !(ps->pm_flags & blocking);
}
