#pragma once
// Vectors and angles. Conventions every caller relies on: z is up, an axis is the three rows
// forward, left, up; angles are degrees (pitch, yaw, roll) with positive pitch looking down.
#include <cmath>
#include <cstdint>
#include <xmmintrin.h>

#include "universal/q_shared.h"

constexpr int NUMVERTEXNORMALS = 162;

// v within [0, 1]; NaN reads as 0.
inline float Clamp01(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// v within [low, high]; NaN stays NaN.
template <typename T> constexpr T Clamp(T v, T low, T high)
{
    return v < low ? low : (v > high ? high : v);
}

template <typename T> constexpr T Lerp(T from, T to, T fraction)
{
    return from + (to - from) * fraction;
}

// Every angle conversion uses these same float factors so results agree bit for bit.
inline float DegToRad(float degrees)
{
    return degrees * 0.017453292f;
}

inline float RadToDeg(float radians)
{
    return radians * 180.0f * 0.31830987f;
}

// ---- elementary vector operations ----

inline void Vec2Copy(const vec2_t in, vec2_t out)
{
    out[0] = in[0];
    out[1] = in[1];
}

inline float Vec2Dot(const vec2_t a, const vec2_t b)
{
    return a[0] * b[0] + a[1] * b[1];
}

inline float Vec2LengthSq(const vec2_t v)
{
    return v[0] * v[0] + v[1] * v[1];
}

inline float Vec2Length(const vec2_t v)
{
    return std::sqrt(Vec2LengthSq(v));
}

inline void Vec3Copy(const vec3_t in, vec3_t out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

inline void Vec3Set(vec3_t v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

inline void Vec3Clear(vec3_t v)
{
    v[0] = 0.0f;
    v[1] = 0.0f;
    v[2] = 0.0f;
}

inline void Vec3Add(const vec3_t a, const vec3_t b, vec3_t out)
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}

inline void Vec3Sub(const vec3_t a, const vec3_t b, vec3_t out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

inline void Vec3Scale(const vec3_t v, float scale, vec3_t out)
{
    out[0] = v[0] * scale;
    out[1] = v[1] * scale;
    out[2] = v[2] * scale;
}

// out = start + scale * dir
inline void Vec3Mad(const vec3_t start, float scale, const vec3_t dir, vec3_t out)
{
    out[0] = start[0] + scale * dir[0];
    out[1] = start[1] + scale * dir[1];
    out[2] = start[2] + scale * dir[2];
}

inline void Vec3Lerp(const vec3_t from, const vec3_t to, float fraction, vec3_t out)
{
    out[0] = Lerp(from[0], to[0], fraction);
    out[1] = Lerp(from[1], to[1], fraction);
    out[2] = Lerp(from[2], to[2], fraction);
}

inline void Vec3Negate(const vec3_t in, vec3_t out)
{
    out[0] = -in[0];
    out[1] = -in[1];
    out[2] = -in[2];
}

inline float Vec3Dot(const vec3_t a, const vec3_t b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out = a x b; out must not alias an input.
inline void Vec3Cross(const vec3_t a, const vec3_t b, vec3_t out)
{
    ASSERT(out != a && out != b);
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline float Vec3LengthSq(const vec3_t v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// The square root instruction itself: the same result as std::sqrt, without the library's
// error-number path for negative input, which a sum of squares never is. The sum is broadcast
// rather than set alone, which would clear the upper lanes through a general register.
inline float Vec3Length(const vec3_t v)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set1_ps(Vec3LengthSq(v))));
}

// The squared distance of two points' x and y (a 2D or 3D point each).
inline float Vec2DistanceSq(const float *a, const float *b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

inline float Vec3DistanceSq(const vec3_t a, const vec3_t b)
{
    vec3_t d;
    Vec3Sub(b, a, d);
    return Vec3LengthSq(d);
}

inline float Vec3Distance(const vec3_t a, const vec3_t b)
{
    return std::sqrt(Vec3DistanceSq(a, b));
}

inline bool Vec3IsNormalized(const vec3_t v)
{
    return std::fabs(Vec3Length(v) - 1.0f) < 0.002f;
}

inline bool Vec3IsFinite(const vec3_t v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

inline void Vec4Copy(const vec4_t in, vec4_t out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = in[3];
}

inline float Vec4Dot(const vec4_t a, const vec4_t b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

inline float Vec4LengthSq(const vec4_t v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
}

inline float Vec4Length(const vec4_t v)
{
    return std::sqrt(Vec4LengthSq(v));
}

// A quaternion is normalized when its squared length is within 0.002 of 1.
inline bool Vec4IsNormalized(const vec4_t v)
{
    return std::fabs(Vec4LengthSq(v) - 1.0f) < 0.002f;
}

// Four floats in one SSE register: a packed division gives each lane the same IEEE quotient as
// a scalar division, at the cost of one.
typedef float VecLanes4 __attribute__((vector_size(16)));

inline VecLanes4 VecLanesDivide(VecLanes4 v, float divisor)
{
    const VecLanes4 d = {divisor, divisor, divisor, divisor};
    return v / d;
}

// Scales v to unit length in place and returns the old length; a zero vector stays zero.
inline float Vec3NormalizeTo(const vec3_t v, vec3_t out)
{
    const float length = Vec3Length(v);
    const VecLanes4 q = VecLanesDivide(VecLanes4{v[0], v[1], v[2], 0.0f}, length != 0.0f ? length : 1.0f);
    out[0] = q[0];
    out[1] = q[1];
    out[2] = q[2];
    return length;
}

inline float Vec3Normalize(vec3_t v)
{
    return Vec3NormalizeTo(v, v);
}

// Four-component form (quaternions).
inline float Vec4Normalize(vec4_t v)
{
    const float length = Vec4Length(v);
    const VecLanes4 q = VecLanesDivide(VecLanes4{v[0], v[1], v[2], v[3]}, length != 0.0f ? length : 1.0f);
    v[0] = q[0];
    v[1] = q[1];
    v[2] = q[2];
    v[3] = q[3];
    return length;
}

// ---- angles and directions ----

float AngleNormalize180(float angle);
float AngleNormalize360(float angle);
float AngleDelta(float a1, float a2);
void AnglesSubtract(const vec3_t a, const vec3_t b, vec3_t out);
void AnglesSubtract2(const vec2_t a, const vec2_t b, vec2_t out);

float Vec3ToYaw(const vec3_t v);
float Vec3ToSignedYaw(const vec3_t v);
float Vec3ToPitch(const vec3_t v);
float Vec3ToSignedPitch(const vec3_t v);
void Vec3ToAngles(const vec3_t v, vec3_t angles);
void Vec3ToSignedAngles(const vec3_t v, vec3_t angles);

// Each output may be null.
void AnglesToVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up);
inline void AnglesToAxis(const vec3_t angles, vec3_t axis[3])
{
    float pitch = DegToRad(angles[0]);
    float sp = std::sin(pitch);
    float cp = std::cos(pitch);
    float yaw = DegToRad(angles[1]);
    float sy = std::sin(yaw);
    float cy = std::cos(yaw);
    float roll = DegToRad(angles[2]);
    float sr = std::sin(roll);
    float cr = std::cos(roll);

    axis[0][0] = cp * cy;
    axis[0][1] = cp * sy;
    axis[0][2] = -sp;
    axis[1][0] = sr * sp * cy - cr * sy;
    axis[1][1] = sr * sp * sy + cr * cy;
    axis[1][2] = sr * cp;
    axis[2][0] = cr * sp * cy + sr * sy;
    axis[2][1] = cr * sp * sy - sr * cy;
    axis[2][2] = cr * cp;
}

void AxisToAngles(const vec3_t axis[3], vec3_t angles);
void AxisToSignedAngles(const vec3_t axis[3], vec3_t angles);
// The same rule on an axis stored as rows of four floats.
void Axis4ToAngles(const float axis[3][4], vec3_t angles);

void Vec2Rotate(vec2_t v, float angle);
float I_acos(float x);
float YawFromQuatZW(const vec4_t quat);
// Pitch of the ground along direction yaw on a plane with this normal.
float PitchForYawOnNormal(float yaw, const vec3_t normal);
// The forward vector of angles projected onto the plane through the origin, back to angles.
void AnglesOnNormal(const vec3_t angles, const vec3_t normal, vec3_t out);

// ---- vector functions ----

float I_fclamp(float v, float min, float max);
// Toward zero; out of range or NaN gives INT_MIN, as the processor's conversion does.
int32_t I_TruncToInt(float f);
// floor(x + 0.5)
float I_rint(float x);
signed char ClampChar(int i);
short ClampShort(int i);

float Vec2Normalize(vec2_t v);
// out = (x, y) of v scaled to unit length; returns their length.
float Vec2NormalizeTo(const vec3_t v, vec2_t out);

void Vec3Perpendicular(const vec3_t src, vec3_t dst);
void Vec3MakeOrthoBasis(const vec3_t src, vec3_t a, vec3_t b);
void RotatePointAroundVector(vec3_t dst, const vec3_t dir, const vec3_t point, float degrees);
void ProjectPointOnPlane(const vec3_t p, const vec3_t normal, vec3_t out);
bool VecNCompareEpsilon(const float *a, const float *b, float epsilon, int n);

int Vec3ToByteDir(const vec3_t v);
void ByteDirToVec3(int index, vec3_t out);

// Divides v by its largest component and returns it; out is (1, 1, 1) when that is 0.
float ColorNormalize(const vec3_t v, vec3_t out);

float RadiusFromBounds(const vec3_t mins, const vec3_t maxs);
// Two-axis forms: the x and y extents only.
float Vec2BoundsRadius(const vec3_t mins, const vec3_t maxs);
float Vec2BoundsRadiusSq(const vec3_t mins, const vec3_t maxs);

float Vec2DistanceSqToSegment(const vec2_t point, const vec2_t start, const vec2_t end);
float Vec3DistanceSqToSegment(const vec3_t point, const vec3_t start, const vec3_t end);

// The two axes other than the normal's dominant one, ordered to keep the winding seen
// from the normal's side.
void Vec3ProjectionCoords(const vec3_t normal, int *a, int *b);

// ---- tracking a value over time (deltaTime in seconds, rate per second) ----

float LinearApproach(float target, float current, float rate, float deltaTime);
float LinearApproachAngle(float target, float current, float rate, float deltaTime);
float ProportionalApproach(float target, float current, float rate, float deltaTime);
float ProportionalApproachAngle(float target, float current, float rate, float deltaTime);

// The byte-direction table (registered with memory tracking as "bytedirs").
extern const vec3_t bytedirs[NUMVERTEXNORMALS];
