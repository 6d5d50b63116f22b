#pragma once
// Small per-frame weapon controllers: the barrel spin of players' miniguns and jetguns, the
// lasing of an airburst distance that travels to the server in the user command, and the turn
// speed limits that heavy weapons, turrets and vehicle seats put on the player's turning.
#include <cstdint>

#include "bgame/bg_player_state.h"

struct CgameGlobals;
struct centity_t;
struct user_cmd_t;

enum : uint32_t {
    // buttons[0]: the hold-breath key ("+breath_sprint").
    CG_BUTTON_LASE = 0x40000u,
    // buttons[1]
    CG_BUTTON_LASING = 0x800u,
    CG_BUTTON_AIRBURST_MARK = 0x1000u,
    CG_MAX_AIRBURST_MARK = 65535u,
};

// A player's barrel spin: the fraction (0..1), its value of the frame before and the barrel angle.
struct CgWeaponSpin {
    float spin;
    float previousSpin;
    float barrelAngle;
};

struct CgAirburstState {
    bool laseButtonWasDown;
    // The crosshair trace distance of this frame, inches; 0 when nothing was hit.
    uint32_t rangeFinderDistance;
    uint32_t lasedDistance;
    int32_t laseTime;
    // 0 not lasing; -1 lase complete, waiting for the button's release.
    int32_t laseStart;
    bool laseFlag;
};

void CG_RegisterAirburstDvars();

// The spin of the client's weapon for a player entity, its barrel angle and its spin sounds.
void CG_UpdateMinigunSpin(int localClientNum, CgameGlobals *cgameGlob, const centity_t *cent);
CgWeaponSpin *CG_GetWeaponSpin(int localClientNum, int clientNum);
void CG_ResetWeaponSpins(int localClientNum);

bool CG_AirburstLaseMovementExceeded(float moveX, float moveY, float lookX, float lookY, float fullScale);
// True in the frame in which a lase completes, with the lased distance out; while a lase runs the
// second button word gets CG_BUTTON_LASING.
bool CG_UpdateAirburstLase(int localClientNum, const player_state_t *ps, uint32_t buttons[2], uint32_t *outDistance,
                           bool movementExceeded);
// The client input's step of a command being built: lases and, when a lase completes, puts the
// distance (at most 65535) into airburstMarkDistance and sets CG_BUTTON_AIRBURST_MARK.
void CG_ApplyAirburstToCmd(int localClientNum, user_cmd_t *cmd);
void CG_ClearAirburstDistanceIfNone(int localClientNum, const player_state_t *ps);
CgAirburstState *CG_GetAirburstState(int localClientNum);
void CG_SetRangeFinderDistance(int localClientNum, uint32_t inches);
void CG_ResetAirburst(int localClientNum);

void CG_UpdateViewTurnLimits(int localClientNum);
bool CG_IsVehicleHandbrakeOn(int localClientNum);
float CG_GetVehicleHandbrakeTurnBonus(int localClientNum);
bool CG_UseVehicleMouseTurnAssist(int localClientNum);
