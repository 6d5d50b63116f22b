#pragma once
// One user command: the input of one client frame, run by movement on the server and in the
// client's prediction. Buttons are a 64-bit set in two words, button k being bit
// 0x80000000 >> (k % 32) of word k / 32.
#include <cstddef>
#include <cstdint>

#include "bgame/bg_weapon_value.h"

enum : uint32_t {
    // buttons[0]
    BUTTON_ATTACK = 0x80000000u,
    BUTTON_SPRINT = 0x40000000u,
    BUTTON_MELEE = 0x20000000u,
    BUTTON_LEAN_LEFT = 0x02000000u,
    BUTTON_LEAN_RIGHT = 0x01000000u,
    BUTTON_PRONE = 0x00800000u,
    BUTTON_CROUCH = 0x00400000u,
    BUTTON_ADS = 0x00100000u,
    BUTTON_LOCATION_SELECTION = 0x00008000u,
    BUTTON_LEFT_ATTACK = 0x00000080u,
    // buttons[1]
    BUTTON_AIRBURST_MARK = 0x00001000u,
};

struct user_cmd_t {
    int32_t serverTime;
    uint32_t buttons[2];
    // 16-bit angle units (65536 to the turn).
    int32_t angles[3];
    Weapon weapon;
    Weapon offHandWeapon;
    // The weapon to switch back to from an alternate weapon mode.
    Weapon altPrimaryWeapon;
    int8_t forwardmove;
    int8_t rightmove;
    // Read by no code and never sent.
    uint8_t unusedMove;
    // The second stick: analogue look input for vehicles and turrets.
    int8_t pitchmove;
    int8_t yawmove;
    // Filled only by clients of the wiiu platform.
    uint8_t wiiuControllerType;
    int16_t wiiumoteAimX;
    int16_t wiiumoteAimY;
    int16_t wiiuPlatformValues[2];
    int16_t meleeChargeEnt;
    uint8_t meleeChargeDist;
    int8_t selectedLocation[2];
    int8_t selectedYaw;
    int16_t damageKickAngles[2];
    uint16_t airburstMarkDistance;
    uint8_t unusedTail[4];
    // The local client's platform input index; nonzero for keyboard-style input on the PC.
    int16_t localClientIndex;
};
static_assert(sizeof(user_cmd_t) == 68);
static_assert(offsetof(user_cmd_t, buttons) == 4);
static_assert(offsetof(user_cmd_t, localClientIndex) == 66);
