#pragma once
// What player movement asks of the movement parts not built yet: stance and view angles, sprint
// and the melee charge, landing, footsteps and the animation script, the dive to prone, jumping,
// mantling, the convex-shape collision's client record, vehicles and the dvar tables
// of those parts. Until they exist each does nothing (a scale is 1, a check refuses nothing, no
// jump or dive starts).
#include <cstdint>

#include "bgame/bg_player_view.h"
#include "riotshield/bg_riotshield.h"
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct pmove_t;
struct pml_t;
struct player_state_t;
struct user_cmd_t;

enum : int {
    // Events of the animation script.
    ANIM_ET_FIREWEAPON = 2,
    ANIM_ET_JUMP = 3,
    // The convex-shape collision's query kind of players.
    GJK_QUERY_KIND_PLAYER = 3,
};

// The convex-shape collision's description of one moving character (for players: its pmove
// record), filled per command.
struct gjk_collision_client_t {
    const void *key;
    int32_t isServer;
    int32_t contentMask;
    int32_t passEntityNum;
    int32_t queryKind;
};

// Stance, view height and view angles.
void PM_CheckDuck(pmove_t *pm, pml_t *pml);
void PM_UpdateProneOrientation(pmove_t *pm, pml_t *pml);
void PM_UpdateViewAngles(int localClientNum, player_state_t *ps, int msec, const user_cmd_t *cmd, uint8_t handler);
// Milliseconds of a view-height lerp: 600 to prone, 200 down and 400 up to crouch, 200 to stand.
int PM_GetViewHeightLerpTime(const player_state_t *ps, int target, int down);

// Sprint and the melee charge.
void PM_UpdateSprint(pmove_t *pm);
void PM_MeleeLungeStart(pmove_t *pm);
void PM_MeleeChargeMove(pmove_t *pm, pml_t *pml);
void PM_UpdateMeleeCharge(pmove_t *pm, pml_t *pml);

// Landing, footsteps, leg animation and the animation script.
void PM_CrashLand(pmove_t *pm, pml_t *pml);
void PM_Footsteps(pmove_t *pm, pml_t *pml);
void PM_FootstepEvent(pmove_t *pm, pml_t *pml, int oldBob, int newBob, int allowed);
int PM_FootstepsAudible(pmove_t *pm, pml_t *pml);
void PM_SetIdleAnim(pmove_t *pm, pml_t *pml, int allowFlinch);
void PM_UpdateScriptedAnim(pmove_t *pm, pml_t *pml);
void PM_UpdateShellshockAnim(pmove_t *pm, pml_t *pml);
void PM_FoliageSounds(pmove_t *pm);
void BG_UpdatePlayerConditions(pmove_t *pm);
int BG_RunAnimScriptEvent(pmove_t *pm, int event, int isContinue, int force, int32_t *seed);

// Dive to prone.
int32_t PM_DtpSurfaceClass(pmove_t *pm, pml_t *pml);
bool PM_DtpAllowsMovement(pmove_t *pm);
void PM_DtpCancel(pmove_t *pm);
void PM_DtpCheckMinSpeed(pmove_t *pm);
float PM_DtpSlideFrictionScale(pmove_t *pm, player_state_t *ps);
// Whether a dive has landed and slides; no dive starts, so never.
bool BG_IsDtpSliding(const player_state_t *ps);
// No dive starts: false, and the air rule never runs.
bool PM_DtpCheck(pmove_t *pm, pml_t *pml);
void PM_DtpAirMove(player_state_t *ps, pmove_t *pm);

// Jumping and mantling. No jump starts, so the jump state never holds a height.
void Jump_ClearState(player_state_t *ps);
bool Jump_Check(pmove_t *pm, pml_t *pml);
bool Jump_ApplyLandingSlowdown(player_state_t *ps);
bool Jump_GetStepHeight(player_state_t *ps, const vec3_t startOrigin, float *stepHeight);
bool Jump_ReachedMaxHeight(const player_state_t *ps);
void Jump_ClampVelocity(player_state_t *ps, const vec3_t plainOrigin);
float Jump_GetFrictionScale(player_state_t *ps);
void Mantle_Check(pmove_t *pm, pml_t *pml);
void Mantle_Move(pmove_t *pm, player_state_t *ps, pml_t *pml);
void Mantle_ClearHintFlags(player_state_t *ps);

// Vehicles.
void BG_VehicleMove(pmove_t *pm, pml_t *pml);

// The convex-shape collision of players.
void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext);
// Dvars the shared-game registration takes from these parts.
void Jump_RegisterDvars();
void Mantle_RegisterDvars();
void BG_RegisterDtpDvars();
struct dvar_t;
void BG_RegisterVehicleAnimDvars();
void BG_RegisterWindDvars();
// Turns a steered missile's angles by the command over msec: the angles stay as they are.
void BG_SteerMissileAngles(const user_cmd_t *cmd, int msec, vec3_t angles);
