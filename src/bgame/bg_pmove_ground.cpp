// Ground contact, friction, acceleration and the speed scales: the building blocks of every
// movement mode.
#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_slidemove.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

// Works out what the player stands in and on, and turns it into speed loss, push and speed
// factors. PM_GroundTrace sweeps the player's box slightly downward and leaves the contact in pml
// (groundTrace, groundPlane, almostGroundPlane, walking) and in ps->groundEntityNum; friction and
// slick acceleration read these results, so they are only as fresh as the last ground trace.
// PM_SetWaterLevel stores waterLevel, which friction, the surface type and the walk scale use in
// the same way. The scale functions change no state: they multiply stance, weapon, water and input
// factors into one number.
enum : int {
    WATER_LEVEL_COUNT = 7,
    WATER_LEVEL_SWIMMING = 4,
    WATER_LEVEL_WAIST = 2,
    WATER_PROBE_RANGE = 200,
    SURFACE_TYPE_COUNT = 32,
    // The fixed depth of level 3, whatever the standing view height.
    WATER_DEPTH_LEVEL3 = 38,
    PLAYER_HALF_WIDTH = 15,
};

// ---- water ----

void PM_SetWaterLevel(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ps->waterLevel = PM_GetWaterLevelForHeight(ps, CM_GetWaterHeight(ps->origin, WATER_PROBE_RANGE, -WATER_PROBE_RANGE));
}

// Grades the depth of the origin below the water surface from 0 to 6, testing the deepest level
// first so that the first match wins. With a standing view height of 60, level 6 starts at depth
// 60, 5 at 54, 4 at 45, 3 at 38, 2 at 24 and 1 at 3 when no shallow height is set. An origin above
// the surface gives a negative depth and so level 0.
int PM_GetWaterLevelForHeight(const player_state_t *ps, float waterHeight)
{
    if (waterHeight == CM_NO_WATER_HEIGHT)
        return 0;
    const float standing = static_cast<float>(Dvar_GetInt(player_standingViewHeight));
    const float shallowSetting = Dvar_GetFloat(tu6_player_shallowWaterHeight);
    // A setting of zero or less means "not set" and falls back to a twentieth of the standing view
    // height.
    const float shallow = shallowSetting > 0.0f ? shallowSetting : standing * 0.05f;
    const float depth = waterHeight - ps->origin[2];
    if (depth >= standing)
        return 6;
    if (depth >= standing * 0.9f)
        return 5;
    if (depth >= standing * 0.75f)
        return 4;
    if (depth >= static_cast<float>(WATER_DEPTH_LEVEL3))
        return 3;
    if (depth >= standing * 0.4f)
        return 2;
    if (depth >= shallow)
        return 1;
    return 0;
}

// ---- the ground probe ----

static int PM_SurfaceTypeOfFlags(int sflags)
{
    return (sflags >> SURF_TYPE_SHIFT) & SURF_TYPE_MASK;
}

bool PM_TraceWalkable(const TraceResults *trace)
{
    // A normal with z of 0.7 belongs to a slope of about 45.6 degrees, so steeper planes count as
    // floor only when the trace itself marks them walkable.
    return trace->walkable || trace->normal[2] >= 0.7f;
}

int PM_GroundSurfaceType(const player_state_t *ps, const pml_t *pml)
{
    // The no-steps mark is tested before water, so such a surface gives type 0 even when the
    // player stands in water. ps may be null, in which case water is ignored.
    if (pml->groundTrace.sflags & SURF_NOSTEPS)
        return 0;
    if (ps && ps->waterLevel)
        return SURF_TYPE_WATER;
    const int iSurfType = PM_SurfaceTypeOfFlags(pml->groundTrace.sflags);
    // The surface flags come from the map: a type outside the table counts as the default one.
    if (iSurfType >= SURFACE_TYPE_COUNT)
        return 0;
    ASSERT((iSurfType >= 0 && iSurfType < 32));
    return iSurfType;
}

// A downward sweep of the player's box: the convex-shape probe in collision mode 1.
static void PM_GroundProbe(pmove_t *pm, TraceResults *trace, const vec3_t start, const vec3_t end)
{
    player_state_t *ps = pm->ps;
    if (Dvar_GetInt(phys_player_collision_mode) == 1) {
        float hitFraction = 1.0f;
        // The sweep leaves out the player's own entity number. hitFraction is only a place for the
        // call to write to; callers take the result from the trace record.
        GjkCollision_GroundTrace(pm->playerCollision, trace, start, end, pm->mins, pm->maxs, ps->clientNum,
                                 pm->tracemask, &hitFraction);
        return;
    }
    PM_playerTrace(pm, trace, start, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
}

// Probes from the origin down by depth.
static void PM_GroundProbeDown(pmove_t *pm, TraceResults *trace, float depth)
{
    vec3_t end;
    Vec3Copy(pm->ps->origin, end);
    end[2] -= depth;
    PM_GroundProbe(pm, trace, pm->ps->origin, end);
}

// A slick surface starts a slide (crouched), leaving it ends the slide; the server also announces
// both with the surface's sound class.
static void PM_UpdateSlide(pmove_t *pm, pml_t *pml)
{
    // Works from pml->groundTrace, so that must already hold the new probe. slideTime doubles as
    // the "slide announced" mark: the start events fire only while it is zero and the stop events
    // only while it is not, which gives one of each per slide although this runs at every ground
    // trace.
    player_state_t *ps = pm->ps;
    if (pml->groundTrace.sflags & SURF_SLICK) {
        ps->pm_flags |= PMF_SLIDING;
        if (ps->slideTime == 0) {
            ps->slideTime = pm->cmd.serverTime;
            PM_AddEvent(ps, EV_STANCE_FORCE_CROUCH);
            if (pm->handler == PMOVE_HANDLER_SERVER)
                BG_AddPredictableEventToPlayerstate(EV_SLIDE_START, PM_DtpSurfaceClass(pm, pml), ps);
        }
        return;
    }
    ps->pm_flags &= ~PMF_SLIDING;
    if (ps->slideTime) {
        ps->slideTime = 0;
        PM_AddEvent(ps, EV_STANCE_FORCE_STAND);
        if (pm->handler == PMOVE_HANDLER_SERVER)
            BG_AddPredictableEventToPlayerstate(EV_SLIDE_STOP, PM_DtpSurfaceClass(pm, pml), ps);
    }
}

static void PM_PlayJumpAnim(pmove_t *pm, pml_t *pml)
{
    // A dive keeps its own animation, so leaving the ground during one does not start the jump.
    if (!(pm->ps->pm_flags & PMF_DIVING))
        BG_RunAnimScriptEvent(pm, ANIM_ET_JUMP, 0, 0, &pml->holdrand);
}

// Frees a player whose box is wholly in solid by trying the 26 neighbouring points one unit away,
// straight up first and the full diagonals last, and taking the first that fits. On success the
// origin has moved and trace holds a new downward sweep, with which the caller carries on. On
// failure the contact flags are cleared and the caller must stop.
bool PM_CorrectAllSolid(TraceResults *trace, pmove_t *pm, pml_t *pml)
{
    static const int8_t nudges[26][3] = {
        {0, 0, 1},   {-1, 0, 1},  {0, -1, 1},  {1, 0, 1},   {0, 1, 1},    {-1, 0, 0},  {0, -1, 0},
        {1, 0, 0},   {0, 1, 0},   {0, 0, -1},  {-1, 0, -1}, {0, -1, -1},  {1, 0, -1},  {0, 1, -1},
        {-1, -1, 1}, {1, -1, 1},  {1, 1, 1},   {-1, 1, 1},  {-1, -1, 0},  {1, -1, 0},  {1, 1, 0},
        {-1, 1, 0},  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    };
    player_state_t *ps = pm->ps;
    for (const int8_t *nudge : nudges) {
        vec3_t point;
        for (int i = 0; i < 3; ++i)
            point[i] = ps->origin[i] + static_cast<float>(nudge[i]);
        // Start and end are the same point, so this sweep only asks whether the box fits there.
        PM_playerTrace(pm, trace, point, pm->mins, pm->maxs, point, ps->clientNum, pm->tracemask);
        if (trace->allsolid)
            continue;
        Vec3Copy(point, ps->origin);
        vec3_t end;
        Vec3Copy(point, end);
        // After an upward nudge of 1, a drop of 1.25 ends 0.25 below the old origin, the usual
        // depth of the ground probe. A fraction of 0.8 then means a fall of 1.0, which puts the
        // player back at his old height.
        end[2] -= 1.25f;
        PM_playerTrace(pm, trace, point, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
        pml->groundTrace = *trace;
        for (int i = 0; i < 3; ++i)
            ps->origin[i] = point[i] + trace->fraction * (end[i] - point[i]);
        return true;
    }
    // trace still holds the last nudge tried, so the entity recorded here is the one that blocked
    // that nudge.
    ps->groundEntityNum = Trace_GetEntityHitId(trace);
    pml->groundPlane = 0;
    pml->almostGroundPlane = 0;
    pml->walking = 0;
    Jump_ClearState(ps);
    return false;
}

// Handles a ground probe that hit nothing. It has to look at the old groundEntityNum before
// clearing it: only a player who was on the ground a moment ago can start the jump animation, and
// the next miss takes the airborne branch, so the animation is not restarted while he falls.
void PM_GroundTraceMissed(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    TraceResults trace;
    if (ps->groundEntityNum == ENTITYNUM_NONE) {
        PM_GroundProbeDown(pm, &trace, 1.0f);
        pml->almostGroundPlane = trace.fraction != 1.0f;
    } else {
        // Just left the ground: within a unit is almost ground, farther is a fall.
        PM_GroundProbeDown(pm, &trace, 64.0f);
        if (trace.fraction < 1.0f) {
            // The probe is 64 units long, so 1/64 of it is one unit. A step down of 16 units gives
            // a fraction of 0.25 and counts as a fall.
            pml->almostGroundPlane = trace.fraction < 1.0f / 64.0f;
            if (!pml->almostGroundPlane)
                PM_PlayJumpAnim(pm, pml);
        } else {
            PM_PlayJumpAnim(pm, pml);
            pml->almostGroundPlane = 0;
        }
    }
    ps->groundEntityNum = ENTITYNUM_NONE;
    pml->groundPlane = 0;
    pml->walking = 0;
}

// A probe that starts in solid is tried again from just below the origin; true when it still
// starts in solid, which puts the player on what he is in.
static bool PM_GroundTraceStartedInSolid(pmove_t *pm, pml_t *pml, TraceResults *trace, const vec3_t end)
{
    player_state_t *ps = pm->ps;
    vec3_t start;
    Vec3Copy(ps->origin, start);
    // The first probe usually starts 0.25 above the origin, where a low ceiling can already touch
    // the box; starting a hair below the origin avoids that. When the retry is clear, trace and
    // groundTrace hold its result and the caller goes on with it.
    start[2] -= 0.001f;
    PM_GroundProbe(pm, trace, start, end);
    pml->groundTrace = *trace;
    if (!trace->startsolid)
        return false;
    ps->groundEntityNum = Trace_GetEntityHitId(trace);
    pml->groundPlane = 1;
    pml->almostGroundPlane = 1;
    // Here only the trace's own mark decides walking: neither the slope test nor canStandOn is
    // consulted, and no landing is played.
    pml->walking = trace->walkable;
    return true;
}

// Moving up and away from the ground faster than it allows: the player leaves it.
static bool PM_GroundTraceKickedOff(pmove_t *pm, pml_t *pml, const TraceResults *trace)
{
    player_state_t *ps = pm->ps;
    // Running up a slope also gives upward velocity, but along the plane, so its dot product with
    // the normal stays near zero and the player keeps his footing. A jump at 200 from flat ground
    // gives 200, well past the limit of 10. Players standing on an entity other than the world are
    // never released here, nor are those on a ladder.
    if (Dvar_GetInt(phys_player_collision_mode) == 1 || (ps->pm_flags & PMF_LADDER) || ps->velocity[2] <= 0.0f ||
        Vec3Dot(ps->velocity, trace->normal) <= 10.0f ||
        (ps->groundEntityNum != ENTITYNUM_NONE && ps->groundEntityNum != ENTITYNUM_WORLD))
        return false;
    TraceResults below;
    PM_GroundProbeDown(pm, &below, 32.0f);
    // The jump animation needs 32 units of free space below, so small hops off the ground do not
    // trigger it.
    if (below.fraction == 1.0f)
        PM_PlayJumpAnim(pm, pml);
    pml->almostGroundPlane = 0;
    pml->groundPlane = 0;
    pml->walking = 0;
    ps->groundEntityNum = ENTITYNUM_NONE;
    return true;
}

// Finds the ground for this step and sets every contact field. The checks run from special to
// ordinary: stuck in solid, nothing below, moving away, too steep, and finally standing. Each of
// the earlier outcomes returns with its own complete set of flags.
void PM_GroundTrace(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ps->groundSurfaceType = 0;
    vec3_t start;
    vec3_t end;
    Vec3Copy(ps->origin, start);
    Vec3Copy(ps->origin, end);
    if (ps->eFlags & EF_TURRET) {
        end[2] -= 1.0f;
    } else {
        // Starting a quarter unit up and ending a quarter unit down tolerates small errors in the
        // resting height. On a turret the sweep runs from the origin itself down one unit.
        start[2] += 0.25f;
        end[2] -= 0.25f;
    }
    TraceResults trace;
    PM_GroundProbe(pm, &trace, start, end);
    // Stored before PM_UpdateSlide, which reads the surface from pml and not from the local trace.
    pml->groundTrace = trace;
    ps->groundSurfaceType = PM_SurfaceTypeOfFlags(trace.sflags);
    PM_UpdateSlide(pm, pml);
    if (trace.allsolid && !PM_CorrectAllSolid(&trace, pm, pml))
        return;
    if (trace.startsolid && PM_GroundTraceStartedInSolid(pm, pml, &trace, end))
        return;
    const pmoveHandler_t *handler = &pmoveHandlers[pm->handler];
    bool walkable = PM_TraceWalkable(&trace);
    // The side may refuse an entity as footing however flat it is; a null slot leaves the slope
    // test's answer alone.
    if (handler->canStandOn && !handler->canStandOn(pm->localClientNum, Trace_GetEntityHitId(&trace)))
        walkable = false;
    if (trace.fraction == 1.0f) {
        PM_GroundTraceMissed(pm, pml);
        return;
    }
    ASSERT((trace.normal[0] || trace.normal[1] || trace.normal[2]));
    // Checked before the floor is accepted; otherwise a player rising off flat ground would be put
    // back on it while still within a quarter unit.
    if (PM_GroundTraceKickedOff(pm, pml, &trace))
        return;
    if (!walkable) {
        // Too steep to stand on: groundPlane stays 1 because there is contact, while walking is 0.
        // Clearing the ground entity makes the next walkable contact count as a landing.
        ps->groundEntityNum = ENTITYNUM_NONE;
        pml->groundPlane = 1;
        pml->almostGroundPlane = 1;
        pml->walking = 0;
        Jump_ClearState(ps);
        return;
    }
    pml->groundPlane = 1;
    pml->almostGroundPlane = 1;
    pml->walking = 1;
    // An empty ground entity means the player was in the air until now. This must come before the
    // assignment below, which would hide the landing.
    if (ps->groundEntityNum == ENTITYNUM_NONE)
        PM_CrashLand(pm, pml);
    ps->groundEntityNum = Trace_GetEntityHitId(&trace);
    PM_AddTouchEnt(pm, ps->groundEntityNum);
}

// ---- friction and acceleration ----

static bool PM_GroundIsSlick(const pml_t *pml)
{
    return (pml->groundTrace.sflags & SURF_SLICK) != 0;
}

// The weapon timer of the melee swing of the gun in use.
static int PM_MeleeTimer(const player_state_t *ps)
{
    // The range test relies on the melee states being numbered consecutively from INIT to END.
    if (ps->weaponstate >= WEAPON_MELEE_INIT && ps->weaponstate <= WEAPON_MELEE_END)
        return ps->weaponTime;
    return ps->weaponDelayLeft;
}

// Returns how much speed to take off during a melee charge. When the present speed would carry the
// player past the target before the charge time runs out, the result is the whole excess at once,
// not a rate per second; otherwise a constant loss from the setting applies. A missing target, a
// swing timer still running or a null getEntityOrigin also leads to the constant loss.
float PM_MeleeChargeFriction(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const pmoveHandler_t *handler = &pmoveHandlers[pm->handler];
    vec3_t target;
    vec3_t targetAngles;
    if (Dvar_GetBool(player_meleeCalcSpeedFromTarget) && ps->meleeChargeEnt != ENTITYNUM_NONE &&
        PM_MeleeTimer(ps) <= 0 && ps->meleeChargeTime > 0 && handler->getEntityOrigin &&
        handler->getEntityOrigin(pm->localClientNum, ps->meleeChargeEnt, target, targetAngles)) {
        const float dx = target[0] - ps->origin[0];
        const float dy = target[1] - ps->origin[1];
        // Horizontal distance only, less half the player's width so that he stops short of the
        // target's centre.
        const float dist = std::sqrt(dx * dx + dy * dy) - static_cast<float>(PLAYER_HALF_WIDTH);
        const float speed = std::sqrt(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
        const float seconds = static_cast<float>(ps->meleeChargeTime) * 0.001f;
        // The drop that makes the player arrive at the target.
        if (dist < speed * seconds)
            return speed - dist / seconds;
    }
    return Dvar_GetFloat(player_meleeChargeFriction) * pml->frametime;
}

// The ground part of the friction: normal ground, or a slick surface.
static float PM_GroundFrictionDrop(pmove_t *pm, player_state_t *ps, pml_t *pml, float speed)
{
    // From level 2 up the ground gives no grip, and only the water term in PM_Friction slows the
    // player.
    if (ps->waterLevel > 1)
        return 0.0f;
    if (PM_GroundIsSlick(pml))
        return Dvar_GetFloat(player_sliding_friction) * speed * pml->frametime;
    if (!pml->walking || (ps->pm_flags & (PMF_TIME_KNOCKBACK | PMF_ICE)))
        return 0.0f;
    // Below stopspeed the loss no longer shrinks with the speed, so the player really stops
    // instead of creeping. With stopspeed 100, friction 5 and a 0.05 second step, speed 200 loses
    // 50, while speed 20 loses up to 25 and ends at zero.
    float control = std::max(speed, Dvar_GetFloat(stopspeed));
    // A hard landing takes precedence over the jump's scale; the two are not combined. The dive
    // scale multiplies whichever was applied.
    if (ps->pm_flags & PMF_TIME_HARDLANDING)
        control *= 0.3f;
    else if (ps->pm_flags & PMF_JUMPING)
        control *= Jump_GetFrictionScale(ps);
    if (ps->pm_flags & PMF_DIVING)
        control *= PM_DtpSlideFrictionScale(pm, ps);
    return control * BG_GetFriction() * pml->frametime;
}

static float PM_WaterFrictionFactor(int waterLevel)
{
    static const float levelFactors[WATER_LEVEL_COUNT] = {0.0f, 1.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f};
    // The waist level takes its factor from the setting, so its table entry is not used. The clamp
    // keeps other levels inside the table.
    if (waterLevel == WATER_LEVEL_WAIST)
        return Dvar_GetFloat(player_waistWaterFrictionScale);
    return levelFactors[std::clamp(waterLevel, 0, WATER_LEVEL_COUNT - 1)];
}

// Adds up the losses for this step and shortens the velocity without turning it. While walking,
// the speed is measured horizontally, yet the resulting ratio scales all three components.
void PM_Friction(pmove_t *pm, player_state_t *ps, pml_t *pml)
{
    vec3_t vec;
    Vec3Copy(ps->velocity, vec);
    if (pml->walking)
        vec[2] = 0.0f;
    const float speed = Vec3Length(vec);
    // Below one unit per second everything is cleared, vertical speed included, which also keeps
    // the later division by speed well defined.
    if (speed < 1.0f) {
        Vec3Clear(ps->velocity);
        return;
    }
    float drop = 0.0f;
    if (ps->pm_flags & PMF_MELEE_CHARGE) {
        if (!Dvar_GetBool(player_meleeVRN4ChargeMovement)) {
            ASSERT((ps->meleeChargeTime > 0));
            // Spreads the remaining speed evenly over the remaining charge time: 200 with 400 ms
            // left loses 25 in a 50 ms step. The time must be above zero, since it is the divisor.
            drop = speed / (static_cast<float>(ps->meleeChargeTime) * 0.001f) * pml->frametime;
        } else {
            drop = PM_MeleeChargeFriction(pm, pml);
        }
    } else {
        drop = PM_GroundFrictionDrop(pm, ps, pml, speed);
    }
    // Water friction comes on top of the ground or charge loss, but only for a player who is
    // walking; one who floats gets none here.
    if (ps->waterLevel && pml->walking)
        drop += BG_GetFriction() * speed * PM_WaterFrictionFactor(ps->waterLevel) * pml->frametime;
    if (ps->pm_type == PM_SPECTATOR)
        drop += speed * 5.0f * pml->frametime;
    // A drop larger than the speed must end at zero, or the velocity would reverse.
    const float newspeed = std::max(speed - drop, 0.0f);
    Vec3Scale(ps->velocity, newspeed / speed, ps->velocity);
}

void PM_Accelerate(player_state_t *ps, const vec3_t wishdir, pml_t *pml, float wishspeed, float accel)
{
    if (!(ps->pm_flags & PMF_LADDER)) {
        const float addspeed = wishspeed - Vec3Dot(ps->velocity, wishdir);
        if (addspeed <= 0.0f)
            return;
        float accelspeed = pml->frametime * accel * std::max(wishspeed, Dvar_GetFloat(stopspeed));
        if (accelspeed > addspeed)
            accelspeed = addspeed;
        Vec3Mad(ps->velocity, accelspeed, wishdir, ps->velocity);
        return;
    }
    // On a ladder the velocity is pulled straight toward the wanted one, so sideways and surplus
    // speed is lost too. The step is limited to the remaining difference so it cannot overshoot,
    // and a wishspeed of zero changes nothing.
    vec3_t push;
    Vec3Scale(wishdir, wishspeed, push);
    Vec3Sub(push, ps->velocity, push);
    vec3_t pushDir;
    const float pushLen = Vec3NormalizeTo(push, pushDir);
    const float accelspeed = std::min(pml->frametime * accel * wishspeed, pushLen);
    Vec3Mad(ps->velocity, accelspeed, pushDir, ps->velocity);
}

void PM_SlickAccelerate(pml_t *pml, player_state_t *ps)
{
    const bool slick = PM_GroundIsSlick(pml);
    // Ice is a state of the player and not of the surface, so it also needs a ground trace that
    // hit something.
    if (!slick && (!(ps->pm_flags & PMF_ICE) || pml->groundTrace.fraction == 1.0f))
        return;
    vec3_t flat;
    // The horizontal part of a slope's normal points downhill, which gives the direction of the
    // slide.
    Vec3Set(flat, pml->groundTrace.normal[0], pml->groundTrace.normal[1], 0.0f);
    Vec3Normalize(flat);
    if (slick) {
        PM_Accelerate(ps, flat, pml, Dvar_GetFloat(player_sliding_wishspeed), 2.0f);
    } else {
        const float invspeed = Dvar_GetFloat(player_slick_invspeed);
        vec3_t dir;
        // On ice, two parts downhill are mixed with one part of the present motion, so the player
        // keeps drifting his own way. The result is not normalised: with velocity equal to
        // invspeed straight downhill its length is about 1, and at rest about 0.67.
        dir[0] = (flat[0] * 2.0f + ps->velocity[0] / invspeed) * 0.333f;
        dir[1] = (flat[1] * 2.0f + ps->velocity[1] / invspeed) * 0.333f;
        dir[2] = 0.0f;
        PM_Accelerate(ps, dir, pml, Dvar_GetFloat(player_slick_wishspeed), Dvar_GetFloat(player_slick_accel));
    }
    // The cap applies to the whole velocity, vertical part included, whatever it was gained from.
    const float cap = Dvar_GetFloat(player_sliding_velocity_cap);
    const float length = Vec3Length(ps->velocity);
    if (length > cap)
        Vec3Scale(ps->velocity, cap / length, ps->velocity);
}

// ---- speed scales ----

// speed * the larger deflection / the deflection's length, in units of a full deflection.
static float PM_DeflectionScale(const player_state_t *ps, float largest, float length)
{
    // Multiplied by the command's length, this gives speed * largest / 127, so diagonals are no
    // faster than straight moves. Forward and right both at 127 have length 179.6; at speed 190
    // the scale is 1.058, and the product is 190 again. length must not be zero, so callers return
    // early on an empty command.
    return static_cast<float>(ps->speed) * largest / (length * 127.0f);
}

static bool PM_IsSlowWalkOrLean(const player_state_t *ps)
{
    return (ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f;
}

float PM_CmdScale(const player_state_t *ps, const user_cmd_t *cmd)
{
    const int forward = cmd->forwardmove;
    const int right = cmd->rightmove;
    const int largest = std::max(std::abs(forward), std::abs(right));
    if (!largest)
        return 0.0f;
    float scale = PM_DeflectionScale(ps, static_cast<float>(largest),
                                     std::sqrt(static_cast<float>(forward * forward + right * right)));
    if (PM_IsSlowWalkOrLean(ps) || (ps->pm_flags & PMF_DIVING))
        scale *= 0.4f;
    if (ps->pm_type == PM_NOCLIP)
        scale *= 3.0f;
    else if (ps->pm_type == PM_UFO)
        scale *= 6.0f;
    else if (ps->pm_type == PM_SPECTATOR)
        scale *= Dvar_GetFloat(player_spectateSpeedScale);
    return scale;
}

// Takes the up axis as well, so climbing while moving forward does not add speed. Unlike
// PM_CmdScale, it takes the UFO factor from a setting and has no dive reduction.
float PM_CmdScale3D(const player_state_t *ps, float forward, float right, float up)
{
    const float largest = std::max(std::max(std::fabs(forward), std::fabs(right)), std::fabs(up));
    if (largest == 0.0f)
        return 0.0f;
    float scale = PM_DeflectionScale(ps, largest, std::sqrt(forward * forward + right * right + up * up));
    if (PM_IsSlowWalkOrLean(ps))
        scale *= 0.4f;
    if (ps->pm_type == PM_UFO)
        scale *= Dvar_GetFloat(cg_ufo_scaler);
    else if (ps->pm_type == PM_NOCLIP)
        scale *= 3.0f;
    else if (ps->pm_type == PM_SPECTATOR)
        scale *= Dvar_GetFloat(player_spectateSpeedScale);
    return scale;
}

bool PM_PlayerOrWeaponHasPerk(const player_state_t *ps, int perkIndex)
{
    return BG_HasPerk(ps->perks, perkIndex) || BG_WeaponHasPerk(ps->weapon, perkIndex);
}

// The factors of stance, water, the zombies perk, the weapon, the script and shell shock.
static float PM_CmdScaleWalkFactors(pmove_t *pm, bool proneAim)
{
    const player_state_t *ps = pm->ps;
    float scale = 1.0f;
    if (ps->pm_type == PM_NOCLIP) {
        scale *= 3.0f;
    } else if (ps->pm_type == PM_UFO) {
        scale *= 6.0f;
    } else {
        scale *= PM_GetStanceSpeedScale(pm);
        if (ps->waterLevel)
            scale *= 1.0f - static_cast<float>(ps->waterLevel) * 0.33333334f * 0.39999998f;
    }
    if (Com_SessionMode_IsZombiesGame() && PM_PlayerOrWeaponHasPerk(ps, PERK_NONAME)) {
        if (ps->pm_flags & PMF_SPRINTING)
            scale *= Dvar_GetFloat(player_zombieSprintSpeedScale);
        else
            scale *= Dvar_GetFloat(player_zombieSpeedScale);
    }
    scale *= PM_WalkWeaponScale(pm, proneAim);
    scale *= ps->moveSpeedScaleMultiplier;
    if (ps->pm_flags & PMF_SHELLSHOCKED) {
        if (const shellshock_parms_t *shock = BG_GetPlayerShellshockParms(ps))
            scale *= shock->lookControl.speedScale;
    }
    return scale;
}

float PM_WalkWeaponScale(pmove_t *pm, bool proneAim)
{
    const player_state_t *ps = pm->ps;
    if (BG_GetWeaponIndex(ps->weapon) == 0)
        return 1.0f;
    // A weapon whose move scale is zero or less falls back to its aiming scale, so it does not
    // stop the player.
    if (BG_GetWeaponMoveSpeedScale(ps->weapon) <= 0.0f || (ps->pm_flags & PMF_WALKING) || proneAim)
        return BG_GetAdsMoveSpeedScale(ps->weapon);
    return PM_GetWeaponMoveSpeedScale(pm, ps->weapon);
}

// The back and strafe settings change only the larger deflection; the length below uses the raw
// values. With a back scale of 0.7, full backward input gives 88.9 / 127, or 0.7 of the speed. A
// full forward diagonal still moves at full speed while the strafe scale is at most 1, because the
// forward part stays the largest.
float PM_CmdScaleWalk(pmove_t *pm, const user_cmd_t *cmd)
{
    const player_state_t *ps = pm->ps;
    const bool proneAim = (ps->pm_flags & PMF_PRONE) && ps->fWeaponPosFrac > 0.0f;
    const int forward = cmd->forwardmove;
    const int right = cmd->rightmove;
    float forwardScaled = static_cast<float>(std::abs(forward));
    if (forward < 0)
        forwardScaled *= Dvar_GetFloat(player_backSpeedScale);
    const float rightScaled = static_cast<float>(std::abs(right)) * Dvar_GetFloat(player_strafeSpeedScale);
    const float largest = std::max(forwardScaled, rightScaled);
    if (largest == 0.0f)
        return 0.0f;
    float scale = PM_DeflectionScale(ps, largest, std::sqrt(static_cast<float>(forward * forward + right * right)));
    if (PM_IsSlowWalkOrLean(ps) || proneAim)
        scale *= 0.4f;
    // The sprint bonus waits for a standing view height target, so the flag alone does not speed
    // up a crouched player.
    if ((ps->pm_flags & PMF_SPRINTING) && ps->viewHeightTarget == Dvar_GetInt(player_standingViewHeight))
        scale *= Dvar_GetFloat(player_sprintSpeedScale);
    return scale * PM_CmdScaleWalkFactors(pm, proneAim);
}

float PM_GetWeaponMoveSpeedScale(pmove_t *pm, Weapon weapon)
{
    const player_state_t *ps = pm->ps;
    float scale = BG_GetWeaponMoveSpeedScale(weapon);
    if (Com_SessionMode_IsZombiesGame() && (ps->pm_flags & PMF_SPRINTING) &&
        PM_PlayerOrWeaponHasPerk(ps, PERK_LONGERSPRINT))
        scale = std::max(scale, 1.1f);
    return scale;
}

// While the view height lerps into or out of a stance, the speed blends between the two.
static bool PM_LerpingStanceSpeedScale(const pmove_t *pm, float *scale)
{
    // Writes scale only when it returns true; otherwise the caller uses the fixed value of the
    // stance. A start time of zero means no change is under way.
    const player_state_t *ps = pm->ps;
    if (!ps->viewHeightLerpTime)
        return false;
    const float elapsed = static_cast<float>(pm->cmd.serverTime - ps->viewHeightLerpTime);
    if (ps->viewHeightLerpTarget == PRONE_VIEWHEIGHT) {
        // Going prone takes 600 ms from the crouched 0.65 to the prone 0.15; halfway, at 300 ms,
        // the scale is 0.4.
        const float blend = elapsed / 600.0f;
        if (blend > 1.0f) {
            *scale = 0.15f;
            return true;
        }
        if (blend > 0.0f) {
            *scale = (1.0f - blend) * 0.65f + blend * 0.15f;
            return true;
        }
        return false;
    }
    // Normally only rising from prone to crouch is blended, from 0.15 up to 0.65; a quarter of the
    // way gives 0.275. Dropping from standing to crouch gets the stance's fixed value.
    if (ps->viewHeightLerpTarget == CROUCH_VIEWHEIGHT &&
        (!ps->viewHeightLerpDown || Dvar_GetInt(player_standingViewHeight) == PRONE_VIEWHEIGHT)) {
        const float blend =
            elapsed / static_cast<float>(PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown));
        if (blend > 1.0f) {
            *scale = 0.65f;
            return true;
        }
        if (blend > 0.0f) {
            *scale = (1.0f - blend) * 0.15f + blend * 0.65f;
            return true;
        }
    }
    return false;
}

float PM_GetStanceSpeedScale(pmove_t *pm)
{
    // A dive ignores the stance, since its low posture would otherwise cut the speed.
    if (pm->ps->pm_flags & PMF_DIVING)
        return 1.0f;
    float scale;
    if (PM_LerpingStanceSpeedScale(pm, &scale))
        return scale;
    switch (PM_GetEffectiveStance(pm->ps)) {
    case PM_EFF_STANCE_PRONE:
        return 0.15f;
    case PM_EFF_STANCE_DUCKED:
        return 0.65f;
    default:
        return 1.0f;
    }
}

float PM_DamageScale(int damageTimer)
{
    const float maxTime = Dvar_GetFloat(player_dmgtimer_maxTime);
    if (!damageTimer || maxTime == 0.0f)
        return 1.0f;
    // The setting is the share taken away when the timer equals maxTime: with 0.2, a full timer
    // gives 0.8 and a half-run one 0.9. A zero maxTime returns 1 above and so never becomes the
    // divisor.
    return 1.0f - static_cast<float>(damageTimer) * Dvar_GetFloat(player_dmgtimer_minScale) / maxTime;
}
