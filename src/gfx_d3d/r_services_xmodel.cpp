#include "gfx_d3d/r_services_xmodel.h"

#include <cstring>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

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

// Material files come with the material builder: until then the material the asset database
// holds under the name stands for the built one.
Material *Material_Load(const char *name, int imageTrack)
{
    (void)imageTrack;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    const XAssetEntry *entry = DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, name);
    Material *material = entry ? entry->asset.header.material : nullptr;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return material;
}

void R_AddDebugString(const float *origin, const float *color, float scale, const char *text)
{
    // The dedicated server draws no debug list.
    (void)origin;
    (void)color;
    (void)scale;
    (void)text;
}
