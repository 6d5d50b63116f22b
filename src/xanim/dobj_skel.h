#pragma once
// The skeleton of a model instance for one time stamp: bone matrices in a caller's buffer, made
// final lazily and only for the bones somebody asks for. Outside writers (control tags, IK,
// ragdolls) claim bones first; the animation evaluation writes the local matrices of the rest;
// DObjCalcSkel carries local matrices into model space from the root down through attachments,
// melded duplicates and root adjustments.
#include <cstdint>

#include "xanim/dobj.h"

// Skeleton record. DObjSkelExists zeroes a record of another time stamp and answers false.
bool DObjSkelExists(DObj *obj, int timeStamp);
int DObjGetAllocSkelSize(const DObj *obj);
// The bit sets must be empty (a fresh or zeroed record).
void DObjCreateSkel(DObj *obj, DObjAnimMat *buffer, int timeStamp);
// The object's lock must be held. Keeps the time stamp and the buffer; every bone is computed
// again on the next request.
void DObjSkelClear(DObj *obj);
void DObjSkelClearAll(DObj *obj);
// Null before the first DObjCreateSkel.
DObjAnimMat *DObjGetSkelMat(const DObj *obj);
// For callers that computed bones: the matrices must exist.
DObjAnimMat *DObjGetExistingSkelMat(const DObj *obj);
bool DObjSkelIsBoneUpToDate(const DObj *obj, int bone);
bool DObjSkelAreBonesUpToDate(const DObj *obj, const uint32_t *partBits);
// For a caller that wrote final matrices itself.
void DObjSkelSetBonesUpToDate(DObj *obj, const uint32_t *partBits);
void DObjSkelGetAnimBits(const DObj *obj, uint32_t *partBits);

// Part bit sets closed under the hierarchy: a bone's parent is its source when it is a melded
// duplicate, its parent in its model when it is not a root, the bone its model hangs on when it
// is an attached root; bone 0 and the IK bones of an IK entity are always included.
void DObjGetHierarchyBits(DObj *obj, int bone, uint32_t *partBits);
void DObjCompleteHierarchyBits(DObj *obj, uint32_t *partBits);

// Claims before the calculation: true when the bone is requested and no one wrote it yet, after
// which the caller writes its local matrix (a control bone's rotation is taken about the axes of
// bone 0). A final claim means the caller writes the model-space matrix itself; a bone that is
// not requested answers true with nothing marked.
bool DObjClaimLocalBone(DObj *obj, const uint32_t *partBits, int bone);
bool DObjClaimControlBone(DObj *obj, const uint32_t *partBits, int bone);
bool DObjClaimFinalBone(DObj *obj, const uint32_t *partBits, int bone);

// Local matrix setters; angles in degrees (pitch, yaw, roll), null for no rotation. Tags 254 and
// 255 name no bone and do nothing.
void DObjSetLocalBoneMatrix(DObj *obj, const float *trans, const float *angles, int bone);
bool DObjSetLocalBone(DObj *obj, const uint32_t *partBits, int bone, const float *trans, const float *angles);
void DObjSetLocalTag(DObj *obj, const uint32_t *partBits, int bone, const float *trans, const float *angles);
void DObjSetControlTagAngles(DObj *obj, const uint32_t *partBits, int bone, const float *angles);
void DObjSetBoneTrans(DObjAnimMat *mat, const float *trans);

// Makes every requested bone final.
void DObjCalcSkel(DObj *obj, const uint32_t *partBits);
// The same walk over the base pose into a caller's array of numBones matrices.
void DObjCalcBaseSkel(DObj *obj, DObjAnimMat *mat, const uint32_t *partBits);
void DObjGetBasePoseMatrix(DObj *obj, int bone, DObjAnimMat *out);

// Hamilton product out = a * b (x, y, z, w); out may be a or b.
void DObjQuatMul(const float *a, const float *b, float *out);
// transWeight = 2 / |quat|^2; a quaternion of nearly no length becomes the identity.
void DObjFixWeight(DObjAnimMat *mat);

// The 4x3 matrix of the inverse transform of a bone matrix: three rotation rows, then the
// translation row.
void DObjAnimMatToInverseMat(const DObjAnimMat *mat, float out[4][3]);
