#pragma once
// What impact marks ask of the renderer front end and the client game: the fragment search that
// clips a mark's box against the world, models and entities (the renderer's R_MarkFragments); the
// mark mesh marks are drawn into; the frame's scene lists (lights, entities with their poses and
// placements, static-model visibility); the client entities and the view model a mark may be left
// on; a line of screen text. This program's renderer has no scene and no mark mesh, and the
// dedicated server has no client game, so the stand-ins below reserve nothing and know no entity;
// tests put services of their own in their place.
#include <atomic>
#include <cstdint>

#include "EffectsCore/fx_marks.h"
#include "gfx_d3d/r_gfxworld.h" // the scene lights' types
#include "gfx_d3d/r_marks.h"

struct DObj;
struct DObjAnimMat;
struct cpose_t;
struct Material;

// The 44-byte mark vertex. Static-model marks keep their texture coordinates as two halves in
// the first word of texCoord; the normal and tangent then follow at once (see FX_WriteMarkVertex).
struct FxMarkVertex {
    float xyz[3];
    float w;
    uint8_t color[4];
    uint32_t words[6]; // texture coordinates, normal, tangent, lightmap coordinates
};
static_assert(sizeof(FxMarkVertex) == 44);

struct FxMarkDrawSurf {
    Material *material;
    FxMarkContext context;
    const uint16_t *indices;
    int32_t indexCount;
    uint32_t lightBits;
    uint16_t lightHandle;       // entity marks on animated models: the entity's
    uint8_t reflectionProbeIndex; // entity marks: the entity's
};

struct FxMarkSceneLight {
    int32_t type;
    float origin[3];
    float radius;
};

enum : uint8_t {
    FX_MARK_SCENE_POSE = 0,      // animated model: marks follow its bones
    FX_MARK_SCENE_PLACEMENT = 1, // model without an animation tree: marks follow its placement
    FX_MARK_SCENE_BRUSH = 2,     // brush model: entity-brush marks, by placement
};

struct FxMarkSceneEntity {
    int32_t entnum;
    uint8_t kind;
    bool visible;
    const DObj *obj;
    const DObjAnimMat *pose; // current bone matrices of every model, in model order
    float quat[4];
    float origin[3];
    uint16_t lightHandle;
    uint8_t reflectionProbeIndex;
};

struct FxMarkScene {
    const FxMarkSceneLight *lights;
    int32_t lightCount;
    const FxMarkSceneEntity *entities;
    int32_t entityCount;
    int32_t entityLimit;
    const FxMarkSceneEntity *viewModel; // null when none is drawn
    const uint8_t *smodelVisibility;
    const bool *smodelInUse;
    int32_t smodelCount;
};

// A client entity as mark creation looks at it.
struct FxMarkEntityInfo {
    bool nextValid;
    bool isBrushModel; // its entity state's solid is 0xFFFFFF
    int32_t brushModel;
    float brushMins[3];
    float brushMaxs[3];
    float origin[3];
    float angles[3];
    DObj *obj;
    const cpose_t *pose; // the client game's pose: the brush model's placement, the model's bones
};

struct FxMarkViewModelInfo {
    DObj *obj;
    const cpose_t *pose;
    float origin[3];
    float axis[3][3];
};

struct FxMarksServices {
    void (*markFragments)(MarkInfo *markInfo, MarkFragmentsCallback callback, void *userData, int triLimit,
                          FxMarkTri *tris, int pointLimit, FxMarkPoint *points);
    bool (*reserveVerts)(int count, uint16_t *outFirstVertex);
    bool (*reserveIndices)(int count, uint16_t **outIndices);
    FxMarkVertex *(*verts)(uint16_t firstVertex);
    void (*emitDrawSurf)(const FxMarkDrawSurf *surf);
    const FxMarkScene *(*scene)(int localClientNum);
    bool (*entityInfo)(int localClientNum, int entnum, FxMarkEntityInfo *out);
    bool (*viewModelInfo)(int localClientNum, FxMarkViewModelInfo *out);
    void (*drawText)(const char *text, float x, float y, float scale);
};

// Replaces the services (tests); null puts the stand-ins back.
void FX_SetMarksServices(const FxMarksServices *services);
const FxMarksServices *FX_GetMarksServices();

// The renderer's mark-mesh writing phase (its flag is asserted by every reservation).
void FX_BeginMarkMeshVerts();
void FX_EndMarkMeshVerts();
