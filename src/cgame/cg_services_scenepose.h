#pragma once
// What the renderer's scene adds ask of the client game's poses: placement and the pending
// skeleton or skinning work of an added entity. A dedicated server has no client-game poses with
// work pending, so nothing is queued from here.
struct cpose_t;

void CG_GetPoseOrigin(const cpose_t *pose, float out[3]);
// The rotation quaternion of the pose's angles.
void CG_GetPoseQuat(const cpose_t *pose, float out[4]);
// Queues the pose's pending work for the scene entity (1 skeleton, 2 skinning) and clears it.
void CG_QueueScenePoseWork(cpose_t *pose, int sceneEntIndex);
