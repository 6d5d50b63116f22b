/*
 * Turns a player's contact with the ground into damage, sounds, bob and leg animation, and runs
 * the scripted, shellshock and foliage reactions. PM_CrashLand goes from fall height to damage and
 * then to a hard or a soft landing. PM_Footsteps measures horizontal speed and slope, then takes a
 * single path: turret, air or ladder, standing, coasting or moving. Many helpers read pm->xyspeed,
 * so it must be current when they are called. The bob cycle runs from 0 to 255, and entering
 * another block of 64 is what can raise a footstep.
 */
#include "bgame/bg_landing.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    ANIM_ET_LAND = 4,
    ANIM_ET_RUN_TO_IDLE = 15,
    ANIM_ET_FLINCH = 20,
    ANIM_ET_SHELLSHOCK = 21,
    ANIM_ET_SCRIPTEVENT = 25,
    ANIM_ET_FLARED = 34,
    ANIM_STATE_COMBAT = 0,
    PERK_NOFALLDAMAGE = 14,
    PERK_ZM_FALLDAMAGE = 25,
    PWF_BOB_NO_SPRINT_SCALE = 0x1000000,
    LADDER_BOB_AFTER_JUMP_MSEC = 300,
    MAX_SLOPE_FRAMES = 30,
    CONTENTS_FOLIAGE = 0x2,
};

// [stance index][speed index]: normal and stumbling.
const int s_moveAnimTypes[PM_STANCE_BACKWARD_FIRST][3][2] = {
    {{ANIM_MT_RUN, ANIM_MT_STUMBLE}, {ANIM_MT_WALK, ANIM_MT_STUMBLE_WALK}, {ANIM_MT_SHUFFLE, ANIM_MT_SHUFFLE}},
    {{ANIM_MT_WALK, ANIM_MT_WALK}, {ANIM_MT_WALK, ANIM_MT_WALK}, {ANIM_MT_SHUFFLE, ANIM_MT_SHUFFLE}},
    {{ANIM_MT_RUN, ANIM_MT_STUMBLE}, {ANIM_MT_WALK, ANIM_MT_STUMBLE}, {ANIM_MT_SHUFFLE, ANIM_MT_SHUFFLE}},
};

// [stance index]: run, walk.
const float s_bobRates[PM_STANCE_BACKWARD_FIRST * 2][2] = {
    {0.335f, 0.28f}, {0.25f, 0.24f}, {0.34f, 0.29f}, {0.36f, 0.3f}, {0.25f, 0.24f}, {0.34f, 0.29f},
};

bool IsDiving(const player_state_t *ps)
{
    return (ps->pm_flags & PMF_DIVING) != 0;
}

bool IsSlickGround(const pml_t *pml)
{
    return (pml->groundTrace.sflags & SURF_SLICK) != 0;
}

bool IsSlowOrLeaning(const player_state_t *ps)
{
    return (ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f;
}

// The height of the fall that ended now, from the speed at impact; 0 when the fall reached no
// ground (no real root) or gravity is off.
float FallHeight(const player_state_t *ps, const pml_t *pml)
{
    const float g = static_cast<float>(ps->gravity);
    if (g <= 0.0f)
        return 0.0f;
    const float v = pml->previous_velocity[2];
    const float dz = pml->previous_origin[2] - ps->origin[2];
    // The discriminant of dz + v * t - g * t * t / 2 = 0. The result comes to v * v / 2g + dz: v
    // -400, dz 10 and gravity 800 give 176000 / 1600 = 110.
    const float disc = v * v - dz * (-g * 0.5f * 4.0f);
    // Happens when the player ended higher than the arc could reach, such as v 0 with dz -1.
    // PM_CrashLand stops on the negative answer, whereas a height of 0 still goes through the
    // landing.
    if (disc < 0.0f)
        return -1.0f;
    const float t = (-v - std::sqrt(disc)) / (-g * 0.5f * 2.0f);
    const float s = -(t * -g + v);
    return s * s / (g * 2.0f);
}

int LandingDamage(pmove_t *pm, pml_t *pml, float height)
{
    player_state_t *ps = pm->ps;
    int damage = PM_FallDamagePercent(height);
    // The dive rule may rewrite the damage, so it runs before the rules that can cancel it.
    if (IsDiving(ps))
        BG_DtpFallDamage(ps, height, &damage);
    if (Com_SessionMode_IsZombiesGame() && static_cast<float>(ps->gravity) < Dvar_GetFloat(bg_gravity))
        damage = 0;
    if (PM_PlayerOrWeaponHasPerk(ps, PERK_NOFALLDAMAGE))
        damage = 0;
    // The test for damage above 0 keeps this perk from turning a harmless fall into one that costs
    // 1.
    if (Com_SessionMode_IsZombiesGame() && PM_PlayerOrWeaponHasPerk(ps, PERK_ZM_FALLDAMAGE) && damage > 0)
        damage = 1;
    if ((pml->groundTrace.sflags & SURF_NODAMAGE) || ps->pm_type >= PM_DEAD)
        damage = 0;
    // An integer halving: a damage of 1 becomes 0, which makes PM_CrashLand take the soft landing.
    if (ps->waterLevel > 1)
        damage /= 2;
    return damage;
}

void HardLanding(pmove_t *pm, pml_t *pml, int damage)
{
    player_state_t *ps = pm->ps;
    float factor = 0.67f;
    // Damage of 100 or more, ice and slick ground set no landing timer and keep the factor of
    // 0.67.
    if (damage < 100 && !(ps->pm_flags & PMF_ICE) && !IsSlickGround(pml)) {
        // Damage 10 gives 850 ms and a factor of 0.5 - 0.105 = 0.395. The slope meets 0.2 at 1500
        // ms, and damage of 43 or more reaches the cap of 2000.
        const int duration = std::min(damage * 35 + 500, 2000);
        if (duration <= 500)
            factor = 0.5f;
        else if (duration < 1500)
            factor = 0.5f - static_cast<float>(duration - 500) * 0.001f * 0.3f;
        else
            factor = 0.2f;
        ps->pm_time = duration;
        // Marks pm_time, which the jump slowdown also uses, as a landing timer.
        ps->pm_flags |= PMF_TIME_HARDLANDING;
    }
    Vec3Scale(ps->velocity, factor, ps->velocity);
    // The surface picks the event, and the damage travels as its parameter.
    BG_AddPredictableEventToPlayerstate(PM_DamageLandingForSurface(ps, pml), static_cast<unsigned int>(damage), ps);
}

void SoftLanding(pmove_t *pm, pml_t *pml, float height, int animIndex)
{
    player_state_t *ps = pm->ps;
    const unsigned int surface = static_cast<unsigned int>(PM_GroundSurfaceType(ps, pml));
    // Up to 4 units are silent, below 8 sound like a walking step and below 12 like a running one.
    // From 12 on the player is also slowed and the surface picks the event.
    if (height <= 4.0f)
        return;
    if (height < 8.0f) {
        BG_AddPredictableEventToPlayerstate(EV_FOOTSTEP_WALK, surface, ps);
    } else if (height < 12.0f) {
        BG_AddPredictableEventToPlayerstate(EV_FOOTSTEP_RUN, surface, ps);
    } else {
        Vec3Scale(ps->velocity, 0.67f, ps->velocity);
        BG_AddPredictableEventToPlayerstate(EV_LANDING_DEFAULT + static_cast<int>(surface), static_cast<unsigned int>(animIndex), ps);
    }
}

int StanceIndex(const player_state_t *ps)
{
    int stance = PM_GetEffectiveStance(ps);
    ASSERT(stance < PM_STANCE_BACKWARD_FIRST);
    // Backward running selects the second half of s_bobRates; the animation table has no such
    // half, so PM_GetMoveAnimType folds the index back.
    if (ps->pm_flags & PMF_BACKWARDS_RUN)
        stance += PM_STANCE_BACKWARD_FIRST;
    return stance;
}

void UpdateSlope(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    pm->slope = PM_GroundSlope(pml, ps);
    // The frame count comes from a setting: none averages nothing.
    const int frames = std::min(Dvar_GetInt(bg_slopeFrames), static_cast<int>(MAX_SLOPE_FRAMES));
    if (frames <= 0)
        return;
    // The setting may have become smaller since the last sample, which would leave the index past
    // the window.
    if (pm->slopeIndex < 0 || pm->slopeIndex >= frames)
        pm->slopeIndex = 0;
    const float n = static_cast<float>(frames);
    // Swaps the oldest sample for the new one without summing again: 4 frames, average 2, oldest 1
    // and new 5 give (8 - 1 + 5) / 4 = 3. The sample must be read here before the next line
    // overwrites it.
    pm->slopeAverage = (n * pm->slopeAverage - pm->slopeSamples[pm->slopeIndex] + pm->slope) / n;
    pm->slopeSamples[pm->slopeIndex] = pm->slope;
    pm->slopeIndex = (pm->slopeIndex + 1) % frames;
}

void AdvanceSwimmingBob(pmove_t *pm, pml_t *pml)
{
    if (pm->ps->waterLevel >= 4)
        pm->ps->bobCycle = PM_AdvanceBob(pm, pml, pm->ps->bobCycle, Dvar_GetFloat(bg_weaponBobFrequencySwimming));
}

void StandingStill(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // Swimming and a vehicle with usable weapons, the two cases that advance the bob below, are
    // also the ones PM_SetIdleAnim exempts from its bob reset.
    PM_SetIdleAnim(pm, pml, 1);
    AdvanceSwimmingBob(pm, pml);
    if ((ps->eFlags & EF_VEHICLE) && !BG_WeaponsDisabledInVehicle(ps->eFlags))
        ps->bobCycle = PM_AdvanceBob(pm, pml, ps->bobCycle, 0.33f);
}

void CoastingWithoutInput(pmove_t *pm, pml_t *pml)
{
    PM_StopMoveAnim(pm, pml);
    if (pm->xyspeed >= Dvar_GetFloat(player_runThreshhold))
        BG_RunAnimScriptEvent(pm, ANIM_ET_RUN_TO_IDLE, 0, 0, &pml->holdrand);
    AdvanceSwimmingBob(pm, pml);
}

// Two separate choices are made here: walk picks the reference speed and the bob column, while
// speedIndex picks the animation, so the two need not agree.
void MovingFootsteps(pmove_t *pm, pml_t *pml, int stance)
{
    player_state_t *ps = pm->ps;
    const bool slow = IsSlowOrLeaning(ps);
    bool walk = slow;
    bool sprint = (ps->pm_flags & PMF_SPRINTING) != 0;
    int speedIndex = slow ? 1 : 0;
    // Speed decides only in the default forward stance outside a dive; elsewhere the flags and the
    // lean do.
    if (stance == PM_EFF_STANCE_DEFAULT && !IsDiving(ps)) {
        if (pm->xyspeed <= Dvar_GetFloat(player_runbkThreshhold))
            walk = true;
        sprint = sprint && pm->xyspeed >= Dvar_GetFloat(player_sprintThreshhold);
        if (pm->xyspeed >= Dvar_GetFloat(player_animRunThreshhold))
            speedIndex = 0;
        else if (pm->xyspeed >= Dvar_GetFloat(player_animWalkThreshhold))
            speedIndex = 1;
        else
            speedIndex = Dvar_GetBool(player_enableShuffleAnims) ? 2 : 1;
    }
    PM_SetMoveAnim(stance, pm, pml, speedIndex, sprint);
    const float reference = PM_GetAnimMoveSpeed(pm, walk, sprint);
    float rate = stance == 0 && sprint ? Dvar_GetFloat(player_sprintCameraBob) : s_bobRates[stance][walk ? 1 : 0];
    // The bob follows the real speed: 95 against a reference of 190 halves the rate. A zero
    // reference keeps the table rate and avoids the division.
    rate = reference != 0.0f ? pm->xyspeed / reference * rate : rate;
    // PM_Footsteps has already advanced the bob for a dive, and a slide gets neither bob nor
    // footsteps.
    if (IsDiving(ps) || (ps->pm_flags & PMF_SLIDING))
        return;
    const int oldBob = ps->bobCycle;
    // Swimming replaces the rate computed above altogether.
    if (ps->waterLevel >= 4)
        rate = Dvar_GetFloat(bg_weaponBobFrequencySwimming);
    ps->bobCycle = PM_AdvanceBob(pm, pml, oldBob, rate);
    // PM_FootstepsAudible reads ps->bobCycle, so the new value has to be stored first.
    PM_FootstepEvent(pm, pml, oldBob, ps->bobCycle, PM_FootstepsAudible(pm, pml));
}

clientinfo_t *ClientInfoOf(const player_state_t *ps)
{
    // A null answer is a normal result for a number outside the array or the configured client
    // count, so callers have to test for it.
    if (!bgs || ps->clientNum < 0 || ps->clientNum >= BG_MAX_CLIENTS)
        return nullptr;
    if (com_maxclients && ps->clientNum >= Dvar_GetInt(com_maxclients))
        return nullptr;
    return &bgs->clientinfo[ps->clientNum];
}

int PlayMoveType(pmove_t *pm, int moveType, bool force)
{
    // The callers go by the sign of the result: a negative one makes them try another animation.
    return BG_PlayMoveTypeAnim(pm, ANIM_STATE_COMBAT, moveType, force ? 1 : 0);
}

} // namespace

int PM_FallDamagePercent(float height)
{
    const float minHeight = BG_GetFallDamageMinHeight();
    const float maxHeight = BG_GetFallDamageMaxHeight();
    // The heights are settings: a minimum at or above the maximum only compares.
    if (height <= minHeight)
        return 0;
    if (height >= maxHeight)
        return 100;
    // Getting here means minimum < height < maximum, so the divisor is positive. With 200 and 600,
    // a fall of 300 gives 25.
    const int percent = static_cast<int>((height - minHeight) / (maxHeight - minHeight) * 100.0f);
    return std::clamp(percent, 0, 100);
}

void PM_CrashLand(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    if (ps->waterLevel == 4)
        return;
    const float height = FallHeight(ps, pml);
    if (height < 0.0f)
        return;
    const int damage = LandingDamage(pm, pml, height);
    int animIndex = 0;
    if (height > 12.0f) {
        // The factor is 1/26: a height of 25 gives (0.5 + 1) * 4 = 6, just above 12 gives 4, and
        // from 142 on the cap of 24 holds. At exactly 12 the index stays 0 although SoftLanding
        // already sends a landing event.
        animIndex = std::min(static_cast<int>(((height - 12.0f) * 0.03846154f + 1.0f) * 4.0f), 24);
        // A dive skips the landing animation but still passes animIndex on.
        if (!IsDiving(ps))
            BG_RunAnimScriptEvent(pm, ANIM_ET_LAND, 0, 1, &pml->holdrand);
    }
    if (damage)
        HardLanding(pm, pml, damage);
    else
        SoftLanding(pm, pml, height, animIndex);
}

int PM_DamageLandingForSurface(const player_state_t *ps, const pml_t *pml)
{
    const int type = PM_GroundSurfaceType(ps, pml);
    if (type == 0)
        Com_Printf(CON_CHANNEL_ERROR,
                   "PM_DamageLandingForSurface has been called with a ground surface of type 'NONE' near (%.2f %.2f %.2f). \n"
                   "This means a player has landed on a surface that wasn't properly setup to be used as a ground surface. \n"
                   "Use a different material which has a surface type set.\n",
                   pml->previous_origin[0], pml->previous_origin[1], pml->previous_origin[2]);
    // The pain events are numbered by surface type from this base; type 0 is reported above and
    // still gets the base event.
    return EV_LANDING_PAIN_DEFAULT + type;
}

int PM_FootstepEventType(pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const bool slow = IsSlowOrLeaning(ps);
    const float run = Dvar_GetFloat(player_runThreshhold);
    switch (PM_GetEffectiveStance(ps)) {
    case PM_EFF_STANCE_PRONE:
        return EV_FOOTSTEP_PRONE;
    case PM_EFF_STANCE_DUCKED:
        return slow || pm->xyspeed < run ? EV_FOOTSTEP_CROUCHWALK : EV_FOOTSTEP_CROUCHRUN;
    default:
        // Slow walking or leaning wins over the sprint flag, and the sprint flag wins over the
        // speed.
        if (slow)
            return EV_FOOTSTEP_WALK;
        if (ps->pm_flags & PMF_SPRINTING)
            return EV_FOOTSTEP_SPRINT;
        return pm->xyspeed < run ? EV_FOOTSTEP_WALK : EV_FOOTSTEP_RUN;
    }
}

int PM_FootstepsAudible(pmove_t *pm, pml_t *pml)
{
    const player_state_t *ps = pm->ps;
    // True in 64..127 and 192..255, so of the four block changes in a forward cycle only those
    // into 64 and 192 can sound.
    return (ps->bobCycle & 127) >= 64 && ps->waterLevel < 5 && pm->xyspeed >= Dvar_GetFloat(player_footstepsThreshhold);
}

void PM_FootstepEvent(pmove_t *pm, pml_t *pml, int oldBob, int newBob, int allowed)
{
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    // Dropping the low six bits leaves a difference only when the cycle changed blocks: 60 to 66
    // goes on, 66 to 70 does not, and the wrap from 250 to 2 does.
    if (((oldBob ^ newBob) & ~63) == 0)
        return;
    if (ps->groundEntityNum == ENTITYNUM_NONE) {
        if (!allowed || !(ps->pm_flags & PMF_LADDER))
            return;
        // Flips only when a sound is allowed, so audible steps on a ladder alternate between the
        // two events.
        ps->pm_flags ^= PMF_LADDER_FOOTSTEP;
        const int event = (ps->pm_flags & PMF_LADDER_FOOTSTEP) ? EV_FOOTSTEP_RUN : EV_LADDER_HAND_GRAB;
        BG_AddPredictableEventToPlayerstate(event, 13, ps);
        return;
    }
    if (allowed)
        BG_AddPredictableEventToPlayerstate(PM_FootstepEventType(pm), static_cast<unsigned int>(PM_GroundSurfaceType(ps, pml)), ps);
}

int PM_AdvanceBob(pmove_t *pm, pml_t *pml, int oldBob, float rate)
{
    const player_state_t *ps = pm->ps;
    float delta = static_cast<float>(pml->msec) * rate;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    if (IsDiving(ps))
        delta *= def->dtpScale;
    const bool sprinting = (ps->pm_flags & PMF_SPRINTING) != 0;
    // The view height must equal the crouch height exactly, so a player still moving between
    // heights does not get this scale.
    if (sprinting && ps->viewHeightCurrent == static_cast<float>(CROUCH_VIEWHEIGHT))
        delta *= def->duckedSprintScale;
    // Multiplies with the scales above. The weapon flag suppresses it for a sprint, but not from
    // water level 4 up.
    if ((sprinting && !(ps->weapFlags & PWF_BOB_NO_SPRINT_SCALE)) || ps->waterLevel >= 4)
        delta *= def->sprintScale;
    // The fraction is dropped on each call: 16 ms at 0.335 is 5.36, so 253 becomes 258 and wraps
    // to 2. An advance of less than 1 leaves the cycle where it was.
    return static_cast<int>(delta + static_cast<float>(oldBob)) & 255;
}

bool PM_LadderBob(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (!(ps->pm_flags & PMF_LADDER))
        return false;
    // True without any bob: the step still counts as handled, so PM_Footsteps does not go on to
    // PM_AirAnim right after a jump.
    if (pm->cmd.serverTime - ps->jumpTime < LADDER_BOB_AFTER_JUMP_MSEC)
        return true;
    const float vz = ps->velocity[2];
    // At 100 units per second the cycle moves about 0.47 per millisecond, or 0.92 when slow or
    // leaning. The rate keeps the sign of vz, so climbing down runs the cycle backward.
    const float rate = IsSlowOrLeaning(ps) ? vz * 0.026246719f * 0.35f : vz * 0.010498688f * 0.45f;
    if (vz < 0.0f)
        PlayMoveType(pm, ANIM_MT_CLIMBDOWN, false);
    else
        PlayMoveType(pm, ANIM_MT_CLIMBUP, true);
    const int oldBob = ps->bobCycle;
    // The mask also wraps a negative sum: -3 becomes 253.
    ps->bobCycle = static_cast<int>(static_cast<float>(pml->msec) * rate + static_cast<float>(oldBob)) & 255;
    // Unlike PM_FootstepsAudible this asks for no horizontal speed, since a climb is mostly
    // vertical.
    PM_FootstepEvent(pm, pml, oldBob, ps->bobCycle, (ps->bobCycle & 127) >= 64 && ps->waterLevel < 5);
    return true;
}

void PM_Footsteps(pmove_t *pm, pml_t *pml)
{
    ASSERT(pm);
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    if (ps->pm_type >= PM_DEAD)
        return;
    if (clientinfo_t *info = ClientInfoOf(ps))
        info->turnAnimEndTime = 0;
    // Comes before the branches because they and their helpers compare this value with the
    // thresholds; vertical speed is left out.
    pm->xyspeed = std::sqrt(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
    UpdateSlope(pm, pml);
    if (IsDiving(ps))
        ps->bobCycle = PM_AdvanceBob(pm, pml, ps->bobCycle, 0.24f);
    if (ps->eFlags & EF_TURRET) {
        PlayMoveType(pm, ANIM_MT_IDLE, false);
        return;
    }
    const int stance = StanceIndex(ps);
    const bool mantling = (ps->pm_flags & PMF_MANTLE) != 0;
    const bool sliding = (ps->pm_flags & PMF_SLIDING) != 0;
    // A linked player, one in last stand and one almost on the ground count as grounded even
    // without a ground entity.
    const bool inAir = ps->groundEntityNum == ENTITYNUM_NONE && ps->pm_type != PM_NORMAL_LINKED &&
                       ps->pm_type != PM_LASTSTAND && !pml->almostGroundPlane;
    // In water, in a dive, in a slide or while mantling, an airborne player goes on to the ground
    // paths below.
    if (inAir && ps->waterLevel == 0 && !IsDiving(ps) && !sliding && !mantling) {
        if (!PM_LadderBob(pm, pml))
            PM_AirAnim(pm, pml, stance);
        return;
    }
    ASSERT(!(ps->pm_flags & PMF_SPRINTING) || !(ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f);
    if ((pm->xyspeed < Dvar_GetFloat(player_moveThreshhold) || ps->pm_type == PM_NORMAL_LINKED) && !sliding && !mantling) {
        StandingStill(pm, pml);
        return;
    }
    // A slide or a dive moves the player without stick input, so neither counts as coasting.
    if (!pm->cmd.forwardmove && !pm->cmd.rightmove && !sliding && !IsDiving(ps)) {
        CoastingWithoutInput(pm, pml);
        return;
    }
    MovingFootsteps(pm, pml, stance);
}

float PM_GetAnimMoveSpeed(pmove_t *pm, bool walk, bool sprint)
{
    ASSERT(pm);
    ASSERT(pm->ps);
    const float s = static_cast<float>(pm->ps->speed);
    const float back = Dvar_GetFloat(player_backSpeedScale);
    // Only three quarters of the strafe penalty count. A strafe scale of 0.8 gives e 0.85; at
    // speed 200 that is 170 sideways and, averaged with straight ahead, 185 on a forward diagonal.
    const float e = (Dvar_GetFloat(player_strafeSpeedScale) - 1.0f) * 0.75f + 1.0f;
    const int forward = pm->cmd.forwardmove;
    const int right = pm->cmd.rightmove;
    float speed = s;
    if (forward) {
        const float f = s * (e + 1.0f) * 0.5f;
        if (forward < 0)
            speed = right ? f * (back + 1.0f) * 0.5f : s * back;
        else
            speed = right ? f : s;
    } else if (right) {
        speed = s * e;
    }
    // Walking takes precedence: the sprint scale is not applied on top of it.
    if (walk)
        speed *= 0.4f;
    else if (sprint)
        speed *= Dvar_GetFloat(player_sprintSpeedScale);
    const bool proneAim = (pm->ps->pm_flags & PMF_PRONE) && pm->ps->fWeaponPosFrac > 0.0f;
    return speed * PM_WalkWeaponScale(pm, proneAim) * PM_GetStanceSpeedScale(pm) * pm->ps->moveSpeedScaleMultiplier;
}

int PM_GetMoveAnimType(int stance, const player_state_t *ps, const pml_t *pml, int speedIndex, bool sprint)
{
    // With a duration of 1000 and a stumble time of 300 this holds while damageTimer is above 700.
    // A stumble time longer than the duration lowers the limit to 0, not below.
    const bool stumbling = std::max(ps->damageDuration - Dvar_GetInt(player_dmgtimer_stumbleTime), 0) < ps->damageTimer;
    int type = s_moveAnimTypes[stance % PM_STANCE_BACKWARD_FIRST][speedIndex][stumbling ? 1 : 0];
    if (stance == 0 && sprint)
        type = stumbling ? ANIM_MT_STUMBLE_SPRINT : ANIM_MT_SPRINT;
    // Later tests overwrite earlier ones: swimming beats slick ground, which beats a dive, which
    // beats the table and the sprint.
    if (IsDiving(ps))
        type = ANIM_MT_DTP_MOVE;
    if (IsSlickGround(pml))
        type = ANIM_MT_SLIDE_MOVE;
    if (ps->waterLevel >= 4)
        type = ANIM_MT_SWIM;
    return type;
}

void PM_SetMoveAnim(int stance, pmove_t *pm, pml_t *pml, int speedIndex, bool sprint)
{
    if (PlayMoveType(pm, PM_GetMoveAnimType(stance, pm->ps, pml, speedIndex, sprint), sprint) < 0)
        PlayMoveType(pm, ANIM_MT_IDLE, false);
}

void PM_AirAnim(pmove_t *pm, pml_t *pml, int stance)
{
    ASSERT(pm);
    const player_state_t *ps = pm->ps;
    ASSERT(ps);
    if (!pml->almostGroundPlane || pml->walking || (ps->pm_flags & PMF_MANTLE) || ps->pm_type != PM_NORMAL)
        return;
    if (pm->xyspeed < Dvar_GetFloat(player_moveThreshhold))
        PM_SetIdleAnim(pm, pml, 0);
    else
        PM_SetMoveAnim(stance, pm, pml, 1, false);
}

void PM_StopMoveAnim(pmove_t *pm, pml_t *pml)
{
    const player_state_t *ps = pm->ps;
    ASSERT(ps);
    // Above 120 units per second the current animation is left alone.
    if (pm->xyspeed > 120.0f)
        return;
    if (ps->waterLevel >= 4)
        PlayMoveType(pm, ANIM_MT_SWIM, false);
    else if (PM_IsFlinching(ps))
        BG_RunAnimScriptEvent(pm, ANIM_ET_FLINCH, 0, 0, &pml->holdrand);
    else
        PlayMoveType(pm, ANIM_MT_IDLE, false);
}

bool PM_IsFlinching(const player_state_t *ps)
{
    // No flinch while the view height is still on its way to its target.
    if (ps->viewHeightCurrent != static_cast<float>(ps->viewHeightTarget))
        return false;
    if (BG_GetWeaponType(ps->weapon) == WEAPTYPE_RIOTSHIELD || (ps->weapFlags & PWF_SWITCHING_TO_SHIELD))
        return false;
    return std::max(ps->damageDuration - Dvar_GetInt(player_dmgtimer_flinchTime), 0) < ps->damageTimer;
}

void PM_SetIdleAnim(pmove_t *pm, pml_t *pml, int allowFlinch)
{
    player_state_t *ps = pm->ps;
    const bool vehicleWeapons = (ps->eFlags & EF_VEHICLE) && !BG_WeaponsDisabledInVehicle(ps->eFlags);
    // A player at rest starts the next walk from the beginning of the bob cycle; swimming and
    // usable vehicle weapons keep theirs.
    if (pm->xyspeed < 1.0f && !vehicleWeapons && ps->waterLevel < 4)
        ps->bobCycle = 0;
    clientinfo_t *info = ClientInfoOf(ps);
    int turn = 0;
    if (info && Dvar_GetBool(player_turnAnims) && !(ps->pm_flags & PMF_MANTLE))
        turn = PM_TurnAnim(info, pm);
    if (ps->waterLevel >= 4) {
        PlayMoveType(pm, ANIM_MT_SWIM, false);
        return;
    }
    int result;
    // A turn is found only when info is not null, so info can be used here without another test.
    if (turn) {
        result = PlayMoveType(pm, turn == 1 ? ANIM_MT_TURNRIGHT : ANIM_MT_TURNLEFT, false);
        if (result > 0 && info->turnAnimEndTime == 0) {
            ASSERT(ps->legsAnimDuration > 0);
            info->turnAnimEndTime = bgs->time + ps->legsAnimDuration;
            if (Dvar_GetBool(xanim_debug))
                Com_Printf(CON_CHANNEL_PLAYERWEAP, "[%i] turn anim should end at %i\n", bgs->time, info->turnAnimEndTime);
        }
    } else {
        if (allowFlinch && PM_IsFlinching(ps)) {
            BG_RunAnimScriptEvent(pm, ANIM_ET_FLINCH, 0, 0, &pml->holdrand);
            return;
        }
        result = PlayMoveType(pm, ANIM_MT_IDLE, false);
    }
    if (result >= 0)
        return;
    // Second try after a negative result. For a turn this is the first flinch test, since the turn
    // path skips the one above.
    if (allowFlinch && PM_IsFlinching(ps))
        BG_RunAnimScriptEvent(pm, ANIM_ET_FLINCH, 0, 1, &pml->holdrand);
    else
        PlayMoveType(pm, ANIM_MT_IDLE, false);
}

int PM_TurnAnim(clientinfo_t *clientInfo, pmove_t *pm)
{
    const bool debug = Dvar_GetBool(xanim_debug);
    if (debug && clientInfo->turnAnimEndTime)
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "turn anim end time is %i, time is %i\n", clientInfo->turnAnimEndTime, bgs->time);
    if (!clientInfo->legsYawing) {
        if (clientInfo->turnAnimEndTime) {
            clientInfo->turnAnimEndTime = 0;
            if (debug)
                Com_Printf(CON_CHANNEL_PLAYERWEAP, "[%i] playing idle anim after turn anim\n", bgs->time);
        }
        return 0;
    }
    // The angles are 16-bit turns, 65536 to the circle. Normalising handles the wrap: old 100 and
    // new 65500 give -359.25 degrees, which becomes 0.75 and counts as a right turn.
    const float change = AngleNormalize180(static_cast<float>(pm->oldcmd.angles[1] - pm->cmd.angles[1]) * (360.0f / 65536.0f));
    if (change > 0.0f)
        clientInfo->turnAnimType = 1;
    else if (change < 0.0f)
        clientInfo->turnAnimType = 2;
    clientInfo->turnAnimEndTime = bgs->time + 100;
    // With no change of angle the previous direction is returned, so legs that are still yawing
    // keep the same turn.
    return clientInfo->turnAnimType;
}

float PM_GroundSlope(const pml_t *pml, const player_state_t *ps)
{
    if (!pml->groundPlane)
        return 0.0f;
    vec3_t angles;
    Vec3ToAngles(pml->groundTrace.normal, angles);
    // Compares the view with the direction in which the ground falls away, where the normal's yaw
    // points.
    const float d = std::fabs(AngleDelta(ps->viewangles[1], angles[1]));
    float slope = 0.0f;
    // Level ground has a normal pitch of -90 and gives 0. On a slope of 20 degrees facing down
    // gives -20 and facing up 20, while a view across the slope, from 35 to 145 degrees off,
    // counts as level.
    if (d < 35.0f)
        slope = -(angles[0] + 90.0f);
    else if (d > 145.0f)
        slope = angles[0] + 90.0f;
    return AngleNormalize180(slope);
}

void PM_UpdateScriptedAnim(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    if (!(ps->pm_flags & PMF_SCRIPTED_ANIM))
        return;
    // An end time of 0 means not started: the event's return value, added to the server time,
    // becomes the end. Later calls repeat the event until that time has passed, then clear the
    // state.
    if (ps->scriptedAnimEndTime == 0) {
        ps->scriptedAnimEndTime = pm->cmd.serverTime + BG_RunAnimScriptEvent(pm, ANIM_ET_SCRIPTEVENT, 0, 1, &pml->holdrand);
        return;
    }
    if (pm->cmd.serverTime > ps->scriptedAnimEndTime) {
        ps->scriptedAnimEndTime = 0;
        // Only the client handler clears scriptedAnim here; the flag and both timers are cleared
        // for every handler.
        if (pm->handler == PMOVE_HANDLER_CLIENT)
            ps->scriptedAnim = 0;
        ps->pm_flags &= ~PMF_SCRIPTED_ANIM;
        ps->legsTimer = 0;
        ps->torsoTimer = 0;
        return;
    }
    BG_RunAnimScriptEvent(pm, ANIM_ET_SCRIPTEVENT, 1, 0, &pml->holdrand);
}

void PM_UpdateShellshockAnim(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (ps->pm_type >= PM_DEAD)
        return;
    // Shellshock takes precedence over the flare reaction, and each ends the step.
    if (BG_IsShellshockAnimationActive(ps)) {
        BG_RunAnimScriptEvent(pm, ANIM_ET_SHELLSHOCK, 1, 0, &pml->holdrand);
        return;
    }
    if (ps->visionSetLerpRatio > 0.0f) {
        BG_RunAnimScriptEvent(pm, ANIM_ET_FLARED, 1, 0, &pml->holdrand);
        return;
    }
    // A copy of the seed, so this lookup does not advance the random sequence in pml->holdrand.
    int32_t seed = pml->holdrand;
    const anim_rule_cmd_t *shock = BG_PickEventCommand(ps, ANIM_ET_SHELLSHOCK, &seed);
    // If the torso still shows the shock animation after the shock has ended, idle is forced over
    // it. The toggle bit is masked off because it is not part of the animation number, and slot 1
    // is compared only when it is the torso's.
    if (shock && (ps->torsoAnim & ~ANIM_TOGGLEBIT) == shock->animIndex[shock->bodyPart[1] == ANIM_BP_TORSO ? 1 : 0])
        PlayMoveType(pm, ANIM_MT_IDLE, true);
}

void PM_FoliageSounds(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    const float minSpeed = Dvar_GetFloat(bg_foliagesnd_minspeed);
    if (pm->xyspeed < minSpeed) {
        // Slow for long enough resets the time to 0, so the interval no longer holds back the next
        // sound.
        if (ps->foliageSoundTime + Dvar_GetInt(bg_foliagesnd_resetinterval) < pm->cmd.serverTime)
            ps->foliageSoundTime = 0;
        return;
    }
    const float maxSpeed = Dvar_GetFloat(bg_foliagesnd_maxspeed);
    const float slow = static_cast<float>(Dvar_GetInt(bg_foliagesnd_slowinterval));
    const float fast = static_cast<float>(Dvar_GetInt(bg_foliagesnd_fastinterval));
    // The speeds are settings: a maximum not above the minimum counts as full speed.
    const float f = maxSpeed > minSpeed ? std::min((pm->xyspeed - minSpeed) / (maxSpeed - minSpeed), 1.0f) : 1.0f;
    // With speeds 100 to 200 and intervals 800 slow and 200 fast, a speed of 150 waits 500 ms
    // between sounds.
    const float interval = slow + (fast - slow) * f;
    if (static_cast<float>(ps->foliageSoundTime) + interval >= static_cast<float>(pm->cmd.serverTime))
        return;
    vec3_t mins, maxs;
    Vec3Scale(pm->mins, 0.75f, mins);
    // The box is smaller than the player, so foliage that only grazes the outer edge makes no
    // sound.
    Vec3Set(maxs, pm->maxs[0] * 0.75f, pm->maxs[1] * 0.75f, pm->maxs[2] * 0.9f);
    TraceResults trace;
    // Start and end are the same point: the trace only asks whether the box already stands in
    // foliage, and startsolid is the answer.
    PM_playerTrace(pm, &trace, ps->origin, mins, maxs, ps->origin, ps->clientNum, CONTENTS_FOLIAGE);
    if (trace.startsolid) {
        BG_AddPredictableEventToPlayerstate(EV_FOLIAGE_SOUND, 0, ps);
        // Stored only on a hit, so a player outside foliage is tested again on the next call.
        ps->foliageSoundTime = pm->cmd.serverTime;
    }
}
