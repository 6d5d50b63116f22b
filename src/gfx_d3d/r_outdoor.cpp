/*
 * Builds a height map of the map's outdoor area by tracing straight down once per texel.
 * R_SetupOutdoor has to come first: it leaves the bounds and scales in outdoorGlob, which
 * R_GenerateOutdoorPixels reads. R_GenerateOutdoorImage wraps the pixel pass with a temporary
 * buffer and makes the texture from it.
 */
#include "gfx_d3d/r_outdoor.h"

#include "gfx_d3d/rb_backend.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_world.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_error.h"
#include "universal/com_hunk.h"

namespace {

// World to texel or height level is value * scale + bias; invScale serves the way back.
struct OutdoorGlob {
    float mins[3];
    float maxs[3];
    float scale[3];
    float invScale[3];
    float bias[3];
};

OutdoorGlob outdoorGlob;

constexpr int kAxisSize[3] = {OUTDOOR_IMAGE_SIZE, OUTDOOR_IMAGE_SIZE, OUTDOOR_HEIGHT_LEVELS};

// Empty bounds become 0; a range thinner than a unit widens by half a unit each way. The bounds
// come from the map, so what cannot make a range drops the load.
void R_OutdoorSetBounds(const float *mins, const float *maxs)
{
    for (int axis = 0; axis < 3; ++axis) {
        float lo = mins[axis];
        float hi = maxs[axis];
        if (!std::isfinite(lo) || !std::isfinite(hi))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: outdoor bounds are not numbers");
        // An axis nothing was added to still has its inverted start values. Only that exact pair
        // counts as empty; a high start with any other end is an error.
        if (lo >= OUTDOOR_EMPTY_BOUND) {
            if (hi != -OUTDOOR_EMPTY_BOUND)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: outdoor bounds %g..%g on axis %i", lo, hi, axis);
            lo = hi = 0.0f;
        }
        if (hi < lo)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: outdoor bounds %g..%g on axis %i", lo, hi, axis);
        // Keeps the divisions by the range finite: 10..10 becomes 9.5..10.5.
        if (hi - lo < 1.0f) {
            lo -= 0.5f;
            hi += 0.5f;
        }
        // Far from zero, half a unit can be lost to float rounding, and the range is then still
        // empty.
        if (!(hi > lo))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: outdoor bounds %g..%g on axis %i", lo, hi, axis);
        outdoorGlob.mins[axis] = lo;
        outdoorGlob.maxs[axis] = hi;
        // The ends land on the first and last step: bounds of -100..411 over 512 texels give scale
        // 1 and bias 100, so -100 maps to 0 and 411 to 511.
        outdoorGlob.scale[axis] = float(kAxisSize[axis] - 1) / (hi - lo);
        outdoorGlob.invScale[axis] = 1.0f / outdoorGlob.scale[axis];
        outdoorGlob.bias[axis] = -outdoorGlob.scale[axis] * lo;
    }
}

} // namespace

void R_SetupOutdoor(GfxWorld *world, const float *mins, const float *maxs)
{
    // Only the first entry is used: three minimum values, then three maximum values.
    if (world->outdoorBoundsCount && world->outdoorBounds) {
        mins = &world->outdoorBounds[0][0];
        maxs = &world->outdoorBounds[0][3];
    }
    R_OutdoorSetBounds(mins, maxs);
    std::memset(world->outdoorLookupMatrix, 0, sizeof(world->outdoorLookupMatrix));
    // Unlike outdoorGlob's scales, this maps each axis to 0..1, with the offset in the last row.
    // For -100..411, a position of 155.5 gives 0.5.
    for (int axis = 0; axis < 3; ++axis) {
        const float range = outdoorGlob.maxs[axis] - outdoorGlob.mins[axis];
        world->outdoorLookupMatrix[axis][axis] = 1.0f / range;
        world->outdoorLookupMatrix[3][axis] = -outdoorGlob.mins[axis] / range;
    }
    world->outdoorLookupMatrix[3][3] = 1.0f;
    world->outdoorImage = Image_Register("$outdoor", 1, 0);
    if (!world->outdoorImage)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: the outdoor image could not be made");
    RB_SetOutdoorImage(world->outdoorImage);
}

void R_GenerateOutdoorPixels(uint8_t *pic)
{
    std::memset(pic, 0, OUTDOOR_IMAGE_SIZE * OUTDOOR_IMAGE_SIZE);
    // Without a collision world there is nothing to trace against: every texel stays 0.
    if (!cm.isInUse)
        return;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    for (int row = 0; row < OUTDOOR_IMAGE_SIZE; ++row) {
        for (int col = 0; col < OUTDOOR_IMAGE_SIZE; ++col) {
            // The ray passes through the texel's centre and runs from one unit above the bounds to
            // one below, so surfaces lying exactly on either limit are crossed.
            const vec3_t start = {(float(col) + 0.5f - outdoorGlob.bias[0]) * outdoorGlob.invScale[0],
                                  (float(row) + 0.5f - outdoorGlob.bias[1]) * outdoorGlob.invScale[1],
                                  outdoorGlob.maxs[2] + 1.0f};
            const vec3_t end = {start[0], start[1], outdoorGlob.mins[2] - 1.0f};
            TraceResults trace;
            CM_BoxTrace(&trace, start, end, zero, zero, OUTDOOR_TRACE_CONTENTS, nullptr);
            // A trace that hits nothing has fraction 1, which gives a height below the bounds and
            // so level 0 after the clamp.
            const float height = start[2] + (end[2] - start[2]) * trace.fraction;
            // Taking off just under a half before rounding to nearest rounds down, while whole
            // levels stay: 7.9 gives 7, and 7.0 gives 7 too.
            const double level =
                std::nearbyint(double(height * outdoorGlob.scale[2] + outdoorGlob.bias[2]) - 0.4999999990686774);
            pic[row * OUTDOOR_IMAGE_SIZE + col] = uint8_t(level < 0.0 ? 0 : level > 255.0 ? 255 : level);
        }
    }
}

void R_GenerateOutdoorImage(GfxImage *image)
{
    auto *pic = static_cast<uint8_t *>(
        Hunk_AllocateTempMemory(OUTDOOR_IMAGE_SIZE * OUTDOOR_IMAGE_SIZE, "Outdoor_TempHunkAllocatePic"));
    R_GenerateOutdoorPixels(pic);
    Image_Generate2D(image, pic, OUTDOOR_IMAGE_SIZE, OUTDOOR_IMAGE_SIZE, DXGI_FORMAT_A8_UNORM);
    Hunk_FreeTempMemory(pic);
}
