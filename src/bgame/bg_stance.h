#pragma once
// Stance and view: standing, crouching and lying prone with timed eye-height lerps, a prone body
// that turns with limits, and the command's view angles with their clamps and the lean.
#include <cstdint>

struct pmove_t;
struct pml_t;
struct player_state_t;
struct user_cmd_t;

enum : int {
    DEAD_VIEWHEIGHT = 8,
};

// How far a prone player's view pitch may be from the torso's (degrees).
constexpr float PRONE_TORSO_PITCH_CAP = 45.0f;

// One row of a view-height lerp shape: at iPercent of the lerp the height is fFrac of the way.
struct viewLerpWaypoint_s {
    int iPercent;
    float fFrac;
};

// The stance machine, then the view-height adjustment.
void PM_CheckDuck(pmove_t *pm, pml_t *pml);
void PM_ViewHeightAdjust(pmove_t *pm, pml_t *pml);
// Milliseconds of a view-height lerp: 600 to prone, 200 down and 400 up to crouch, 200 to stand.
int PM_GetViewHeightLerpTime(const player_state_t *ps, int target, int down);
float PM_LerpViewHeightTable(float highVal, int iFrac, const viewLerpWaypoint_s *table, float lowVal);
bool PM_CanProne(pmove_t *pm);
bool PM_StanceFrozen(const player_state_t *ps);
void PM_UpdateProneOrientation(pmove_t *pm, pml_t *pml);
void PM_UpdateViewAngles(int localClientNum, player_state_t *ps, int msec, const user_cmd_t *cmd, uint8_t handler);
// The lean; the leaned eye is traced through the side's row of pmoveHandlers.
void PM_UpdateLean(player_state_t *ps, int msec, const user_cmd_t *cmd, uint8_t handler);
