#pragma once
// Developer effect testing ("fxSetTestPosition", "fxTest", "printfxnameusage") and the water
// ripples that wading players leave.
#include "cgame/cg_local.h"

// The three console commands; they act only while the local client has a snapshot.
void CG_RegisterFxTestCommands();
void CG_RemoveFxTestCommands();
// The test effect record's registration with memory tracking.
void CG_TrackFxTestMemory();
void CG_FxSetTestPosition_f();
void CG_FxTest_f();
void CG_PrintFxNameUsage_f();

// Spawns the test effect once at the test position.
void CG_SpawnTestEffect(int localClientNum);
// The frame's repeat of the test effect once its restart time has passed.
void CG_UpdateTestEffect(int localClientNum);
// The test effect's name and restart time (ms, 0 for once), as the commands left them.
const char *CG_GetTestEffectName(int localClientNum);
int CG_GetTestEffectRestartTime(int localClientNum);
int CG_GetTestEffectLastSpawnTime(int localClientNum);

enum : int {
    CG_WATER_RIPPLE_DEEP = 5,
    CG_WATER_RIPPLE_SHALLOW = 6,
    CG_WATER_RIPPLE_DEEP_DEPTH = 30,
};
// Which water effect a ripple at that origin and water height plays.
int CG_WaterRippleKind(const vec3_t origin, float waterHeight);
// The ripple effect's handle, 0 when none started.
int CG_PlayWaterRipple(int localClientNum, const vec3_t origin, float waterHeight);
// The local player's ripples of the frame (first person, not a spectator).
void CG_UpdateLocalPlayerWaterRipples(int localClientNum);
// A player's or actor's ripples of the frame, checked for water every 200 .. 400 ms (twice that
// out of water).
void CG_UpdateEntityWaterRipples(int localClientNum, centity_t *cent);
// Forgets every entity's water (a new client game).
void CG_ResetEntityWaterRipples();
