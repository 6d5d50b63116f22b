#pragma once
// Hiding and showing single static models of the loaded world. The hide bit is bit 31 of the
// model's draw-instance flags word: the first word of both static-model instance records is a
// float (bounds, cull distance) that loading and the cull-distance tools write.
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
