#include "gfx_d3d/r_services_ui3d.h"

static GfxUI3DTargetRequest s_request;

void R_SetupUI3DRenderTargets(int width, int height, int third, void *handle)
{
    s_request = {width, height, third, handle, true};
}

void R_ReleaseUI3DRenderTargets(void *handle)
{
    // Only the handle of the last set-up ends it; the other fields keep their values after
    // release.
    if (s_request.handle == handle)
        s_request.live = false;
}

const GfxUI3DTargetRequest *R_GetUI3DTargetRequest()
{
    return &s_request;
}
