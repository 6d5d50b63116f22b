#pragma once
// What the server's map spawn asks of the client game: the aim-assist dvars, which belong to
// the aim assist of the client game. A dedicated server registers only the turn-rate dvars of
// stick aiming that server code reads (the bots' aiming).
#include "qcommon/dvar.h"

extern const dvar_t *aim_turnrate_pitch;
extern const dvar_t *aim_turnrate_pitch_ads;
extern const dvar_t *aim_turnrate_yaw;
extern const dvar_t *aim_turnrate_yaw_ads;
extern const dvar_t *aim_accel_turnrate_enabled;
extern const dvar_t *aim_accel_turnrate_debug;
extern const dvar_t *aim_accel_turnrate_lerp;
extern const dvar_t *aim_scale_view_axis;
extern const dvar_t *aim_assist_script_disable;

void AimAssist_RegisterDvars();
