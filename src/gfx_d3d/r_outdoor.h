#pragma once
// The outdoor image: a 512 x 512 height map of the world seen from above, the height of the first
// surface under the sky scaled into 8 bits over the world's outdoor bounds, and the matrix that
// maps world positions into it.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

enum : int {
    OUTDOOR_IMAGE_SIZE = 512,
    OUTDOOR_HEIGHT_LEVELS = 256,
    OUTDOOR_TRACE_CONTENTS = 0x2031,
};

// The bounds of an axis an empty union leaves: 128 x 1024 and its negative.
inline constexpr float OUTDOOR_EMPTY_BOUND = 131072.0f;

// The world's own outdoor bounds replace the given ones; sets the bounds and the lookup matrix
// and registers "$outdoor" as the world's outdoor image.
void R_SetupOutdoor(GfxWorld *world, const float *mins, const float *maxs);
// The pixels of "$outdoor" (512 x 512 bytes) over the bounds of the last setup, from traces down
// through the collision world; all 0 without one.
void R_GenerateOutdoorPixels(uint8_t *pic);
void R_GenerateOutdoorImage(GfxImage *image);
