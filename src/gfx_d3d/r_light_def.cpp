/*
 * Finds light definitions by name, from the asset database with fast files and otherwise from
 * files under lights/, which are loaded once and remembered in a fixed table. The table points at
 * hunk memory that can be released behind its back, so the public lookups drop stale entries
 * before reading it. A name that cannot be loaded falls back to the default definition, and
 * failure of the default is an error.
 */
#include "gfx_d3d/r_light_def.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

enum : int {
    FILE_DATA_KIND_LIGHT_DEFS = 41,
};
constexpr char kLightDefsMarker[] = "light_defs";
constexpr char kDefaultLightDef[] = "light_dynamic";

// The loaded definitions live on the hunk; the marker beside them tells whether they still do.
struct LightGlob {
    GfxLightDef *defs[GFX_MAX_LIGHT_DEFS];
    int defCount;
} lightGlob;

void *R_LightDefAlloc(int size)
{
    return Hunk_Alloc(size, "R_RegisterLightDef", TRACK_RENDERER_MISC);
}

void R_DropReleasedLightDefs()
{
    // The missing marker means the hunk memory went with it, so the pointers are forgotten without
    // being followed.
    if (lightGlob.defCount && !Hunk_FindDataForFile(FILE_DATA_KIND_LIGHT_DEFS, kLightDefsMarker))
        lightGlob = LightGlob{};
}

void R_NoteLightDefsOnHunk()
{
    // Only the marker's presence is ever tested; its value is not read.
    static int s_marker;
    if (!Hunk_FindDataForFile(FILE_DATA_KIND_LIGHT_DEFS, kLightDefsMarker))
        Hunk_SetDataForFile(FILE_DATA_KIND_LIGHT_DEFS, kLightDefsMarker, &s_marker, R_LightDefAlloc);
}

GfxLightDef *R_FindLoadedLightDef(const char *name)
{
    for (int i = 0; i < lightGlob.defCount; ++i) {
        ASSERT_MSG(lightGlob.defs[i], "(lightGlob.defs[defIndex])");
        ASSERT_MSG(lightGlob.defs[i]->name, "(lightGlob.defs[defIndex]->name)");
        if (!I_stricmp(lightGlob.defs[i]->name, name))
            return lightGlob.defs[i];
    }
    return nullptr;
}

// Names match without regard to case. A failed load is not remembered, so the next request for
// that name tries the file again.
GfxLightDef *R_LoadLightDefOnce(const char *name)
{
    if (GfxLightDef *def = R_FindLoadedLightDef(name))
        return def;
    // Checked before the file is read, because a further entry would be written past the end of
    // defs.
    if (lightGlob.defCount == GFX_MAX_LIGHT_DEFS) {
        Com_Printf(CON_CHANNEL_GFX, "Loaded light defs:\n");
        for (int i = 0; i < lightGlob.defCount; ++i)
            Com_Printf(CON_CHANNEL_GFX, "  %s\n", lightGlob.defs[i]->name);
        Com_Error(ERR_DROP, "Can't load light def %s; %i unique light defs already loaded", name, lightGlob.defCount);
    }
    GfxLightDef *def = R_RegisterLightDef(name);
    if (def) {
        R_NoteLightDefsOnHunk();
        lightGlob.defs[lightGlob.defCount++] = def;
    }
    return def;
}

} // namespace

GfxLightDef *R_RegisterLightDef(const char *name)
{
    ASSERT(name);
    char path[256];
    std::snprintf(path, sizeof(path), "lights/%s", name);
    void *buffer = nullptr;
    const int size = FS_ReadFile(path, &buffer);
    if (size < 0 || !buffer)
        return nullptr;
    // An empty file has no sampler byte, and size - 1 below would wrap to a huge unsigned value.
    if (size == 0) {
        FS_FreeFile(buffer);
        return nullptr;
    }
    auto *def = static_cast<GfxLightDef *>(Hunk_Alloc(sizeof(GfxLightDef), "R_RegisterLightDef", TRACK_RENDERER_MISC));
    const size_t nameSize = std::strlen(name) + 1;
    auto *copy = static_cast<char *>(Hunk_Alloc(int(nameSize), "R_RegisterLightDef", TRACK_RENDERER_MISC));
    std::memcpy(copy, name, nameSize);
    I_strlwr(copy);
    def->name = copy;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    def->attenuation.samplerState = bytes[0];
    // The image name is the rest of the file; a stray zero ends it.
    char imageName[256];
    // The first byte is the sampler state, so an 11-byte file holds a 10-character name. Longer
    // text is cut at 255 to leave room for the terminator, and a 1-byte file yields an empty name
    // and no image.
    const size_t textSize = std::min<size_t>(size_t(size) - 1, sizeof(imageName) - 1);
    std::memcpy(imageName, bytes + 1, textSize);
    imageName[textSize] = 0;
    def->attenuation.image = imageName[0] ? Image_Register(imageName, 0, 0) : nullptr;
    def->lmapLookupStart = 0;
    // The name and sampler state have been copied out by now, so nothing in def refers to the file
    // buffer.
    FS_FreeFile(buffer);
    return def;
}

bool R_LightDefAvailable(const char *name)
{
    if (IsFastFileLoad())
        return DB_XAssetExists(ASSET_TYPE_LIGHT_DEF, name);
    R_DropReleasedLightDefs();
    char path[256];
    std::snprintf(path, sizeof(path), "lights/%s", name);
    // The table is asked first, which spares a file lookup for a definition already loaded.
    return R_FindLoadedLightDef(name) || FS_FileExists(path);
}

GfxLightDef *R_RegisterLightDefCached(const char *name)
{
    if (IsFastFileLoad())
        return DB_FindXAssetHeader(ASSET_TYPE_LIGHT_DEF, name, true, -1).lightDef;
    ASSERT_MSG(name, "(name)");
    R_DropReleasedLightDefs();
    if (GfxLightDef *def = R_LoadLightDefOnce(name))
        return def;
    // Ends the recursion: the fallback below calls this function with the default name, which
    // would otherwise repeat forever if that definition failed too.
    if (!I_stricmp(name, kDefaultLightDef))
        Com_Error(ERR_DROP, "Can't load the default light def '%s'", name);
    return R_RegisterLightDefCached(kDefaultLightDef);
}
