#include "gfx_d3d/r_services_dynent.h"

void R_LinkDynEnt(int, int, const float *, const float *)
{
}

void R_UnlinkDynEnt(int, int)
{
}

void R_AddXModelToScene(const XModel *, const float *, const float *, float, uint16_t *, int)
{
}
