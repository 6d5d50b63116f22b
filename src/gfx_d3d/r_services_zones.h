#pragma once
// What the asset database's zones ask of the renderer's world and back end before they exist:
// no world state or postponed image is held.
#include "database/db_assettypes.h"
#include "gfx_d3d/r_init.h"

// Before zones unload: the core's and then the back end's world-dependent state goes.
void R_ReleaseWorldState();
void RB_ReleaseWorldStateA();
void RB_ReleaseWorldStateB();
void RB_ReleaseWorldStateC();
// Completes an image whose creation an override postponed.
void R_FinishPostponedImage(GfxImage *image);
