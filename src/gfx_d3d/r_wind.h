#pragma once
// The wind that foliage shaders bend with: a horizontal unit direction and a strength, and per
// wind slot a spring angle and three rustle angles. The shared game's wind sets it each client
// frame; the frame takes a copy, from which each standard view fills its wind constants.
#include <cstdint>

struct GfxCmdBufInput;

enum : int {
    GFX_WIND_SLOT_COUNT = 16,
    CONST_SRC_CODE_WIND_DIRECTION = 76,
    CONST_SRC_CODE_VARIANT_WIND_SPRING_0 = 90,
};

struct GfxWind {
    float windDirection[3]; // z is 0; x and y of unit length
    float windSpringAngle[GFX_WIND_SLOT_COUNT];
    float windRustleAngle[GFX_WIND_SLOT_COUNT][3];
    float windStrength;
};

extern GfxWind frontendWind;

// The direction is stored flattened to the horizontal plane and normalised; a direction that is
// not finite is refused and the wind kept.
void R_SetWindDirection(const float *direction, float strength);
void R_SetWindSpringAngle(int index, float angle);
void R_SetWindRustleAngle(int windIndex, const float *angles);
// Once per client frame (the refdef set-up): the whole of frontendWind into the frame's data.
void R_CopyWindToFrameData();
// A view's wind constants from the frame's copy; zero unless the scene draws with the standard
// techniques (gfxDrawMethod.drawScene).
void R_SetWindShaderConstants(GfxCmdBufInput *input);
