#pragma once
// The tracer definition: the look of the streak drawn along a bullet's path, in the 32-bit layout
// fast files store it in.
#include <cstddef>
#include <cstdint>

struct Material;

enum : int {
    TRACER_COLOR_COUNT = 5,
};

struct TracerDef {
    const char *name;
    int32_t type; // 0 laser, 1 smoke
    Material *material;
    int32_t drawInterval;
    float speed;
    float beamLength;
    float beamWidth;
    float screwRadius;
    float screwDist;
    float fadeTime;
    float fadeScale;
    float texRepeatRate;
    float colors[TRACER_COLOR_COUNT][4];
};
static_assert(sizeof(TracerDef) == 128);
static_assert(offsetof(TracerDef, material) == 8);
