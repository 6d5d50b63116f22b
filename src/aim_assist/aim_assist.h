#pragma once
// Aim assist: the local player's state it works from, the frame's screen projection and the
// screen targets built from the aim target list, and the input side that shapes gamepad and
// mouse view input: stick graph, turn rates, slowdown over targets, auto-aim, lock-on and the
// melee charge.
#include <cstdint>

#include "bgame/bg_weapons.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"

struct player_state_t;

enum : int {
    AIM_SCREEN_TARGET_MAX = 64,
    AIM_INPUT_GRAPH_COUNT = 4,
    AIM_MELEE_STATE_UPDATING = 2,
};

struct AimInput {
    float deltaTime;
    float pitch;
    float pitchAxis;
    float pitchMax;
    float yaw;
    float yawAxis;
    float yawMax;
    float forwardAxis;
    float rightAxis;
    int32_t buttons;
    int32_t buttons2;
    int32_t localClientNum;
    const player_state_t *ps;
};

struct AimOutput {
    float pitch;
    float yaw;
    float meleeChargeYaw;
    int16_t meleeChargeEnt;
    uint8_t meleeChargeDist;
};

struct AimScreenTarget {
    int32_t entIndex;
    float clipMins[2];
    float clipMaxs[2];
    vec3_t aimPos;
    vec3_t velocity;
    vec3_t origin;
    float distSqr;
    float crosshairDistSqr;
    bool aimPosValid;
};

struct AimPlayerState {
    vec3_t origin;
    vec3_t aimAngles;
    vec3_t velocity;
    vec3_t linkAngles;
    int32_t eFlags;
    int32_t linkFlags;
    int32_t pm_flags;
    int32_t pm_type;
    uint64_t weapFlags;
    int32_t otherFlags;
    int32_t weaponstate;
    int32_t speed;
    float fWeaponPosFrac;
    float viewHeightCurrent;
    Weapon weapon;
    // The weapon a melee attack uses: the held one when it can melee, else the melee weapon.
    Weapon meleeWeapon;
    bool hasAmmo;
    bool isDualWield;
    bool disableFlag;
    bool onFlaggedGround;
};

struct AimAssistGlobals {
    AimPlayerState ps;
    int32_t localClientNum;
    bool initialized;
    float regions[4][2]; // slowdown, auto-aim, auto-melee, lock-on
    vec3_t viewOrigin;
    vec3_t viewAngles;
    vec3_t viewAxis[3];
    float fovTurnScale;
    float fovScale;
    float adsLerp;
    float pitchTurnSpeed;
    float yawTurnSpeed;
    float screenWidth;
    float screenHeight;
    float clipMatrix[4][4];
    AimScreenTarget screenTargets[AIM_SCREEN_TARGET_MAX];
    int32_t screenTargetCount;
    int32_t autoAimTargetEnt;
    bool autoAimPressed;
    bool autoAimActive;
    float autoAimPitch;
    float autoAimTargetPitch;
    float autoAimYaw;
    float autoAimTargetYaw;
    bool autoAimJustStarted;
    bool slowdownActive;
    int32_t slowdownTargetEnt;
    int32_t autoMeleeTargetEnt;
    int32_t autoMeleeState;
    float autoMeleePitch;
    float autoMeleeTargetPitch;
    float autoMeleeYaw;
    float autoMeleeTargetYaw;
    int32_t lockOnTargetEnt;
    int32_t prevButtons;
    int32_t prevButtons2;
};

// The stick aiming dvars the server's bots read as well.
extern const dvar_t *aim_turnrate_pitch;
extern const dvar_t *aim_turnrate_pitch_ads;
extern const dvar_t *aim_turnrate_yaw;
extern const dvar_t *aim_turnrate_yaw_ads;
extern const dvar_t *aim_accel_turnrate_enabled;
extern const dvar_t *aim_accel_turnrate_debug;
extern const dvar_t *aim_accel_turnrate_lerp;
extern const dvar_t *aim_scale_view_axis;
extern const dvar_t *aim_assist_script_disable;

void AimAssist_Init(int localClientNum);
// Registers the aim assist records and input graphs with memory tracking ("aaGlobArray",
// "aaInputGraph").
void AimAssist_RegisterMemory();
// The server's start-up registers them as well, so that they exist on a dedicated server.
void AimAssist_RegisterDvars();
void AimAssist_Reset(int localClientNum, const player_state_t *ps);
void AimAssist_UpdatePlayerState(int localClientNum, const player_state_t *ps);
void AimAssist_UpdateScreenTargets(int localClientNum, const float *viewOrigin, const float *viewAngles,
                                   float tanHalfFovX, float tanHalfFovY);
// Adds a screen target in order of its key (distance with "aim_target_closest_first", else its
// distance from the crosshair); past 64 the one with the largest key goes.
void AimAssist_InsertScreenTarget(int localClientNum, const AimScreenTarget &target);
int AimAssist_GetScreenTargetCount(int localClientNum);
int AimAssist_GetScreenTargetEntity(int localClientNum, int targetIndex);
// Whether the entity is one of the auto-aim, slowdown, auto-melee or lock-on targets.
bool AimAssist_IsCurrentTarget(int localClientNum, int entnum);
// Forgets the entity wherever aim assist follows it.
void AimAssist_ClearEntityReferences(int localClientNum, int entnum);
bool AimAssist_GetTargetAimPos(vec3_t aimPos, int localClientNum, int targetEnt);

// Whether view input goes through aim assist: a client game runs, no demo plays back and no menu
// but the in-game one (menu 8) has the keys.
bool CG_AimAssistAllowed(int localClientNum);
void AimAssist_UpdateGamepadInput(const AimInput *input, AimOutput *output);
void AimAssist_UpdateMouseInput(const AimInput *input, AimOutput *output);

// The local client's state (tests and the debug display read it).
AimAssistGlobals *AimAssist_GetGlobals(int localClientNum);

// The developer overlay of the debug dvars "aim_slowdown_debug", "aim_autoaim_debug",
// "aim_automelee_debug" and "aim_lockon_debug": the screen targets within range with their
// numbers, and each debugged feature's screen region.
void AimAssist_DrawDebug(int localClientNum);
