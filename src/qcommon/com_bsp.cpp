/*
 * Fills the global comWorld with a map's primary lights and name, and tracks whether that world is
 * in use. With fast files the asset lookup must yield comWorld itself; otherwise the lights are
 * converted from the loaded BSP, whose version picks the disk layout. Shutdown clears the in-use
 * flag, which the unload check requires to be clear.
 */
#include "qcommon/com_bsp.h"

#include <cmath>
#include <cstring>

#include "database/db_registry.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

ComWorld comWorld;

enum : uint32_t {
    PRIMARY_LIGHTS_V55_VERSION = 55,
    PRIMARY_LIGHT_EXPONENT_MAX = 255,
};

static char *Com_CopyWorldString(const char *text, int length, const char *label)
{
    // The extra byte holds the terminator added below, since the source need not have one within
    // length.
    char *copy = static_cast<char *>(Hunk_AllocAlign(length + 1, 1, label, TRACK_WORLD_GLOBALS));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Lights of one definition share one copy of its name.
static const char *Com_GetLightDefName(const char name[64], const ComPrimaryLight *lights, uint32_t convertedCount)
{
    // A name may fill all 64 bytes with no terminator, so the scan is bounded.
    const int length = static_cast<int>(strnlen(name, 64));
    for (uint32_t i = 0; i < convertedCount; ++i) {
        const char *other = lights[i].defName;
        // Equal lengths are required first, so a name that is merely a prefix of another is not
        // shared.
        if (other && static_cast<int>(strlen(other)) == length && !std::memcmp(other, name, length))
            return other;
    }
    return Com_CopyWorldString(name, length, "Com_GetLightDefName");
}

// The cosine of the cone widened by the rotation limit: cos(outer + rotation).
static float Com_ExpandedConeCos(float coneCosOuter, float rotationLimit)
{
    if (rotationLimit == 1.0f)
        return coneCosOuter;
    // Both arguments are cosines. At this point the two angles add up to 180 degrees or more, and
    // the sum formula would start rising again, so the result stays at -1. Outer 0.5 (60 degrees)
    // with limit -0.5 (120 degrees) lands here; with limit 0 (90 degrees) the formula below gives
    // about -0.866 (150 degrees).
    if (rotationLimit <= -coneCosOuter)
        return -1.0f;
    return coneCosOuter * rotationLimit -
           std::sqrt((1.0f - coneCosOuter * coneCosOuter) * (1.0f - rotationLimit * rotationLimit));
}

template <class DiskLight>
static void Com_ConvertPrimaryLight(const DiskLight &in, ComPrimaryLight *lights, uint32_t index)
{
    // Checked before the narrowing to eight bits below, where 256 would become 0.
    if (in.exponent > PRIMARY_LIGHT_EXPONENT_MAX)
        Com_Error(ERR_DROP, "\x15" "Com_LoadPrimaryLights: exponent exceeded (%u <= %i)", in.exponent,
                  static_cast<int>(PRIMARY_LIGHT_EXPONENT_MAX));
    ComPrimaryLight *out = &lights[index];
    out->type = in.type;
    out->flags1 = in.flags1;
    out->exponent = static_cast<uint8_t>(in.exponent);
    out->flags4 = in.flags4;
    out->word2 = in.word2;
    out->flags5 = in.flags5;
    out->flags6 = in.flags6;
    std::memcpy(out->vecC, in.vecC, sizeof(out->vecC));
    std::memcpy(out->vecA, in.vecA, sizeof(out->vecA));
    std::memcpy(out->vecB, in.vecB, sizeof(out->vecB));
    out->radius = in.radius;
    out->coneCosOuter = in.coneCosOuter;
    out->coneCosInner = in.coneCosInner;
    out->rotationLimit = in.rotationLimit;
    out->translationLimit = in.translationLimit;
    out->valueG = in.valueG;
    out->valueE = in.valueE;
    out->valueF = in.valueF;
    std::memcpy(out->vecC4, in.vecC, sizeof(in.vecC));
    out->vecC4[3] = 0.0f;
    const float n = in.nearDistance;
    const float r = in.radius;
    out->nearDistance = n;
    out->farDistance = r;
    // The fractions run from the near distance to the radius: near 10, radius 110 and fractions
    // 0.25 and 0.75 give 35 and 85. Fractions close to 0 or 1 snap to the exact end.
    out->fadeStart = in.fadeStartFraction < 0.001f ? n : n + (r - n) * in.fadeStartFraction;
    out->fadeEnd = in.fadeEndFraction > 0.999f ? r : n + (r - n) * in.fadeEndFraction;
    std::memcpy(out->vecD, in.vecD, sizeof(out->vecD));
    std::memcpy(out->matrix, in.matrix, sizeof(out->matrix));

    if (in.type == 0 || in.type == 1) {
        // The null name is skipped when later lights look for one to share.
        out->defName = nullptr;
        out->coneCosExpanded = in.coneCosOuter;
        return;
    }
    // Passing index limits the search to lights already converted; later entries have no name set
    // yet.
    out->defName = Com_GetLightDefName(in.defName, lights, index);
    // The inner cone must be narrower, so its cosine must be larger. Otherwise it is placed a
    // quarter of the way from the outer cosine to 1: outer 0.8 gives inner 0.85.
    if (out->coneCosOuter >= out->coneCosInner)
        out->coneCosInner = out->coneCosOuter * 0.75f + 0.25f;
    out->coneCosExpanded = Com_ExpandedConeCos(out->coneCosOuter, out->rotationLimit);
}

template <class DiskLight> static void Com_LoadPrimaryLightsOf()
{
    uint32_t count;
    const uint8_t *disk = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_PRIMARY_LIGHTS, sizeof(DiskLight), &count));
    // A single light is refused as well as an empty lump.
    if (count < 2)
        Com_Error(ERR_DROP, "no primary lights in bsp\n");
    comWorld.primaryLightCount = count;
    comWorld.primaryLights = static_cast<ComPrimaryLight *>(
        Hunk_Alloc(static_cast<int>(count * sizeof(ComPrimaryLight)), "Com_LoadPrimaryLights", TRACK_WORLD_GLOBALS));
    for (uint32_t i = 0; i < count; ++i) {
        DiskLight light;
        // Copied to a local so that the lump's bytes need no particular alignment.
        std::memcpy(&light, disk + i * sizeof(DiskLight), sizeof(light));
        Com_ConvertPrimaryLight(light, comWorld.primaryLights, i);
    }
}

void Com_LoadPrimaryLights()
{
    const uint32_t version = Com_GetBspVersion();
    if (version < PRIMARY_LIGHTS_V55_VERSION)
        Com_Error(ERR_DROP, "Old version of primary lights not supported, please recompile the BSP\n");
    // Version 55 has a layout of its own; every later version is read with the current one.
    if (version == PRIMARY_LIGHTS_V55_VERSION)
        Com_LoadPrimaryLightsOf<DiskPrimaryLightV55>();
    else
        Com_LoadPrimaryLightsOf<DiskPrimaryLight>();
}

void Com_LoadWorld(const char *mapname)
{
    if (IsFastFileLoad()) {
        const XAssetHeader header = DB_FindXAssetHeader(ASSET_TYPE_COMWORLD, mapname, true, -1);
        ASSERT(header.comWorld == &comWorld);
        // The flag is the level's, not the fast file's: a zone that stored it clear is in use too.
        comWorld.isInUse = 1;
        return;
    }
    ASSERT(Com_IsBspLoaded());
    Com_LoadPrimaryLights();
    // A copy, so the world's name does not depend on how long the caller keeps mapname.
    comWorld.name = Com_CopyWorldString(mapname, static_cast<int>(strlen(mapname)), "Com_LoadWorld");
    comWorld.isInUse = 1;
}

void Com_ShutdownWorld()
{
    // Only the flag changes; the lights and name stay in place.
    comWorld.isInUse = 0;
}

void Com_UnloadWorldCheck()
{
    ASSERT(IsFastFileLoad());
    if (comWorld.isInUse)
        Sys_Error("Cannot unload world while it is in use");
}
