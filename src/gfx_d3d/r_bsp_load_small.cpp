/*
 * Copies and reshapes records of the loaded BSP into hunk memory that s_world and rgl point at,
 * then sizes the working arrays for views, cells and lights. Plain lumps go through CopyLump,
 * while the volume lumps share R_LoadVolumes, driven by a VolumeKind that names the lumps, the
 * record sizes and a convert function. Memory comes from R_WorldHunkAlloc, which gives null for no
 * bytes, so an empty lump ends as a zero count with a null pointer. Bad map data raises ERR_DROP,
 * and the code after such a check relies on it not returning. R_InitDynamicData reads counts
 * stored in s_world, so it must run after they are set.
 */
#include "gfx_d3d/r_bsp_load_small.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DynEntity/dynent.h"
#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"

namespace {

void *WorldAlloc(uint64_t size, const char *label)
{
    return R_WorldHunkAlloc(size, label);
}

// The lump's records copied whole; their count in *count.
void *CopyLump(int lump, uint32_t elemSize, uint32_t *count, const char *label)
{
    const void *data = Com_GetBspLump(lump, elemSize, count);
    void *out = WorldAlloc(uint64_t(*count) * elemSize, label);
    // An empty lump leaves out null, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (out)
        std::memcpy(out, data, size_t(*count) * elemSize);
    return out;
}

// Each float is copied out by memcpy, so the lump data need not be aligned. An empty range passes
// without data being read.
bool FiniteFloats(const void *data, size_t floatCount)
{
    for (size_t i = 0; i < floatCount; ++i) {
        float f;
        std::memcpy(&f, static_cast<const uint8_t *>(data) + i * 4, 4);
        if (!std::isfinite(f))
            return false;
    }
    return true;
}

// Words count in steps of 4 bytes from the start of the record, so word 22 is read at byte 88.
uint32_t DiskWord(const uint8_t *record, int word)
{
    uint32_t w;
    std::memcpy(&w, record + word * 4, 4);
    return w;
}

float DiskFloat(const uint8_t *record, int word)
{
    float f;
    std::memcpy(&f, record + word * 4, 4);
    return f;
}

// How a kind of volume is stored: disk record, key word (-1: disk order), memory record.
struct VolumeKind {
    int lump;
    int planeLump;
    uint32_t diskSize;
    int keyWord;
    uint32_t memorySize;
    // The volumes take this span and their planes the one after it: exposure volumes use 3 and 4.
    // That is why the volume entries of GfxWorldSpanIndex lie two apart.
    int span;
    const char *label;
    const char *planeLabel;
    const char *name; // for the count line, or null
    // Gets one disk record and one zeroed memory record and writes just the bytes it has a source
    // for. Its offsets must stay within diskSize and memorySize, which nothing checks at run time.
    void (*convert)(const uint8_t *disk, uint8_t *memory);
};

// 1 for a fade time of zero or less, else its inverse in milliseconds.
void PutFade(uint8_t *memory, int at, const uint8_t *disk, int word)
{
    const float time = DiskFloat(disk, word);
    // Checked before the comparison below, because a NaN fails time <= 0 and would go on into the
    // division.
    if (!std::isfinite(time))
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: volume fade time is not a number in %s", s_world.name);
    // A time of 0.5 gives 0.001 / 0.5 = 0.002, which adds up to 1 over 500 milliseconds.
    const float fade = time <= 0.0f ? 1.0f : 0.001f / time;
    std::memcpy(memory + at, &fade, 4);
}

// The target position at is in bytes, while firstWord and count are in 4-byte words.
void PutWords(uint8_t *memory, int at, const uint8_t *disk, int firstWord, int count)
{
    std::memcpy(memory + at, disk + firstWord * 4, size_t(count) * 4);
}

// Word 0 and words 5 to 7 fill the 16 bytes of the memory record exactly; the other disk words are
// dropped.
void ConvertShadowMapVolume(const uint8_t *disk, uint8_t *memory)
{
    PutWords(memory, 0, disk, 0, 1);
    PutWords(memory, 4, disk, 5, 3);
}

// Word 0 and words 4 to 8 fill the 24 bytes exactly. The key in word 14 serves for the order and
// is not kept.
void ConvertExposureVolume(const uint8_t *disk, uint8_t *memory)
{
    PutWords(memory, 0, disk, 0, 1);
    PutWords(memory, 4, disk, 4, 5);
}

// Bytes 0 to 11 and 16 to 27 have no disk source and keep the zeros of the hunk. The 16 words from
// word 5 land at bytes 36 to 99, the end of the record, so a longer copy would run into the next
// volume.
void ConvertWorldFogVolume(const uint8_t *disk, uint8_t *memory)
{
    PutWords(memory, 12, disk, 0, 1);
    PutFade(memory, 28, disk, 4);
    PutWords(memory, 32, disk, 21, 1);
    PutWords(memory, 36, disk, 5, 16);
}

// Bytes 4 to 15 stay zero. Words 6 to 11 end at byte 47, the last one of the record.
void ConvertWorldFogModifierVolume(const uint8_t *disk, uint8_t *memory)
{
    PutWords(memory, 0, disk, 0, 1);
    PutWords(memory, 16, disk, 4, 1);
    PutFade(memory, 20, disk, 5);
    PutWords(memory, 24, disk, 6, 6);
}

// Same layout as the first 36 bytes of a world fog volume, with bytes 0 to 11 and 16 to 27 left
// zero, but here the fade time is word 6 and the word behind it is word 5.
void ConvertLutVolume(const uint8_t *disk, uint8_t *memory)
{
    PutWords(memory, 12, disk, 0, 1);
    PutFade(memory, 28, disk, 6);
    PutWords(memory, 32, disk, 5, 1);
}

// Volumes in the order of their keys, largest first (equal keys keep the disk order); a key's
// low 16 bits name the disk record for its place. Then the planes, copied whole.
void R_LoadVolumes(const VolumeKind &kind)
{
    uint32_t count = 0;
    const auto *disk = static_cast<const uint8_t *>(Com_GetBspLump(kind.lump, kind.diskSize, &count));
    std::vector<uint32_t> keys(count);
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = kind.keyWord >= 0 ? DiskWord(disk + size_t(i) * kind.diskSize, kind.keyWord) : i;
    // The whole key is compared, so the high 16 bits decide and the record number splits ties. Of
    // the keys 0x00010000 and 0x00020001 the second comes first, which puts record 1 ahead of
    // record 0.
    if (kind.keyWord >= 0)
        std::stable_sort(keys.begin(), keys.end(), [](uint32_t a, uint32_t b) { return a > b; });
    auto *out = static_cast<uint8_t *>(WorldAlloc(uint64_t(count) * kind.memorySize, kind.label));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t source = keys[i] & 0xFFFF;
        // The record number is map data, so it is checked before it becomes an address. Two keys
        // may name the same record, which then appears twice.
        if (source >= count)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %s names record %u of %u in %s", kind.label, source, count,
                      s_world.name);
        kind.convert(disk + size_t(source) * kind.diskSize, out + size_t(i) * kind.memorySize);
    }
    s_world.spans[kind.span] = {count, out};

    uint32_t planeCount = 0;
    const void *planes = Com_GetBspLump(kind.planeLump, sizeof(float) * 4, &planeCount);
    // Four floats make a plane. They are checked in the lump, so no NaN or infinity gets into
    // s_world.
    if (!FiniteFloats(planes, size_t(planeCount) * 4))
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %s has a plane that is not a number in %s", kind.planeLabel,
                  s_world.name);
    void *planeCopy = WorldAlloc(uint64_t(planeCount) * 16, kind.planeLabel);
    if (planeCopy)
        std::memcpy(planeCopy, planes, size_t(planeCount) * 16);
    s_world.spans[kind.span + 1] = {planeCount, planeCopy};
    if (kind.name)
        Com_Printf(CON_CHANNEL_GFX, "GFX: %s: %d\tPlanes: %d\n", kind.name, int(count), int(planeCount));
}

// 300 with a step of 128 gives 427 / 128 * 128 = 384. A multiple of the step, zero included, stays
// as it is.
uint32_t RoundUp(uint32_t value, uint32_t step)
{
    return (value + step - 1) / step * step;
}

uint32_t DynEntSlots(int kind)
{
    return s_world.dynEntClientCount[kind];
}

} // namespace

void R_LoadCoronas()
{
    uint32_t count = 0;
    void *coronas = CopyLump(LUMP_CORONAS, 32, &count, "R_LoadCoronas");
    s_world.spans[GFX_SPAN_CORONAS] = {count, coronas};
}

// The key word of -1 keeps the disk order, and the null name suppresses the count line.
void R_LoadShadowMapVolumes()
{
    R_LoadVolumes({LUMP_SHADOWMAP_VOLUMES, LUMP_SHADOWMAP_VOLUME_PLANES, 36, -1, 16, GFX_SPAN_SHADOW_MAP_VOLUMES,
                   "R_LoadShadowMapVolumes", "R_LoadShadowMapVolumePlanes", nullptr, ConvertShadowMapVolume});
}

void R_LoadExposureVolumes()
{
    R_LoadVolumes({LUMP_EXPOSURE_VOLUMES, LUMP_EXPOSURE_VOLUME_PLANES, 100, 14, 24, GFX_SPAN_EXPOSURE_VOLUMES,
                   "R_LoadExposureVolumes", "R_LoadExposureVolumePlanes", nullptr, ConvertExposureVolume});
}

void R_LoadWorldFogVolumes()
{
    R_LoadVolumes({LUMP_WORLD_FOG_VOLUMES, LUMP_WORLD_FOG_VOLUME_PLANES, 132, 22, 100, GFX_SPAN_WORLD_FOG_VOLUMES,
                   "R_LoadWorldFogVolumes", "R_LoadWorldFogVolumePlanes", "WorldFogVolumes", ConvertWorldFogVolume});
}

void R_LoadWorldFogModifierVolumes()
{
    R_LoadVolumes({LUMP_WORLD_FOG_MODIFIER_VOLUMES, LUMP_WORLD_FOG_MODIFIER_VOLUME_PLANES, 52, 12, 48,
                   GFX_SPAN_WORLD_FOG_MODIFIER_VOLUMES, "R_LoadWorldFogModifierVolumes",
                   "R_LoadWorldFogModifierVolumePlanes", "WorldFogModifierVolumes", ConvertWorldFogModifierVolume});
}

void R_LoadLutVolumes()
{
    R_LoadVolumes({LUMP_COLOR_LUT_VOLUMES, LUMP_COLOR_LUT_VOLUME_PLANES, 32, 7, 36, GFX_SPAN_LUT_VOLUMES,
                   "R_LoadLutVolumes", "R_LoadLutVolumePlanes", "LutVolumes", ConvertLutVolume});
}

// A memory record is a word set to 1 followed by the 64 disk bytes unchanged, 68 bytes in all.
// Without occluders out is null and the loop does not run.
void R_LoadOccluders()
{
    uint32_t count = 0;
    const auto *disk = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_OCCLUDERS, 64, &count));
    auto *out = static_cast<uint8_t *>(WorldAlloc(uint64_t(count) * 68, "R_LoadOccluders"));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t enabled = 1;
        std::memcpy(out + size_t(i) * 68, &enabled, 4);
        std::memcpy(out + size_t(i) * 68 + 4, disk + size_t(i) * 64, 64);
    }
    s_world.occluderCount = count;
    s_world.occluders = out;
}

void R_LoadSkyGridVolumes(uint32_t bspVersion)
{
    // Below version 60 the lump is not asked for and the sky grid fields keep the values they had.
    if (bspVersion < 60)
        return;
    uint32_t count = 0;
    s_world.lightGrid.skyGridVolumes = CopyLump(LUMP_SKYGRID_VOLUMES, 40, &count, "R_LoadSkyGridVolumes");
    s_world.lightGrid.skyGridVolumeCount = count;
}

void R_LoadPortalVerts()
{
    uint32_t count = 0;
    const void *verts = Com_GetBspLump(LUMP_PORTAL_VERTS, 12, &count);
    if (!FiniteFloats(verts, size_t(count) * 3))
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: portal vertex that is not a number in %s", s_world.name);
    // The vertices belong to the load, not to s_world: they are reachable through rgl until it is
    // cleared.
    rgl.portalVerts = static_cast<float (*)[3]>(CopyLump(LUMP_PORTAL_VERTS, 12, &count, "R_LoadPortalVerts"));
    rgl.portalVertCount = count;
}

void R_LoadLightGridRowData()
{
    // With an element size of 1 the record count is also the size in bytes.
    uint32_t size = 0;
    s_world.lightGrid.rawRowData =
        static_cast<uint8_t *>(CopyLump(LUMP_LIGHTGRID_ROWS, 1, &size, "R_LoadLightGridRowData"));
    s_world.lightGrid.rawRowDataSize = size;
}

void R_LoadExtraLumpWords(uint32_t bspVersion)
{
    // Cleared first, so a map of version 58 or below, or one with an empty lump, ends up with two
    // zeros.
    s_world.extraLumpWords[0] = 0;
    s_world.extraLumpWords[1] = 0;
    if (bspVersion <= 58)
        return;
    uint32_t count = 0;
    const void *words = Com_GetBspLump(GFX_LUMP_EXTRA_WORDS, 8, &count);
    if (count)
        std::memcpy(s_world.extraLumpWords, words, 8);
}

void R_LoadOutdoorBounds()
{
    uint32_t count = 0;
    const void *bounds = Com_GetBspLump(GFX_LUMP_OUTDOOR_BOUNDS, 24, &count);
    s_world.outdoorBoundsCount = count;
    s_world.outdoorBounds = static_cast<float (*)[6]>(WorldAlloc(uint64_t(count) * 24, "R_LoadOutdoorBounds"));
    // With no records outdoorBounds is null, and the copy into its first element must not be
    // reached.
    if (!count)
        return;
    if (!FiniteFloats(bounds, 6))
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: outdoor bounds that are not numbers in %s", s_world.name);
    std::memcpy(s_world.outdoorBounds[0], bounds, 24);
}

// "maps/mp/town.d3dbsp" becomes "town.d3dbsp" and then "town". Just the last dot is cut, so
// "a.b.c" becomes "a.b". The name is shortened to the buffer before the dot is looked for.
void R_GetWorldBaseName(const char *name, char *out, size_t size)
{
    const char *base = name;
    for (const char *c = name; *c; ++c)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    std::snprintf(out, size, "%s", base);
    if (char *dot = std::strrchr(out, '.'))
        *dot = 0;
}

void *R_WorldHunkAlloc(uint64_t bytes, const char *label, int alignment)
{
    if (!bytes)
        return nullptr;
    // Hunk_AllocAlign takes its size as an int, so this limit keeps the cast from going negative.
    // It works because callers multiply counts by record sizes in 64 bits, where the product
    // cannot wrap first.
    if (bytes > 0x7FFFFFF0u)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %s needs too much memory in %s", label, s_world.name);
    return Hunk_AllocAlign(int(bytes), alignment, label, TRACK_RENDERER_WORLD);
}

const char *R_ParseFirstEntity(const char *text, const char *session,
                               const std::function<void(const char *key, const char *value)> &pair)
{
    // Returns before the parse session begins, so that every begin keeps its matching end.
    if (!text)
        return nullptr;
    Com_BeginParseSession(session);
    char key[2048], value[2048];
    for (;;) {
        const char *token = Com_Parse(&text);
        // A null text alone does not stop the loop: the last token can arrive together with it and
        // still has to be handled.
        if (!text && !token[0])
            break;
        if (!std::strcmp(token, "{"))
            continue;
        if (!std::strcmp(token, "}"))
            break;
        // Copied before the next Com_Parse call, so the key does not depend on the storage of the
        // earlier token.
        std::snprintf(key, sizeof(key), "%s", token);
        std::snprintf(value, sizeof(value), "%s", Com_Parse(&text));
        pair(key, value);
        if (!text)
            break;
    }
    Com_EndParseSession();
    return text;
}

GfxImage *R_AllocWorldImage(const char *name)
{
    // Images of an earlier map may have gone with its hunk.
    Material_DropReleasedRecords();
    // The lookup must follow the dropping above, or it could find a record whose memory went with
    // the earlier map.
    if (GfxImage *image = Image_FindExisting(name))
        return image;
    return Image_Alloc(name, IMG_CATEGORY_BUILTIN, TS_2D, 0);
}

// Needs the models, static models with their draw instances, dynamic entity counts, cell count and
// light indices already in s_world.
void R_InitDynamicData()
{
    GfxWorldDpvs &dpvs = s_world.dpvs;
    const char *label = "R_InitDynamicData";
    const uint32_t staticSurfaces = s_world.modelCount > 0 ? s_world.models[0].surfaceCount : 0;
    // The stored counts are rounded too: 130 static models give 256 entries, so code that works
    // through whole blocks of 128 stays inside the arrays.
    dpvs.smodelVisDataCount = RoundUp(dpvs.smodelCount, GFX_VIS_DATA_ROUND);
    dpvs.surfaceVisDataCount = RoundUp(staticSurfaces, GFX_VIS_DATA_ROUND);
    const uint32_t smodelBytes = dpvs.smodelCount ? dpvs.smodelVisDataCount : 0;
    const uint32_t surfaceBytes = staticSurfaces ? dpvs.surfaceVisDataCount : 0;
    for (int view = 0; view < GFX_DYNENT_VIEW_SETS; ++view) {
        dpvs.smodelVisData[view] = static_cast<uint8_t *>(WorldAlloc(smodelBytes, label));
        dpvs.surfaceVisData[view] = static_cast<uint8_t *>(WorldAlloc(surfaceBytes, label));
        // A word stands for 32 entities, so 32 bytes per word give each entity one byte in each
        // view.
        for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind)
            s_world.dynEntVisData[kind][view] =
                static_cast<uint8_t *>(WorldAlloc(uint64_t(s_world.dynEntClientWordCount[kind]) * 32, label));
    }
    dpvs.smodelVisDataCameraSaved = static_cast<uint8_t *>(WorldAlloc(smodelBytes, label));
    dpvs.surfaceVisDataCameraSaved = static_cast<uint8_t *>(WorldAlloc(surfaceBytes, label));

    dpvs.staticSurfaceCount = staticSurfaces;
    dpvs.surfaceMaterials = static_cast<uint8_t *>(WorldAlloc(uint64_t(staticSurfaces) * 8, label));
    dpvs.surfaceCastsSunShadow = static_cast<uint8_t *>(WorldAlloc(surfaceBytes, label));
    dpvs.surfaceCastsShadow = static_cast<uint8_t *>(WorldAlloc(surfaceBytes, label));
    dpvs.smodelCastsShadow = static_cast<uint8_t *>(WorldAlloc(dpvs.smodelCount, label));
    // The byte is 1 when bit 0x01 of the instance's flags is clear and 0 when it is set.
    for (uint32_t i = 0; i < dpvs.smodelCount; ++i)
        dpvs.smodelCastsShadow[i] = !(dpvs.smodelDrawInsts[i].flags & 0x01);

    // A negative count becomes zero here; cast straight to unsigned it would turn into a huge
    // size.
    const uint32_t cellCount = uint32_t(std::max(s_world.dpvsPlanes.cellCount, 0));
    // A bit matrix with one row per cell, each row padded to whole words. 40 cells need 2 words a
    // row, so 40 * 2 * 4 = 320 bytes.
    s_world.cellCasterBits = static_cast<uint32_t *>(
        WorldAlloc(uint64_t(cellCount) * ((cellCount + 31) >> 5) * 4, label));
    s_world.dpvsPlanes.sceneEntCellBits =
        static_cast<uint8_t *>(WorldAlloc(uint64_t(cellCount) * GFX_SCENE_ENT_CELL_BYTES, label));
    for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind)
        s_world.dynEntCellBits[kind] = static_cast<uint32_t *>(
            WorldAlloc(uint64_t(cellCount) * s_world.dynEntClientWordCount[kind] * 4, label));
    s_world.dynEntShadowBits[0] = static_cast<uint8_t *>(WorldAlloc(uint64_t(DynEntSlots(0)) * 8, label));
    s_world.dynEntShadowBits[1] = static_cast<uint8_t *>(WorldAlloc(uint64_t(DynEntSlots(1)) * 4, label));
    R_AllocPrimaryLightBuffers();
}

void R_AllocPrimaryLightBuffers()
{
    const char *label = "R_AllocPrimaryLightBuffers";
    const uint32_t sun = s_world.sunPrimaryLightIndex;
    // The sun is light 0 or light 1. The count below depends on this, since it leaves out light 0
    // and every light up to the sun.
    if (sun > 1)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: sun primary light index %u in %s", sun, s_world.name);
    // The lights that are not the sun and not light 0.
    const uint64_t lights = s_world.primaryLightCount > sun + 1 ? s_world.primaryLightCount - sun - 1 : 0;
    // One bit per light and slot, packed without padding between lights: 3 lights with 10 slots
    // need 30 bits, so one word or 4 bytes. Without lights or slots the size is zero and the
    // pointer null.
    auto bits = [&](uint64_t slots) {
        return static_cast<uint32_t *>(WorldAlloc(lights ? ((lights * slots + 31) >> 5) * 4 : 0, label));
    };
    s_world.primaryLightEntityShadowVis = bits(GFX_PRIMARY_LIGHT_ENTITY_SLOTS);
    for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind)
        s_world.primaryLightDynEntShadowVis[kind] = bits(DynEntSlots(kind));
}
