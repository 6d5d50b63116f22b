#pragma once
// What the kill camera and the missile camera ask of code not built yet: the destructibles'
// restart, the off-hand selection's clear and the shared game's look
// input. Each counts its calls for the tests. The smoke-grenade replay is cg_smoke_restart.cpp's.
#include "bgame/bg_user_cmd.h"
#include "universal/q_shared.h"
// The impact marks' refresh is cgame/cg_fx_frame.h's.

// Kills the grenade effects and plays again, from its start, the smoke of every grenade of the
// next snapshot that burns at the client game's time.
void CG_RestartSmokeGrenades(int localClientNum);
void CG_DestructibleRestartAll(int localClientNum);
// The off-hand selection's clear is in cgame_mp/cg_offhand_mp.h.
void CG_ClearOffhandSelection(int localClientNum);

// Turns the command's two look-stick bytes into pitch and yaw changes over the frame time (ms)
// and adds them to the angles: 15 and 20 degrees per second at full deflection.
void BG_UpdateLookAngles(vec3_t angles, const user_cmd_t *cmd, int frameTimeMsec);

struct CgKillCamServiceCalls {
    int destructibles;
    int offhand;
};
const CgKillCamServiceCalls &CG_GetKillCamServiceCalls();
void CG_ResetKillCamServiceCalls();
