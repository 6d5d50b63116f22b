#pragma once
// The model-lighting slot a drawn static model takes each frame, in its least form: every
// instance gets one until a configured number of slots is used up.
#include <cstdint>

// True when the static model has its lighting slot for this frame.
bool R_AllocStaticModelLighting(uint32_t smodelIndex);
// -1 gives unlimited slots (the default); tests lower it to see refusals.
void R_SetStaticModelLightingSlots(int count);
// The frame's slots back to unused.
void R_ResetStaticModelLightingFrame();
