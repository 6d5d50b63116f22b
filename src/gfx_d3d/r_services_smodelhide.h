#pragma once
// Hiding and showing single static models of the loaded world: bit 31 of the instance's flags.
#include <cstdint>

enum : uint32_t {
    STATIC_MODEL_FLAG_HIDDEN = 0x80000000u,
};

// The number of static models of the loaded world (0 without one).
int R_GetStaticModelCount();
// The index must be below R_GetStaticModelCount(); callers check what they were given.
void R_HideStaticModel(int smodelIndex);
void R_UnhideStaticModel(int smodelIndex);
bool R_IsStaticModelHidden(int smodelIndex);
