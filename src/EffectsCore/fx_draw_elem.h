#pragma once
// Turning a live element into what the renderer draws: its look at the moment of drawing (the
// element draw state), textured quads in the 32-byte code-mesh vertex, particle-cloud records,
// placed models and scene lights. Models, omni lights and the spot light are set up, culled and
// drawn in one call; sprites and clouds are set up and culled first and written later into
// geometry reserved for them.
#include <cstdint>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_xsurface.h"
#include "EffectsCore/fx_system.h"

// Geometry counters of the trails of one effect.
struct FxTrailResource {
    int32_t vertexCapacity;
    int32_t indicesCapacity;
    int32_t numUsedVertex;
    int32_t numUsedIndices;
};

// The drawing context of one view; cleared to zero before use.
struct FxDrawState {
    float rotationAxis[3][3];
    int32_t localClientNum;
    FxEffect *effect;
    FxElem *elem;
    const FxElemDef *elemDef;
    int32_t drawRegion;
    const FxCamera *camera;
    int32_t msecDrawTime;
    uint8_t superflareIndex;
    int32_t usePreAllocatedResource;
    uint16_t *indices;
    int32_t cloudIndex;
    uint16_t baseVertex;
    union {
        FxTrailResource trail;
    } elemResource_u;
    uint8_t thermal;
    uint8_t viewIndex; // 0 the main camera, 1 the extra camera
};

// The computed look of one element.
struct FxElemDrawState {
    FxOrientation orient;
    float sampleFrac;
    float sampleInvFrac;
    const FxElemVisStateSample *sample;
    const FxElemVisStateSample *sampleRead;
    uint32_t sampleSeed;
    float distanceFade;
    float occlusionScale;
    float origin[3];
    float size[2];
    int32_t randomSeed;
    float msecLifeSpan;
    float msecElapsed;
    float normTimeUpdateEnd;
    uint8_t color[4];
};

// The vertex effects write into the renderer's code mesh, field by field.
static_assert(sizeof(GfxPackedVertex) == 32);
struct FxPackedVertexFields {
    float xyz[3];
    float binormalSign;
    uint8_t color[4];
    uint32_t texCoord; // u in the low half, v in the high half
    uint32_t normal;
    uint32_t tangent;
};
static_assert(sizeof(FxPackedVertexFields) == sizeof(GfxPackedVertex));
void FX_WritePackedVertex(GfxPackedVertex *vertex, const FxPackedVertexFields &fields);
// Only the position, colour and texture coordinate; the rest of the vertex is left as it is.
void FX_WritePackedVertexPosColorTex(GfxPackedVertex *vertex, const float xyz[3], const uint8_t color[4],
                                     uint32_t texCoord);

// Truncated toward zero and held to [lo, hi]; NaN gives lo (values from definitions may be anything).
int FX_TruncToInt(float value, int lo, int hi);

// Two truncated 16-bit floats, u low.
uint32_t FX_PackTexCoords(float u, float v);
// 10:10:10 two's complement fields of round(c * 511 * 2^(10k)), bits outside each field dropped.
uint32_t FX_PackUnitVec(const float v[3]);

void FX_SetDrawStateElemDef(FxDrawState *draw, const FxElemDef *elemDef);
// The element's look at the draw time; outT (may be null) takes the unclamped age / life.
void FX_SetupElemDrawState(const FxDrawState *draw, const FxElem *elem, FxElemDrawState *out, float *outT);
// The look at normalised time 0 for a seed (impact marks): size, colour and what the rotation reads.
void FX_SetupElemDrawStateAtSpawn(const FxElemDef *elemDef, int seed, FxElemDrawState *out);
float FX_ElemRotation(const FxElemDef *elemDef, const FxElemDrawState *state);
// The colour blend of the two samples' alpha bytes, 0..1, without fades.
float FX_ElemAlpha(const FxElemDef *elemDef, const FxElemDrawState *state);
// A sight-blocking element drawn by the main view joins the frame's sight blockers. The sight
// tests are the player's own (names, aim target): what only another camera drew stays out.
void FX_AddElemVisBlocker(const FxDrawState *draw, const FxElemDrawState *state);
// The lit colour of quad vertices (stored at half intensity).
void FX_ElemLitColor(const FxEffect *effect, const FxElemDef *elemDef, const uint8_t color[4], uint8_t out[4]);

struct FxAtlasFrame {
    float uMin, uSize, vMin, vSize;
};
FxAtlasFrame FX_ElemAtlasFrame(const FxElemDef *elemDef, const FxElem *elem, const FxElemDrawState *state);

// The quad of a facing normal, left axis and up axis into the reserved vertices and indices.
void FX_WriteElemQuad(const FxDrawState *draw, const FxElemDrawState *state, const float normal[3],
                      const float left[3], const float up[3]);

// Immediate path: set up, cull and draw one element (models, omni lights, the spot light).
void FX_DrawElement(FxDrawState *draw, FxElem *elem, const FxElemDef *elemDef);
// Worker path: true when the element is to be drawn, its look in out.
bool FX_SetupAndCullElem(FxDrawState *draw, FxElem *elem, FxElemDrawState *out);
// The draw-only handler of the element's type (sprites, tails, lines, clouds), on a stored look.
void FX_DrawElemGeometry(FxDrawState *draw, FxElem *elem, const FxElemDrawState *state);

// Models and omni lights of one effect for view 0 (main) or 1 (extra camera).
void FX_DrawNonSpriteEffect(FxSystem *system, FxEffect *effect, int viewIndex, bool thermal);
// Every active effect's models and omni lights that the view sees.
void FX_AddNonSpriteDrawSurfs(FxSystem *system, int viewIndex, bool thermal);
void FX_DrawSpotLight(FxSystem *system);

// The view's camera: the system's camera for view 0, the extra camera being set up for view 1.
const FxCamera *FX_ViewCamera(FxSystem *system, int viewIndex);
void FX_InitDrawState(FxDrawState *draw, FxSystem *system, int viewIndex, int msecDrawTime);
