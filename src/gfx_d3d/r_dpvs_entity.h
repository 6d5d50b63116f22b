#pragma once
// Entity visibility: entities are linked, when they move, into the cells their bounds touch (one
// bit per entity per cell); each frame an initial pass culls the scene against the three scene
// views, the cell jobs test the entities of each visible cell against that cell's planes, and the
// final passes turn the per-entity-number bytes into the per-record bytes emission reads.
#include <cstdint>

struct GfxBrushModel;
struct GfxPlacement;
struct GfxScaledPlacement;
struct GfxShaderConstantSet;
struct GfxSurface;
struct GfxViewInfo;
struct XModel;
struct cpose_t;

enum : int {
    MAX_TOTAL_ENT_COUNT = 8192,
    ENT_CELL_ROW_WORDS = MAX_TOTAL_ENT_COUNT / 32,
    CULL_STATE_BOUNDED_PENDING = 1,
    CULL_STATE_BOUNDED = 2,
    CULL_STATE_SKINNED_PENDING = 3,
    CULL_STATE_DONE = 4,
    // The scene-surface buffer of a configuration that draws; this one allows 1 byte.
    MAX_SCENE_SURFS_SIZE = 1,
    SCENE_SURFS_CAPACITY = 64 * 1024,
    GFX_DYNENT_DRAW_LIST_LIMIT = 1024,
};

enum : uint32_t {
    GFX_RENDER_FLAG_NO_CULL = 0x4000000,
    GFX_RENDER_FLAG_SPHERE_CULL_CAMERA = 0x1000000,
};

// The run-time bounds a brush model is linked and culled with (its `writable` words).
struct GfxBrushModelWritable {
    float mins[3];
    float maxs[3];
    uint32_t pad[2];
};
GfxBrushModelWritable *R_BrushModelWritable(GfxBrushModel *bmodel);
const GfxBrushModelWritable *R_BrushModelWritable(const GfxBrushModel *bmodel);

// ---- linking (main thread) ----
void R_DpvsLinkDObjEntity(int localClientNum, int entnum, const float origin[3], float radius);
void R_DpvsLinkBModelEntity(int localClientNum, int entnum, const GfxBrushModel *bmodel);
void R_DpvsUnlinkEntity(int localClientNum, int entnum);
void R_DpvsUnlinkAllEntities(int localClientNum);
void R_DpvsLinkDynEnt(int dynEntId, int kind, const float mins[3], const float maxs[3]);
void R_DpvsUnlinkDynEnt(int dynEntId, int kind);
bool R_DpvsEntityLinkedInCell(int localClientNum, int entnum, int cellIndex, bool brushRow);
bool R_DpvsDynEntLinkedInCell(int dynEntId, int kind, int cellIndex);

// ---- per frame ----
void R_InitialEntityCulling();
// Worker bodies of "r_dpvs_sceneent", "r_dpvs_dynmodel" and "r_dpvs_dynbrush" (DpvsCellCmd).
void R_DpvsSceneEntCellsCmd(void *data);
void R_DpvsDynModelCellsCmd(void *data);
void R_DpvsDynBrushCellsCmd(void *data);
void R_DpvsFinishDynEnts(const GfxViewInfo *viewInfo);
void R_DpvsFinishSceneEnts(const GfxViewInfo *viewInfo);
// The developer displays of the scene objects' culling: names near the view, coloured by whether
// the camera sees them, and boxes coloured by the visibility of one of the three scene views.
void R_DpvsShowEntityCulling(const float viewOrigin[3]);

// The frame's dynamic-model and dynamic-brush lists the final pass fills.
struct GfxDynEntModelDraw {
    uint32_t drawInfo; // the model's LOD and surface records, as for a scene model
    uint16_t dynEntId;
    uint16_t lightingBytes; // primary light (low byte), reflection probe (high byte)
};
static_assert(sizeof(GfxDynEntModelDraw) == 8);
struct GfxDynEntBrushDraw {
    uint16_t surfId; // first surface record / 4
    uint16_t dynEntId;
};
int R_GetDynEntModelDraws(const GfxDynEntModelDraw **out);
int R_GetDynEntBrushDraws(const GfxDynEntBrushDraw **out);
// Empties both lists; a scene clear and a world load start from none.
void R_DpvsClearDynEntDrawLists();

// One surface of a reserved brush model in the scene-surface buffer (12 bytes): the brush's
// placement with its scale, the world surface and the copied source record (its shader constant
// set) or null. A key's objectId counts 4-byte words to it.
struct GfxBModelSurfRef {
    const GfxScaledPlacement *placement;
    const GfxSurface *surface;
    const GfxShaderConstantSet *constSet;
};
static_assert(sizeof(GfxBModelSurfRef) == 12);

// Reserves a brush model's surface records in the frame's scene-surface buffer (an optional
// 120-byte source record first); false with warning 9 when the buffer is full.
bool R_DpvsReserveBModelSurfs(const void *source, uint16_t *out, const GfxBrushModel *bmodel,
                              const GfxPlacement *placement);
// The scene-surface buffer's limit (tests of a configuration that draws) and its frame reset.
void R_SetMaxSceneSurfsSize(int bytes);
// Reserves size bytes (a multiple of 4) of the frame's scene-surface buffer with one atomic add;
// null when they pass its capacity. startOut (may be null) gets the byte offset.
uint8_t *R_ReserveSceneSurfs(int size, int *startOut);
// The buffer's first byte: a record's surfId counts 4-byte words from it.
const void *R_SceneSurfsBase();
void R_ResetSceneSurfs();
// Fills what the frame took of the buffer with the byte (the frame toggle's development fill).
void R_MarkConsumedSceneSurfs(uint8_t mark);
int R_GetSceneSurfsUsed();

// The frustum test of a placement model over the current client's three scene views: the
// visibility byte of each (1 inside, 2 outside); false when outside all three.
bool R_DpvsCullXModelPlacement(const float origin[3], float radius, uint8_t outBytes[3]);
