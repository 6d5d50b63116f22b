/*
 * Runs the dive to prone as a small state machine kept in the player state; apart from the tuning
 * dvars, nothing is stored here between moves. PM_DtpCheck either launches a dive through
 * PM_DtpStart or turns a flight into a slide by making jumpTime negative. PM_DtpAirMove then
 * limits the climb, and PM_DtpSlideFrictionScale brakes the slide. A slide that runs out or gets
 * too slow ends in Dtp_EndWithPause, while water ends a dive through PM_DtpCancel. Both write
 * lastDtpEnd, from which the pause in movement and the rest before the next dive are measured.
 */
#include "bgame/bg_dtp.h"

#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "cgame/cg_draw_debug.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

// These pointers start out null, and the rows below carry their addresses, so BG_RegisterDtpDvars
// has to run before the rules that read them.
const dvar_t *dtp;
const dvar_t *dtp_debug;
const dvar_t *dtp_max_slide_duration;
const dvar_t *dtp_max_slide_addition;
const dvar_t *dtp_startup_delay;
const dvar_t *dtp_post_move_pause;
const dvar_t *dtp_fall_damage_min_height;
const dvar_t *dtp_fall_damage_max_height;
const dvar_t *dtp_exhaustion_window;
const dvar_t *dtp_min_speed;
const dvar_t *door_breach_weapondrop;
const dvar_t *dtp_new_trajectory;
const dvar_t *dtp_new_trajectory_multiplier;
const dvar_t *dtp_max_apex_duration;

namespace {

enum : int {
    ANIM_ET_DTP_TAKEOFF = 26,
    ANIM_ET_DTP_LAND = 27,
    // Counts the ground surface types the table covers, not the classes in it, which run from 0 to
    // 8.
    DTP_SURFACE_CLASS_COUNT = 32,
    DTP_DEBUG_STAR_MSEC = 1500,
};

// The union member set in a row must match its type: dtp_max_apex_duration is an int and is read
// with Dvar_GetInt, the durations beside it are floats. By use, dtp_exhaustion_window is counted
// from the end of the last dive and dtp_startup_delay from the start of the last sprint.
const bgDvarRow_t s_dtpDvarRows[] = {
    {"dtp", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x4080, "Turn on/off the dive to prone functionality", &dtp},
    {"dtp_debug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x4080, "Turn on/off dive to prone debug draw path", &dtp_debug},
    {"dtp_max_slide_duration", DVAR_TYPE_FLOAT, DvarValue{.value = 300.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x4080, "Determines the max time the slide portion of the dtp move will take", &dtp_max_slide_duration},
    {"dtp_max_slide_addition", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x4080, "Additional slide time should the player land on a mantle-able surface", &dtp_max_slide_addition},
    {"dtp_startup_delay", DVAR_TYPE_FLOAT, DvarValue{.value = 250.0f}, DvarLimits{.value = {100.0f, 10000.0f}}, 0x4080, "Determines how long the player has to sprint before the dtp move can trigger", &dtp_startup_delay},
    {"dtp_post_move_pause", DVAR_TYPE_FLOAT, DvarValue{.value = 100.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x4080, "Duration of the post move pause", &dtp_post_move_pause},
    {"dtp_fall_damage_min_height", DVAR_TYPE_FLOAT, DvarValue{.value = 65.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x4080, "If the player dive to prone from less than this dvar value, he will not receive any kill damage", &dtp_fall_damage_min_height},
    {"dtp_fall_damage_max_height", DVAR_TYPE_FLOAT, DvarValue{.value = 200.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x4080, "If the player dives to prone from more than this dvar value, he will receive kill damage", &dtp_fall_damage_max_height},
    {"dtp_exhaustion_window", DVAR_TYPE_FLOAT, DvarValue{.value = 1500.0f}, DvarLimits{.value = {100.0f, 10000.0f}}, 0x4080, "Determines how long the player has to sprint before the dtp move can trigger", &dtp_exhaustion_window},
    {"dtp_min_speed", DVAR_TYPE_FLOAT, DvarValue{.value = 3.16f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x4080, "Minimum player speed required to start a DTP or sustain a DTP", &dtp_min_speed},
    {"door_breach_weapondrop", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x4080, "Turn on/off the waepon drop/rise for during door breach", &door_breach_weapondrop},
    {"dtp_new_trajectory", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x4080, "Use new dive to prone trajectory", &dtp_new_trajectory},
    {"dtp_new_trajectory_multiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x4080, "New dive to prone trajectory modifier", &dtp_new_trajectory_multiplier},
    {"dtp_max_apex_duration", DVAR_TYPE_INT, DvarValue{.integer = 400}, DvarLimits{.integer = {0, 10000}}, 0x4080, "Determines the max time in milliseconds the dtp will spend at the apex of the jump", &dtp_max_apex_duration},
};

// The sound class of each ground surface type.
const int32_t s_dtpSurfaceClass[DTP_SURFACE_CLASS_COUNT] = {
    0, // default
    3, // bark
    2, // brick
    4, // carpet
    4, // cloth
    2, // concrete
    5, // dirt
    2, // flesh
    7, // foliage
    5, // glass
    7, // grass
    6, // gravel
    4, // ice
    1, // metal
    8, // mud
    2, // paper
    2, // plaster
    2, // rock
    5, // sand
    4, // snow
    8, // water
    3, // wood
    2, // asphalt
    2, // ceramic
    2, // plastic
    2, // rubber
    5, // cushion
    5, // fruit
    1, // paintedmetal
    5, // player
    7, // tallgrass
    0, // riotshield
};

bool Dtp_IsOn()
{
    return Dvar_GetBool(dtp);
}

bool Dtp_IsDiving(const player_state_t *ps)
{
    return (ps->pm_flags & PMF_DIVING) != 0;
}

// Ends a dive whose slide ran out; the post-move pause starts now.
void Dtp_EndWithPause(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ps->pm_flags &= ~PMF_DIVING;
    ps->jumpTime = 0;
    Vec3Clear(ps->velocity);
    // Starts both the movement pause and the exhaustion window, so a dive that ends here at 10000
    // holds movement back until 10100 with the default pause.
    ps->lastDtpEnd = pm->cmd.serverTime;
    ps->sprintState.sprintButtonUpRequired = 0;
}

void Dtp_Land(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    BG_AddPredictableEventToPlayerstate(EV_DTP_LAND, static_cast<unsigned int>(PM_DtpSurfaceClass(pm, pml)), ps);
    BG_RunAnimScriptEvent(pm, ANIM_ET_DTP_LAND, 1, 1, &pml->holdrand);
    // The negative time marks the slide and keeps the landing from repeating: the next PM_DtpCheck
    // finds jumpTime below 0 and raises no second event.
    ps->jumpTime = -pm->cmd.serverTime;
}

// The last dive ended long enough ago (a negative difference after a clock reset counts as long)
// and the sprint before this one lasted long enough.
bool Dtp_Rested(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const int sinceLastDive = pm->cmd.serverTime - ps->lastDtpEnd;
    // Both limits are strict. With the default window and a dive ended at 10000, a start at 11500
    // is refused and one at 11501 passes.
    if (!(static_cast<float>(sinceLastDive) > Dvar_GetFloat(dtp_exhaustion_window) || sinceLastDive < 0))
        return false;
    return static_cast<float>(pm->cmd.serverTime - ps->sprintState.lastSprintStart) > Dvar_GetFloat(dtp_startup_delay);
}

} // namespace

void BG_RegisterDtpDvars()
{
    BG_RegisterDvarRows(s_dtpDvarRows, static_cast<int>(ARRAY_COUNT(s_dtpDvarRows)));
}

int32_t PM_DtpSurfaceClass(pmove_t *pm, pml_t *pml)
{
    const int surfaceType = PM_GroundSurfaceType(pm->ps, pml);
    // The surface type indexes the table directly, so anything outside 0 to 31 falls back to class
    // 0, the default.
    if (surfaceType < 0 || surfaceType >= DTP_SURFACE_CLASS_COUNT)
        return 0;
    return s_dtpSurfaceClass[surfaceType];
}

bool BG_IsDtpSliding(const player_state_t *ps)
{
    return Dtp_IsOn() && Dtp_IsDiving(ps) && ps->jumpTime < 0;
}

bool PM_DtpCanStart(pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    if (!Dtp_IsOn() || BG_WeaponBlocksProne(ps->weapon))
        return false;
    // The sprint has to end in this very command; with the button pressed one command later the
    // times differ and no dive starts.
    if (ps->sprintState.lastSprintEnd != pm->cmd.serverTime || !PM_ButtonDown(&pm->cmd, BUTTON_NUM_DIVE))
        return false;
    // Compares squares to spare a root, and counts horizontal speed only. As the test is strict, a
    // player standing still is refused even at a minimum of 0.
    const float minSpeed = Dvar_GetFloat(dtp_min_speed);
    if (!(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1] > minSpeed * minSpeed))
        return false;
    return !(Com_SessionMode_IsZombiesGame() && (ps->pm_flags & PMF_PRONE_DISABLED));
}

bool PM_DtpCheck(pmove_t *pm, pml_t *pml)
{
    ASSERT(pm);
    ASSERT(pm->ps);
    if (!Dtp_IsOn())
        return false;
    player_state_t *ps = pm->ps;
    if (Dtp_IsDiving(ps)) {
        if (ps->jumpTime > 0)
            Dtp_Land(pm, pml);
        // True for the whole dive, sliding included, not just on the landing move.
        return true;
    }
    if (!PM_DtpCanStart(pm) || !Dtp_Rested(pm))
        return false;
    PM_DtpStart(pm, pml);
    BG_AddPredictableEventToPlayerstate(EV_DTP_LAUNCH, static_cast<unsigned int>(PM_DtpSurfaceClass(pm, pml)), ps);
    return true;
}

void PM_DtpStart(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    const float height = Jump_GetHeight();
    pml->walking = 0;
    pml->groundPlane = 0;
    pml->almostGroundPlane = 0;
    ps->groundEntityNum = ENTITYNUM_NONE;
    ps->jumpTime = pm->cmd.serverTime;
    // Takeoff speed that just reaches the height under gravity: height 40 and gravity 800 give the
    // root of 64000, about 253. A multiplier of 2 makes it 506, which alone would climb four times
    // as high, so PM_DtpAirMove has to stop the rise.
    ps->velocity[2] = std::sqrt(2.0f * height * static_cast<float>(ps->gravity));
    if (Dvar_GetBool(dtp_new_trajectory))
        ps->velocity[2] *= Dvar_GetFloat(dtp_new_trajectory_multiplier);
    ps->pm_flags |= PMF_DIVING;
    BG_RunAnimScriptEvent(pm, ANIM_ET_DTP_TAKEOFF, 0, 1, &pml->holdrand);
    ps->pm_flags &= ~(PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK | PMF_JUMPING | PMF_TIME_WORLD);
    ps->pm_time = 0;
    // PM_DtpAirMove measures the ceiling of the new trajectory from this height.
    ps->jumpOriginZ = ps->origin[2];
}

void PM_DtpAirMove(player_state_t *ps, pmove_t *pm)
{
    ASSERT(ps->pm_flags & PMF_DIVING);
    // The path is drawn by the client's prediction only, red for the new trajectory.
    if (Dvar_GetBool(dtp_debug) && pm->handler == PMOVE_HANDLER_CLIENT) {
        static const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        static const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        CG_DebugStar(ps->origin, Dvar_GetBool(dtp_new_trajectory) ? red : yellow, DTP_DEBUG_STAR_MSEC);
    }
    if (!Dvar_GetBool(dtp_new_trajectory))
        return;
    if (ps->origin[2] < ps->jumpOriginZ + Jump_GetHeight())
        return;
    // The time runs from takeoff, not from reaching the ceiling. After a takeoff at 2000 with the
    // default 400, vertical speed is zeroed until 2400, which holds the player up; from then on
    // only upward speed is removed, so he can fall.
    if (pm->cmd.serverTime - ps->jumpTime < Dvar_GetInt(dtp_max_apex_duration))
        ps->velocity[2] = 0.0f;
    else if (ps->velocity[2] > 0.0f)
        ps->velocity[2] = 0.0f;
}

float PM_DtpSlideFrictionScale(pmove_t *pm, player_state_t *ps)
{
    ASSERT(ps->pm_flags & PMF_DIVING);
    if (ps->jumpTime >= 0)
        return 1.0f;
    // jumpTime holds minus the landing time, so the sum is the time slid: landed at 5000 and now
    // 5150 gives 150.
    const float sinceLanding = static_cast<float>(pm->cmd.serverTime + ps->jumpTime);
    const vec3_t start = {ps->origin[0], ps->origin[1], ps->origin[2] + 1.0f};
    const vec3_t end = {ps->origin[0], ps->origin[1], ps->origin[2] - 1.0f};
    TraceResults trace;
    // Moves the player's box from one unit above to one below, against mantle contents only; a hit
    // means he lies on such a surface. There the slide has no friction until the duration plus the
    // addition has passed.
    PM_trace(pm, &trace, start, pm->mins, pm->maxs, end, ps->clientNum, CONTENTS_MANTLE);
    const float slide = Dvar_GetFloat(dtp_max_slide_duration);
    if (trace.fraction < 1.0f && Dvar_GetFloat(dtp_max_slide_addition) + slide > sinceLanding)
        return 0.0f;
    // Friction grows linearly: 150 of 300 ms gives 0.5. A duration of 0 never gets to the
    // division, because the time slid is not below it.
    if (sinceLanding < slide)
        return sinceLanding / slide;
    Dtp_EndWithPause(pm);
    return 1.0f;
}

void PM_DtpCheckMinSpeed(pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    if (!Dtp_IsOn() || !Dtp_IsDiving(ps) || ps->jumpTime >= 0)
        return;
    const float minSpeed = Dvar_GetFloat(dtp_min_speed);
    // Unlike the start test this includes vertical speed, and it applies only after landing, so a
    // slow flight is not cut short.
    if (Vec3LengthSq(ps->velocity) < minSpeed * minSpeed)
        Dtp_EndWithPause(pm);
}

bool PM_DtpAllowsMovement(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (!Dtp_IsOn())
        return true;
    // With the new trajectory a dive still rising is spared, so one can leave shallow water. The
    // cancel comes before the pause test, which then finds the pause already over.
    if (Dtp_IsDiving(ps) && ps->waterLevel > 0 && !(Dvar_GetBool(dtp_new_trajectory) && ps->velocity[2] > 0.0f))
        PM_DtpCancel(pm);
    // A lastDtpEnd of 0 stands for no earlier dive, so no pause applies early on the clock.
    if (!Dtp_IsDiving(ps) && ps->lastDtpEnd != 0 &&
        static_cast<float>(pm->cmd.serverTime - ps->lastDtpEnd) < Dvar_GetFloat(dtp_post_move_pause))
        return false;
    return true;
}

void PM_DtpCancel(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ps->pm_flags &= ~PMF_DIVING;
    ps->jumpTime = 0;
    Vec3Clear(ps->velocity);
    // The extra 1 puts the end just past the pause despite the cast dropping fractions: at 8000
    // with a pause of 100.5 it is 7899, and 101 is not below 100.5. Near the start of the clock
    // the result would be negative and becomes 0, which also means no pause.
    const int end = pm->cmd.serverTime - static_cast<int>(Dvar_GetFloat(dtp_post_move_pause)) - 1;
    ps->lastDtpEnd = end < 0 ? 0 : end;
    ps->sprintState.sprintButtonUpRequired = 0;
}

void BG_DtpFallDamage(const player_state_t *ps, float height, int *damage)
{
    // Outside a dive the caller's damage is left as it was.
    if (!Dtp_IsOn() || !Dtp_IsDiving(ps))
        return;
    const float minHeight = Dvar_GetFloat(dtp_fall_damage_min_height);
    const float maxHeight = Dvar_GetFloat(dtp_fall_damage_max_height);
    // The dvars are set from outside: a min at or above the max only compares, never divides.
    if (height <= minHeight) {
        *damage = 0;
        return;
    }
    if (height >= maxHeight) {
        *damage = 100;
        return;
    }
    // With the defaults of 65 and 200, a fall of 132.5 gives 50. The cast drops fractions, so 66
    // gives 0 and 199 gives 99.
    const int percent = static_cast<int>((height - minHeight) / (maxHeight - minHeight) * 100.0f);
    *damage = percent > 99 ? 100 : (percent < 1 ? 0 : percent);
}
