/*
 * Keeps the current wind and passes it to the shaders in two steps. The setters write
 * frontendWind, R_CopyWindToFrameData copies it whole into the outgoing frame, and
 * R_SetWindShaderConstants reads that copy instead of the live value. A setter called after the
 * copy therefore shows up only with the next copy.
 */
#include "gfx_d3d/r_wind.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/rb_state.h"
#include "universal/assertive.h"
#include "universal/com_rsqrt.h"
#include "universal/com_vector.h"

GfxWind frontendWind;

void R_SetWindDirection(const float *direction, float strength)
{
    // Tested before anything is written, so a refused call leaves direction and strength as a
    // matching pair. The vertical component is not tested because it is never used.
    if (!std::isfinite(direction[0]) || !std::isfinite(direction[1]) || !std::isfinite(strength))
        return;
    const float lengthSq = direction[0] * direction[0] + direction[1] * direction[1];
    // A vertical wind has no horizontal direction: it stays (0, 0, 0) rather than dividing by 0.
    const float scale = lengthSq > 0.0f ? I_rsqrt(lengthSq) : 0.0f;
    // A direction of (3, 4, 7) has a horizontal length of 5 and is stored as about (0.6, 0.8, 0).
    // A vertical wind keeps its strength although its direction is zero.
    frontendWind.windStrength = strength;
    frontendWind.windDirection[0] = direction[0] * scale;
    frontendWind.windDirection[1] = direction[1] * scale;
    frontendWind.windDirection[2] = 0.0f;
}

void R_SetWindSpringAngle(int index, float angle)
{
    ASSERT_MSG(index >= 0 && index < GFX_WIND_SLOT_COUNT,
               "index doesn't index ARRAY_COUNT(frontendWind.windSpringAngle)\n\t%i not in [0, %i)", index,
               int(GFX_WIND_SLOT_COUNT));
    // One spring angle per slot, 0 to 15; it shares a shader constant with the rustle angles of
    // the same slot.
    frontendWind.windSpringAngle[index] = angle;
}

void R_SetWindRustleAngle(int windIndex, const float *angles)
{
    ASSERT_MSG(windIndex >= 0 && windIndex < GFX_WIND_SLOT_COUNT,
               "windIndex doesn't index ARRAY_COUNT(frontendWind.windRustleAngle)\n\t%i not in [0, %i)", windIndex,
               int(GFX_WIND_SLOT_COUNT));
    // Copies the three values, so the caller's array need not outlive the call.
    Vec3Copy(angles, frontendWind.windRustleAngle[windIndex]);
}

void R_CopyWindToFrameData()
{
    // Before the first frame data exists there is no frame to hand the wind to.
    if (frontEndDataOut)
        frontEndDataOut->wind = frontendWind;
}

void R_SetWindShaderConstants(GfxCmdBufInput *input)
{
    ASSERT(input);
    // Both cases write zeros to all 17 constants instead of skipping them, so no wind values set
    // earlier in this input remain.
    if (gfxDrawMethod.drawScene != GFX_DRAW_SCENE_STANDARD || !input->data) {
        R_SetInputCodeConstant(input, CONST_SRC_CODE_WIND_DIRECTION, 0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < GFX_WIND_SLOT_COUNT; ++i)
            R_SetInputCodeConstant(input, CONST_SRC_CODE_VARIANT_WIND_SPRING_0 + i, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const GfxWind &wind = input->data->wind;
    // The strength travels in the fourth component, beside the direction.
    R_SetInputCodeConstant(input, CONST_SRC_CODE_WIND_DIRECTION, wind.windDirection[0], wind.windDirection[1],
                           wind.windDirection[2], wind.windStrength);
    // Slot i fills constant 90 + i, so slot 15 ends at 105: the spring angle first, then the three
    // rustle angles.
    for (int i = 0; i < GFX_WIND_SLOT_COUNT; ++i)
        R_SetInputCodeConstant(input, CONST_SRC_CODE_VARIANT_WIND_SPRING_0 + i, wind.windSpringAngle[i],
                               wind.windRustleAngle[i][0], wind.windRustleAngle[i][1], wind.windRustleAngle[i][2]);
}
