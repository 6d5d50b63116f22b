#pragma once
// Beams: camera-facing ribbons between two points with a colour gradient, optional helix offsets,
// polyline paths and an end card, queued by game code each frame and written as code-mesh
// geometry by the fx_draw worker. The client game's tracers fill the same record under their own
// names (flags, radius, screw radius, texture repeat, screw distance).
#include <cstdint>

struct Material;
struct FxGenerateView;

enum : int {
    FX_BEAM_LIMIT = 96,
    FX_BEAM_COLOR_COUNT = 5,
    FX_BEAM_FLAG_SMOKE = 1, // a tracer's smoke is beam type 1, its laser type 0
    CRITSECT_FX_BEAM = 70,
};

// A float or a 32-bit pointer to f32[3] points, by beam type.
union FxBeamParam {
    float value;
    const float (*points)[3];
    Material *material;
};
static_assert(sizeof(FxBeamParam) == 4, "beam parameters are 32-bit words");

struct FxBeam {
    union {
        struct {
            uint8_t type;
            uint8_t surfFlag;
            uint8_t region; // 0: DRAW_SURF_FX_CAMERA_EMISSIVE
        };
        uint32_t flags;
    };
    float begin[3];
    float end[3];
    uint8_t colors[FX_BEAM_COLOR_COUNT][4]; // red, green, blue, alpha
    union {
        float width;
        float radius;
    };
    Material *material;
    int32_t segmentCount;
    union {
        FxBeamParam param0;
        float wiggleDist;
    };
    union {
        FxBeamParam param1;
        float uvScale;
    };
    union {
        FxBeamParam param2;
        float wiggleSegmentLength;
    };
    int32_t perpSegCount;
    float atlasFrac;
};
static_assert(sizeof(FxBeam) == 80);

struct FxBeamInfo {
    FxBeam beams[FX_BEAM_LIMIT];
    int32_t beamCount;
};

void FX_Beam_Begin();
// Any thread; beams past the limit are dropped.
void FX_Beam_Add(const FxBeam *beam);
const FxBeamInfo *FX_Beam_GetInfo();
// The frame's beams for a view (types 4 and 5 are not drawn in the extra camera, view 1).
void FX_Beam_GenerateVerts(const FxBeamInfo *info, const FxGenerateView *view, int viewIndex);
