#pragma once
// Skeletons and world bounds of the frame's animated scene entities: the first thread to claim an
// entity chooses its models' levels of detail, computes the skeleton of the bones those levels
// draw and bounds the entity by those bones' boxes; other threads leave at once or wait for it.
#include <cstdint>

struct DObj;
struct DObjAnimMat;
struct GfxSceneEntity;

// The entity's skeleton matrices for this frame; null when it has nothing to draw, or when
// another thread holds it and wait is false. The claiming call and a successful wait set the
// out-arguments to the entity and its DObj; otherwise the entity is null.
const DObjAnimMat *R_UpdateGfxEntityBounds(GfxSceneEntity *sceneEnt, GfxSceneEntity **outLocalSceneEnt,
                                           DObj **outObj, bool wait);
// Worker body of "dobj_skel": data is one scene-entity pointer.
void R_UpdateGfxEntityBoundsCmd(void *data);
const DObjAnimMat *R_CalcSceneEntPose(GfxSceneEntity *sceneEnt, const uint32_t *partBits, DObj *obj);
void R_SetSceneEntCullDone(GfxSceneEntity *sceneEnt);
