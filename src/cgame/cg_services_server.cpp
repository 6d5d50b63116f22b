/*
 * Registers the aim-assist dvars and holds the pointers to them. The pointers are null until
 * AimAssist_RegisterDvars has run, so it must come before any code that reads through them.
 */
#include "cgame/cg_services_server.h"

const dvar_t *aim_turnrate_pitch;
const dvar_t *aim_turnrate_pitch_ads;
const dvar_t *aim_turnrate_yaw;
const dvar_t *aim_turnrate_yaw_ads;
const dvar_t *aim_accel_turnrate_enabled;
const dvar_t *aim_accel_turnrate_debug;
const dvar_t *aim_accel_turnrate_lerp;
const dvar_t *aim_scale_view_axis;
const dvar_t *aim_assist_script_disable;

namespace {

// Shared by eight of the nine dvars; aim_assist_script_disable takes its own set.
constexpr uint32_t kAimFlags = DVAR_CHEAT | DVAR_GAME_INIT_RESET;

} // namespace

void AimAssist_RegisterDvars()
{
    // The three numbers are default, minimum and maximum: this rate starts at 90 and stays within
    // 0 to 1080.
    aim_turnrate_pitch = Dvar_RegisterFloat("aim_turnrate_pitch", 90.0f, 0.0f, 1080.0f, kAimFlags, "");
    aim_turnrate_pitch_ads = Dvar_RegisterFloat("aim_turnrate_pitch_ads", 55.0f, 0.0f, 1080.0f, kAimFlags, "");
    aim_turnrate_yaw = Dvar_RegisterFloat("aim_turnrate_yaw", 260.0f, 0.0f, 1080.0f, kAimFlags, "");
    aim_turnrate_yaw_ads = Dvar_RegisterFloat("aim_turnrate_yaw_ads", 90.0f, 0.0f, 1080.0f, kAimFlags, "");
    aim_accel_turnrate_enabled = Dvar_RegisterBool("aim_accel_turnrate_enabled", true, kAimFlags, "");
    aim_accel_turnrate_debug = Dvar_RegisterBool("aim_accel_turnrate_debug", false, kAimFlags, "");
    aim_accel_turnrate_lerp = Dvar_RegisterFloat("aim_accel_turnrate_lerp", 1200.0f, 0.0f, 4000.0f, kAimFlags, "");
    aim_scale_view_axis = Dvar_RegisterBool("aim_scale_view_axis", true, kAimFlags, "");
    // Carries no DVAR_CHEAT, unlike the dvars above, but shares their DVAR_GAME_INIT_RESET.
    aim_assist_script_disable = Dvar_RegisterBool("aim_assist_script_disable", false, DVAR_EXTERNAL | DVAR_GAME_INIT_RESET, "");
}
