#pragma once
// Services around models for visibility, skinning and the model code: model registration
// through the model precache, a scene model's draw state, bounding and skinning a scene entity, releasing a model surface's buffers, white debug
// text, and the "r_xdebug" drawing of a DObj's bones.
#include <cstdint>

struct DObj;
struct GfxPlacement;
struct GfxScene;
struct GfxSceneEntity;
struct XModel;
struct XSurface;
struct cpose_t;

GfxScene *R_GetScene();
// Whether the scene model is drawn this frame: a done draw info answers from its LOD, any other
// is recorded now. obj and pose may be null (a model added by placement).
bool R_ResolveSceneModelDrawInfo(uint32_t *drawInfo, const XModel *model, DObj *obj, cpose_t *pose,
                                 const GfxPlacement *placement, float scale, uint16_t drawFlagsIndex);
// Bounds and skins the entity (waiting for a thread that holds it); false when it has nothing
// to draw, its pose then marked culled.
bool R_BoundAndSkinSceneEntity(GfxSceneEntity *sceneEnt);
void R_ReleaseModelSurfaceBuffers(XSurface *surf);
void R_AddDebugStringWhite(const float *origin, const char *text);
// By "r_xdebug": 1 the boxes of the bones of partBits, 2 their axes, other values nothing.
void R_XDebugDraw(const DObj *obj, const uint32_t *partBits);
// The model module's static table (the bone-box edges) with memory tracking.
void R_RegisterModelMemory();
// The model of that name through the model precache with the renderer's hunk allocators; no
// render buffers are made without a render device.
XModel *R_RegisterModel(const char *name);
// An already loaded model of that name, null when none; nothing is loaded for the lookup.
XModel *R_FindLoadedModel(const char *name);
