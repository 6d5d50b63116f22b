/*
 * Does nothing, so it can be called at any time.
 */
#include "gfx_d3d/r_services_server.h"

void R_ReleaseServerBuffers()
{
}
