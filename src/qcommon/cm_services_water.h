#pragma once
// What player movement asks of the collision model's convenience traces before they are built:
// the height of the water surface at a point.
#include "universal/q_shared.h"

// The height of the water surface met between up above and down below the point; -131072 when
// there is none. No water is found until the water query exists.
float CM_GetWaterHeight(const vec3_t point, float up, float down);
