#pragma once
// The world asset ("com_map"): the map's name and its primary lights, the few strong lights the
// renderer shades and shadows one by one. Fast files supply it; otherwise it is converted from
// the loaded BSP while the map starts.
#include <cstdint>

#include "universal/q_shared.h"

struct ComPrimaryLight {
    uint8_t type;
    uint8_t flags1;
    uint8_t exponent;
    uint8_t flags4;
    uint16_t word2;
    uint8_t flags5;
    uint8_t flags6;
    vec3_t vecC;
    vec3_t vecA;
    vec3_t vecB;
    float radius;
    float coneCosOuter;
    float coneCosInner;
    float coneCosExpanded;
    float rotationLimit;
    float translationLimit;
    float valueG;
    float valueE;
    float valueF;
    vec4_t vecC4;
    float nearDistance;
    float farDistance;
    float fadeStart;
    float fadeEnd;
    vec3_t vecD;
    uint32_t unused;
    float matrix[16];
    const char *defName; // null for types 0 and 1
};
static_assert(sizeof(ComPrimaryLight) == 196);

struct ComWorld {
    const char *name;
    int32_t isInUse;
    uint32_t primaryLightCount;
    ComPrimaryLight *primaryLights;
};
static_assert(sizeof(ComWorld) == 16);

extern ComWorld comWorld;

// Fast files: checks that the asset of that name is the world in use. Otherwise reads the
// primary lights of the loaded BSP and marks the world in use.
void Com_LoadWorld(const char *mapname);
void Com_ShutdownWorld();
// The asset database's check before it unloads "com_map" (fast files only): fatal while in use.
void Com_UnloadWorldCheck();
void Com_LoadPrimaryLights();
