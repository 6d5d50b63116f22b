#pragma once
// What the asset database's zones ask of the renderer core and its back end. The dedicated
// server has no device (`r_loadForRenderer` is off): no world state, cinematic or postponed
// image is held, and its start-up loads the dedicated zones.
#include "database/db_assettypes.h"

// The dedicated start-up: the patch, code-post-gfx and developer zones, waited for.
void R_InitDedicated();
// Before zones unload: the core's and then the back end's world-dependent state goes.
void R_ReleaseWorldState();
void RB_ReleaseWorldStateA();
void RB_ReleaseWorldStateB();
void RB_ReleaseWorldStateC();
// Completes an image whose creation an override postponed.
void R_FinishPostponedImage(GfxImage *image);
void R_Cinematic_Stop(const char *name, int flags);
void R_Cinematic_UpdateFrame(int flags);
