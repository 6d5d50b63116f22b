/*
 * Advances one player through one command. BG_PlayerMove carries the player with the mover he
 * rides and opens the collision client. Pmove then cuts the command's time into short steps and
 * PmoveStep runs them one by one. A step filters the command, sets its clock in pml_t, turns the
 * view and runs the routine that pm_type selects, which calls ground, movement and weapon code in
 * a fixed order. Lasting state sits in player_state_t, values of one step in pml_t, and the
 * command, box and touch lists in pmove_t. Commands and flags are edited in place, so a later
 * stage sees what an earlier one removed.
 */
#include "bgame/bg_pmove.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_random.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "vehicle/vehicle_path.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_vehicle_move.h"
#include "game/g_misc.h"
#include "glass/glass_server.h"
#include "physics/phys_world.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/blackbox_profilelog.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

// Indexed by pm->handler. An entry needs its trace function before a move runs with it, because
// PM_SideTrace calls it unconditionally.
pmoveHandler_t pmoveHandlers[PMOVE_HANDLER_COUNT];

// Counts calls of PM_trace by handler; the sweeps of PM_playerTrace go straight to PM_SideTrace
// and are not counted.
static int s_pmTraceCount[PMOVE_HANDLER_COUNT];

enum : int {
    // The game-type setting that forbids prone.
    GAMETYPE_SETTING_DISALLOW_PRONE = 1,
    // A bit of linkFlags. Besides stripping movement input it keeps player clip in the trace mask
    // of a dead player.
    LINKFLAG_NO_MOVE = 0x4,
    // A bit of vehicleState.flags, not of linkFlags, although the value is the same.
    VEHICLE_STATE_LOCKED = 0x4,
    // The box starts at z 0, so these heights are measured up from the player's origin.
    PM_STANDING_MAXS_Z = 70,
    PM_CROUCH_MAXS_Z = 50,
    PM_PRONE_MAXS_Z = 30,
    CMD_MOVE_MAX = 127,
};

// ---- command buttons: button k is bit 0x80000000 >> (k % 32) of word k / 32 ----

bool PM_ButtonDown(const user_cmd_t *cmd, int button)
{
    // Button 33, for example, gives word 33 >> 5 = 1 and bit 0x80000000 >> 1 = 0x40000000.
    return (cmd->buttons[button >> 5] & (0x80000000u >> (button & 31))) != 0;
}

void PM_ClearButton(user_cmd_t *cmd, int button)
{
    cmd->buttons[button >> 5] &= ~(0x80000000u >> (button & 31));
}

void PM_SetButton(user_cmd_t *cmd, int button)
{
    cmd->buttons[button >> 5] |= 0x80000000u >> (button & 31);
}

// Clears every button but the listed ones.
static void PM_KeepButtons(user_cmd_t *cmd, std::initializer_list<int> kept)
{
    // Two words hold the mask, so a kept button must be numbered below 64.
    uint32_t mask[2] = {0, 0};
    for (int button : kept)
        mask[button >> 5] |= 0x80000000u >> (button & 31);
    // The masks are ANDed in, so a listed button that was up stays up. The move values are
    // untouched; callers clear them with PM_ClearMoves.
    cmd->buttons[0] &= mask[0];
    cmd->buttons[1] &= mask[1];
}

static void PM_ClearMoves(user_cmd_t *cmd)
{
    cmd->forwardmove = 0;
    cmd->rightmove = 0;
}

// A fresh press: down in this command, up in the previous one.
static bool PM_ButtonPressed(const pmove_t *pm, int button)
{
    // Pmove copies cmd to oldcmd after each step, so a button held through a command that is split
    // into several steps counts as pressed in the first step only.
    return PM_ButtonDown(&pm->cmd, button) && !PM_ButtonDown(&pm->oldcmd, button);
}

// ---- small shared rules ----

void PM_AddEvent(player_state_t *ps, int newEvent)
{
    BG_AddPredictableEventToPlayerstate(newEvent, 0, ps);
}

// Lists each touched entity once per command. The world is never listed, and once the list is full
// further entities are dropped.
void PM_AddTouchEnt(pmove_t *pm, int entityNum)
{
    if (entityNum == ENTITYNUM_WORLD || pm->numtouch >= MAXTOUCH)
        return;
    for (int i = 0; i < pm->numtouch; ++i) {
        if (pm->touchents[i] == entityNum)
            return;
    }
    pm->touchents[pm->numtouch++] = entityNum;
}

// The glass counterpart of PM_AddTouchEnt; -1 stands for no glass and is ignored quietly.
void PM_AddTouchGlass(pmove_t *pm, int glassId)
{
    if (glassId == -1)
        return;
    ASSERT((glassId >= 0 && glassId < MAX_GLASS_ID));
    // The range is tested again besides the assert, so an id outside it is dropped rather than
    // stored.
    if (glassId < 0 || glassId >= MAX_GLASS_ID || pm->numglasstouch >= MAXTOUCH)
        return;
    for (int i = 0; i < pm->numglasstouch; ++i) {
        if (pm->glasstouch[i] == glassId)
            return;
    }
    pm->glasstouch[pm->numglasstouch++] = glassId;
}

// Removes the part of the velocity that runs along the normal, which must have unit length. The
// 0.001 term leaves a slight push away from the plane: falling at -200 onto a floor gives a
// backoff of -200.2 and so an upward 0.2. Input and output may be the same vector, since backoff
// is computed first.
void PM_ClipVelocity(const vec3_t in, const vec3_t normal, vec3_t out)
{
    float backoff = Vec3Dot(in, normal);
    backoff = backoff - std::fabs(backoff) * 0.001f;
    out[0] = in[0] - normal[0] * backoff;
    out[1] = in[1] - normal[1] * backoff;
    out[2] = in[2] - normal[2] * backoff;
}

// Turns the velocity along a slope while keeping its speed. With in = (100, 0, 0) and normal
// (-0.6, 0, 0.8), newZ is 75, scale is sqrt(10000 / 15625) = 0.8, and the result (80, 0, 60) still
// has length 100.
void PM_ProjectVelocity(const vec3_t in, const vec3_t normal, vec3_t out)
{
    const float lengthSq2D = in[0] * in[0] + in[1] * in[1];
    // A nearly vertical plane would make the division by normal[2] blow up, and a velocity without
    // a horizontal part has no direction to turn.
    if (std::fabs(normal[2]) < 0.001f || lengthSq2D == 0.0f) {
        Vec3Copy(in, out);
        return;
    }
    const float newZ = -(normal[0] * in[0] + normal[1] * in[1]) / normal[2];
    const float scale = std::sqrt((in[2] * in[2] + lengthSq2D) / (newZ * newZ + lengthSq2D));
    // Leaves a falling velocity alone when the slope would turn it into a climb. (100, 0, -100) on
    // a slope with newZ 75 has a scale of about 1.13; projecting it would turn the fall into a
    // rise of about 85.
    if (scale < 1.0f || newZ < 0.0f || in[2] > 0.0f) {
        out[0] = in[0] * scale;
        out[1] = in[1] * scale;
        out[2] = newZ * scale;
    } else {
        Vec3Copy(in, out);
    }
}

// Judges by the view height being moved to, not by the stance bits in pm_flags. In last stand the
// water decides: level 0 counts as prone, 1 and 2 as ducked, anything higher as the default.
int PM_GetEffectiveStance(const player_state_t *ps)
{
    switch (ps->viewHeightTarget) {
    case PRONE_VIEWHEIGHT:
        return PM_EFF_STANCE_PRONE;
    case CROUCH_VIEWHEIGHT:
        return PM_EFF_STANCE_DUCKED;
    case LASTSTAND_VIEWHEIGHT:
        if (ps->waterLevel == 0)
            return PM_EFF_STANCE_PRONE;
        if (ps->waterLevel <= 2)
            return PM_EFF_STANCE_DUCKED;
        return PM_EFF_STANCE_DEFAULT;
    default:
        return PM_EFF_STANCE_DEFAULT;
    }
}

// Does nothing for a player who is not on a ladder, so the step routines can call it every time;
// PMF_LADDER_FALL is set only on a real exit.
void PM_LeaveLadder(player_state_t *ps)
{
    if (ps->pm_flags & PMF_LADDER) {
        ps->pm_flags &= ~PMF_LADDER;
        ps->pm_flags |= PMF_LADDER_FALL;
    }
}

// A sight-capable weapon aimed all the way.
static bool PM_IsFullyAimed(const player_state_t *ps)
{
    return BG_WeaponCanAimDownSight(ps->weapon) && ps->fWeaponPosFrac >= 1.0f;
}

// True while the right gun is in a firing, rechambering or melee state and its weapon asks for the
// freeze. Weapon index 0 never freezes, and weaponstateLeft is not looked at.
bool PM_WeaponFreezesMovement(const player_state_t *ps)
{
    switch (ps->weaponstate) {
    case WEAPON_FIRING:
    case WEAPON_RECHAMBER_START:
    case WEAPON_RECHAMBERING:
    case WEAPON_MELEE_INIT:
    case WEAPON_MELEE_FIRE:
    case WEAPON_MELEE_END:
    case WEAPON_CONT_FIRE_LOOP:
        return BG_GetWeaponIndex(ps->weapon) != 0 && BG_WeaponFreezesMovementWhenFiring(ps->weapon);
    default:
        return false;
    }
}

static bool PM_IsWeaponSwitching(int weaponstate)
{
    // A range test that depends on the order of the weapon states: a state inserted between these
    // two would count as switching.
    return weaponstate >= WEAPON_RAISING && weaponstate <= WEAPON_DROPPING_ALTSWITCH;
}

static bool PM_IsWeaponReloading(int weaponstate)
{
    // Depends on the enum order in the same way as PM_IsWeaponSwitching.
    return weaponstate >= WEAPON_RELOADING && weaponstate <= WEAPON_RELOAD_QUICK_EMPTY;
}

// ---- traces ----

static void PM_SideTrace(pmove_t *pm, TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                         const vec3_t end, int passEntityNum, int contentMask, int notifyContents = -1)
{
    ASSERT(pm->handler < PMOVE_HANDLER_COUNT);
    // The ignore parameters are set up anew for each sweep, so those of an earlier trace do not
    // carry over.
    IgnoreEntParams_Init(&pm->traceParams);
    // A notifyContents of -1 means that the notification uses the sweep's own content mask.
    Phys_NotifySweptBox(start, end, mins, maxs, notifyContents == -1 ? contentMask : notifyContents);
    pmoveHandlers[pm->handler].trace(results, start, mins, maxs, end, passEntityNum, contentMask, &pm->traceParams);
}

void PM_trace(pmove_t *pm, TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
              const vec3_t end, int passEntityNum, int contentMask, int notifyContents)
{
    ++s_pmTraceCount[pm->handler % PMOVE_HANDLER_COUNT];
    PM_SideTrace(pm, results, start, mins, maxs, end, passEntityNum, contentMask, notifyContents);
}

int PM_GetTraceCount(int handler)
{
    return s_pmTraceCount[handler];
}

void PM_playerTrace(pmove_t *pm, TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                    const vec3_t end, int passEntityNum, int contentMask)
{
    // Mode 1 hands the whole sweep to the collision client that BG_PlayerMove installs before
    // Pmove and clears after it. The client clip retry and the glass test below are then not run
    // here.
    if (Dvar_GetInt(phys_player_collision_mode) == 1) {
        GjkCollision_Trace(pm->playerCollision, results, start, end, mins, maxs, passEntityNum, contentMask);
        return;
    }
    // The same set of contents that BG_InitPmoveTraceContext has the collision client gather.
    ASSERT(((contentMask & ~PLAYER_TRACE_CONTENTS_ALLOWED) == 0));
    PM_SideTrace(pm, results, start, mins, maxs, end, passEntityNum, contentMask);
    if (results->startsolid && (results->contents & CONTENTS_PLAYERCLIP_MASK)) {
        // Started inside player clip: touch what is there and sweep again ignoring the clip.
        PM_AddTouchEnt(pm, Trace_GetEntityHitId(results));
        // This overwrites the first result, so a startsolid that remains comes from something
        // other than player clip.
        PM_SideTrace(pm, results, start, mins, maxs, end, passEntityNum, contentMask & ~CONTENTS_PLAYERCLIP_MASK);
    }
    // Glass can only shorten a sweep that got somewhere; at fraction 0 there is nothing left to
    // cut.
    if (results->fraction > 0.0f)
        GlassSv_ClipMoveTrace(mins, maxs, start, end, contentMask, results);
}

bool PM_PositionFits(const vec3_t start, const vec3_t mins, const vec3_t maxs, pmove_t *pm, const vec3_t end,
                     int contentMask)
{
    TraceResults trace;
    PM_playerTrace(pm, &trace, start, mins, maxs, end, pm->ps->clientNum, contentMask);
    // The two collision modes judge differently: mode 1 rejects any start inside a solid, while
    // the other rejects only a sweep that is solid throughout, so a box that can move out of an
    // overlap still fits.
    if (Dvar_GetInt(phys_player_collision_mode) == 1)
        return !trace.startsolid;
    return !trace.allsolid;
}

// ---- timers and flags every step ----

// Counts one animation timer down; "end legs" or "end torso" while the animation script of this
// client is traced.
static void PM_DropAnimTimer(const player_state_t *ps, int *timer, int msec, const char *endText)
{
    if (*timer <= 0)
        return;
    *timer -= msec;
    if (*timer < 0) {
        *timer = 0;
        if (G_DebugPrintTimePrefix(ps->clientNum))
            Com_Printf(CON_CHANNEL_ANIM, "%s", endText);
    }
}

void PM_DropTimers(player_state_t *ps, pml_t *pml)
{
    if (ps->pm_time) {
        // Standing on the world ends this timer early. With pm_time at 0 the test below fails, so
        // the jump state and the other timed flags are cleared in this same call.
        if ((ps->pm_flags & PMF_TIME_WORLD) && ps->groundEntityNum == ENTITYNUM_WORLD) {
            ps->pm_flags &= ~PMF_TIME_WORLD;
            ps->pm_time = 0;
        }
        if (ps->pm_time > pml->msec) {
            ps->pm_time -= pml->msec;
        } else {
            // Must come before the flags are cleared, since PMF_JUMPING decides whether there is a
            // jump state to clear.
            if (ps->pm_flags & PMF_JUMPING)
                Jump_ClearState(ps);
            ps->pm_flags &= ~(PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK | PMF_JUMPING | PMF_TIME_WORLD);
            ps->pm_time = 0;
        }
    }
    PM_DropAnimTimer(ps, &ps->legsTimer, pml->msec, "end legs\n");
    PM_DropAnimTimer(ps, &ps->torsoTimer, pml->msec, "end torso\n");
}

void PM_ToggleNightVision(pmove_t *pm)
{
    // Acts on a fresh press only; testing the held button would flip the goggles at every step.
    if (!PM_ButtonPressed(pm, BUTTON_NUM_NIGHTVISION))
        return;
    player_state_t *ps = pm->ps;
    if (ps->weapFlags & PWF_NIGHTVISION) {
        // The inversion is done in 64 bits. A mask inverted as a 32-bit unsigned value would be
        // zero-extended and wipe the upper flags.
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_NIGHTVISION);
        PM_AddEvent(ps, EV_NIGHTVISION_REMOVE);
    } else {
        ps->weapFlags |= PWF_NIGHTVISION;
        PM_AddEvent(ps, EV_NIGHTVISION_WEAR);
    }
}

// Rebuilds PMF_WALKING from nothing: it needs the aim button and PMF_SIGHT_AIMING together, and is
// denied when prone, when reloading, or with PERK_STALKER on the player or the weapon. The step
// routines call PM_UpdateAdsFlag before it, so it sees this step's aiming state.
void PM_UpdateSlowWalkFlag(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ps->pm_flags &= ~PMF_WALKING;
    if (ps->pm_type < PM_DEAD && PM_ButtonDown(&pm->cmd, BUTTON_NUM_ADS) && !(ps->pm_flags & PMF_PRONE) &&
        (ps->pm_flags & PMF_SIGHT_AIMING) && !PM_IsWeaponReloading(ps->weaponstate) &&
        !BG_HasPerk(ps->perks, PERK_STALKER) && !BG_WeaponHasPerk(ps->weapon, PERK_STALKER)) {
        ps->pm_flags |= PMF_WALKING;
    }
    if (ps->pm_flags & PMF_WALKING)
        ASSERT((ps->otherFlags & (1 << 2)));
}

// ---- one step: the preparation ----

static void PM_SetPlayerBox(pmove_t *pm)
{
    Vec3Set(pm->mins, -15.0f, -15.0f, 0.0f);
    Vec3Set(pm->maxs, 15.0f, 15.0f, PM_STANDING_MAXS_Z);
    // Prone is tested first and so wins when both stance bits are set.
    if (pm->ps->pm_flags & PMF_PRONE)
        pm->maxs[2] = PM_PRONE_MAXS_Z;
    else if (pm->ps->pm_flags & PMF_DUCKED)
        pm->maxs[2] = PM_CROUCH_MAXS_Z;
}

// The first restriction that applies; then the location-selection button's own.
static void PM_ApplyInputRestrictions(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    user_cmd_t *cmd = &pm->cmd;
    // The branches run from strictest to mildest and only the first match applies, so moving one
    // changes which limits win.
    if ((ps->pm_flags & PMF_FROZEN_HARD) || ps->weaponstate == WEAPON_DEPLOYING || (ps->otherFlags & 0x400)) {
        PM_KeepButtons(cmd, {BUTTON_NUM_PRONE, BUTTON_NUM_CROUCH, BUTTON_NUM_12});
        PM_ClearMoves(cmd);
        Vec3Clear(ps->velocity);
        // Velocity is held separately for the vehicle, so it is cleared as well.
        if (ps->vehicleState.entity != ENTITYNUM_NONE)
            Vec3Clear(ps->vehicleState.velocity);
    } else if (ps->pm_flags & PMF_FROZEN) {
        // Attack and prone must survive here, because PM_PrepareFlags keeps PMF_FROZEN until both
        // are released.
        PM_KeepButtons(cmd, {BUTTON_NUM_ATTACK, BUTTON_NUM_PRONE, BUTTON_NUM_CROUCH, BUTTON_NUM_12});
        PM_ClearMoves(cmd);
        Vec3Clear(ps->velocity);
    } else if (PM_WeaponFreezesMovement(ps) || ((ps->eFlags2 & EF2_REMOTE_CONTROL) && !(ps->eFlags & EF_VEHICLE))) {
        PM_ClearMoves(cmd);
        PM_ClearButton(cmd, BUTTON_NUM_LEAN_LEFT);
        PM_ClearButton(cmd, BUTTON_NUM_LEAN_RIGHT);
        PM_ClearButton(cmd, BUTTON_NUM_JUMP);
        Vec3Clear(ps->velocity);
    } else if (ps->linkFlags & LINKFLAG_NO_MOVE) {
        // Unlike the branches above, this one leaves the velocity alone.
        PM_ClearMoves(cmd);
        PM_ClearButton(cmd, BUTTON_NUM_SPRINT);
        PM_ClearButton(cmd, BUTTON_NUM_MELEE);
        PM_ClearButton(cmd, BUTTON_NUM_JUMP);
    }
    // Applies on top of the branches above. After either freeze it cannot match, since both of
    // them have already removed this button.
    if (PM_ButtonDown(cmd, BUTTON_NUM_LOCATION_SELECTION)) {
        PM_KeepButtons(cmd, {BUTTON_NUM_SPRINT, BUTTON_NUM_PRONE, BUTTON_NUM_CROUCH, BUTTON_NUM_ADS, BUTTON_NUM_12,
                             BUTTON_NUM_LOCATION_SELECTION});
        PM_ClearMoves(cmd);
    }
}

static bool PM_MoveGrew(int move, int oldMove)
{
    // Compares size, not direction: 40 to 80 and -40 to -80 grew, while 80 to 40 and 80 to -80 did
    // not.
    return move != oldMove && std::abs(move) > std::abs(oldMove);
}

// The prone weapon-raised bit: cleared unless a prone player keeps the weapon up.
static void PM_UpdateProneWeaponRaised(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // While PMF_PRONEMOVE_OVERRIDDEN is set, PM_BeginStep strips the moves of a prone player, so
    // it must not linger once he leaves prone, is fully aimed, or is on a turret or in a vehicle.
    if (!(ps->pm_flags & PMF_PRONE) || PM_IsFullyAimed(ps) || (ps->eFlags & EF_TURRET) ||
        ps->vehicleState.entity != ENTITYNUM_NONE) {
        ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
        return;
    }
    // Pushing the stick further asks to crawl, which puts the weapon down and leaves the sights if
    // the weapon allows it and no dive is running. A stick held steady does not count.
    if (PM_MoveGrew(pm->cmd.forwardmove, pm->oldcmd.forwardmove) ||
        PM_MoveGrew(pm->cmd.rightmove, pm->oldcmd.rightmove)) {
        if (!(ps->pm_flags & PMF_DIVING) && BG_WeaponAllowsProneMove(ps)) {
            ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
            PM_ExitAds(ps);
        }
        return;
    }
    const int state = ps->weaponstate;
    const int stateLeft = ps->weaponstateLeft;
    const bool idle = state == WEAPON_READY || PM_IsWeaponSwitching(state) || state == WEAPON_RELOADING;
    const bool leftIdle = !BG_IsDualWieldWeapon(ps->weapon) || stateLeft == WEAPON_READY ||
                          stateLeft == WEAPON_RELOADING || PM_IsWeaponSwitching(state);
    if (!(ps->pm_flags & PMF_SIGHT_AIMING) && idle && leftIdle)
        ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
}

// Whether one gun (the right, or the left during the left-gun pass) shows the firing flag.
static bool PM_GunShowsFiring(const pmove_t *pm, int weaponstate, Weapon weapon, int fireButton, bool left)
{
    const player_state_t *ps = pm->ps;
    // Only the ready and firing states can show the flag, so a reload or a switch hides it even
    // with the trigger held.
    if (weaponstate != WEAPON_READY && weaponstate != WEAPON_FIRING && weaponstate != WEAPON_CONT_FIRE_LOOP)
        return false;
    if (!BG_GetCurrentClipAmmo(ps) && !BG_WeaponHasUnlimitedAmmo(weapon))
        return false;
    if (BG_WeaponOverheated(ps, weapon) || (ps->weapFlags & PWF_ZM_NO_ATTACK))
        return false;
    // A running weapon time keeps the flag up after the trigger is released.
    return (PM_ButtonDown(&pm->cmd, fireButton) && ps->waterLevel < 4) || BG_WeaponTimeRunning(ps, left);
}

static void PM_UpdateFiringFlag(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // Rebuilt at every step; the early return below leaves a frozen player without the flag.
    ps->eFlags &= ~EF_FIRING;
    if (ps->pm_type == PM_FROZEN || (ps->pm_flags & PMF_FROZEN))
        return;
    bool firing = false;
    if (BG_WeaponsDisabledInVehicle(ps->eFlags)) {
        // These seats take any of three attack buttons, with no ammunition or weapon state test.
        firing = PM_ButtonDown(&pm->cmd, BUTTON_NUM_VEHICLE_ATTACK) ||
                 PM_ButtonDown(&pm->cmd, BUTTON_NUM_VEHICLE_ATTACK2) || PM_ButtonDown(&pm->cmd, BUTTON_NUM_ATTACK);
    } else if (!(ps->eFlags & EF_TURRET)) {
        firing = PM_GunShowsFiring(pm, ps->weaponstate, ps->weapon, BUTTON_NUM_ATTACK, false);
        if (!firing && BG_IsDualWieldWeapon(ps->weapon)) {
            // Raised only around the left gun's test, so that helpers which receive just ps can
            // tell which gun is meant. It must be lowered again before other code runs.
            ps->leftGunPass = 1;
            firing = PM_GunShowsFiring(pm, ps->weaponstateLeft, BG_GetDualWieldWeapon(ps->weapon),
                                       BUTTON_NUM_LEFT_ATTACK, true);
            ps->leftGunPass = 0;
        }
    }
    if (firing)
        ps->eFlags |= EF_FIRING;
}

// Restrictions, weapon bits and flags that come before the step's clock.
static void PM_PrepareCommand(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    PM_SetPlayerBox(pm);
    // Reset for the start of the step. Code that runs before PM_SetWaterLevel in PM_BeginStep,
    // such as the stance lookup in PmoveStep, sees level 0.
    ps->waterLevel = 0;
    if (ps->eFlags2 & EF2_REMOTE_CONTROL)
        Vec3Clear(ps->velocity);
    // Set before the restrictions, so a freeze still cancels the forced run.
    if (ps->pm_flags & PMF_MELEE_CHARGE)
        pm->cmd.forwardmove = CMD_MOVE_MAX;
    PM_ApplyInputRestrictions(pm);
    ps->pm_flags &= ~PMF_NO_PRONE;
    // From PM_DEAD upwards movement passes through player clip, except for linked no-move and
    // remote-control players.
    if (ps->pm_type >= PM_DEAD && !(ps->linkFlags & LINKFLAG_NO_MOVE) && !(ps->eFlags2 & EF2_REMOTE_CONTROL))
        pm->tracemask &= ~CONTENTS_PLAYERCLIP_MASK;
    PM_UpdateProneWeaponRaised(pm);
}

static void PM_PrepareFlags(pmove_t *pm, int stance)
{
    player_state_t *ps = pm->ps;
    // Sights that are on the way up or down hold a prone player in place; he can crawl again once
    // fully aimed.
    if ((ps->pm_flags & PMF_SIGHT_AIMING) && stance == PM_EFF_STANCE_PRONE && !PM_IsFullyAimed(ps))
        PM_ClearMoves(&pm->cmd);
    if (ps->fWeaponPosFrac == 0.0f)
        ps->weaponIdleTime = ps->commandTime;
    if (PM_ButtonDown(&pm->cmd, BUTTON_NUM_LOCATION_SELECTION) && ps->locationSelectionType == 0)
        ps->eFlags |= EF_TALKING;
    else
        ps->eFlags &= ~EF_TALKING;
    PM_UpdateFiringFlag(pm);
    // The restrictions for this step were already applied, so releasing both buttons frees the
    // player from the next step on.
    if (ps->pm_type < PM_DEAD && !PM_ButtonDown(&pm->cmd, BUTTON_NUM_ATTACK) &&
        !PM_ButtonDown(&pm->cmd, BUTTON_NUM_PRONE))
        ps->pm_flags &= ~PMF_FROZEN;
}

// The step's locals and clock: the animation seed, the length of the step, the start values.
static void PM_BeginStepClock(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    memset(pml, 0, sizeof(*pml));
    // The seed comes from the bits of the old yaw plus the command time, so running the same
    // command from the same state gives the same random numbers.
    pml->holdrand = std::bit_cast<int32_t>(ps->viewangles[1]) + pm->cmd.serverTime;
    BG_AdvanceSeed4(&pml->holdrand);
    int msec = pm->cmd.serverTime - ps->commandTime;
    // At least 1 ms, so that frametime is never zero; PM_CorrectBlockedVelocity divides by it.
    if (msec < 1)
        msec = 1;
    else if (msec > PMOVE_MSEC_MAX)
        msec = PMOVE_MSEC_MAX;
    pml->msec = msec;
    // Takes the full command time even when msec was clamped; the loop in Pmove ends only when
    // commandTime reaches its target.
    ps->commandTime = pm->cmd.serverTime;
    Vec3Copy(ps->origin, pml->previous_origin);
    Vec3Copy(ps->velocity, pml->previous_velocity);
    pml->frametime = static_cast<float>(pml->msec) * 0.001f;
}

static void PM_UpdateBackwardFlag(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // A pure sidestep clears the flag, while no input at all keeps the last direction.
    if (pm->cmd.forwardmove < 0)
        ps->pm_flags |= PMF_BACKWARDS_RUN;
    else if (pm->cmd.forwardmove > 0 || pm->cmd.rightmove != 0)
        ps->pm_flags &= ~PMF_BACKWARDS_RUN;
}

static void PM_BeginStep(pmove_t *pm, pml_t *pml, int stance)
{
    player_state_t *ps = pm->ps;
    PM_BeginStepClock(pm, pml);
    PM_UpdateAimSpreadScale(pm, pml);
    PM_UpdateViewAngles(pm->localClientNum, ps, pml->msec, &pm->cmd, pm->handler);
    PM_SetWaterLevel(pm);
    // Must follow PM_UpdateViewAngles, or the movement directions would lag one step behind the
    // view.
    AnglesToVectors(ps->viewangles, pml->forward, pml->right, pml->up);
    PM_UpdateBackwardFlag(pm);
    if (Com_GametypeSettings_GetSetting(GAMETYPE_SETTING_DISALLOW_PRONE) == 1)
        ps->pm_flags |= PMF_PRONE_DISABLED;
    if ((ps->pm_type >= PM_REVIVEE && !(ps->eFlags2 & EF2_REMOTE_CONTROL)) ||
        (stance == PM_EFF_STANCE_PRONE && (ps->pm_flags & PMF_PRONEMOVE_OVERRIDDEN)) || !PM_DtpAllowsMovement(pm))
        PM_ClearMoves(&pm->cmd);
    // The range leaves out client numbers and anything above the world entity. The move runs after
    // the moves may have been cleared, so the vehicle receives the filtered command.
    if (ps->vehicleState.entity >= PMOVE_MAX_CLIENTS && ps->vehicleState.entity <= ENTITYNUM_WORLD) {
        PIXBeginNamedEvent(0xFFFFFFFF, "BG_VehicleMove");
        BG_VehicleMove(pm, pml);
        PIXEndNamedEvent();
    }
    Mantle_ClearHintFlags(ps);
    BG_UpdatePlayerConditions(pm);
    if (Dvar_GetBool(player_meleeVRN4ChargeMovement))
        PM_UpdateMeleeCharge(pm, pml);
}

// ---- one step: the moves by movement type ----

// The weapon machine for the right gun, then for the left.
static void PM_UpdateWeapons(pmove_t *pm, pml_t *pml)
{
    PM_UpdateWeapon(pm, pml);
    // The second pass works on the left gun; the flag must be back at 0 afterwards, as later code
    // would otherwise act on the wrong gun.
    pm->ps->leftGunPass = 1;
    PM_UpdateWeapon(pm, pml);
    pm->ps->leftGunPass = 0;
}

static void PM_ClearGround(pmove_t *pm, pml_t *pml)
{
    pm->ps->groundEntityNum = ENTITYNUM_NONE;
    pml->walking = 0;
    pml->groundPlane = 0;
    pml->almostGroundPlane = 0;
}

// The driver's command goes to the vehicle he drives.
static void PM_VehicleDriverInput(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // Only the occupant of position 0 steers, and only with an entity to which his view is locked.
    if (!(ps->eFlags & EF_VEHICLE) || ps->vehiclePos != 0 || ps->viewlocked_entNum == ENTITYNUM_NONE)
        return;
    const pmoveHandler_t *handler = &pmoveHandlers[pm->handler];
    ASSERT((handler->setVehDriverInputs));
    if (handler->setVehDriverInputs)
        handler->setVehDriverInputs(pm->localClientNum, ps, &pm->cmd);
}

static void PM_RunLinkedStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    PM_LeaveLadder(ps);
    PM_ClearGround(pm, pml);
    // No slide move or ground trace is called in this step, so old speed is dropped instead of
    // being kept until the player is unlinked.
    Vec3Clear(ps->velocity);
    PM_UpdateScriptedAnim(pm, pml);
    PM_UpdateAdsFlag(pm, pml);
    PM_UpdateSprint(pm);
    PM_UpdateSlowWalkFlag(pm);
    PM_DropTimers(ps, pml);
    PM_CheckDuck(pm, pml);
    PM_Footsteps(pm, pml);
    PM_UpdateWeapons(pm, pml);
    PM_VehicleDriverInput(pm);
    // Ends a dive that was running when the player got linked; a linked dead player is left as he
    // is.
    if ((ps->pm_flags & PMF_DIVING) && ps->pm_type == PM_NORMAL_LINKED)
        PM_DtpCancel(pm);
}

static void PM_RunFlyingStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ps->groundEntityNum = ENTITYNUM_NONE;
    PM_LeaveLadder(ps);
    PM_UpdateAdsFlag(pm, pml);
    PM_UpdateSprint(pm);
    PM_UpdateSlowWalkFlag(pm);
    PM_DropTimers(ps, pml);
    if (ps->pm_type == PM_NOCLIP)
        PM_NoclipMove(pm, pml);
    else
        PM_UfoMove(pm, pml);
    // No weapon update is called in this step, so the aim fraction is advanced directly.
    PM_UpdateAdsFraction(pm, pml);
}

static void PM_RunSpectatorStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    PM_LeaveLadder(ps);
    PM_UpdateAdsFlag(pm, pml);
    PM_UpdateSprint(pm);
    PM_UpdateSlowWalkFlag(pm);
    PM_CheckDuck(pm, pml);
    PM_DropTimers(ps, pml);
    PM_SpectatorMove(pml, pm);
    PM_UpdateAdsFraction(pm, pml);
    if (Dvar_GetBool(bg_freeCamClipToHeliPatch))
        BG_FreeCamClipToHeliPatches(ps->origin, pml->previous_origin, ps->velocity, pml->previous_origin,
                                    heli_height_lock_patches, num_heli_height_lock_patches);
}

static void PM_RunFrozenStep(pmove_t *pm, pml_t *pml)
{
    // PM_DropTimers is not called here, so pm_time does not count down during this kind of step.
    PM_LeaveLadder(pm->ps);
    PM_UpdateAdsFlag(pm, pml);
    PM_UpdateSprint(pm);
    PM_UpdateAdsFraction(pm, pml);
}

// A deployed weapon is taken down once its clip is empty or the player left the turret.
static void PM_UpdateDeployedWeapon(player_state_t *ps)
{
    // Being on the turret completes the deployment.
    if (ps->weaponstate == WEAPON_DEPLOYING && (ps->eFlags & EF_TURRET))
        ps->weaponstate = WEAPON_DEPLOYED;
    // The request bit makes this happen once: without it the break-down event would be added again
    // at every step.
    if (ps->weaponstate != WEAPON_DEPLOYED || (ps->weapFlags & PWF_BREAKDOWN_REQUEST))
        return;
    // A weapon with unlimited ammunition never counts as empty.
    const bool clipEmpty = !BG_WeaponHasUnlimitedAmmo(ps->weapon) && BG_GetCurrentClipAmmo(ps) == 0;
    if (clipEmpty || !(ps->eFlags & EF_TURRET)) {
        ps->weapFlags |= PWF_BREAKDOWN_REQUEST;
        PM_AddEvent(ps, EV_WEAPON_BREAKING_DOWN);
    }
}

static void PM_RunTurretStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    PM_LeaveLadder(ps);
    PM_ClearGround(pm, pml);
    Vec3Clear(ps->velocity);
    PM_UpdateAdsFlag(pm, pml);
    PM_UpdateSprint(pm);
    PM_UpdateSlowWalkFlag(pm);
    PM_ToggleNightVision(pm);
    PM_DropTimers(ps, pml);
    PM_CheckDuck(pm, pml);
    PM_UpdateAdsFraction(pm, pml);
    PM_Footsteps(pm, pml);
    if (ps->eFlags2 & EF2_REMOTE_CONTROL) {
        // Remote control runs a single weapon pass, with no second pass for a left gun.
        PM_UpdateWeapon(pm, pml);
    } else if (ps->weaponstate != WEAPON_DEPLOYING && ps->weaponstate != WEAPON_DEPLOYED &&
               ps->weaponstate != WEAPON_BREAKING_DOWN) {
        // The hand weapon is reset while its owner uses a turret, but the three deployment states
        // must be left to finish.
        PM_ResetWeaponState(ps);
    }
    PM_CheckWeaponSwitchSpecial(pm, pml);
}

// Frozen by the game, or driving a locked vehicle: only the slide move and the weapons.
static void PM_RunLockedStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    PM_GroundTrace(pm, pml);
    PM_UpdateAdsFlag(pm, pml);
    PM_UpdateSprint(pm);
    PM_DropTimers(ps, pml);
    PM_UpdateSpinLerp(pm, pml);
    PM_VehicleDriverInput(pm);
    PM_UpdateAdsFraction(pm, pml);
    // The last argument is true only when the ground trace at the top of this step found no ground
    // plane, which is why that trace comes first.
    PM_StepSlideMove(pm, pml, !pml->groundPlane);
    ps->damageTimer = static_cast<int>(static_cast<float>(ps->damageTimer) - pml->frametime * 1000.0f);
    if (ps->damageTimer < 0)
        ps->damageTimer = 0;
    PM_SetIdleAnim(pm, pml, 1);
    PM_UpdateWeapons(pm, pml);
}

// Stance and ground before the move; false when the player mantles this step (then done).
static bool PM_PrepareNormalMove(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // A player who is already mantling skips stance, ground and ledge checks and goes straight to
    // the mantle move.
    if (!(ps->pm_flags & PMF_MANTLE)) {
        Vec3Set(pm->mins, -15.0f, -15.0f, 0.0f);
        Vec3Set(pm->maxs, 15.0f, 15.0f, PM_STANDING_MAXS_Z);
        PM_UpdateAdsFlag(pm, pml);
        PM_UpdateSprint(pm);
        PM_UpdateSlowWalkFlag(pm);
        PM_CheckDuck(pm, pml);
        PM_GroundTrace(pm, pml);
        Mantle_Check(pm, pml);
    }
    // Tested again because Mantle_Check may just have started a mantle, which then moves the
    // player within this same step.
    if (!(ps->pm_flags & PMF_MANTLE))
        return true;
    PM_LeaveLadder(ps);
    ps->groundEntityNum = ENTITYNUM_NONE;
    pml->groundPlane = 0;
    pml->walking = 0;
    PM_UpdateAdsFlag(pm, pml);
    PM_UpdateSprint(pm);
    PM_UpdateSlowWalkFlag(pm);
    PM_CheckDuck(pm, pml);
    Mantle_Move(pm, ps, pml);
    PM_UpdateWeapons(pm, pml);
    // The caller stops here, so the normal move, the second ground trace and the velocity
    // correction do not run on top of the mantle.
    return false;
}

static void PM_Move(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    PIXBeginNamedEvent(0xFFFFFFFF, "PM_Move");
    // The order sets priority: a ladder beats a melee charge, and both beat walking, falling and
    // swimming. Swimming begins at water level 4.
    if (ps->pm_flags & PMF_LADDER)
        PM_LadderMove(pml, pm);
    else if (PM_IsMeleeCharging(pm))
        PM_MeleeChargeMove(pm, pml);
    else if (ps->waterLevel < 4 && pml->walking)
        PM_WalkMove(pm, pml);
    else if (ps->waterLevel < 4)
        PM_AirMove(pm, pml);
    else
        PM_WaterMove(pm, pml);
    PIXEndNamedEvent();
    PM_PlayerPush(pm, pml);
}

// When the player covered less than half of what his velocity claims (he ran into something),
// the velocity becomes what he travelled; then every component is cut to a whole number.
static void PM_CorrectBlockedVelocity(player_state_t *ps, const pml_t *pml)
{
    vec3_t moved;
    Vec3Sub(ps->origin, pml->previous_origin, moved);
    // Squares are compared, so 0.25 stands for half the speed. At velocity 200 and frametime 0.05,
    // moving 3 units gives 60 squared = 3600 < 10000 and the velocity becomes 60; moving 6 units
    // gives 14400 and it stays 200.
    if (Vec3LengthSq(moved) / (pml->frametime * pml->frametime) < Vec3LengthSq(ps->velocity) * 0.25f) {
        ps->velocity[0] = moved[0] / pml->frametime;
        ps->velocity[1] = moved[1] / pml->frametime;
        ps->velocity[2] = moved[2] / pml->frametime;
    }
    // Truncation goes towards zero, 59.9 to 59 and -59.9 to -59, so a component smaller than 1
    // stops entirely.
    ps->velocity[0] = std::trunc(ps->velocity[0]);
    ps->velocity[1] = std::trunc(ps->velocity[1]);
    ps->velocity[2] = std::trunc(ps->velocity[2]);
}

static void PM_RunNormalStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (!PM_PrepareNormalMove(pm, pml))
        return;
    PM_UpdateScriptedAnim(pm, pml);
    PM_UpdateShellshockAnim(pm, pml);
    PM_UpdateProneOrientation(pm, pml);
    PM_DropTimers(ps, pml);
    if (ps->pm_type >= PM_LASTSTAND)
        PM_LastStandSlide(ps, pml);
    // Must come before PM_Move, which picks the ladder move by PMF_LADDER.
    PM_CheckLadderMove(pml, pm);
    PM_MeleeLungeStart(pm);
    PM_JetgunPush(pm, pml);
    PM_DtpCheckMinSpeed(pm);
    PM_Move(pm, pml);
    // The player has moved since the trace in PM_PrepareNormalMove, so the ground is looked up
    // again for the footsteps and weapons that follow.
    PM_GroundTrace(pm, pml);
    PM_Footsteps(pm, pml);
    PM_UpdateWeapons(pm, pml);
    PM_FoliageSounds(pm);
    // Comes last because it compares the final origin with the one saved when the step began.
    PM_CorrectBlockedVelocity(ps, pml);
}

// Every movement type but the linked, flying, spectator and frozen ones.
static void PM_RunStandardStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_REVIVEE) {
        if (ps->weaponstate == WEAPON_DEPLOYING)
            PM_ResetWeaponState(ps);
        PM_LeaveLadder(ps);
        // Must precede the deployed-weapon check and the branch below: without the bit a deployed
        // weapon is asked to break down and the turret step is not chosen.
        ps->eFlags &= ~EF_TURRET;
    }
    PM_UpdateDeployedWeapon(ps);
    if (ps->eFlags & EF_TURRET)
        PM_RunTurretStep(pm, pml);
    else if ((ps->eFlags2 & EF2_REMOTE_CONTROL) ||
             ((ps->eFlags & EF_VEHICLE) && (ps->vehicleState.flags & VEHICLE_STATE_LOCKED)))
        PM_RunLockedStep(pm, pml);
    else
        PM_RunNormalStep(pm, pml);
}

static void PM_RunStepForType(pmove_t *pm, pml_t *pml)
{
    switch (pm->ps->pm_type) {
    case PM_NORMAL_LINKED:
    case PM_DEAD_LINKED:
        PM_RunLinkedStep(pm, pml);
        break;
    case PM_NOCLIP:
    case PM_UFO:
        PM_RunFlyingStep(pm, pml);
        break;
    case PM_SPECTATOR:
        PM_RunSpectatorStep(pm, pml);
        break;
    case PM_FROZEN:
        PM_RunFrozenStep(pm, pml);
        break;
    default:
        PM_RunStandardStep(pm, pml);
        break;
    }
}

void PmoveStep(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ASSERT((ps));
    PM_PrepareCommand(pm);
    // Read once, after the restrictions and before view and stance code runs, so that both
    // preparation stages work with the same stance.
    const int stance = PM_GetEffectiveStance(ps);
    PM_PrepareFlags(pm, stance);
    pml_t pml;
    PM_BeginStep(pm, &pml, stance);
    PM_RunStepForType(pm, &pml);
}

void Pmove(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ASSERT((ps));
    char label[64];
    I_snprintf(label, sizeof(label), "Pmove %d (t=%d)", ps->clientNum, ps->commandTime);
    PIXBeginNamedEvent(0xFFFFFFFF, label);
    const int finalTime = pm->cmd.serverTime;
    // A command older than the player's clock runs no step and leaves the touch lists as they
    // were.
    if (finalTime >= ps->commandTime) {
        // After a long gap the clock jumps forward, so the steps never have to make up more than
        // this limit.
        if (ps->commandTime + PMOVE_LOST_TIME_MAX_MSEC < finalTime)
            ps->commandTime = finalTime - PMOVE_LOST_TIME_MAX_MSEC;
        // Cleared once per command, so the lists collect the touches of all its steps.
        pm->numtouch = 0;
        pm->numglasstouch = 0;
        while (ps->commandTime != finalTime) {
            int msec = finalTime - ps->commandTime;
            // With a limit of 50, for example, 120 ms would run as steps of 50, 50 and 20.
            if (msec > PMOVE_STEP_MAX_MSEC)
                msec = PMOVE_STEP_MAX_MSEC;
            pm->cmd.serverTime = ps->commandTime + msec;
            PmoveStep(pm);
            // What is saved is the command as the step filtered it. The filtered cmd also feeds
            // the next step, so a button or move stripped once stays stripped for the rest of this
            // command.
            memcpy(&pm->oldcmd, &pm->cmd, sizeof(pm->oldcmd));
        }
    }
    PIXEndNamedEvent();
}

// ---- the command: the mover ride around the steps ----

// The mover the player rides: the entity stood on, kept through up to two seconds of air.
static void PM_TrackMover(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // On a ladder or during a mantle the remembered mover is left untouched.
    if (ps->pm_flags & (PMF_MANTLE | PMF_LADDER))
        return;
    const int ground = ps->groundEntityNum;
    const int now = pm->cmd.serverTime;
    // Other players stood upon are not movers, so client numbers are left out along with the world
    // and no ground.
    if (ground != ENTITYNUM_NONE && ground != ENTITYNUM_WORLD && ground >= PMOVE_MAX_CLIENTS) {
        if (ground == ps->moverEntityNum) {
            // The timestamp only moves forward, so an older command cannot shorten the ride.
            if (ps->moverTimestamp < now)
                ps->moverTimestamp = now;
        } else {
            ps->moverEntityNum = ground;
            ps->moverTimestamp = now;
        }
    }
    // Touching the world ends the ride at once, without waiting for the time limit.
    if (ground == ENTITYNUM_WORLD || ps->moverTimestamp + MOVER_RIDE_MSEC < now ||
        ps->pm_type == PM_NORMAL_LINKED || ps->pm_type == PM_DEAD_LINKED)
        ps->moverEntityNum = ENTITYNUM_NONE;
    if (ps->pm_type == PM_NOCLIP || ps->pm_type == PM_UFO)
        ps->moverEntityNum = ENTITYNUM_NONE;
}

// Carries the player with the mover's motion since the last command; the turn reaches the view
// through delta_angles.
static void PM_RideMover(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (!BG_MoverCarriesPlayers(pm->handler, pm->localClientNum, ps->moverEntityNum))
        return;
    vec3_t angles;
    Vec3Copy(ps->viewangles, angles);
    // Needs commandTime to be still that of the last command, so it must run before Pmove advances
    // it. The origin is changed in place, the angles only in the copy.
    BG_EvaluateMoverPosition(pm->handler, pm->localClientNum, ps->moverEntityNum, ps->commandTime,
                             pm->cmd.serverTime, ps->origin, angles);
    // AngleDelta takes the short way round: a turn from 350 to 10 adds 20, not -340.
    ps->delta_angles[1] += AngleDelta(angles[1], ps->viewangles[1]);
    // Pitch follows the mover only as far as the dvar says, and roll is not carried over at all.
    ps->delta_angles[0] += AngleDelta(angles[0], ps->viewangles[0]) * Dvar_GetFloat(bg_movingPlatformPitchScale);
}

void BG_PlayerMove(pmove_t *pm)
{
    ASSERT((pm));
    ASSERT((pm->ps));
    ProfileLogScope move(PROFILELOG_PLAYERMOVE);
    PM_TrackMover(pm);
    PM_RideMover(pm);
    // Paired with RestoreMovers at the end; a return added in between would leave the movers
    // adjusted.
    AdjustMovers(pm->handler, pm->localClientNum, pm->cmd.serverTime, 1);
    BG_InitPmoveTraceContext(pm, &pm->collisionClient);
    // From here until it is set back to null, PM_playerTrace can use the collision client in mode
    // 1.
    pm->playerCollision = &pm->collisionClient;
    GjkCollision_Begin(pm->playerCollision, pm->ps->origin);
    {
        // The inner scope ends the step's profiling before the collision client is closed.
        ProfileLogScope step(PROFILELOG_PLAYERMOVE_STEP);
        Pmove(pm);
    }
    GjkCollision_End(pm->playerCollision, pm->ps->origin);
    pm->playerCollision = nullptr;
    RestoreMovers(pm->handler, pm->localClientNum, 1);
}

void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext)
{
    outContext->key = pm;
    outContext->isServer = pm->handler == PMOVE_HANDLER_SERVER;
    // Keeps a pointer into pm, so the context must not be used after pm is gone.
    outContext->gatherFilter = &pm->traceParams;
    outContext->gatherContents = PLAYER_TRACE_CONTENTS_ALLOWED;
    // Only the server names the player's own entity to skip; other handlers pass -1.
    outContext->passEntityNum = outContext->isServer ? pm->ps->clientNum : -1;
    outContext->queryKind = GJK_QUERY_KIND_PLAYER;
    outContext->geometry = nullptr;
    outContext->transform = nullptr;
    outContext->shapeDesc = nullptr;
}

void BG_UpdateLookAngles(vec3_t angles, const user_cmd_t *cmd, int frameTimeMsec)
{
    ASSERT_MSG((angles), "(&angles)");
    ASSERT_MSG((cmd), "(cmd)");
    const float seconds = static_cast<float>(frameTimeMsec) * 0.001f;
    // Full stick for 100 ms turns the pitch by 15 * 0.1 = 1.5 degrees and the yaw by 2, against
    // the sign of the input. The angles are neither clamped nor wrapped here.
    angles[0] += -static_cast<float>(cmd->pitchmove) / 127.0f * 15.0f * seconds;
    angles[1] += -static_cast<float>(cmd->yawmove) / 127.0f * 20.0f * seconds;
}
