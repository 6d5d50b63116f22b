// Kept apart from the other mark services: the renderer's draw-surface header declares names
// that the mark header declares as well.
#include "gfx_d3d/r_drawsurf.h"

void FX_BeginMarkMeshVerts()
{
    R_BeginMarkMeshVerts();
}

void FX_EndMarkMeshVerts()
{
    R_EndMarkMeshVerts();
}
