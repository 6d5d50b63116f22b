#include "gfx_d3d/r_services_core.h"

void R_Cinematic_Update()
{
}

void R_FlushRemoteScreenUpdates()
{
}

void R_SyncRenderThread()
{
}

bool R_Cinematic_IsPlaying()
{
    return false;
}
