/*
 * Keeps the fog records of each client: one setter fills the script record, and a switch copies a
 * chosen record into the target of a timed blend. Both find the client through a bounds-asserting
 * lookup in rg. The switch copies records by value, so script values set after it reach the target
 * only through another switch.
 */
#include "gfx_d3d/r_script_fog.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_init.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

GfxClientFog &ClientFog(int localClientNum)
{
    ASSERT_MSG(localClientNum >= 0 && localClientNum < GFX_MAX_CLIENT_VIEWS,
               "localClientNum doesn't index ARRAY_COUNT(rg.clientFogs)\n\t%i not in [0, %i)", localClientNum,
               int(GFX_MAX_CLIENT_VIEWS));
    return rg.clientFogs[localClientNum];
}

float Inverse(float value)
{
    // Negative zero also compares equal to 0, so it gives positive infinity too.
    return value != 0.0f ? 1.0f / value : std::numeric_limits<float>::infinity();
}

} // namespace

bool R_SetScriptFog(int localClientNum, const float *p)
{
    GfxClientFog &client = ClientFog(localClientNum);
    // All values are checked before the first store, so a NaN in the last one cannot leave a
    // half-written record.
    for (int i = 0; i < SCRIPT_FOG_VALUE_COUNT; ++i)
        if (!std::isfinite(p[i]))
            return false;
    GfxFog &fog = client.fogs[FOG_SCRIPT];
    fog.fogStart = p[0];
    Vec3Set(fog.color, p[1], p[2], p[3]);
    fog.density = p[4];
    fog.heightDensity = p[5];
    fog.baseHeight = p[6];
    fog.colorScale = p[7];
    Vec3Set(fog.sunFogColor, p[8], p[9], p[10]);
    Vec3Set(fog.sunFogDir, p[11], p[12], p[13]);
    fog.sunFogStartAngle = p[14];
    fog.sunFogEndAngle = p[15];
    fog.sunFogOpacity = p[16];
    fog.maxDensity = p[4] * 100.0f;
    return true;
}

void R_GetScriptFog(float *out)
{
    const GfxFog &fog = rg.clientFogs[0].fogs[FOG_SCRIPT];
    // The order differs from the setter's and both densities are inverted, so this output cannot
    // be passed back to R_SetScriptFog.
    const float values[SCRIPT_FOG_VALUE_COUNT] = {
        fog.fogStart,       Inverse(fog.density), fog.baseHeight,     Inverse(fog.heightDensity),
        fog.color[0],       fog.color[1],         fog.color[2],       fog.colorScale,
        fog.sunFogColor[0], fog.sunFogColor[1],   fog.sunFogColor[2], fog.sunFogDir[0],
        fog.sunFogDir[1],   fog.sunFogDir[2],     fog.sunFogStartAngle, fog.sunFogEndAngle,
        fog.sunFogOpacity,
    };
    std::memcpy(out, values, sizeof(values));
}

bool R_SwitchFog(int localClientNum, int fogvar, int time, int transitionTime)
{
    GfxClientFog &client = ClientFog(localClientNum);
    if (fogvar < FOG_NONE || fogvar >= FOG_COUNT)
        return false;
    client.fogVar = fogvar;
    // A copy, not a reference: with fogvar FOG_LAST, the next store would otherwise overwrite the
    // chosen record before the target takes it.
    const GfxFog chosen = client.fogs[fogvar];
    const bool showing = client.fogs[FOG_CURRENT].density != 0.0f;
    client.fogs[FOG_LAST] = showing ? client.fogs[FOG_CURRENT] : chosen;
    GfxFog &target = client.fogs[FOG_TARGET];
    target = chosen;
    const bool timed = showing && transitionTime != 0;
    // A time of 5000 with a transition of 2000 blends from 5000 to 7000; an untimed switch sets
    // both to 0.
    target.startTime = timed ? time : 0;
    target.finishTime = timed ? time + transitionTime : 0;
    return true;
}

// The server's cull distance is the far distance the camera uses while r_zfar is 0.
float R_GetServerRenderFloat()
{
    return dpvsGlob.defaultFarDist;
}
