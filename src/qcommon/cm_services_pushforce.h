#pragma once
// The collision model's push volumes as movement reads them. No loaded map defines a push volume
// yet, so no point lies inside one.
#include "universal/q_shared.h"

// True with a unit direction and a force (a speed) when the point lies inside a push volume.
bool CM_PointPushForce(const vec3_t point, vec3_t outDirection, float *outForce);
