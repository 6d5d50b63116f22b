#pragma once
// What player movement asks of the movement parts not built yet: the animation script,
// the convex-shape collision's client record, vehicles and the dvar tables
// of those parts. Until they exist each does nothing (no script rule plays, no vehicle moves).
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
    // Set over the animation index of legsAnim and torsoAnim: flips whenever an animation is set.
    ANIM_TOGGLEBIT = 0x400,
    // The convex-shape collision's query kind of players.
    GJK_QUERY_KIND_PLAYER = 3,
};

// One command of an animation script rule: two body-part animations, a sound and an attach tag.
struct anim_rule_cmd_t {
    uint16_t bodyPart[2];
    uint16_t animIndex[2];
    uint16_t duration[2];
    uint32_t soundAlias;
    uint16_t tagName;
    uint16_t flags;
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

// The animation script.
void BG_UpdatePlayerConditions(pmove_t *pm);
int BG_RunAnimScriptEvent(pmove_t *pm, int event, int isContinue, int force, int32_t *seed);
// 1 when a legs or whole-body animation of the move type started, 0 when a command ran without
// starting one, -1 when no rule matched.
int BG_PlayMoveTypeAnim(pmove_t *pm, int state, int moveType, int force);
// The command the script would run for an event, or null.
const anim_rule_cmd_t *BG_PickEventCommand(const player_state_t *ps, int event, int32_t *seed);
// Sets the animation of one body part (ANIM_BP_LEGS, ANIM_BP_TORSO or ANIM_BP_BOTH).
void BG_StartBodyPartAnim(player_state_t *ps, int animIndex, int bodyPart, int duration, int setTimer, int isContinue,
                          int force);

// Vehicles.
void BG_VehicleMove(pmove_t *pm, pml_t *pml);

// The convex-shape collision of players.
void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext);
// Dvars the shared-game registration takes from these parts.
void BG_RegisterRiotShieldDvars();
void BG_RegisterVehicleAnimDvars();
void BG_RegisterWindDvars();
// Turns a steered missile's angles by the command over msec: the angles stay as they are.
void BG_SteerMissileAngles(const user_cmd_t *cmd, int msec, vec3_t angles);
