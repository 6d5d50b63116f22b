#pragma once
// The dive to prone: a sprinting player who presses the dive button as the sprint ends launches
// forward, lands on his front, slides with friction growing over a fixed time, and pauses briefly.
// The dive lives in pm_flags bit 21 and jumpTime (above 0: the takeoff time; below 0: minus the
// landing time).
#include <cstdint>

struct dvar_t;
struct pmove_t;
struct pml_t;
struct player_state_t;

extern const dvar_t *dtp;
extern const dvar_t *dtp_debug;
extern const dvar_t *dtp_max_slide_duration;
extern const dvar_t *dtp_max_slide_addition;
extern const dvar_t *dtp_startup_delay;
extern const dvar_t *dtp_post_move_pause;
extern const dvar_t *dtp_fall_damage_min_height;
extern const dvar_t *dtp_fall_damage_max_height;
extern const dvar_t *dtp_exhaustion_window;
extern const dvar_t *dtp_min_speed;
extern const dvar_t *door_breach_weapondrop;
extern const dvar_t *dtp_new_trajectory;
extern const dvar_t *dtp_new_trajectory_multiplier;
extern const dvar_t *dtp_max_apex_duration;

void BG_RegisterDtpDvars();
// The sound class of the ground under the player, the parameter of the dive and slide events.
int32_t PM_DtpSurfaceClass(pmove_t *pm, pml_t *pml);
// The dive has landed and slides.
bool BG_IsDtpSliding(const player_state_t *ps);
// Starts or lands a dive; true makes the walk move hand over to the air move.
bool PM_DtpCheck(pmove_t *pm, pml_t *pml);
bool PM_DtpCanStart(pmove_t *pm);
void PM_DtpStart(pmove_t *pm, pml_t *pml);
// The vertical rule of the dive, first in the air move.
void PM_DtpAirMove(player_state_t *ps, pmove_t *pm);
// The factor on ground friction during a dive; ends the dive when the slide is over.
float PM_DtpSlideFrictionScale(pmove_t *pm, player_state_t *ps);
void PM_DtpCheckMinSpeed(pmove_t *pm);
// False during the pause after a dive; ends a dive in water.
bool PM_DtpAllowsMovement(pmove_t *pm);
// Ends a dive with the pause already over.
void PM_DtpCancel(pmove_t *pm);
// The landing damage percent of a dive fall.
void BG_DtpFallDamage(const player_state_t *ps, float height, int *damage);
