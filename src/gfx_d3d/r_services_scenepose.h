#pragma once
// What entity visibility asks of the pose, skinning, model-draw and dynamic-entity code that is
// not built yet: least forms that bound a scene entity by the sphere its add gave, skin nothing,
// resolve every model and know no client dynamic entity (a dedicated server has none).
#include <cstdint>

struct GfxSceneEntity;
struct GfxSceneModel;
struct GfxBrushModel;
struct XModel;
struct cpose_t;

// Bounds the entity for this frame (claiming it when no thread has); false when it has nothing
// to draw.
bool R_UpdateGfxEntityBounds(GfxSceneEntity *sceneEnt);
void R_SkinGfxEntity(GfxSceneEntity *sceneEnt);
bool R_BoundAndSkinSceneEntity(GfxSceneEntity *sceneEnt);
bool R_ResolveSceneModelDrawInfo(GfxSceneModel *sceneModel);
// A dynamic model of the frame's list: false when it cannot be drawn.
bool R_ResolveDynEntModelDrawInfo(int dynEntId, const XModel *model);

// The client game's pose marks (used this frame or not).
void CG_SetPoseCulled(cpose_t *pose);
void CG_SetPoseVisible(cpose_t *pose);

// Client dynamic entities: the pose sphere, the model for the current state, the brush model.
bool R_DynEntPoseSphere(int dynEntId, int drawType, float centre[3], float *radius);
const XModel *R_DynEntModel(int dynEntId);
const GfxBrushModel *R_DynEntBrushModel(int dynEntId);

// World light volumes: whether a point lies inside volume index (every point counts as inside
// until the volumes are built).
bool R_IsPointInLightVolume(const float point[3], int volumeIndex);
