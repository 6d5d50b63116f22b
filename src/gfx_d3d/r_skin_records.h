#pragma once
// The surface records of animated scene entities and scene models in the frame's scene-surface
// buffer: a rigid surface becomes one rigid transform a vertex list (drawn on the graphics card),
// a blended surface (or any surface without fast files) is skinned on the processor into the
// entity's run of the skinned vertex cache by "r_model_skin".
#include <cstdint>

struct DObj;
struct DObjAnimMat;
struct GfxPlacement;
struct GfxSceneEntity;
struct GfxSceneModel;
struct XModel;
struct cpose_t;

// A scene model's draw info word: state (byte 0), LOD (signed byte 1), first record / 4 (u16).
enum : uint8_t {
    DRAW_INFO_STATE_NONE = 0,
    DRAW_INFO_STATE_PENDING = 1,
    DRAW_INFO_STATE_DONE = 2,
};
inline uint32_t R_MakeDrawInfo(int state, int lod, int surfId)
{
    return (static_cast<uint32_t>(state) & 0xFFu) | ((static_cast<uint32_t>(lod) & 0xFFu) << 8) |
           (static_cast<uint32_t>(surfId) << 16);
}
inline int R_DrawInfoState(uint32_t info)
{
    return static_cast<int>(info & 0xFFu);
}
inline int R_DrawInfoLod(uint32_t info)
{
    return static_cast<int8_t>((info >> 8) & 0xFFu);
}
inline int R_DrawInfoSurfId(uint32_t info)
{
    return static_cast<int>(info >> 16);
}

// Worker body of "dobj_skin": data is one scene-entity pointer.
void R_SkinGfxEntityCmd(void *data);
// Records the entity's surfaces once (state 2 -> 3 -> 4 + surfaces recorded); another thread's
// claim is waited for only with wait.
void R_SkinGfxEntity(GfxSceneEntity *sceneEnt, GfxSceneEntity *localSceneEnt, DObj *obj,
                     const DObjAnimMat *boneMatrix, bool wait);
// The number of surfaces recorded, 0 when the entity is not drawn this frame.
int R_SkinSceneDObjModels(GfxSceneEntity *sceneEnt, DObj *obj, const DObjAnimMat *boneMatrix);
// Worker body of "model_skel": a count, then that many scene-model pointers (at most 8).
void R_ModelSkelCmd(void *data);
// Chooses the model's LOD and records its surfaces; 1 when they were stored. obj may be null.
int R_SkinSceneModel(uint32_t *drawInfo, const XModel *model, DObj *obj, cpose_t *pose, const GfxPlacement *placement,
                     float scale, uint16_t drawFlagsIndex);

struct GfxModelSkelBatch {
    int32_t count;
    GfxSceneModel *models[8];
};
static_assert(sizeof(GfxModelSkelBatch) == 36);
