/*
 * Picks a reflection probe for a point, and works out which kinds of spot and omni lights reach a
 * box or sphere. The probe search tries authored volumes first, then the nearest volume-less probe
 * listed by the point's cell, or among all probes when the point has no valid cell. Every result
 * passes through KeyProbe, and 0 serves as both the default probe and "nothing found". When the
 * probe selection dvar is set to entities, the same search also draws debug lines showing how the
 * choice was made.
 */
#include "gfx_d3d/r_dpvs_sceneent.h"

#include <algorithm>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_init.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr int PROBE_INDEX_LIMIT = 1 << MTL_SORT_ENVMAP_BITS;

bool InsideVolume(const float (&planes)[24], const float p[3])
{
    // Each plane is four floats, normal then offset, facing inward. The value must reach 1 on all
    // six, so a point lying exactly on a face counts as outside.
    for (int i = 0; i < 6; ++i) {
        const float *plane = planes + 4 * i;
        if (plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] < 1.0f)
            return false;
    }
    return true;
}

// Key fields hold 5 bits of probe index while maps may hold 254 probes: a probe past what a key
// can name draws with the default one.
int KeyProbe(int probe)
{
    // With 5 bits the limit is 32: probe 31 is kept, while probe 32 becomes 0 instead of spilling
    // into neighbouring key bits.
    return probe < PROBE_INDEX_LIMIT ? probe : 0;
}

const float kProbeLineColor[4] = {0.0f, 1.0f, 1.0f, 1.0f};

bool ShowEntityProbes()
{
    return Dvar_GetInt(r_showReflectionProbeSelection) == R_PROBE_SELECTION_ENTS;
}

// A volume's six planes, each as the line from the point to its foot on the plane.
void ShowVolumePlanes(const float (&planes)[24], const float p[3])
{
    for (int i = 0; i < 6; ++i) {
        const float *plane = planes + 4 * i;
        const float lengthSq = plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2];
        // The negated test also skips NaN lengths, and a zero normal would divide by zero below.
        if (!(lengthSq > 0.0f))
            continue;
        // Dividing by the squared length lets normals be of any length. For plane (0, 0, 2, -4)
        // and z = 5, t = 6 / 4 = 1.5 and the foot is at z = 5 - 3 = 2.
        const float t = (plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3]) / lengthSq;
        const float foot[3] = {p[0] - t * plane[0], p[1] - t * plane[1], p[2] - t * plane[2]};
        R_AddDebugLine(R_GetFrameDebugGlobals(), p, foot, kProbeLineColor, 0);
    }
}

} // namespace

int R_DpvsReflectionProbeForPoint(const float point[3])
{
    const GfxWorld *world = rgp.world;
    if (!world || !world->draw.reflectionProbes)
        return 0;
    const GfxWorldDraw &draw = world->draw;
    // Capped at 254, so the highest index searched is 253 and 0xFF stays free as the empty marker
    // in cell lists.
    const int count = static_cast<int>(std::min<uint32_t>(draw.reflectionProbeCount, 0xFE));
    for (int i = 1; i < count; ++i) {
        const GfxReflectionProbe &probe = draw.reflectionProbes[i];
        if (!probe.probeVolumeCount || !probe.probeVolumes)
            continue;
        // The first match wins, so where volumes overlap the lower probe index is chosen.
        for (uint32_t v = 0; v < probe.probeVolumeCount; ++v) {
            if (InsideVolume(probe.probeVolumes[v], point)) {
                if (ShowEntityProbes())
                    ShowVolumePlanes(probe.probeVolumes[v], point);
                return KeyProbe(i);
            }
        }
    }
    const int cell = R_DpvsCellForPoint(point);
    int best = 0;
    float bestDist = 0.0f;
    auto consider = [&](int i) {
        const GfxReflectionProbe &probe = draw.reflectionProbes[i];
        // Probes with volumes apply only inside them, so they never compete on distance.
        if (probe.probeVolumeCount)
            return;
        const float d = Vec3DistanceSq(point, probe.origin);
        // Zero means no candidate yet, which works because callers never pass index 0. On equal
        // distances the earlier candidate stays.
        if (!best || d < bestDist) {
            best = i;
            bestDist = d;
        }
    };
    if (cell < 0 || cell >= world->dpvsPlanes.cellCount) {
        for (int i = 1; i < count; ++i)
            consider(i);
        if (ShowEntityProbes() && draw.reflectionProbeCount > 0)
            R_AddDebugLine(R_GetFrameDebugGlobals(), point, draw.reflectionProbes[best].origin, kProbeLineColor, 0);
        return KeyProbe(best);
    }
    const GfxCell &c = world->cells[cell];
    // If the cell lists no usable probe, best stays 0; there is no fallback to the search over all
    // probes.
    for (int k = 0; k < c.reflectionProbeCount && c.reflectionProbes; ++k) {
        const int i = c.reflectionProbes[k];
        if (i == 0 || i == 0xFF || i >= count)
            continue;
        consider(i);
    }
    if (ShowEntityProbes()) {
        float centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = 0.5f * (c.mins[k] + c.maxs[k]);
        R_AddDebugLine(R_GetFrameDebugGlobals(), point, centre, kProbeLineColor, 0);
        R_AddDebugBox(R_GetFrameDebugGlobals(), c.mins, c.maxs, kProbeLineColor);
    }
    return KeyProbe(best);
}

uint32_t R_DpvsSpotLightMaskBox(const GfxLight *lights, const DpvsClipPlane (*planes)[6], int count,
                                const float mins[3], const float maxs[3])
{
    return R_GetBspSurfSpotLightMask(GfxVisibleLights{lights, planes, count}, mins, maxs);
}

uint32_t R_DpvsSpotLightMaskSphere(const GfxLight *lights, const DpvsClipPlane (*planes)[6], int count,
                                   const float centre[3], float radius)
{
    uint32_t mask = 0;
    // Bit 1 marks an omni light and bit 2 a spot light, so at 3 no further light can change the
    // mask.
    for (int i = 0; i < count && mask < 3; ++i) {
        const GfxLight &light = lights[i];
        const float reach = light.radius + radius;
        if (reach * reach < Vec3DistanceSq(light.origin, centre))
            continue;
        if (light.type == GFX_LIGHT_TYPE_OMNI) {
            mask |= 1;
            continue;
        }
        ASSERT((light.type == GFX_LIGHT_TYPE_SPOT));
        // planes runs parallel to lights. Without it, a spot light counts on distance alone,
        // ignoring its cone.
        if (!planes || !R_DpvsSphereCulledByPlanes(centre, radius, planes[i], 6))
            mask |= 2;
    }
    return mask;
}
