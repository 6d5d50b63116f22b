#include "gfx_d3d/r_services_stream.h"

XModel *R_RegisterModel(const char *name)
{
    // No model is loaded without a render device and zones.
    (void)name;
    return nullptr;
}

void R_BeginRemoteScreenUpdate()
{
}

void R_EndRemoteScreenUpdate()
{
}

void R_Cinematic_StartPlayback(const char *name, unsigned int playbackFlags, float volume)
{
    (void)name;
    (void)playbackFlags;
    (void)volume;
}

void R_Ui3dInit(int width, int height, bool uiZoneLoaded, int flags)
{
    (void)width;
    (void)height;
    (void)uiZoneLoaded;
    (void)flags;
}

void R_InitExtraCam(bool uiZoneLoaded)
{
    (void)uiZoneLoaded;
}
