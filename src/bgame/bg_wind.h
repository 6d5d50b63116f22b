#pragma once
// The shared wind: 16 slots, each a slowly re-targeted wind vector with a three-axis oscillation
// and a gust force, and the tree bend. The client game updates it each frame for the renderer; a
// dedicated server only registers the settings, so every slot stays still.
#include <cstdint>

#include "universal/q_shared.h"

enum : int {
    WIND_SLOT_COUNT = 16,
    WIND_JITTER_COUNT = 17,
    WIND_GRASS_GUST_COUNT = 16,
};

struct WindSlot {
    vec3_t windVector;
    vec3_t oscillationFrequency;
    vec3_t oscillationAmplitude;
    float gustForce;
    float accumulatedForce;
    int32_t nextRetargetTime;
    int32_t gustStartTime;
    int32_t gustLength;
};

// A moving gust over the grass.
struct WindGrassGust {
    float position[2];
    float velocity[2];
    float strength;
    int32_t life;
    int32_t birthTime;
};

void BG_RegisterWindDvars();
void BG_GetWind(int slot, vec3_t out);
void BG_SeedWind(uint32_t seed, int time);
// The client's per-frame update.
void CG_UpdateWind(int time);
// The wind_debug_display lines: the global wind's low and high ends at a point before the view and
// each grass gust on the ground.
void CG_DrawWindDebug();

// The wind's state: the slots, the jitter table, the grass gusts, the global vector of the last
// update and its time, and the point the debug display stays at while it is on.
struct BgWind {
    WindSlot slots[WIND_SLOT_COUNT];
    float jitter[WIND_JITTER_COUNT];
    WindGrassGust grassGusts[WIND_GRASS_GUST_COUNT];
    vec3_t lastGlobalVector;
    int lastUpdateTime;
    vec3_t debugPoint;
    bool debugPointTaken;
};
extern BgWind bg_wind;
