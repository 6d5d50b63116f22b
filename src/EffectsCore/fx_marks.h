#pragma once
// Impact marks: decals left by mark elements where they hit. The renderer clips a square of the
// mark's size against the geometry around the impact and hands back triangles and points; they
// are kept here in a fixed store per local client, in lists by what they stick to (world brushes,
// static models, brush entities, animated models, the view model), recycled when the store is
// full, removed with their entity or model part, and thinned by a coarse density grid.
#include <atomic>
#include <cstdint>

#include "EffectsCore/fx_system.h"
#include "gfx_d3d/r_gfxworld.h" // the scene lights' types
#include "gfx_d3d/r_marks.h"
#include "universal/com_workercmds.h"

struct DObj;
struct DObjAnimMat;
struct FxElemDef;
struct cpose_t;
struct Material;
struct XModel;

enum : int {
    FX_MARKS_LIMIT = 256,
    FX_TRI_GROUP_LIMIT = FX_MARKS_LIMIT * 4,
    FX_POINT_GROUP_LIMIT = FX_MARKS_LIMIT * 6,
    FX_MARKS_HASHTABLE_CAPACITY = 256,
    FX_MARKS_GRID_ENTRY_LIMIT = 256,
    FX_MARKS_ENT_LIMIT = 1792,
    FX_MARK_FREE = -1,
    // What one fragment pass may hand back.
    FX_MARK_FRAGMENT_TRI_LIMIT = 255,
    FX_MARK_FRAGMENT_POINT_LIMIT = 3 * FX_MARK_FRAGMENT_TRI_LIMIT,
    // Most view-model marks kept at once (one more is refused while the count is above 6).
    FX_VIEWMODEL_MARK_LIMIT = 7,
    // An attached-model record holds this many models.
    FX_MARK_ENT_MODEL_LIMIT = 32,
    FX_MARK_PART_BITS_WORDS = 5,
};

inline constexpr uint16_t FX_MARK_HANDLE_NONE = 0xFFFF;

struct FxMarkPoint {
    float xyz[3];
    float lmapCoord[2];
    float normal[3];
};
static_assert(sizeof(FxMarkPoint) == 32);

// One triangle as the renderer hands it back: indices local to the batch.
struct FxMarkTri {
    uint16_t indices[3];
    GfxMarkContext context;
};
static_assert(sizeof(FxMarkTri) == 12);

struct FxTriGroup {
    uint16_t indices[2][3]; // while free, indices[0][0] links the free chain
    GfxMarkContext context;
    uint8_t triCount;
    uint8_t pad;
    uint16_t next; // group index, FX_MARK_HANDLE_NONE ends the mark's chain
};
static_assert(sizeof(FxTriGroup) == 22);

struct FxPointGroup {
    FxMarkPoint points[2]; // while free, the first word links the free chain
    uint16_t next;
    uint16_t pad;
};
static_assert(sizeof(FxPointGroup) == 68);

struct FxMark {
    uint16_t prevMark;
    uint16_t nextMark;
    int32_t frameCountDrawn; // FX_MARK_FREE while in the free chain
    int32_t frameCountAlloced;
    int32_t age; // milliseconds, raised each time its list is walked for drawing
    float origin[3];
    float radius;
    float texCoordAxis[3];
    uint8_t nativeColor[4];
    Material *material;
    uint32_t tris;   // first triangle group
    uint32_t points; // first point group
    int32_t lifetime; // <= 0: never expires
    int32_t fadeStart;
    GfxMarkContext context;
    uint16_t pointCount;
    uint8_t triCount;
};

struct FxMarksGridEntry {
    FxMarksGridEntry *next;
    int16_t x, y, z;
    uint16_t count;
};

struct FxMarksSystem {
    FxMarksGridEntry gridHashTableEntries[FX_MARKS_GRID_ENTRY_LIMIT];
    FxMarksGridEntry *gridBuckets[FX_MARKS_HASHTABLE_CAPACITY];
    FxMark marks[FX_MARKS_LIMIT];
    FxTriGroup triGroups[FX_TRI_GROUP_LIMIT];
    FxPointGroup pointGroups[FX_POINT_GROUP_LIMIT];
    uint16_t entFirstMarkHandles[FX_MARKS_ENT_LIMIT];
    int32_t frameCount;
    uint16_t firstFreeMarkHandle;
    uint16_t firstWorldMarkHandle;
    uint16_t firstViewModelMarkHandle;
    int32_t viewModelMarkCount;
    // Free-group chain heads, by group index (FX_MARK_HANDLE_NONE when empty).
    uint16_t firstFreeTriGroup;
    uint16_t firstFreePointGroup;
    // Index pairing of a draw pass: one index may wait for the next triangle's.
    bool hasCarryIndex;
    uint16_t carryIndex;
    std::atomic<uint32_t> allocedMarkCount;
    std::atomic<uint32_t> freedMarkCount;
    int32_t frameTime;
    int32_t gridEntriesUsed;
    int32_t gridTimer;
};

// The models of an entity as they were when its marks were last checked.
struct FxMarkDObjUpdateContext {
    int32_t modelCount;
    XModel *models[FX_MARK_ENT_MODEL_LIMIT];
    uint8_t modelParentBones[FX_MARK_ENT_MODEL_LIMIT];
    bool isBrush;
    uint16_t brushIndex;
};

// The data of one "fx_add_mark" command: the arguments of FX_CreateImpactMark.
struct FxAddMarkCmd {
    int32_t localClientNum;
    const FxElemDef *elemDef;
    FxSpatialFrame frame;
    int32_t randomSeed;
    int32_t markEntnum;
    uint8_t viewModel;
};
static_assert(sizeof(FxAddMarkCmd) <= WORKER_CMD_INLINE_DATA_SIZE);

extern WorkerCmdType fx_add_markWorkerCmd;

FxMarksSystem *FX_GetMarksSystem(int localClientNum);
// Registers the store and the fragment work buffers with memory tracking (once, at start-up).
void FX_RegisterMarksPools();

void FX_InitMarksSystem(int localClientNum);
void FX_SetMarksFrameTime(int localClientNum, int msec);
void FX_NextMarksFrame(int localClientNum);
void FX_MarksGridUpdate(int localClientNum);
void FX_DrawMarksGridLoad(int localClientNum);

void FX_CreateImpactMark(int localClientNum, const FxElemDef *elemDef, const FxSpatialFrame *frame, int randomSeed,
                         int markEntnum, bool viewModel);
// Queues the same work as an "fx_add_mark" command in the marks job group.
void FX_QueueImpactMark(const FxAddMarkCmd *cmd);
void FX_FinishAddMarkWorkers();
void FX_ImpactMark(const float quat[4], int localClientNum, const float origin[3], Material *worldMaterial,
                   Material *modelMaterial, float rotation, const uint8_t color[4], float radius,
                   const FxCamera *camera, int markEntnum, int lifetime, int fadeStart, bool viewModel);

// Turns one batch of fragments into a mark (the fragment query's callback).
struct FxImpactMarkPass {
    int32_t localClientNum;
    Material *material;
    float radius;
    uint8_t color[4];
    int32_t lifetime;
    int32_t fadeStart;
};
void FX_AddMarkFromFragments(void *pass, int triCount, const FxMarkTri *tris, int pointCount,
                             const FxMarkPoint *points, const float origin[3], const float texCoordAxis[3]);

// Entity maintenance.
void FX_FreeEntityMarks(int localClientNum, int entnum);
void FX_FreeEntityMarksOfType(int localClientNum, int entnum, uint8_t type);
void FX_FreeViewModelMarks(int localClientNum);
void FX_FreeViewModelMarkList(int localClientNum);
void FX_FreeWorldMarksOfModel(int localClientNum, int modelIndex);
void FX_MarksPartsHidden(const uint32_t oldHidden[FX_MARK_PART_BITS_WORDS],
                         const uint32_t newHidden[FX_MARK_PART_BITS_WORDS], int localClientNum, int entnum);
void FX_SaveEntityMarkModels(FxMarkDObjUpdateContext *record, const DObj *obj, bool isBrush, uint16_t brushIndex);
void FX_CheckEntityMarkModels(const FxMarkDObjUpdateContext *record, int localClientNum, int entnum,
                              const DObj *obj, bool isBrush, uint16_t brushIndex);

// Store internals shared with mark drawing and the usage report.
inline uint8_t FX_MarkType(const FxMark *mark)
{
    return mark->context.modelTypeAndSurf & MARK_MODEL_TYPE_MASK;
}
inline bool FX_MarkExpired(const FxMark *mark)
{
    return mark->lifetime > 0 && mark->lifetime < mark->age;
}
// Frees a mark (takes critical section 0).
void FX_FreeMark(FxMarksSystem *marks, uint16_t markHandle);
// Whether a live mark heads a static model's list.
bool FX_MarkHeadsStaticModelList(const FxMarksSystem *marks, uint16_t markHandle);

// The per-client count of routines working on the store (creation, drawing): at most one.
void FX_BeginMarksThread(int localClientNum);
void FX_EndMarksThread(int localClientNum);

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
    GfxMarkContext context;
    const uint16_t *indices;
    int32_t indexCount;
    uint32_t lightBits;
    uint16_t lightHandle;       // entity marks on animated models: the entity's
    uint8_t reflectionProbeIndex; // entity marks: the entity's
    bool entityMark;
    bool animatedModel; // lit by lightHandle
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

// What marks read of the renderer's scene lists and of the client game.
const FxMarkScene *FX_GetMarkScene(int localClientNum);
// A client entity as the client game holds it; false while it runs none.
bool FX_GetMarkEntityInfo(int localClientNum, int entnum, FxMarkEntityInfo *out);
// The local player's first-person weapon and arms; false when none is drawn.
bool FX_GetMarkViewModelInfo(int localClientNum, FxMarkViewModelInfo *out);
