#pragma once
// Quaternions (x, y, z, w with w last) and normalised knot graphs.
#include "universal/com_vector.h"

void QuatToAxis(const vec4_t quat, vec3_t axis[3]);
void QuatToForward(const vec4_t quat, vec3_t forward);
// The rotation with scale in place of 2 / |quat|^2 (a skeleton matrix's transWeight).
void QuatToAxisScaled(const vec4_t quat, float scale, vec3_t axis[3]);
// For a quaternion of any non-zero length.
void UnnormalizedQuatToAxis(const vec4_t quat, vec3_t axis[3]);
void AxisToQuat(const vec3_t axis[3], vec4_t quat);
void AnglesToQuat(const vec3_t angles, vec4_t quat);
void QuatToAngles(const vec4_t quat, vec3_t angles);
// Neither result is normalised.
void QuatSlerp(const vec4_t from, const vec4_t to, float fraction, vec4_t out);
void QuatLerp(const vec4_t from, const vec4_t to, float fraction, vec4_t out);

// Knots (x, y): x rises from 0 to exactly 1, every y in [0, 1]; the result lies in [0, 1].
float Com_EvaluateKnotGraph(int knotCount, const vec2_t *knots, float fraction);
