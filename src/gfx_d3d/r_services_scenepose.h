#pragma once
// What entity visibility asks of the client game's poses and of the client dynamic entities:
// the pose marks are least forms that mark nothing; a dynamic model's pose, model and draw info
// come from the collision map's client dynamic entities (none on a dedicated server); dynamic
// brushes are not drawn yet. Poses, bounds and skinning are r_model_pose, r_skin_records and
// r_model.
#include <cstdint>

struct GfxSceneEntity;
struct GfxSceneModel;
struct GfxBrushModel;
struct XModel;
struct cpose_t;

// A dynamic model of the frame's list at its client pose: its LOD and surface records into
// drawInfo; false when it cannot be drawn.
bool R_ResolveDynEntModelDrawInfo(int dynEntId, const XModel *model, uint32_t *drawInfo);

// The client game's pose marks (used this frame or not).
void CG_SetPoseCulled(cpose_t *pose);
void CG_SetPoseVisible(cpose_t *pose);

// Client dynamic entities: the pose sphere, the model for the current state, the brush model.
bool R_DynEntPoseSphere(int dynEntId, int drawType, float centre[3], float *radius);
const XModel *R_DynEntModel(int dynEntId);
const GfxBrushModel *R_DynEntBrushModel(int dynEntId);
// The client pose of a brush dynamic entity as a placement; false when it has none usable.
bool R_DynEntBrushPlacement(int dynEntId, struct GfxPlacement *placement);
// The world box of a brush dynamic entity: its brush model's bounds turned and moved by its
// client pose; false when it has no usable pose or bounds.
bool R_DynEntBrushBounds(int dynEntId, const GfxBrushModel *bmodel, float mins[3], float maxs[3]);
