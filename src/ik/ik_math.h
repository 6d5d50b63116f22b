#pragma once
// The matrix, quaternion and two-bone operations of IK. Matrices are 4x4 floats in rows: three
// axis rows with a zero fourth element, then the translation row with 1 (points are row vectors:
// p' = p.x row 0 + p.y row 1 + p.z row 2 + row 3). Quaternions are (x, y, z, w).
#include "ik/ik_system.h"
#include "zk/physics/include/phys_math.h"

struct IKJointVars;

void IK_MatrixIdentity(float out[4][4]);
void IK_MatrixFromAxisOrigin(float out[4][4], const float *origin, const float axis[3][3], float scale);
void IK_RotateVector(const float *v, const float m[4][4], float *out);
void IK_QuatTransToMatrix(const float *q, const float *t, float out[4][4]);
void IK_QuatToAxis(const float *q, float out[3][3]);
void IK_MatrixToQuat(const float m[3][3], float *out);
// The candidate IK_MatrixToQuat takes, before it is normalised.
void IK_MatrixToQuatCandidate(const float m[3][3], float *out);
void IK_MatrixToQuatTrans(const float m[4][4], float *quat, float *trans);
void IK_MirrorMatrix(float m[4][4]);
// Reports through assertions; changes nothing. Runs only while "ik_paranoid_matrix_checks" is on.
void IK_CheckMatrix(const float m[4][4]);
// out = a then b (row vectors): out = a x b. out may alias neither.
void IK_MatrixMultiply(const float a[4][4], const float b[4][4], float out[4][4]);
// a expressed in the frame of b: a x inverse(b), for rigid b.
void IK_MatrixRelative(const float a[4][4], const float b[4][4], float out[4][4]);
void IK_MatrixCopy(const float in[4][4], float out[4][4]);

// World matrix (relative to the model root) of an IK bone from the pass's pre-IK or post-IK array.
void IK_GetBoneWorldMatrix(IKState *state, int ikBone, float (*array)[4][4], float out[4][4]);
// Clears the world cache of the post-IK array from the bone on.
void IK_InvalidateWorldCache(IKState *state, int ikBone);
void IK_LerpMatrix(const float a[4][4], const float b[4][4], float t, float out[4][4]);
void IK_RotateBone(IKState *state, int ikBone, const float *angles, int mode);

void IK_BuildTwoBoneMatrices(float upper, float sinA, float cosA, float sinB, float cosB, const float *top,
                             const float *dir, const float *pole, float outTop[4][4], float outMiddle[4][4]);
// False when there was nothing to solve (no effector bone) or the solve could not end.
bool IK_SolveTwoBoneLeg(IKState *state, int chain, const IKJointVars *joints, const float *target,
                        float outTop[4][4], float outMiddle[4][4], bool mirror);
bool IK_SolveTwoBoneArm(IKState *state, int chain, const IKJointVars *joints, const float *target,
                        float outTop[4][4], float outMiddle[4][4], bool mirror);

// Q expressed in P's frame: Q's axis rows and (Q's origin - P's origin) taken into P's axes. out
// may be P. Used by the physics library.
void phys_relative_placement(phys_transform *out, const phys_transform &P, const phys_transform &Q);
