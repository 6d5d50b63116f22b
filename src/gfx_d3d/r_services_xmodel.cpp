#include "gfx_d3d/r_services_xmodel.h"

#include <cstring>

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
