/*
 * Merges the map's source lightmaps into fewer, larger textures while the world loads.
 * R_LoadLightmaps first has the disk surfaces scored for how strongly two lightmaps are tied by
 * common materials, then has the scores turned into groups and one flat placing order, and last
 * copies the pixels and creates an image for each group. For each source lightmap it records in
 * load->lmapMergeInfo the merged texture and the offset and scale that carry old coordinates into
 * it. Groups and order belong together: a group takes the next wideCount * highCount entries of
 * the order.
 */
#include "gfx_d3d/r_lightmap.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_world.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

int R_BuildLightmapCoupling(GfxLightmapCoupling coupling, const GfxBspLoad *load)
{
    // The array parameter is a pointer here, so the size has to come from the type;
    // sizeof(coupling) would clear no more than a pointer's worth.
    std::memset(coupling, 0, sizeof(GfxLightmapCoupling));
    if (load->bspVersion < 51)
        return 0;
    const std::vector<GfxDiskSurface> disk = R_ReadDiskSurfaces(load->bspVersion);
    uint32_t lumpCount = 0;
    Com_GetBspLump(LUMP_LIGHTMAPS, GFX_LIGHTMAP_SOURCE_SIZE, &lumpCount);
    if (!lumpCount)
        return 0;
    int expected = 0;
    for (const GfxDiskSurface &s : disk)
        if (s.lightmapIndex != GFX_LIGHTMAP_NONE && s.lightmapIndex + 1 > expected)
            expected = s.lightmapIndex + 1;
    // The highest index in use plus one has to equal the number of records in the lump. Later
    // steps index the lump and the fixed-size tables with these numbers without checking them
    // again.
    if (uint32_t(expected) != lumpCount || expected > GFX_MAX_LIGHTMAPS)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: funny lump size in %s", s_world.name);

    // Per material, the vertices it has in each lightmap.
    std::map<uint16_t, std::vector<double>> sums;
    for (const GfxDiskSurface &s : disk) {
        if (s.lightmapIndex == GFX_LIGHTMAP_NONE)
            continue;
        std::vector<double> &row = sums[s.materialIndex];
        row.resize(GFX_MAX_LIGHTMAPS);
        row[s.lightmapIndex] += s.vertexCount;
    }
    for (const auto &[material, row] : sums)
        for (int i = 0; i < expected; ++i)
            for (int k = i + 1; k < expected; ++k)
                if (row[i] > 0.0 && row[k] > 0.0) {
                    // A material with 100 vertices in lightmap 0 and 50 in lightmap 2 adds 150 to
                    // that pair. Both halves of the matrix are kept equal because the grouping
                    // reads whole rows.
                    coupling[i][k] += row[i] + row[k];
                    coupling[k][i] = coupling[i][k];
                }
    return expected;
}

int R_GroupLightmapsByCoupling(GfxLightmapGroupInfo *groups, int *order, GfxLightmapCoupling coupling,
                               int sourceCount)
{
    bool used[GFX_MAX_LIGHTMAPS] = {};
    int wide = GFX_LIGHTMAP_GROUP_WIDE;
    int high = GFX_LIGHTMAP_GROUP_HIGH;
    int placed = 0;
    int groupCount = 0;
    auto place = [&](int lightmap) {
        order[placed++] = lightmap;
        used[lightmap] = true;
    };
    while (placed < sourceCount) {
        // The shape shrinks until the remaining lightmaps can fill it: 8x2, 4x2, 2x2, 1x2, 1x1.
        // Seven lightmaps thus give groups of 4, 2 and 1. It never grows back, so the first group
        // is the largest.
        while (sourceCount - placed < wide * high) {
            if (wide < high)
                high /= 2;
            else
                wide /= 2;
        }
        const int size = wide * high;
        if (size == 1) {
            // A group of one comes up when a single lightmap is left, so this search is sure to
            // end on it.
            int first = 0;
            while (used[first])
                ++first;
            place(first);
        } else {
            int bestN = -1, bestJ = -1;
            for (int n = 0; n < sourceCount; ++n)
                for (int j = n + 1; j < sourceCount; ++j) {
                    if (used[n] || used[j])
                        continue;
                    // The bestN test accepts the first free pair even at zero coupling. At least
                    // two lightmaps are unused here, so a pair is always found.
                    if (bestN < 0 || coupling[n][j] > coupling[bestN][bestJ]) {
                        bestN = n;
                        bestJ = j;
                    }
                }
            const int n = bestN;
            int j = bestJ;
            place(j);
            place(n);
            for (int member = 2; member < size; ++member) {
                // Folds the lightmap placed last into row n, which then holds the coupling of the
                // whole group to each other lightmap. The next member is the unused one with the
                // highest sum.
                for (int x = 0; x < sourceCount; ++x) {
                    coupling[n][x] += coupling[j][x];
                    coupling[x][n] = coupling[n][x];
                }
                int best = -1;
                for (int k = 0; k < sourceCount; ++k)
                    if (!used[k] && (best < 0 || coupling[n][k] > coupling[n][best]))
                        best = k;
                place(best);
                j = best;
            }
        }
        groups[groupCount++] = {wide, high};
    }
    Com_Printf(CON_CHANNEL_GFX, "GFX: %i merged lightmaps from %i original lightmaps\n", groupCount, sourceCount);
    return groupCount;
}

void R_LoadLightmaps(GfxBspLoad *load)
{
    // Having no lightmap maps to itself with zero offset and unit scale, which leaves coordinates
    // as they are.
    load->lmapMergeInfo[GFX_LIGHTMAP_NONE] = {GFX_LIGHTMAP_NONE, {}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    GfxLightmapCoupling coupling;
    const int sourceCount = R_BuildLightmapCoupling(coupling, load);
    GfxWorldDraw &draw = s_world.draw;
    if (!sourceCount) {
        // Without lightmaps no surface has one.
        for (GfxLmapMergeInfo &merge : load->lmapMergeInfo)
            merge = load->lmapMergeInfo[GFX_LIGHTMAP_NONE];
        draw.lightmapCount = 0;
        return;
    }
    GfxLightmapGroupInfo groups[GFX_MAX_LIGHTMAPS];
    int order[GFX_MAX_LIGHTMAPS];
    const int groupCount = R_GroupLightmapsByCoupling(groups, order, coupling, sourceCount);

    uint32_t lumpSize = 0;
    const auto *lump = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_LIGHTMAPS, 1, &lumpSize));
    // Sized for the first group, the largest, and reused for the others. Each group fills all its
    // cells at its own pitch, so no pixels of the group before it remain in its image.
    std::vector<uint8_t> pixels(size_t(groups[0].wideCount) * groups[0].highCount * GFX_LIGHTMAP_SOURCE_SIZE);
    draw.lightmaps = static_cast<GfxLightmapArray *>(
        Hunk_Alloc(int((GFX_MAX_LIGHTMAPS + 1) * sizeof(GfxLightmapArray)), "R_LoadLightmaps", TRACK_RENDERER_WORLD));

    constexpr size_t kRowBytes = GFX_LIGHTMAP_EDGE * 4;
    int member = 0;
    for (int g = 0; g < groupCount; ++g) {
        const int wide = groups[g].wideCount;
        const int high = groups[g].highCount;
        const size_t pitch = size_t(wide) * kRowBytes;
        for (int m = 0; m < wide * high; ++m, ++member) {
            const int source = order[member];
            const int col = m % wide;
            const int row = m / wide;
            const uint8_t *in = lump + size_t(source) * GFX_LIGHTMAP_SOURCE_SIZE;
            for (int plane = 0; plane < GFX_LIGHTMAP_PLANES; ++plane)
                for (int y = 0; y < GFX_LIGHTMAP_EDGE; ++y) {
                    // The planes stay stacked, each now high * 512 rows tall. In a 4x2 group,
                    // member 5 sits at column 1, row 1, and its plane 1 starts at output row (1 *
                    // 2 + 1) * 512 = 1536. Its coordinates get offset (0.25, 0.5) and scale (0.25,
                    // 0.5).
                    const size_t outY = size_t(plane * high + row) * GFX_LIGHTMAP_EDGE + y;
                    std::memcpy(pixels.data() + outY * pitch + size_t(col) * kRowBytes,
                                in + (size_t(plane) * GFX_LIGHTMAP_EDGE + y) * kRowBytes, kRowBytes);
                }
            load->lmapMergeInfo[source] = {uint8_t(g), {},
                                           {float(col) / float(wide), float(row) / float(high)},
                                           {1.0f / float(wide), 1.0f / float(high)}};
        }
        char name[64];
        std::snprintf(name, sizeof(name), "*lightmap%i_secondary", g);
        GfxImage *image = R_AllocWorldImage(name);
        Image_Generate2D(image, pixels.data(), wide * GFX_LIGHTMAP_EDGE, high * GFX_LIGHTMAP_EDGE * GFX_LIGHTMAP_PLANES,
                         DXGI_FORMAT_R8G8B8A8_UNORM);
        draw.lightmaps[g] = {nullptr, image};
    }
    draw.lightmapCount = groupCount;
    draw.lightmapPrimaryTextures = static_cast<void **>(
        Hunk_Alloc(int(groupCount * sizeof(void *)), "R_LoadLightmaps", TRACK_RENDERER_WORLD));
    draw.lightmapSecondaryTextures = static_cast<void **>(
        Hunk_Alloc(int(groupCount * sizeof(void *)), "R_LoadLightmaps", TRACK_RENDERER_WORLD));
}
