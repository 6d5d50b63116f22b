/*
 * Turns the map's reflection probe records into the renderer's probe array. Loading first checks
 * the probe indices that surfaces and cells already hold against the new count, then allocates the
 * arrays, builds a black default in slot 0 and fills slot i + 1 from disk record i. For each
 * record the nine colours are reduced to twelve coefficients and the pixel block is cut into
 * per-face mip pointers for the cube image. Surfaces and cells must therefore be loaded before the
 * probes.
 */
#include "gfx_d3d/r_reflection_probe.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_world.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

namespace {

// Reduces an RGB triple to one brightness with green counting double; the weights sum to 1, so a
// grey keeps its value. (0.2, 0.4, 0.2) gives 0.05 + 0.2 + 0.05 = 0.3.
float Weight(const float *c)
{
    return 0.25f * c[0] + 0.5f * c[1] + 0.25f * c[2];
}

// False for infinities as well as NaN, so a bad record is refused before its numbers reach the
// probe's coefficients.
bool Finite(const float *v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Mip 0 of every face first, then each face's smaller mips; a block-compressed mip of edge s
// takes max(s, 4) squared bytes.
void R_ProbeMipPointers(const uint8_t *pixels, int edge, int mipCount, const uint8_t *(*mips)[15])
{
    const uint8_t *at = pixels;
    // BC3 spends 16 bytes on a 4x4 block, one byte per texel, so a top mip takes edge * edge
    // bytes. The pointers lead into the caller's buffer; no pixels are copied.
    for (int face = 0; face < 6; ++face) {
        mips[face][0] = at;
        at += edge * edge;
    }
    for (int face = 0; face < 6; ++face)
        for (int level = 1; level < mipCount; ++level) {
            // Mips below 4 texels still fill a whole block. For edge 128 the smaller mips take
            // 4096 + 1024 + 256 + 64 + 16 + 16 + 16 = 5488 bytes a face, and with the 16384 of mip
            // 0 six faces make 131232, exactly GFX_PROBE_PIXEL_BYTES.
            const int s = std::max(edge >> level, 4);
            mips[face][level] = at;
            at += s * s;
        }
}

} // namespace

int R_ReflectionProbeMipCount(int edge)
{
    int count = 1;
    // 128 gives 8 and 4 gives 3. The pointer tables hold 15 levels, so an edge of 32768 or more
    // would overrun them.
    while (edge > 1) {
        edge >>= 1;
        ++count;
    }
    return count;
}

void R_ComputeLightingCoeffs(const float (*c)[3], float *coeffs)
{
    // The small addend keeps the division below from being 0 / 0 for a black c[0], which then
    // yields zeros.
    const float l0 = Weight(c[0]) + 0.0001f;
    for (int i = 0; i < 3; ++i)
        coeffs[i] = c[0][i] / l0;
    // The brightness w of c[7] is used twice, tripled here and taken from l0 in coeffs[7]: l0 +
    // w(3t² - 1) multiplied out is 3w t² + (l0 - w). The two entries must change together.
    coeffs[3] = 3.0f * Weight(c[7]);
    coeffs[4] = Weight(c[1]);
    coeffs[5] = Weight(c[2]);
    coeffs[6] = Weight(c[3]);
    coeffs[7] = l0 - Weight(c[7]);
    coeffs[8] = Weight(c[4]);
    coeffs[9] = Weight(c[5]);
    coeffs[10] = Weight(c[6]);
    coeffs[11] = Weight(c[8]);
}

GfxImage *R_CreateReflectionProbeImage(const uint8_t *pixels, int probeIndex, int edge)
{
    char name[64];
    std::snprintf(name, sizeof(name), "*reflection_probe%i", probeIndex);
    const int mipCount = R_ReflectionProbeMipCount(edge);
    const uint8_t *mips[6][15] = {};
    R_ProbeMipPointers(pixels, edge, mipCount, mips);
    GfxImage *image = R_AllocWorldImage(name);
    Image_GenerateCube(image, mips, edge, DXGI_FORMAT_BC3_UNORM, mipCount);
    return image;
}

void R_LoadReflectionProbes()
{
    GfxWorldDraw &draw = s_world.draw;
    uint32_t diskCount = 0;
    const auto *disk = static_cast<const uint8_t *>(
        Com_GetBspLump(LUMP_REFLECTION_PROBES, sizeof(GfxDiskReflectionProbe), &diskCount));
    // The default probe takes one of the slots, so a map may bring at most 253 records.
    if (diskCount + 1 > GFX_MAX_REFLECTION_PROBES)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %u reflection probes in %s, at most %i", diskCount + 1, s_world.name,
                  int(GFX_MAX_REFLECTION_PROBES));
    const uint32_t count = diskCount + 1;
    // The surfaces were read before the probes existed.
    for (int i = 0; i < s_world.surfaceCount; ++i)
        if (s_world.dpvs.surfaces[i].reflectionProbeIndex >= count)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %i uses reflection probe %u of %u in %s", i,
                      s_world.dpvs.surfaces[i].reflectionProbeIndex, count, s_world.name);
    for (int c = 0; c < s_world.dpvsPlanes.cellCount; ++c) {
        const GfxCell &cell = s_world.cells[c];
        for (int k = 0; k < cell.reflectionProbeCount; ++k)
            if (cell.reflectionProbes[k] >= count)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: cell %i uses reflection probe %u of %u in %s", c,
                          cell.reflectionProbes[k], count, s_world.name);
    }
    draw.reflectionProbeCount = count;
    draw.reflectionProbes = static_cast<GfxReflectionProbe *>(
        Hunk_Alloc(int(count * sizeof(GfxReflectionProbe)), "R_LoadReflectionProbes", TRACK_RENDERER_WORLD));
    draw.reflectionProbeTextures = static_cast<void **>(
        Hunk_Alloc(int(count * sizeof(void *)), "R_LoadReflectionProbes", TRACK_RENDERER_WORLD));

    // Probe 0: 18 blocks of opaque black, six faces of three mips.
    uint8_t black[18 * 16] = {};
    // The first two bytes of a BC3 block are its alpha endpoints. With both 255 and zero indices
    // alpha is 255 throughout, while the zero colour half decodes to black.
    for (int block = 0; block < 18; ++block)
        black[block * 16] = black[block * 16 + 1] = 255;
    draw.reflectionProbes[0].reflectionImage = R_CreateReflectionProbeImage(black, 0, GFX_DEFAULT_PROBE_EDGE);
    // The bias is relative to an 8-level chain: 3 - 8 = -5 for this 4-texel cube, 0 for the
    // 128-texel map probes.
    draw.reflectionProbes[0].mipLodBias = float(R_ReflectionProbeMipCount(GFX_DEFAULT_PROBE_EDGE) - 8);

    std::vector<uint8_t> pixels(GFX_PROBE_PIXEL_BYTES);
    for (uint32_t i = 0; i < diskCount; ++i) {
        const uint8_t *in = disk + size_t(i) * sizeof(GfxDiskReflectionProbe);
        GfxReflectionProbe &probe = draw.reflectionProbes[i + 1];
        float origin[3], colors[9][3];
        uint32_t volumeCount;
        std::memcpy(origin, in + offsetof(GfxDiskReflectionProbe, origin), sizeof(origin));
        std::memcpy(colors, in + offsetof(GfxDiskReflectionProbe, coeffColors), sizeof(colors));
        std::memcpy(&volumeCount, in + offsetof(GfxDiskReflectionProbe, volumeCount), 4);
        if (!Finite(origin, 3) || !Finite(&colors[0][0], 27))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: reflection probe %u has values that are not numbers in %s",
                      i + 1, s_world.name);
        // Must precede the copy below, which would otherwise read past the record's 16 volumes.
        if (volumeCount > GFX_PROBE_MAX_VOLUMES)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: reflection probe %u has %u volumes in %s", i + 1, volumeCount,
                      s_world.name);
        std::memcpy(probe.origin, origin, sizeof(origin));
        R_ComputeLightingCoeffs(colors, probe.lightingCoeffs);
        probe.probeVolumeCount = volumeCount;
        // Without volumes the pointer is not set here, so probeVolumeCount has to be consulted
        // before probeVolumes.
        if (volumeCount) {
            const size_t bytes = size_t(volumeCount) * sizeof(float[24]);
            probe.probeVolumes = static_cast<float (*)[24]>(
                Hunk_Alloc(int(bytes), "R_GenerateReflectionImages", TRACK_RENDERER_WORLD));
            std::memcpy(probe.probeVolumes, in + offsetof(GfxDiskReflectionProbe, volumes), bytes);
            if (!Finite(&probe.probeVolumes[0][0], size_t(volumeCount) * 24))
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: reflection probe %u has a volume that is not a number in %s",
                          i + 1, s_world.name);
        }
        std::memcpy(pixels.data(), in + offsetof(GfxDiskReflectionProbe, pixels), pixels.size());
        probe.reflectionImage = R_CreateReflectionProbeImage(pixels.data(), int(i + 1), GFX_REFLECTION_PROBE_EDGE);
        probe.mipLodBias = float(R_ReflectionProbeMipCount(GFX_REFLECTION_PROBE_EDGE) - 8);
    }
    // Set last, once every probe has its image.
    rgl.reflectionProbesLoaded = true;
}
