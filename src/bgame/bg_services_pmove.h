#pragma once
// What player movement asks of the movement parts not built yet: landing, footsteps and the animation script,
// mantling, the convex-shape collision's client record, vehicles and the dvar tables
// of those parts. Until they exist each does nothing (a scale is 1, a check refuses nothing, no
// climb starts).
#include <cstdint>

#include "bgame/bg_player_view.h"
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
    // Body parts of an animation command.
    ANIM_BP_LEGS = 1,
    ANIM_BP_TORSO = 2,
    ANIM_BP_BOTH = 3,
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
// Sets the animation of one body part (ANIM_BP_LEGS, ANIM_BP_TORSO or ANIM_BP_BOTH).
void BG_StartBodyPartAnim(player_state_t *ps, int animIndex, int bodyPart, int duration, int setTimer, int isContinue,
                          int force);

// Mantling.
void Mantle_Check(pmove_t *pm, pml_t *pml);
void Mantle_Move(pmove_t *pm, player_state_t *ps, pml_t *pml);
void Mantle_ClearHintFlags(player_state_t *ps);
// Keeps the view within the yaw cap of the climb.
void Mantle_CapViewYaw(player_state_t *ps);

// Vehicles.
void BG_VehicleMove(pmove_t *pm, pml_t *pml);

// The convex-shape collision of players.
void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext);
// Dvars the shared-game registration takes from these parts.
void Mantle_RegisterDvars();
void BG_RegisterRiotShieldDvars();
void BG_RegisterVehicleAnimDvars();
void BG_RegisterWindDvars();
// Turns a steered missile's angles by the command over msec: the angles stay as they are.
void BG_SteerMissileAngles(const user_cmd_t *cmd, int msec, vec3_t angles);
