#include "gfx_d3d/r_services_xmodel.h"

#include <cstring>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "universal/assertive.h"

uint16_t XSurfaceGetVertCount(const XSurface *surface)
{
    ASSERT(surface);
    return surface->vertCount;
}

void XSurfaceGetVerts(const XSurface *surface, float *positions, float *texcoords, float *normals)
{
    ASSERT(surface);
    // Texture coordinates and normals stay packed: nothing in this build unpacks them.
    (void)texcoords;
    (void)normals;
    if (!positions)
        return;
    for (int i = 0; i < surface->vertCount; ++i)
        memcpy(positions + 3 * i, surface->verts0[i].xyz, sizeof(surface->verts0[i].xyz));
}

void R_ReleaseModelSurfaceBuffers(XSurface *surface)
{
    ASSERT(surface);
    surface->vertexBuffer = nullptr;
    surface->indexBuffer = nullptr;
}

Material *Material_Register(const char *name, int imageTrack, bool errorIfMissing, int waitMs)
{
    (void)imageTrack;
    (void)errorIfMissing;
    (void)waitMs;
    // No device builds materials here: only those the asset database already holds are found.
    const XAssetEntry *entry = name ? DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, name) : nullptr;
    return entry ? entry->asset.header.material : nullptr;
}

Material *Material_Load(const char *name, int imageTrack)
{
    (void)name;
    (void)imageTrack;
    return nullptr;
}

// No material record is ever handed out, so neither word is ever asked for.
int Material_GetSurfaceFlags(const Material *material)
{
    ASSERT(material);
    return 0;
}

int Material_GetContents(const Material *material)
{
    ASSERT(material);
    return 0;
}

void R_AddDebugString(const float *origin, const float *color, float scale, const char *text)
{
    // The dedicated server draws no debug list.
    (void)origin;
    (void)color;
    (void)scale;
    (void)text;
}
