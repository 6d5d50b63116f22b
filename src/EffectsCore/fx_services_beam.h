#pragma once
// What the client game's tracers ask of the effects system: one beam a frame into its beam list.
// A dedicated server draws no effects, so the beams are dropped.
#include <cstdint>

struct Material;

enum : int {
    FX_BEAM_COLOR_COUNT = 5,
    FX_BEAM_FLAG_SMOKE = 1,
};

struct FxBeam {
    uint32_t flags;
    float begin[3];
    float end[3];
    uint8_t colors[FX_BEAM_COLOR_COUNT][4]; // red, green, blue, alpha
    float radius;
    Material *material;
    int32_t segmentCount; // 1 to 255
    float wiggleDist;     // the screw radius
    float uvScale;        // the texture repeat rate
    float wiggleSegmentLength;
};

void FX_Beam_Add(const FxBeam *beam);
