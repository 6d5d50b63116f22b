#pragma once
// What the UI texture windows ask of the renderer core's render targets before the core makes
// them: the UI3D target pair is made with the device, which this program never opens, so the
// set-up only keeps what it was given and the release forgets it.

struct GfxUI3DTargetRequest {
    int width;
    int height;
    int third;
    void *handle;
    bool live;
};

void R_SetupUI3DRenderTargets(int width, int height, int third, void *handle);
void R_ReleaseUI3DRenderTargets(void *handle);
// The last set-up, live until its release.
const GfxUI3DTargetRequest *R_GetUI3DTargetRequest();
