/*
 * Reads a model surface's packed vertices back as plain floats, filling just the outputs the
 * caller asked for.
 */
#include "gfx_d3d/r_xsurface.h"

#include <cstring>

#include "universal/assertive.h"
#include "universal/com_pack.h"

uint16_t XSurfaceGetVertCount(const XSurface *surface)
{
    ASSERT(surface);
    return surface->vertCount;
}

// Vertex 2 fills positions 6 to 8 and texcoords 4 and 5. verts0 must be present unless vertCount
// is zero.
void XSurfaceGetVerts(const XSurface *surface, float *positions, float *texcoords, float *normals)
{
    ASSERT(surface);
    for (int i = 0; i < surface->vertCount; ++i) {
        const GfxPackedVertex &vertex = surface->verts0[i];
        if (positions)
            memcpy(positions + 3 * i, vertex.xyz, sizeof(vertex.xyz));
        if (texcoords)
            Com_UnpackHalfFloat2(vertex.texCoord, texcoords + 2 * i);
        if (normals)
            Com_UnpackUnitVec3(vertex.normal, normals + 3 * i);
    }
}
