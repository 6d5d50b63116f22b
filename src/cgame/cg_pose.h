#pragma once
// Skeletons of client entities' model instances: the animation, the client game's bone
// controllers (the root bones placed at the pose's origin and orientation in world space) and the
// skeleton calculation under the instance's lock, once a frame per instance whichever thread asks
// first; and the tag and bone queries built on it.
#include <cstdint>

#include "universal/q_shared.h"

struct ClientEntityPose;
struct cpose_t;
struct DObj;
struct DObjAnimMat;

// The instance's skeleton with the bones of the set final; null when the frame's skeleton memory
// is used up (nothing is calculated then). Any thread.
const DObjAnimMat *CG_DObjCalcPose(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits);
void CG_DoControllers(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits);
// Sets the skin request from 0 to 1 and returns what it was.
int CG_PoseRequestSkin(ClientEntityPose *pose);
void CG_PoseSetSkinDone(ClientEntityPose *pose);

// Makes sure the bone and the bones it hangs on are final this frame.
void CG_DObjCalcBone(const ClientEntityPose *pose, DObj *obj, int boneIndex);
// 1 with the bone's world axis and origin; 0 without a skeleton or with no such tag.
int CG_DObjGetWorldBoneMatrix(const ClientEntityPose *pose, DObj *obj, int boneIndex, vec3_t axis[3], vec3_t origin);
int CG_DObjGetWorldTagMatrix(const ClientEntityPose *pose, DObj *obj, unsigned int tagName, vec3_t axis[3],
                             vec3_t origin);
int CG_DObjGetWorldTagPos(const ClientEntityPose *pose, DObj *obj, unsigned int tagName, vec3_t origin);

// Entity visibility's marks on a pose, culled in every view (a skin request, kept when the pose
// is already marked) or drawn (skinned); the next scene add of its entity queues the work the
// mark asks for (CG_QueueScenePoseWork).
void CG_SetPoseCulled(cpose_t *pose);
void CG_SetPoseVisible(cpose_t *pose);
