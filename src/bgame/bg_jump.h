#pragma once
// Jumping: the start of a jump from a fresh press of the jump button, the push off a ladder, the
// climb limit of a jump over obstacles in the step slide move, and the slowdown after landing that
// makes repeated jumping costly.
#include "universal/q_shared.h"

struct dvar_t;
struct pmove_t;
struct pml_t;
struct player_state_t;

enum : int {
    JUMP_SLOWDOWN_WINDOW_LOW = 1800,
    JUMP_SLOWDOWN_WINDOW_HIGH = 1200,
    JUMP_REPEAT_MSEC = 500,
    // The ladder's surface type, the parameter of a jump off a ladder.
    JUMP_LADDER_SURFACE_TYPE = 21,
};

extern const dvar_t *jump_height;
extern const dvar_t *jump_stepSize;
extern const dvar_t *jump_slowdownEnable;
extern const dvar_t *jump_ladderPushVel;
extern const dvar_t *jump_spreadAdd;

void Jump_RegisterDvars();
float Jump_GetHeight();
void Jump_ClearState(player_state_t *ps);
// After dropping to prone: the slowdown window starts unless a timer already runs.
void Jump_SetSlowdownState(player_state_t *ps);
// True when a jump was started this step.
bool Jump_Check(pmove_t *pm, pml_t *pml);
void Jump_Start(pmove_t *pm, pml_t *pml, float height);
void Jump_PushOffLadder(player_state_t *ps, pml_t *pml);
void Jump_AddEvent(player_state_t *ps, pml_t *pml);
// On landing with the jump state; returns whether the slowdown is enabled.
bool Jump_ApplyLandingSlowdown(player_state_t *ps);
float Jump_GetSlowdownFactor(const player_state_t *ps);
float Jump_GetFrictionScale(player_state_t *ps);
bool Jump_GetStepHeight(player_state_t *ps, const vec3_t startOrigin, float *stepHeight);
bool Jump_ReachedMaxHeight(const player_state_t *ps);
void Jump_ClampVelocity(player_state_t *ps, const vec3_t plainOrigin);
