#pragma once
// The client dynamic entities as the renderer links and draws them: their links into visibility
// and the primary-light bookkeeping by draw type and box, and the pose sphere, model, draw info,
// brush model, placement and world box read from the collision map's client dynamic entities.
// The loose pieces of broken ones are added with R_AddXModelToScene (r_scene.h).
#include <cstdint>

struct GfxSceneEntity;
struct GfxSceneModel;
struct GfxBrushModel;
struct XModel;

// A dynamic model of the frame's list at its client pose: its LOD and surface records into
// drawInfo; false when it cannot be drawn.
bool R_ResolveDynEntModelDrawInfo(int dynEntId, const XModel *model, uint32_t *drawInfo);

// Client dynamic entities: the pose sphere, the model for the current state, the brush model.
bool R_DynEntPoseSphere(int dynEntId, int drawType, float centre[3], float *radius);
const XModel *R_DynEntModel(int dynEntId);
const GfxBrushModel *R_DynEntBrushModel(int dynEntId);
// The client pose of a brush dynamic entity as a placement; false when it has none usable.
bool R_DynEntBrushPlacement(int dynEntId, struct GfxPlacement *placement);
// The world box of a brush dynamic entity: its brush model's bounds turned and moved by its
// client pose; false when it has no usable pose or bounds.
bool R_DynEntBrushBounds(int dynEntId, const GfxBrushModel *bmodel, float mins[3], float maxs[3]);

void R_LinkDynEnt(int dynEntId, int drawType, const float mins[3], const float maxs[3]);
void R_UnlinkDynEnt(int dynEntId, int drawType);
