/*
 * Runs three small per-frame weapon controllers and keeps the state of two of them in static
 * arrays per local client. The spin update eases a client's spin fraction up or down, turns the
 * barrel by it and passes the old and new fraction to the sound code. The command path measures
 * movement, runs the lase timer against a rangefinder distance set beforehand, and writes a
 * finished distance into the user command. The turn limits combine the predicted player's weapon
 * with the ridden vehicle and hand two speeds to the client.
 */
#include "cgame/cg_weapon_minigun.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_user_cmd.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_vehicle_sound.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapon_sounds.h"
#include "client/cl_cgame.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "win32/win_gamepad.h"

namespace {

constexpr int kWeaponClassSpread = 3;
constexpr int kWeaponClassPistolSpread = 13;
constexpr float kMinBarrelStep = 5.0f;
constexpr float kBarrelTurningSpin = 0.01f;
constexpr float kHandbrakeOn = 0.001f;

CgWeaponSpin s_spins[MAX_LOCAL_CLIENTS][CG_MAX_CLIENTS];
CgAirburstState s_airburst[MAX_LOCAL_CLIENTS];


bool ValidLocalClient(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS;
}

// Signed change of the spin fraction per unit of frametime. With a spinUpTime of 500, a frametime
// of 16 adds 16 / 500 = 0.032. A time of zero or less gives a rate of 1, so one unit of frametime
// covers the whole range.
float LerpRate(const centity_t *cent, const WeaponDef *def)
{
    // For the two spread classes the spinning flag is ignored and only EF_FIRING winds the barrel
    // up; other classes spin up on either flag.
    const bool spinClass = def->weaponClass != kWeaponClassSpread && def->weaponClass != kWeaponClassPistolSpread;
    const bool spinningUp = ((cent->nextState.lerp.eFlags2 & EF2_SPINNING) && spinClass) ||
                            (cent->nextState.lerp.eFlags & EF_FIRING);
    if (spinningUp)
        return def->spinUpTime > 0 ? 1.0f / static_cast<float>(def->spinUpTime) : 1.0f;
    return def->spinDownTime > 0 ? -1.0f / static_cast<float>(def->spinDownTime) : -1.0f;
}

// The vehicle the local player rides, null when none.
const centity_t *RiddenVehicle(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !(cgameGlob->predictedPlayerState.eFlags & EF_VEHICLE))
        return nullptr;
    const int entnum = cgameGlob->predictedPlayerState.viewlocked_entNum;
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return nullptr;
    return CG_GetEntity(localClientNum, entnum);
}

} // namespace

void CG_RegisterAirburstDvars()
{
    Dvar_RegisterFloat("cg_airburstLaseTime", 0.5f, 0.0f, 1000.0f, 0, "Time required to lase a distance in seconds.");
    Dvar_RegisterFloat("cg_airburstStrafeRestriction", 0.05f, 0.0f, 1.0f, 0,
                       "Amount of movement of strafe movement allowed before reseting laze.");
    Dvar_RegisterFloat("cg_airburstCameraRestriction", 0.05f, 0.0f, 1.0f, 0,
                       "Amount of movement of camera movement allowed before reseting laze.");
}

// Points into the static array, so callers change the live state; null for a number out of range.
CgWeaponSpin *CG_GetWeaponSpin(int localClientNum, int clientNum)
{
    if (!ValidLocalClient(localClientNum) || clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return nullptr;
    return &s_spins[localClientNum][clientNum];
}

void CG_ResetWeaponSpins(int localClientNum)
{
    if (ValidLocalClient(localClientNum))
        std::memset(s_spins[localClientNum], 0, sizeof(s_spins[localClientNum]));
}

void CG_UpdateMinigunSpin(int localClientNum, CgameGlobals *cgameGlob, const centity_t *cent)
{
    const PixNamedEventScope event("CG_UpdateMinigunSpin");
    if (!cgameGlob || !cent)
        return;
    const int clientNum = cent->nextState.clientNum;
    CgWeaponSpin *state = CG_GetWeaponSpin(localClientNum, clientNum);
    // While paused nothing is written, previousSpin included, so the barrel later goes on from
    // where it stopped.
    if (!state || CG_DvarInt("cl_paused", 0) != 0 || Demo_IsTimePaused())
        return;
    const WeaponDef *def = BG_GetKnownWeaponDef(CG_GetClientWeapon(clientNum, localClientNum));
    // Changing to a weapon that does not spin drops both fractions at once, without a run-down,
    // and skips the sound updates; the barrel angle is kept.
    if (!def || (def->fireType != FIRETYPE_MINIGUN && def->fireType != FIRETYPE_JETGUN)) {
        state->spin = 0.0f;
        state->previousSpin = 0.0f;
        return;
    }
    const float rate = LerpRate(cent, def);
    ASSERT(!std::isnan(rate));
    state->previousSpin = state->spin;
    state->spin = Clamp01(state->spin + static_cast<float>(cgameGlob->frametime) * rate);
    ASSERT(!std::isnan(state->spin));
    // Weapon files give the spin rate: one that is not a number turns nothing.
    const float step = std::isfinite(def->spinRate) ? def->spinRate * state->spin : 0.0f;
    // A slow barrel turns by at least 5 degrees per update once the fraction passes 0.01. With a
    // spinRate of 20, a fraction of 0.1 gives a step of 2, raised to 5, while 0.5 gives 10 and is
    // used unchanged.
    if (step < kMinBarrelStep && state->spin > kBarrelTurningSpin)
        state->barrelAngle = CG_WrapAngle(state->barrelAngle + kMinBarrelStep, 360.0f);
    else if (step > 0.0f)
        state->barrelAngle = CG_WrapAngle(state->barrelAngle + step, 360.0f);
    if (def->fireType == FIRETYPE_MINIGUN)
        CG_UpdateGunnerTurretSounds(localClientNum, cgameGlob, cent, def, state->previousSpin, state->spin);
    else
        CG_UpdateJetgunSounds(localClientNum, cgameGlob, cent, def, state->previousSpin, state->spin);
}

bool CG_AirburstLaseMovementExceeded(float moveX, float moveY, float lookX, float lookY, float fullScale)
{
    if (!(fullScale > 0.0f))
        return false;
    const float s = 1.0f / fullScale;
    // Movement is judged by the length of the vector, not per axis. At a full scale of 127, a lone
    // value of 6 gives 0.047, within the default 0.05, and 7 gives 0.055, over it.
    const float move = std::sqrt(moveX * moveX + moveY * moveY) * s;
    const float look = std::sqrt(lookX * lookX + lookY * lookY) * s;
    return move > CG_DvarFloat("cg_airburstStrafeRestriction", 0.05f) || look > CG_DvarFloat("cg_airburstCameraRestriction", 0.05f);
}

// laseStart drives the steps. Holding the button with an airburst weapon and fWeaponPosFrac at 1
// starts the clock, too much movement restarts it from now, and failing any of the three
// conditions returns it to 0. outDistance is written only when the result is true.
bool CG_UpdateAirburstLase(int localClientNum, const player_state_t *ps, uint32_t buttons[2], uint32_t *outDistance,
                           bool movementExceeded)
{
    ASSERT(outDistance);
    ASSERT(ps);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !ValidLocalClient(localClientNum))
        return false;
    CgAirburstState &lase = s_airburst[localClientNum];
    const bool down = (buttons[0] & CG_BUTTON_LASE) != 0;
    const bool wasDown = lase.laseButtonWasDown;
    lase.laseButtonWasDown = down;
    bool completed = false;
    const WeaponDef *def = BG_GetKnownWeaponDef(BG_GetViewmodelWeapon(ps));
    if (ps->fWeaponPosFrac == 1.0f && down && def && def->airburstWeapon) {
        const int now = cgameGlob->time;
        // A finished lase stays at -1 while the button is held, so holding on does not start a
        // second one. The lasing flag drops here, one call after the completing one.
        if (lase.laseStart == -1) {
            lase.laseFlag = false;
        } else if (wasDown && !movementExceeded && lase.laseStart) {
            // laseStart is in milliseconds and the dvar in seconds. A lase begun at 10000 with the
            // default 0.5 is due at 10500 and completes in the first call with a later time.
            const float due = static_cast<float>(lase.laseStart) + CG_DvarFloat("cg_airburstLaseTime", 0.5f) * 1000.0f;
            if (static_cast<float>(now) > due) {
                uint32_t distance = 0;
                // A range of zero stays zero. Otherwise the activation distance is the floor: a
                // range of 300 with an activation distance of 600 gives 600, while a range of 900
                // stays 900.
                if (lase.rangeFinderDistance) {
                    const uint32_t activate =
                        def->projectileActivateDist > 0 ? static_cast<uint32_t>(def->projectileActivateDist) : 0;
                    distance = lase.rangeFinderDistance > activate ? lase.rangeFinderDistance : activate;
                }
                lase.laseTime = now;
                lase.laseStart = -1;
                lase.lasedDistance = distance;
                *outDistance = distance;
                completed = true;
            }
        } else {
            lase.laseFlag = true;
            lase.laseStart = now;
        }
    } else {
        lase.laseFlag = false;
        lase.laseStart = 0;
    }
    if (lase.laseFlag)
        buttons[1] |= CG_BUTTON_LASING;
    return completed;
}

void CG_ApplyAirburstToCmd(int localClientNum, user_cmd_t *cmd)
{
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!cmd || !ps)
        return;
    const bool exceeded =
        CG_AirburstLaseMovementExceeded(static_cast<float>(cmd->rightmove), static_cast<float>(cmd->forwardmove),
                                        static_cast<float>(cmd->yawmove), static_cast<float>(cmd->pitchmove), 127.0f);
    uint32_t distance = 0;
    // Without a completed lase the mark distance and its button keep what they held, though the
    // call may already have set the lasing bit in the command.
    if (!CG_UpdateAirburstLase(localClientNum, ps, cmd->buttons, &distance, exceeded))
        return;
    // A trace can measure farther than the 16 bits of the command carry.
    cmd->airburstMarkDistance = static_cast<uint16_t>(distance > CG_MAX_AIRBURST_MARK ? CG_MAX_AIRBURST_MARK : distance);
    cmd->buttons[1] |= CG_BUTTON_AIRBURST_MARK;
}

void CG_ClearAirburstDistanceIfNone(int localClientNum, const player_state_t *ps)
{
    if (!CG_GetLocalClientGlobals(localClientNum) || !ValidLocalClient(localClientNum) || !ps)
        return;
    // One airburst weapon among the held ones is enough to keep the distance. The clear below
    // leaves a running lase alone.
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        const WeaponDef *def = BG_GetKnownWeaponDef(held.weapon);
        if (def && def->airburstWeapon)
            return;
    }
    s_airburst[localClientNum].lasedDistance = 0;
}

CgAirburstState *CG_GetAirburstState(int localClientNum)
{
    return ValidLocalClient(localClientNum) ? &s_airburst[localClientNum] : nullptr;
}

void CG_SetRangeFinderDistance(int localClientNum, uint32_t inches)
{
    if (ValidLocalClient(localClientNum))
        s_airburst[localClientNum].rangeFinderDistance = inches;
}

void CG_ResetAirburst(int localClientNum)
{
    if (ValidLocalClient(localClientNum))
        s_airburst[localClientNum] = CgAirburstState{};
}

bool CG_IsVehicleHandbrakeOn(int localClientNum)
{
    const centity_t *vehicle = RiddenVehicle(localClientNum);
    return vehicle && vehicle->nitrousVeh && vehicle->nitrousVeh->m_hand_brake > kHandbrakeOn;
}

// Grows with the brake value: m_hand_brake of 0.5 with an increment of 40 adds 20. A missing
// vehicle, physics object or definition adds nothing.
float CG_GetVehicleHandbrakeTurnBonus(int localClientNum)
{
    const centity_t *vehicle = RiddenVehicle(localClientNum);
    if (!vehicle || !vehicle->nitrousVeh)
        return 0.0f;
    const VehicleDef *def = BG_GetVehicleDef(vehicle->nextState.un2.vehicleState.vehicleDefIndex);
    return def ? vehicle->nitrousVeh->m_hand_brake * def->thirdPersonCameraHandbrakeTurnRateInc : 0.0f;
}

bool CG_UseVehicleMouseTurnAssist(int localClientNum)
{
    return RiddenVehicle(localClientNum) && !GPad_IsActive(localClientNum);
}

void CG_UpdateViewTurnLimits(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || (Demo_IsPlaying() && Demo_IsFreeCamera()))
        return;
    const Weapon weapon = CG_GetPlayerViewWeapon(&cgameGlob->predictedPlayerState, localClientNum);
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    // A zero in either speed means the weapon sets no limits, and the client is then not called at
    // all.
    if (!def || def->maxHorTurnSpeed == 0.0f || def->maxVertTurnSpeed == 0.0f)
        return;
    // Only the horizontal speed is raised, and the bonuses add up: 60 from the weapon, 20 from the
    // handbrake and the default 50 for the mouse give 130.
    float horizontal = def->maxHorTurnSpeed;
    if (CG_IsVehicleHandbrakeOn(localClientNum))
        horizontal += CG_GetVehicleHandbrakeTurnBonus(localClientNum);
    if (CG_UseVehicleMouseTurnAssist(localClientNum))
        horizontal += CG_DvarFloat("vehicleMouseExtraTurnSpeed", 50.0f);
    CL_SetViewAngleSpeedLimits(localClientNum, def->maxVertTurnSpeed, horizontal);
}
