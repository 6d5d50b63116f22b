/*
 * Decides, command by command, whether the player starts, keeps or ends a sprint, and launches,
 * steers and times out the melee charge. PM_UpdateSprint drives the sprint: an idle player goes
 * through the start checks, a sprinting one through the time limit and then the stop checks. The
 * sprint time left is not stored but worked out from the start and end times in sprintState. A
 * melee charge lives in PMF_MELEE_CHARGE and the meleeCharge fields of the player state:
 * PM_StartMeleeCharge arms it with a time of 0, PM_UpdateMeleeCharge or PM_MeleeLungeStart
 * launches it by setting speed and time, and PM_ClearMeleeCharge ends it.
 */
#include "bgame/bg_sprint.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_antilag.h"
#include "game/g_local.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    PERK_UNLIMITEDSPRINT = 62,
    OFFHAND_SLOT_EQUIPMENT = 3,
    // A command's target number from 1022 up names no entity a player may charge.
    MELEE_CHARGE_ENT_LIMIT = ENTITYNUM_WORLD,
};

bool Sprint_Unlimited(const player_state_t *ps)
{
    return BG_GetSprintUnlimited() || PM_PlayerOrWeaponHasPerk(ps, PERK_UNLIMITEDSPRINT);
}

bool Sprint_ButtonDown(const uint32_t *buttons, int button)
{
    // Buttons are numbered from the top bit of each word down: button 33 is word 1, mask
    // 0x40000000.
    return (buttons[button >> 5] & (0x80000000u >> (button & 31))) != 0;
}

bool Sprint_AnyButtonDown(const uint32_t *buttons, std::initializer_list<int> list)
{
    for (int button : list)
        if (Sprint_ButtonDown(buttons, button))
            return true;
    return false;
}

bool Sprint_WeaponIsEquipment(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A weapon without a definition counts as no equipment, so the stricter button rules apply to
    // it.
    return def && def->offhandSlot == OFFHAND_SLOT_EQUIPMENT;
}

bool Sprint_InMeleeOffhandOrShieldState(int state)
{
    // A range test: it depends on the order of the weapon states in their enum, so a state
    // inserted between these two blocks sprinting as well.
    return state >= WEAPON_MELEE_INIT && state <= WEAPON_RIOTSHIELD_END;
}

// Buttons that end or forbid a sprint in the zombies after-life form (perk 42): attack and melee,
// else the left-hand attack.
bool Sprint_ZombieButtonsBlock(const uint32_t *buttons)
{
    if (Sprint_AnyButtonDown(buttons, {BUTTON_NUM_ATTACK, BUTTON_NUM_MELEE}))
        return true;
    return Sprint_ButtonDown(buttons, BUTTON_NUM_LEFT_ATTACK);
}

bool Sprint_ActionButtonsBlock(const player_state_t *ps, const uint32_t *buttons)
{
    if (Sprint_AnyButtonDown(buttons, {BUTTON_NUM_ATTACK, BUTTON_NUM_MELEE, BUTTON_NUM_RELOAD, BUTTON_NUM_5,
                                       BUTTON_NUM_JUMP, BUTTON_NUM_14, BUTTON_NUM_15}))
        return true;
    // With equipment in hand the left attack button does not stand in the way of a sprint.
    return Sprint_ButtonDown(buttons, BUTTON_NUM_LEFT_ATTACK) && !Sprint_WeaponIsEquipment(ps->weapon);
}

bool Sprint_EquipmentFiring(const player_state_t *ps)
{
    if (!Sprint_WeaponIsEquipment(ps->weapon))
        return false;
    switch (ps->weaponstate) {
    case WEAPON_FIRING:
    case WEAPON_RECHAMBER_START:
    case WEAPON_RECHAMBERING:
    case WEAPON_CONT_FIRE_LOOP:
    case WEAPON_MELEE_INIT:
    case WEAPON_MELEE_FIRE:
    case WEAPON_MELEE_END:
        return true;
    default:
        return false;
    }
}

// A sprint needs room to stand: a prone player must fit crouched, a crouched or prone one standing.
bool Sprint_RoomToStand(pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const int mask = pm->tracemask & ~CONTENTS_PLAYERCLIP_MASK;
    // A prone player has to pass both tests, first crouch height with the current width, then the
    // full standing box. A ducked one takes just the second.
    if (ps->pm_flags & PMF_PRONE) {
        const vec3_t crouchMaxs = {pm->maxs[0], pm->maxs[1], 50.0f};
        if (!PM_PositionFits(ps->origin, pm->mins, crouchMaxs, pm, ps->origin, mask))
            return false;
    }
    if (ps->pm_flags & (PMF_PRONE | PMF_DUCKED)) {
        const vec3_t standMins = {-15.0f, -15.0f, 0.0f};
        const vec3_t standMaxs = {15.0f, 15.0f, 70.0f};
        if (!PM_PositionFits(ps->origin, standMins, standMaxs, pm, ps->origin, mask))
            return false;
    }
    return true;
}

void Sprint_TryStart(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const SprintState &ss = ps->sprintState;
    // The cooldown counts only after a sprint that ran out of time, which is what sets
    // sprintDelay. With an end at 10000 and a cooldown of 2000, a command at 11500 is still
    // refused.
    if (ss.sprintDelay && pm->cmd.serverTime - ss.lastSprintEnd < ss.sprintCooldown)
        return;
    if (!PM_ButtonDown(&pm->cmd, BUTTON_NUM_SPRINT) || (ps->pm_flags & PMF_NO_SPRINT) || ss.sprintButtonUpRequired)
        return;
    if (PM_SprintStartBlocked(ps, pm->cmd.forwardmove, pm->cmd.buttons) || !Sprint_RoomToStand(pm))
        return;
    // The time left is in milliseconds, the minimum in seconds. Whatever is left becomes the whole
    // allowance of the new sprint, so a half-recovered player gets a shorter one.
    const int left = PM_GetSprintLeft(ps, pm->cmd.serverTime);
    if (static_cast<float>(left) > BG_GetSprintMinTime() * 1000.0f)
        PM_StartSprint(pm, left);
}

bool MeleeCharge_PlayerBlocks(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    return ps->pm_type != PM_NORMAL || (ps->eFlags & EF_TURRET) || (ps->pm_flags & (PMF_MANTLE | PMF_LADDER));
}

bool MeleeCharge_TargetOrigin(const pmove_t *pm, int entityNum, vec3_t origin)
{
    // The entity lookups are optional in a handler. The origin is meaningful only when this
    // returns true; the angles are dropped.
    const pmoveHandler_t &handler = pmoveHandlers[pm->handler];
    vec3_t angles;
    return handler.getEntityOrigin && handler.getEntityOrigin(pm->localClientNum, entityNum, origin, angles);
}

// The melee timer of the gun in a melee state, in seconds; 0 when neither gun is in one.
float MeleeCharge_GunTimer(const player_state_t *ps)
{
    auto inMelee = [](int state) { return state >= WEAPON_MELEE_INIT && state <= WEAPON_MELEE_END; };
    if (inMelee(ps->weaponstate))
        return static_cast<float>(ps->weaponTime) * 0.001f;
    if (inMelee(ps->weaponstateLeft))
        return static_cast<float>(ps->weaponDelayLeft) * 0.001f;
    return 0.0f;
}

void MeleeCharge_SetHorizontal(player_state_t *ps, float yaw, float speed)
{
    // Yaw is in degrees and the vertical velocity is left as it was. Yaw 90 at speed 200 gives
    // about (0, 200).
    const float radians = yaw * (static_cast<float>(M_PI) / 180.0f);
    ps->velocity[0] = std::cos(radians) * speed;
    ps->velocity[1] = std::sin(radians) * speed;
}

// The server compensates the lag: the other players and the actors stand where the attacker saw
// them for the length of the update. The actors stand where the last game frame left them; each
// rides its own ground back to the attacker's view time.
struct MeleeChargeRewind {
    antilagClientStore clients;
    ActorMoverAdjustment actors;
    bool active = false;

    // Does nothing outside the server's handler. There is no destructor to undo the rewind, so
    // every way out after Begin has to call End.
    void Begin(const pmove_t *pm)
    {
        if (pm->handler != PMOVE_HANDLER_SERVER)
            return;
        const int clientNum = pm->ps->clientNum;
        G_AntiLagRewindClientPosForClient(clientNum, &clients);
        actors.Adjust(level.time, g_clients[clientNum].lastServerTime, ENTITYNUM_NONE);
        active = true;
    }

    void End()
    {
        if (!active)
            return;
        // Undone in the reverse order of Begin. The active flag makes End harmless when Begin did
        // nothing or End has already run.
        actors.Restore();
        G_AntiLagRestoreClientPos(&clients);
        active = false;
    }
};

// The launch needs the target where the side can see it; without it the charge ends, never
// lunging toward yaw 0.
bool MeleeCharge_LaunchYaw(pmove_t *pm, float *yaw)
{
    vec3_t target;
    const int entityNum = pm->ps->meleeChargeEnt;
    // The position fetched here just proves that the lookup works. PM_MeleeChargeYaw reports a
    // failed lookup as 0, which is also a real direction, so its result alone could not tell the
    // two apart. The yaw is written only on success.
    if (entityNum < 0 || entityNum >= MELEE_CHARGE_ENT_LIMIT || !MeleeCharge_TargetOrigin(pm, entityNum, target))
        return false;
    *yaw = PM_MeleeChargeYaw(pm);
    return true;
}

} // namespace

bool PM_IsSprinting(const player_state_t *ps)
{
    // Read from the times, not from PMF_SPRINTING. A start time of 0 means no sprint yet, and
    // equal times mean the sprint is over.
    return ps->sprintState.lastSprintStart && ps->sprintState.lastSprintEnd < ps->sprintState.lastSprintStart;
}

// Milliseconds of sprint available at the given time. During a sprint the allowance runs down;
// afterwards it recovers one for one. A sprint begun at 10000 with 4000 allowed and ended at 13000
// leaves 4000 - 3000 + 1000 = 2000 at 14000. After an exhausted sprint the cooldown is taken off
// too, so recovery starts counting once it has passed. The clamp keeps the result between 0 and
// the current maximum.
int PM_GetSprintLeft(const player_state_t *ps, int time)
{
    const int maxTime = BG_GetMaxSprintTime(ps);
    const SprintState &ss = ps->sprintState;
    int left = maxTime;
    if (!Sprint_Unlimited(ps) && ss.lastSprintStart) {
        if (PM_IsSprinting(ps)) {
            left = ss.sprintStartMaxLength - (time - ss.lastSprintStart);
        } else {
            left = ss.sprintStartMaxLength - (ss.lastSprintEnd - ss.lastSprintStart) + (time - ss.lastSprintEnd);
            if (ss.sprintDelay)
                left -= ss.sprintCooldown;
        }
    }
    return std::clamp(left, 0, maxTime);
}

// What was left at the moment the last sprint ended, with no recovery added: 4000 allowed, run
// from 10000 to 13000, gives 1000. It needs a finished sprint, since the end time is stale while
// one is running.
int PM_GetSprintLeftAtEnd(const player_state_t *ps)
{
    ASSERT(!PM_IsSprinting(ps));
    const int maxTime = BG_GetMaxSprintTime(ps);
    if (Sprint_Unlimited(ps))
        return maxTime;
    const SprintState &ss = ps->sprintState;
    const int left = std::max(ss.sprintStartMaxLength - ss.lastSprintEnd + ss.lastSprintStart, 0);
    return left <= maxTime ? left : maxTime;
}

void PM_StartSprint(pmove_t *pm, int length)
{
    SprintState *ss = &pm->ps->sprintState;
    ASSERT(ss->lastSprintEnd == 0 || ss->lastSprintEnd >= ss->lastSprintStart);
    // The allowance is fixed here for the whole sprint; both time-left functions and the time
    // limit in PM_UpdateSprint measure against it.
    ss->sprintStartMaxLength = length;
    ss->lastSprintStart = pm->cmd.serverTime;
    pm->ps->pm_flags |= PMF_SPRINTING;
}

void PM_EndSprint(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // Callers may end a sprint without checking first: with the flag clear, the recorded end time
    // stays untouched.
    if (!(ps->pm_flags & PMF_SPRINTING))
        return;
    // Clears the exhaustion mark, so a caller that wants the cooldown has to set it after this
    // call.
    ps->sprintState.sprintDelay = 0;
    ps->sprintState.lastSprintEnd = pm->cmd.serverTime;
    ps->pm_flags &= ~PMF_SPRINTING;
    // If the button is still held, it must be released before the next sprint, otherwise the
    // sprint would restart as soon as the checks allowed it.
    if (PM_ButtonDown(&pm->cmd, BUTTON_NUM_SPRINT))
        ps->sprintState.sprintButtonUpRequired = 1;
}

bool PM_SprintStartBlocked(const player_state_t *ps, int forwardmove, const uint32_t *buttons)
{
    if ((ps->pm_flags & PMF_LADDER) || ps->waterLevel > 1 || forwardmove <= Dvar_GetInt(player_sprintForwardMinimum))
        return true;
    // This branch decides alone: lean, aiming, weapon state and the other checks below are
    // skipped.
    if (Com_SessionMode_IsZombiesGame() && PM_PlayerOrWeaponHasPerk(ps, PERK_NONAME))
        return Sprint_ZombieButtonsBlock(buttons);
    if (Sprint_ActionButtonsBlock(ps, buttons) || ps->leanf != 0.0f)
        return true;
    if (ps->pm_flags & (PMF_MANTLE | PMF_LADDER | PMF_SIGHT_AIMING | PMF_SHELLSHOCKED))
        return true;
    // A jumping player whose pm_time is 0 may start at once, past the weapon state, slide and dive
    // checks below; the button, lean and flag checks above still hold.
    if ((ps->pm_flags & PMF_JUMPING) && ps->pm_time == 0)
        return false;
    if (Sprint_InMeleeOffhandOrShieldState(ps->weaponstate) || Sprint_EquipmentFiring(ps) ||
        (ps->pm_flags & PMF_SLIDING))
        return true;
    return (ps->pm_flags & PMF_DIVING) != 0;
}

// The counterpart of PM_SprintStartBlocked for a sprint under way. It also stops on the crouch and
// prone buttons, the night vision states and PMF_NO_SPRINT, and has no exception for jumping.
bool PM_SprintMustStop(pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const uint32_t *buttons = pm->cmd.buttons;
    if (ps->waterLevel >= 2 || (ps->pm_flags & (PMF_LADDER | PMF_SIGHT_AIMING | PMF_SHELLSHOCKED)) ||
        pm->cmd.forwardmove <= Dvar_GetInt(player_sprintForwardMinimum))
        return true;
    if (Com_SessionMode_IsZombiesGame() && PM_PlayerOrWeaponHasPerk(ps, PERK_NONAME))
        return Sprint_ZombieButtonsBlock(buttons);
    if (Sprint_ActionButtonsBlock(ps, buttons) || Sprint_ButtonDown(buttons, BUTTON_NUM_CROUCH) ||
        ps->leanf != 0.0f)
        return true;
    // The prone button is ignored with a weapon that blocks going prone, so pressing it then does
    // not cost the player the sprint.
    if (Sprint_ButtonDown(buttons, BUTTON_NUM_PRONE) && !BG_WeaponBlocksProne(ps->weapon))
        return true;
    const int state = ps->weaponstate;
    if (Sprint_InMeleeOffhandOrShieldState(state) || state == WEAPON_NIGHTVISION_WEAR ||
        state == WEAPON_NIGHTVISION_REMOVE || (ps->pm_flags & PMF_SLIDING))
        return true;
    return (ps->pm_flags & PMF_NO_SPRINT) != 0;
}

void PM_UpdateSprint(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    SprintState *ss = &ps->sprintState;
    // While the player is frozen hard, a released button does not count as a release.
    if (ss->sprintButtonUpRequired && !PM_ButtonDown(&pm->cmd, BUTTON_NUM_SPRINT) && !(ps->pm_flags & PMF_FROZEN_HARD))
        ss->sprintButtonUpRequired = 0;
    const bool lowReady = ps->weaponstate >= WEAPON_LOWREADY_RAISE && ps->weaponstate <= WEAPON_LOWREADY_DROP;
    if ((ps->pm_type != PM_NORMAL && ps->pm_type != PM_NORMAL_LINKED) || lowReady || BG_GetMaxSprintTime(ps) <= 0) {
        PM_EndSprint(pm);
        return;
    }
    if (!(ps->pm_flags & PMF_SPRINTING)) {
        Sprint_TryStart(pm);
        return;
    }
    // The time limit comes before the stop checks, so a sprint that runs out is marked as
    // exhausted even if a button would have ended it in the same command. The mark is set after
    // PM_EndSprint because that call clears it.
    if (!Sprint_Unlimited(ps) && pm->cmd.serverTime - ss->lastSprintStart >= ss->sprintStartMaxLength) {
        PM_EndSprint(pm);
        ss->sprintDelay = 1;
        return;
    }
    // Moving the end 800 later on a jump takes 1600 off PM_GetSprintLeft before its clamp: the
    // sprint counts as 800 longer and the recovery as 800 shorter.
    if (PM_SprintMustStop(pm)) {
        PM_EndSprint(pm);
        // A jump out of a sprint recovers as if the sprint had ended later.
        if (PM_ButtonDown(&pm->cmd, BUTTON_NUM_JUMP))
            ss->lastSprintEnd += 800;
    }
}

bool PM_CanStartMeleeCharge(pmove_t *pm, pml_t *pml)
{
    ASSERT(pm);
    ASSERT(pml);
    const player_state_t *ps = pm->ps;
    ASSERT(ps);
    // A running charge cannot be started again.
    if ((ps->pm_flags & PMF_MELEE_CHARGE) || MeleeCharge_PlayerBlocks(pm))
        return false;
    // The target comes from the client: the world, none or a number past the entities starts
    // nothing, and neither does one the side cannot find.
    const int target = pm->cmd.meleeChargeEnt;
    vec3_t origin;
    if (target < 0 || target >= MELEE_CHARGE_ENT_LIMIT || !MeleeCharge_TargetOrigin(pm, target, origin))
        return false;
    // A player without a ground entity needs the ground to be almost in reach.
    return !(ps->groundEntityNum == ENTITYNUM_NONE && ps->pm_type != PM_NORMAL_LINKED &&
             ps->pm_type != PM_LASTSTAND && !pml->almostGroundPlane);
}

void PM_StartMeleeCharge(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // A refused start also clears the charge state. Since a running charge is a reason to refuse,
    // calling this during one ends it.
    if (!PM_CanStartMeleeCharge(pm, pml)) {
        PM_ClearMeleeCharge(ps);
        return;
    }
    ps->pm_flags |= PMF_MELEE_CHARGE;
    // Zero means armed but not launched; the launch code tests for it.
    ps->meleeChargeTime = 0;
    ps->meleeChargeEnt = pm->cmd.meleeChargeEnt;
    ps->meleeChargeDist = pm->cmd.meleeChargeDist;
}

// Resets the charge but keeps the horizontal velocity, so a caller that wants the player to stop
// must zero it. The cap on upward speed applies even when no charge was running.
void PM_ClearMeleeCharge(player_state_t *ps)
{
    ps->pm_flags &= ~PMF_MELEE_CHARGE;
    ps->meleeChargeDist = 0;
    ps->meleeChargeTime = 0;
    ps->meleeChargeEnt = ENTITYNUM_NONE;
    if (Dvar_GetBool(player_bayonetLaunchProof))
        ps->velocity[2] = std::min(ps->velocity[2], Dvar_GetFloat(player_bayonetLaunchZCap));
}

float PM_MeleeChargeYaw(pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    ASSERT(ps->meleeChargeEnt != ENTITYNUM_NONE);
    vec3_t target;
    // A target that cannot be found gives 0, the same as a target straight along yaw 0.
    if (!MeleeCharge_TargetOrigin(pm, ps->meleeChargeEnt, target))
        return 0.0f;
    vec3_t dir;
    Vec3Sub(target, ps->origin, dir);
    return Vec3ToYaw(dir);
}

bool PM_IsMeleeCharging(pmove_t *pm)
{
    return !Dvar_GetBool(player_meleeVRN4ChargeMovement) && (pm->ps->pm_flags & PMF_MELEE_CHARGE);
}

// More than a query: for an airborne player rising faster than the limit it refuses the charge and
// may also scale the velocity down to his speed. The length is taken over all three axes: speed
// 190 and velocity (300, 0, 400), length 500, become (114, 0, 152).
bool PM_MeleeChargeValid(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const bool valid = (ps->pm_flags & PMF_MELEE_CHARGE) && !MeleeCharge_PlayerBlocks(pm);
    if (!valid || !Dvar_GetBool(tu7_clampMeleeChargeJumping) || ps->groundEntityNum != ENTITYNUM_NONE ||
        ps->velocity[2] <= Dvar_GetFloat(tu7_clampMeleeChargeJumpingMaxZVel))
        return valid;
    const float speed = static_cast<float>(ps->speed);
    if (Dvar_GetBool(tu7_clampMeleeChargeHorzLaunch) && Vec3Length(ps->velocity) > speed) {
        Vec3Normalize(ps->velocity);
        Vec3Scale(ps->velocity, speed, ps->velocity);
    }
    return false;
}

void PM_MeleeLungeStart(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (Dvar_GetBool(player_meleeVRN4ChargeMovement))
        return;
    if (!(ps->pm_flags & PMF_MELEE_CHARGE)) {
        PM_ClearMeleeCharge(ps);
        return;
    }
    // A nonzero time means the charge has been launched already, here or in PM_UpdateMeleeCharge,
    // and its speed must not be set again.
    if (ps->meleeChargeTime != 0)
        return;
    const Weapon weapon = BG_WeaponIsMeleeCapable(ps->weapon) ? ps->weapon : ps->meleeWeapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const float range = def && def->bayonet ? Dvar_GetFloat(player_bayonetRange) : Dvar_GetFloat(player_meleeRange);
    // A target beyond the melee range uses the longer-reach charge delay, a nearer one the plain
    // melee delay. Without a definition the delay is 0, which ends the charge below before
    // anything is divided by it.
    const int delay = !def ? 0 : (static_cast<float>(ps->meleeChargeDist) > range ? def->meleeChargeDelay : def->meleeDelay);
    const float seconds = static_cast<float>(delay) * 0.001f;
    float yaw = 0.0f;
    if (seconds <= 0.0f || !MeleeCharge_LaunchYaw(pm, &yaw)) {
        PM_ClearMeleeCharge(ps);
        return;
    }
    // Twice the average speed, because PM_MeleeChargeMove slows the player evenly to a stop and so
    // covers half of it. A distance of 100 in 0.5 seconds starts at 400.
    MeleeCharge_SetHorizontal(ps, yaw, static_cast<float>(ps->meleeChargeDist) / seconds * 2.0f);
    ps->meleeChargeTime = static_cast<int>(seconds * 1000.0f);
}

void PM_MeleeChargeMove(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ASSERT(ps->meleeChargeTime > 0);
    vec3_t dir;
    Vec3Copy(ps->velocity, dir);
    const float speed = Vec3Normalize(dir);
    // Takes off the share that brings the speed to 0 just as the time runs out: speed 400 with 500
    // ms left loses 40 in a 50 ms frame, and so does 360 with 450 ms left. The time must be above
    // 0 for the division; a frame longer than the time left is caught by the floor of 0.
    const float slower = std::max(speed - speed / (static_cast<float>(ps->meleeChargeTime) * 0.001f) * pml->frametime, 0.0f);
    // The step is travelled at the mean of the old and new speeds, 380 in that example, so the
    // distance does not depend on the frame rate.
    Vec3Scale(dir, (speed + slower) * 0.5f, ps->velocity);
    PM_ProjectVelocity(ps->velocity, pml->groundTrace.normal, ps->velocity);
    if (ps->velocity[0] != 0.0f || ps->velocity[1] != 0.0f)
        PM_StepSlideMove(pm, pml, 0);
    // Restores the direction from before the ground projection and the slide, so neither carries
    // over into the next frame's velocity.
    Vec3Scale(dir, slower, ps->velocity);
    ps->meleeChargeTime -= pml->msec;
    if (ps->meleeChargeTime < 1) {
        ps->velocity[0] = 0.0f;
        ps->velocity[1] = 0.0f;
        PM_ClearMeleeCharge(ps);
    }
    PM_SetMovementDir(pm, pml);
}

void PM_MeleeChargeSteer(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // PM_MeleeChargeValid may already have scaled the velocity when it refuses here.
    if (!Dvar_GetBool(player_meleeCalcSpeedFromTarget) || !PM_MeleeChargeValid(pm) ||
        ps->meleeChargeEnt == ENTITYNUM_NONE)
        return;
    const float seconds = MeleeCharge_GunTimer(ps);
    if (seconds <= 0.0f)
        return;
    const pmoveHandler_t &handler = pmoveHandlers[pm->handler];
    vec3_t target, targetVelocity;
    if (!MeleeCharge_TargetOrigin(pm, ps->meleeChargeEnt, target) || !handler.getEntityVelocity ||
        !handler.getEntityVelocity(pm->localClientNum, ps->meleeChargeEnt, targetVelocity))
        return;
    vec3_t d;
    Vec3Sub(target, ps->origin, d);
    const float distance = Vec3Length(d);
    const float range = Dvar_GetFloat(player_meleeRange);
    // Within range there is nothing left to close.
    if (distance <= range)
        return;
    // The part of the way that ends at melee range instead of inside the target: distance 100 and
    // range 60 give 0.4. For a still target and 0.2 seconds on the timer that is 40 units, or 200
    // per second before the boost. A moving target adds its own velocity.
    const float k = (distance - range) / distance;
    const float boost = 1.0f + pml->frametime * Dvar_GetFloat(player_meleeChargeFriction);
    vec2_t v = {(targetVelocity[0] * seconds + d[0] * k) / seconds * boost,
                (targetVelocity[1] * seconds + d[1] * k) / seconds * boost};
    const float maxSpeed = Dvar_GetFloat(player_meleeChargeMaxSpeed);
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // Both axes shrink by the same factor, which keeps the heading.
    if (length > maxSpeed) {
        v[0] *= maxSpeed / length;
        v[1] *= maxSpeed / length;
    }
    ps->velocity[0] = v[0];
    ps->velocity[1] = v[1];
}

void PM_UpdateMeleeCharge(pmove_t *pm, pml_t *pml)
{
    ASSERT(pm);
    ASSERT(pml);
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    // Checked before the rewind begins, so this way out has nothing to restore.
    if (!PM_MeleeChargeValid(pm)) {
        PM_ClearMeleeCharge(ps);
        return;
    }
    MeleeChargeRewind rewind;
    rewind.Begin(pm);
    float yaw = 0.0f;
    // The yaw is taken while the others are rewound, so the launch aims at the place where the
    // attacker saw the target.
    if (ps->meleeChargeTime == 0 && !MeleeCharge_LaunchYaw(pm, &yaw)) {
        rewind.End();
        PM_ClearMeleeCharge(ps);
        return;
    }
    if (ps->meleeChargeTime == 0) {
        const float friction = Dvar_GetFloat(player_meleeChargeFriction);
        ASSERT(friction > 0.0f);
        // The speed that a steady slowdown of friction stops after the charge distance: distance
        // 100 and friction 200 give 200, spent in 1000 ms. A distance of 0 gives a time of 0, and
        // the charge is cleared at the end of this same update.
        const float speed = std::sqrt(static_cast<float>(ps->meleeChargeDist) * 2.0f * friction);
        MeleeCharge_SetHorizontal(ps, yaw, speed);
        ps->meleeChargeTime = static_cast<int>(speed / friction * 1000.0f);
    }
    PM_MeleeChargeSteer(pm, pml);
    // Steering still reads the target's position, so the rewind ends only after it.
    rewind.End();
    ps->meleeChargeTime -= pml->msec;
    if (ps->meleeChargeTime < 1)
        PM_ClearMeleeCharge(ps);
}
