#pragma once
// The undertow volumes the client-side map spawn makes from map entities ("model", "origin",
// "force"), which the collision model's undertow query reads.
#include <cstdint>

#include "qcommon/cm_local.h"

enum : int {
    MAX_UNDERTOW_VOLUMES = 32,
};

struct UndertowVolume {
    clipHandle_t model; // a brush model: its first brush is the volume
    vec3_t origin;
    vec3_t dir;
    float force;
};
static_assert(sizeof(UndertowVolume) == 32);

extern int32_t num_undertow_volumes;
extern UndertowVolume undertow_volumes[MAX_UNDERTOW_VOLUMES];
