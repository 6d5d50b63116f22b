#pragma once
// What the ragdolls ask of the client game: the pose of a client entity that holds a ragdoll, the
// entity's flags and ground entity, its position history, the single-bone evaluation of its model
// instance, the local client the events are for, the view cull and the developer text. Pose,
// flags, ground entity, position history, bone and local client come from the client game's
// records, the view cull from the renderer's view of the client; no client code sets the exclusion
// mark. The dedicated server runs no client game: no pose, no view (everything outside it).
#include <cstdint>

#include "cgame/cg_entity_record.h"
#include "universal/q_shared.h"

struct DObj;
struct ScreenPlacement;

// The pose of the entity whose model-instance handle this is, the view model's for the handles
// past the entities (CG_MAX_ENTITIES up to CG_POSE_HANDLES); null when none.
cpose_t *CG_GetPose(int localClientNum, int dobj);
// The entity's flag word (bits 23 and 24 ask for rigid-body flags on its ragdoll bones).
uint32_t CG_GetEntityFlags(int localClientNum, int entityNum);
// The client game's exclusion mark of an entity: no self-collision pairs on its ragdoll in
// zombies games.
bool CG_EntityHasRagdollExclusionMark(int localClientNum, int entityNum);
// The entity it stands on; 1023 for none.
int CG_GetEntityGroundEntity(int localClientNum, int entityNum);
// Its position at a client-game time from the position history; false without one.
bool CG_GetEntityHistoryPosition(int localClientNum, int entityNum, int time, vec3_t position);
// Evaluates one bone of the model instance for the pose into its skeleton matrix (world space).
void CG_DObjCalcBone(const cpose_t *pose, DObj *obj, int boneIndex);
// Whether this is the first active local client.
bool CG_IsFirstActiveLocalClient(int localClientNum);
// Whether the point lies outside the local client's view by more than the margin.
bool CG_IsPointOutsideView(int localClientNum, const vec3_t point, float margin);
// Small developer text with its top-left corner at (x, y), virtual units from the placement's safe
// area; a null colour is white.
void CG_DrawDevString(const ScreenPlacement *placement, float x, float y, const char *text, const float *colour);
