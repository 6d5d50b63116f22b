/*
 * Provides the shared math for angles, vectors, box radii, compressed directions and gradual
 * movement towards a target. Angle triples are pitch, yaw and roll in degrees, with positive pitch
 * pointing down, and most conversions are built from the yaw and pitch functions plus a separate
 * roll step. Directions can be packed into an index into a fixed table of unit vectors and read
 * back from it. The approach functions at the end take one time step per call and leave it to the
 * caller to keep the current value.
 */
#include "universal/com_vector.h"

#include <cmath>

#include "universal/memtrack.h"

// The 162 unit vectors of the byte-direction encoding (an icosahedron with each edge split in four,
// in the model format's order).
const vec3_t bytedirs[NUMVERTEXNORMALS] = {
    {-0.525731f, 0.000000f, 0.850651f},
    {-0.442863f, 0.238856f, 0.864188f},
    {-0.295242f, 0.000000f, 0.955423f},
    {-0.309017f, 0.500000f, 0.809017f},
    {-0.162460f, 0.262866f, 0.951056f},
    {0.000000f, 0.000000f, 1.000000f},
    {0.000000f, 0.850651f, 0.525731f},
    {-0.147621f, 0.716567f, 0.681718f},
    {0.147621f, 0.716567f, 0.681718f},
    {0.000000f, 0.525731f, 0.850651f},
    {0.309017f, 0.500000f, 0.809017f},
    {0.525731f, 0.000000f, 0.850651f},
    {0.295242f, 0.000000f, 0.955423f},
    {0.442863f, 0.238856f, 0.864188f},
    {0.162460f, 0.262866f, 0.951056f},
    {-0.681718f, 0.147621f, 0.716567f},
    {-0.809017f, 0.309017f, 0.500000f},
    {-0.587785f, 0.425325f, 0.688191f},
    {-0.850651f, 0.525731f, 0.000000f},
    {-0.864188f, 0.442863f, 0.238856f},
    {-0.716567f, 0.681718f, 0.147621f},
    {-0.688191f, 0.587785f, 0.425325f},
    {-0.500000f, 0.809017f, 0.309017f},
    {-0.238856f, 0.864188f, 0.442863f},
    {-0.425325f, 0.688191f, 0.587785f},
    {-0.716567f, 0.681718f, -0.147621f},
    {-0.500000f, 0.809017f, -0.309017f},
    {-0.525731f, 0.850651f, 0.000000f},
    {0.000000f, 0.850651f, -0.525731f},
    {-0.238856f, 0.864188f, -0.442863f},
    {0.000000f, 0.955423f, -0.295242f},
    {-0.262866f, 0.951056f, -0.162460f},
    {0.000000f, 1.000000f, 0.000000f},
    {0.000000f, 0.955423f, 0.295242f},
    {-0.262866f, 0.951056f, 0.162460f},
    {0.238856f, 0.864188f, 0.442863f},
    {0.262866f, 0.951056f, 0.162460f},
    {0.500000f, 0.809017f, 0.309017f},
    {0.238856f, 0.864188f, -0.442863f},
    {0.262866f, 0.951056f, -0.162460f},
    {0.500000f, 0.809017f, -0.309017f},
    {0.850651f, 0.525731f, 0.000000f},
    {0.716567f, 0.681718f, 0.147621f},
    {0.716567f, 0.681718f, -0.147621f},
    {0.525731f, 0.850651f, 0.000000f},
    {0.425325f, 0.688191f, 0.587785f},
    {0.864188f, 0.442863f, 0.238856f},
    {0.688191f, 0.587785f, 0.425325f},
    {0.809017f, 0.309017f, 0.500000f},
    {0.681718f, 0.147621f, 0.716567f},
    {0.587785f, 0.425325f, 0.688191f},
    {0.955423f, 0.295242f, 0.000000f},
    {1.000000f, 0.000000f, 0.000000f},
    {0.951056f, 0.162460f, 0.262866f},
    {0.850651f, -0.525731f, 0.000000f},
    {0.955423f, -0.295242f, 0.000000f},
    {0.864188f, -0.442863f, 0.238856f},
    {0.951056f, -0.162460f, 0.262866f},
    {0.809017f, -0.309017f, 0.500000f},
    {0.681718f, -0.147621f, 0.716567f},
    {0.850651f, 0.000000f, 0.525731f},
    {0.864188f, 0.442863f, -0.238856f},
    {0.809017f, 0.309017f, -0.500000f},
    {0.951056f, 0.162460f, -0.262866f},
    {0.525731f, 0.000000f, -0.850651f},
    {0.681718f, 0.147621f, -0.716567f},
    {0.681718f, -0.147621f, -0.716567f},
    {0.850651f, 0.000000f, -0.525731f},
    {0.809017f, -0.309017f, -0.500000f},
    {0.864188f, -0.442863f, -0.238856f},
    {0.951056f, -0.162460f, -0.262866f},
    {0.147621f, 0.716567f, -0.681718f},
    {0.309017f, 0.500000f, -0.809017f},
    {0.425325f, 0.688191f, -0.587785f},
    {0.442863f, 0.238856f, -0.864188f},
    {0.587785f, 0.425325f, -0.688191f},
    {0.688191f, 0.587785f, -0.425325f},
    {-0.147621f, 0.716567f, -0.681718f},
    {-0.309017f, 0.500000f, -0.809017f},
    {0.000000f, 0.525731f, -0.850651f},
    {-0.525731f, 0.000000f, -0.850651f},
    {-0.442863f, 0.238856f, -0.864188f},
    {-0.295242f, 0.000000f, -0.955423f},
    {-0.162460f, 0.262866f, -0.951056f},
    {0.000000f, 0.000000f, -1.000000f},
    {0.295242f, 0.000000f, -0.955423f},
    {0.162460f, 0.262866f, -0.951056f},
    {-0.442863f, -0.238856f, -0.864188f},
    {-0.309017f, -0.500000f, -0.809017f},
    {-0.162460f, -0.262866f, -0.951056f},
    {0.000000f, -0.850651f, -0.525731f},
    {-0.147621f, -0.716567f, -0.681718f},
    {0.147621f, -0.716567f, -0.681718f},
    {0.000000f, -0.525731f, -0.850651f},
    {0.309017f, -0.500000f, -0.809017f},
    {0.442863f, -0.238856f, -0.864188f},
    {0.162460f, -0.262866f, -0.951056f},
    {0.238856f, -0.864188f, -0.442863f},
    {0.500000f, -0.809017f, -0.309017f},
    {0.425325f, -0.688191f, -0.587785f},
    {0.716567f, -0.681718f, -0.147621f},
    {0.688191f, -0.587785f, -0.425325f},
    {0.587785f, -0.425325f, -0.688191f},
    {0.000000f, -0.955423f, -0.295242f},
    {0.000000f, -1.000000f, 0.000000f},
    {0.262866f, -0.951056f, -0.162460f},
    {0.000000f, -0.850651f, 0.525731f},
    {0.000000f, -0.955423f, 0.295242f},
    {0.238856f, -0.864188f, 0.442863f},
    {0.262866f, -0.951056f, 0.162460f},
    {0.500000f, -0.809017f, 0.309017f},
    {0.716567f, -0.681718f, 0.147621f},
    {0.525731f, -0.850651f, 0.000000f},
    {-0.238856f, -0.864188f, -0.442863f},
    {-0.500000f, -0.809017f, -0.309017f},
    {-0.262866f, -0.951056f, -0.162460f},
    {-0.850651f, -0.525731f, 0.000000f},
    {-0.716567f, -0.681718f, -0.147621f},
    {-0.716567f, -0.681718f, 0.147621f},
    {-0.525731f, -0.850651f, 0.000000f},
    {-0.500000f, -0.809017f, 0.309017f},
    {-0.238856f, -0.864188f, 0.442863f},
    {-0.262866f, -0.951056f, 0.162460f},
    {-0.864188f, -0.442863f, 0.238856f},
    {-0.809017f, -0.309017f, 0.500000f},
    {-0.688191f, -0.587785f, 0.425325f},
    {-0.681718f, -0.147621f, 0.716567f},
    {-0.442863f, -0.238856f, 0.864188f},
    {-0.587785f, -0.425325f, 0.688191f},
    {-0.309017f, -0.500000f, 0.809017f},
    {-0.147621f, -0.716567f, 0.681718f},
    {-0.425325f, -0.688191f, 0.587785f},
    {-0.162460f, -0.262866f, 0.951056f},
    {0.442863f, -0.238856f, 0.864188f},
    {0.162460f, -0.262866f, 0.951056f},
    {0.309017f, -0.500000f, 0.809017f},
    {0.147621f, -0.716567f, 0.681718f},
    {0.000000f, -0.525731f, 0.850651f},
    {0.425325f, -0.688191f, 0.587785f},
    {0.587785f, -0.425325f, 0.688191f},
    {0.688191f, -0.587785f, 0.425325f},
    {-0.955423f, 0.295242f, 0.000000f},
    {-0.951056f, 0.162460f, 0.262866f},
    {-1.000000f, 0.000000f, 0.000000f},
    {-0.850651f, 0.000000f, 0.525731f},
    {-0.955423f, -0.295242f, 0.000000f},
    {-0.951056f, -0.162460f, 0.262866f},
    {-0.864188f, 0.442863f, -0.238856f},
    {-0.951056f, 0.162460f, -0.262866f},
    {-0.809017f, 0.309017f, -0.500000f},
    {-0.864188f, -0.442863f, -0.238856f},
    {-0.951056f, -0.162460f, -0.262866f},
    {-0.809017f, -0.309017f, -0.500000f},
    {-0.681718f, 0.147621f, -0.716567f},
    {-0.681718f, -0.147621f, -0.716567f},
    {-0.850651f, 0.000000f, -0.525731f},
    {-0.688191f, 0.587785f, -0.425325f},
    {-0.587785f, 0.425325f, -0.688191f},
    {-0.425325f, 0.688191f, -0.587785f},
    {-0.425325f, -0.688191f, -0.587785f},
    {-0.587785f, -0.425325f, -0.688191f},
    {-0.688191f, -0.587785f, -0.425325f},
};

void TRACK_com_math()
{
    track_static_alloc(const_cast<vec3_t *>(bytedirs), sizeof(bytedirs), "bytedirs", TRACK_MISC);
}

// Goes through double and rounds to float before converting; the result lies between -180 and 180.
static float Atan2Degrees(float y, float x)
{
    return RadToDeg(static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))));
}

// ---- angles ----

float AngleNormalize180(float angle)
{
    // Subtracting the nearest whole number of turns leaves -180 up to but not including 180. For
    // 270, 0.75 - floor(1.25) = -0.25 turns, so -90; 180 itself becomes -180.
    float turns = angle / 360.0f;
    return (turns - std::floor(turns + 0.5f)) * 360.0f;
}

float AngleNormalize360(float angle)
{
    float turns = angle / 360.0f;
    float result = (turns - std::floor(turns)) * 360.0f;
    // A tiny negative angle lies so close below a whole turn that the subtraction rounds to 1 and
    // the product to 360, which has to wrap to 0 to keep the result below 360.
    if (result == 360.0f)
        return 0.0f;
    return result;
}

// Signed shortest turn that leads from a2 to a1: for 10 and 350 the raw difference of -340 becomes
// 20.
float AngleDelta(float a1, float a2)
{
    return AngleNormalize180(a1 - a2);
}

// Works one component at a time, so out may be the same array as a or b.
void AnglesSubtract(const vec3_t a, const vec3_t b, vec3_t out)
{
    out[0] = AngleNormalize180(a[0] - b[0]);
    out[1] = AngleNormalize180(a[1] - b[1]);
    out[2] = AngleNormalize180(a[2] - b[2]);
}

void AnglesSubtract2(const vec2_t a, const vec2_t b, vec2_t out)
{
    out[0] = AngleNormalize180(a[0] - b[0]);
    out[1] = AngleNormalize180(a[1] - b[1]);
}

float Vec3ToYaw(const vec3_t v)
{
    // A vertical or zero vector has no heading, so its yaw is defined as 0.
    if (v[0] == 0.0f && v[1] == 0.0f)
        return 0.0f;
    float yaw = Atan2Degrees(v[1], v[0]);
    // Moves the lower half turn up: (0, -1) gives -90 and so 270.
    if (yaw < 0.0f)
        yaw += 360.0f;
    return yaw;
}

float Vec3ToSignedYaw(const vec3_t v)
{
    if (v[0] == 0.0f && v[1] == 0.0f)
        return 0.0f;
    return Atan2Degrees(v[1], v[0]);
}

float Vec3ToPitch(const vec3_t v)
{
    // Straight up is 270 and straight down 90; the zero vector falls in with straight down.
    if (v[0] == 0.0f && v[1] == 0.0f)
        return v[2] <= 0.0f ? 90.0f : 270.0f;
    float forward = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // The minus sign makes upward vectors negative before the wrap: (1, 0, 1) rises 45 degrees,
    // which gives -45 and then 315.
    float pitch = -Atan2Degrees(v[2], forward);
    if (pitch < 0.0f)
        pitch += 360.0f;
    return pitch;
}

// Same angle as Vec3ToPitch without the wrap, so it stays within -90 to 90 and straight up is -90.
float Vec3ToSignedPitch(const vec3_t v)
{
    if (v[0] == 0.0f && v[1] == 0.0f)
        return v[2] <= 0.0f ? 90.0f : -90.0f;
    float forward = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    return -Atan2Degrees(v[2], forward);
}

// v and angles must be different arrays, because angles[0] is written before the yaw is read from
// v. A direction alone says nothing about roll, so that is set to 0.
void Vec3ToAngles(const vec3_t v, vec3_t angles)
{
    angles[0] = Vec3ToPitch(v);
    angles[1] = Vec3ToYaw(v);
    angles[2] = 0.0f;
}

void Vec3ToSignedAngles(const vec3_t v, vec3_t angles)
{
    angles[0] = Vec3ToSignedPitch(v);
    angles[1] = Vec3ToSignedYaw(v);
    angles[2] = 0.0f;
}

// Any of the three outputs may be null. Roll is read after forward has been written, so forward
// must not be the angles array itself.
void AnglesToVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up)
{
    float pitch = DegToRad(angles[0]);
    float sp = std::sin(pitch);
    float cp = std::cos(pitch);
    float yaw = DegToRad(angles[1]);
    float sy = std::sin(yaw);
    float cy = std::cos(yaw);

    if (forward) {
        forward[0] = cp * cy;
        forward[1] = cp * sy;
        forward[2] = -sp;
    }
    // Roll turns about the forward axis and cannot change it, so a caller who wants forward alone
    // is spared that sine and cosine.
    if (!right && !up)
        return;

    float roll = DegToRad(angles[2]);
    float sr = std::sin(roll);
    float cr = std::cos(roll);
    if (right) {
        // At zero angles this gives (0, -1, 0), with forward (1, 0, 0) and up (0, 0, 1). Right is
        // thus the negative of the left row that RollFromLeft expects.
        right[0] = cr * sy - sr * sp * cy;
        right[1] = -cr * cy - sr * sp * sy;
        right[2] = -sr * cp;
    }
    if (up) {
        up[0] = cr * sp * cy + sr * sy;
        up[1] = cr * sp * sy - sr * cy;
        up[2] = cr * cp;
    }
}

// Roll of an axis whose forward row gave pitch and yaw: the left row is turned back by -yaw
// about z and by -pitch about y, and the elevation of what remains is the roll.
static float RollFromLeft(const float *left, float pitch, float yaw)
{
    float yawRad = DegToRad(-yaw);
    float sy = std::sin(yawRad);
    float cy = std::cos(yawRad);
    float tx = left[0] * cy - left[1] * sy;
    float ty = left[0] * sy + left[1] * cy;
    float tz = left[2];

    float pitchRad = DegToRad(-pitch);
    float sp = std::sin(pitchRad);
    float cp = std::cos(pitchRad);
    float lx = tx * cp + tz * sp;
    // Undoing pitch turns about y, so this component passes through unchanged.
    float ly = ty;
    float lz = tz * cp - tx * sp;

    float elevation;
    // With left pointing straight up or down the square root below would be 0, so the elevation is
    // set directly. Its sign follows the pitch convention, where up is -90.
    if (lx == 0.0f && ly == 0.0f)
        elevation = lz <= 0.0f ? 90.0f : -90.0f;
    else
        elevation = -Atan2Degrees(lz, std::sqrt(lx * lx + ly * ly));

    // Elevation alone cannot tell a roll of 30 from one of 150, so the sign of ly decides. Roll 30
    // leaves ly positive and elevation -30, which returns 30; roll 150 leaves ly negative with the
    // same elevation, and -30 + 180 = 150.
    if (ly >= 0.0f)
        return -elevation;
    if (elevation >= 0.0f)
        return elevation - 180.0f;
    return elevation + 180.0f;
}

void AxisToAngles(const vec3_t axis[3], vec3_t angles)
{
    // Pitch and yaw have to be filled in first, since the roll is measured after undoing them. The
    // third row is not read: the axis is taken to be orthonormal, so the first two rows determine
    // it.
    Vec3ToAngles(axis[0], angles);
    angles[2] = RollFromLeft(axis[1], angles[0], angles[1]);
}

void AxisToSignedAngles(const vec3_t axis[3], vec3_t angles)
{
    Vec3ToSignedAngles(axis[0], angles);
    // Signed angles serve as well as wrapped ones here, because sine and cosine treat -45 and 315
    // alike.
    angles[2] = RollFromLeft(axis[1], angles[0], angles[1]);
}

// Only the first three entries of the first two rows are used; the fourth column has no influence.
void Axis4ToAngles(const float axis[3][4], vec3_t angles)
{
    Vec3ToAngles(axis[0], angles);
    angles[2] = RollFromLeft(axis[1], angles[0], angles[1]);
}

void Vec2Rotate(vec2_t v, float angle)
{
    float rad = DegToRad(angle);
    float s = std::sin(rad);
    float c = std::cos(rad);
    // Both inputs are saved because v[0] is overwritten before v[1] is computed. Positive angles
    // turn from x towards y: (1, 0) by 90 becomes (0, 1).
    float x = v[0];
    float y = v[1];
    v[0] = x * c - y * s;
    v[1] = x * s + y * c;
}

// The result is in radians, from 0 to pi.
float I_acos(float x)
{
    // Inputs past +-1 (rounding of a dot product) would give NaN.
    if (x >= 1.0f)
        return 0.0f;
    if (x <= -1.0f)
        return 3.14159265f;
    return std::acos(x);
}

float YawFromQuatZW(const vec4_t quat)
{
    float z = quat[2];
    float w = quat[3];
    // Dividing by this lets z and w have any common scale, but they must not both be 0. With z = w
    // = 1 it is 2, the sine term becomes 1 and the cosine term 0, so the yaw is 90.
    float magSq = z * z + w * w;
    return static_cast<float>(std::atan2(static_cast<double>(2.0f * z * w / magSq),
                                         static_cast<double>(1.0f - 2.0f * z * z / magSq))) *
           57.295776f;
}

float PitchForYawOnNormal(float yaw, const vec3_t normal)
{
    ASSERT(normal[0] != 0.0f || normal[1] != 0.0f || normal[2] != 0.0f);
    // A vertical plane has no finite slope, so the pitch is set to straight up.
    if (normal[2] == 0.0f)
        return 270.0f;
    float rad = DegToRad(yaw);
    // This is the drop per unit walked along yaw, so going downhill gives a positive pitch. For
    // normal (0.6, 0, 0.8) and yaw 0 it is 0.75, about 36.9 degrees. Being a ratio, it does not
    // need a unit normal.
    float slope = (normal[1] * std::sin(rad) + normal[0] * std::cos(rad)) / normal[2];
    return Atan2Degrees(slope, 1.0f);
}

void AnglesOnNormal(const vec3_t angles, const vec3_t normal, vec3_t out)
{
    vec3_t forward;
    vec3_t projected;
    AnglesToVectors(angles, forward, nullptr, nullptr);
    // Flattens the view direction into the plane, which needs a unit normal. The incoming roll is
    // ignored and the outgoing one is 0; a forward exactly along the normal leaves the zero
    // vector, for which the pitch is 90 and the yaw 0.
    ProjectPointOnPlane(forward, normal, projected);
    Vec3ToAngles(projected, out);
}

// ---- vector functions ----

int32_t I_TruncToInt(float f)
{
    // Casting a float outside the int range is undefined, so it is tested first. The lower bound
    // is itself a valid int and is included, while 2^31 is not. NaN fails both comparisons and
    // also ends at INT32_MIN.
    if (f >= -2147483648.0f && f < 2147483648.0f)
        return static_cast<int32_t>(f);
    return INT32_MIN;
}

// NaN passes through unchanged, since both comparisons are false for it.
float I_fclamp(float v, float min, float max)
{
    if (v <= min)
        return min;
    if (v >= max)
        return max;
    return v;
}

// Halves go up, not to the nearest even number: 2.5 gives 3 and -2.5 gives -2.
float I_rint(float x)
{
    return std::floor(x + 0.5f);
}

// Saturates where a plain cast would wrap: 200 gives 127 instead of -56.
signed char ClampChar(int i)
{
    if (i < -128)
        return -128;
    if (i > 127)
        return 127;
    return static_cast<signed char>(i);
}

short ClampShort(int i)
{
    if (i < -32768)
        return -32768;
    if (i > 32767)
        return 32767;
    return static_cast<short>(i);
}

float Vec2Normalize(vec2_t v)
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // A zero vector is left as it is, and the returned 0 tells the caller that no direction
    // exists.
    if (length != 0.0f) {
        v[0] /= length;
        v[1] /= length;
    }
    return length;
}

// Takes just x and y of v. Unlike Vec2Normalize it writes out in the zero case too, so out is
// defined after the call.
float Vec2NormalizeTo(const vec3_t v, vec2_t out)
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length != 0.0f) {
        out[0] = v[0] / length;
        out[1] = v[1] / length;
    } else {
        out[0] = 0.0f;
        out[1] = 0.0f;
    }
    return length;
}

void Vec3Perpendicular(const vec3_t src, vec3_t dst)
{
    ASSERT(Vec3IsNormalized(src));

    int pos = 0;
    // Looks for the axis on which src is shortest, comparing squares to ignore signs. For a unit
    // vector the smallest square is at most 1/3, so what is left of that axis after projection is
    // at least about 0.8 long and can be normalized without trouble. For (0, 0, 1) the x axis is
    // kept.
    float minElem = src[0] * src[0];
    if (src[1] * src[1] < minElem) {
        pos = 1;
        minElem = src[1] * src[1];
    }
    if (src[2] * src[2] < minElem)
        pos = 2;

    vec3_t unitAxis = {0.0f, 0.0f, 0.0f};
    unitAxis[pos] = 1.0f;
    ProjectPointOnPlane(unitAxis, src, dst);
    Vec3Normalize(dst);
}

void Vec3MakeOrthoBasis(const vec3_t src, vec3_t a, vec3_t b)
{
    // a must not be the src array, because src is needed again for the cross product.
    Vec3Perpendicular(src, a);
    Vec3Cross(a, src, b);
}

void RotatePointAroundVector(vec3_t dst, const vec3_t dir, const vec3_t point, float degrees)
{
    ASSERT(dir[0] != 0.0f || dir[1] != 0.0f || dir[2] != 0.0f);

    float rad = DegToRad(degrees);
    float s = std::sin(rad);
    float c = std::cos(rad);
    // Rotation by Rodrigues' formula: the part of point along dir is kept, the rest turns by
    // cosine and cross product. It holds for a dir of unit length, while the assertion merely
    // excludes the zero vector.
    float along = Vec3Dot(dir, point) * (1.0f - c);
    vec3_t cross;
    Vec3Cross(dir, point, cross);

    // Collected in a local so that dst may be the same array as point or dir.
    vec3_t result;
    result[0] = point[0] * c + cross[0] * s + dir[0] * along;
    result[1] = point[1] * c + cross[1] * s + dir[1] * along;
    result[2] = point[2] * c + cross[2] * s + dir[2] * along;
    Vec3Copy(result, dst);
}

void ProjectPointOnPlane(const vec3_t p, const vec3_t normal, vec3_t out)
{
    // Distance of p from the plane through the origin, correct for a unit normal. It is computed
    // before any write, so out may be p or normal.
    float d = Vec3Dot(p, normal);
    out[0] = p[0] - d * normal[0];
    out[1] = p[1] - d * normal[1];
    out[2] = p[2] - d * normal[2];
}

bool VecNCompareEpsilon(const float *a, const float *b, float epsilon, int n)
{
    for (int i = 0; i < n; ++i) {
        // A difference of exactly epsilon still counts as equal, and so does NaN, for which the
        // comparison is false.
        if (std::fabs(a[i] - b[i]) > epsilon)
            return false;
    }
    return true;
}

namespace {

// Comparing two float vectors yields a mask of four ints, -1 for true and 0 for false, and
// selecting by mask needs lanes of the same width.
typedef int IntLanes4 __attribute__((vector_size(16)));

// The direction table as four columns of x, y and z, padded to a multiple of four with zero
// directions (whose dot product of 0 never beats the search's starting value).
struct ByteDirColumns {
    // Rounded up: 162 directions need 41 groups, which leaves two padding lanes.
    static constexpr int kGroups = (NUMVERTEXNORMALS + 3) / 4;
    VecLanes4 x[kGroups], y[kGroups], z[kGroups];
};

const ByteDirColumns &ByteDirTable()
{
    // Built on the first call and shared afterwards; the language guarantees a single
    // initialization even with several threads. Direction 5 lands in group 1, lane 1.
    static const ByteDirColumns table = [] {
        ByteDirColumns t{};
        for (int i = 0; i < NUMVERTEXNORMALS; ++i) {
            t.x[i / 4][i % 4] = bytedirs[i][0];
            t.y[i / 4][i % 4] = bytedirs[i][1];
            t.z[i / 4][i % 4] = bytedirs[i][2];
        }
        return t;
    }();
    return table;
}

} // namespace

// The first direction with the largest positive dot product (0 when none is positive). Four
// searches run side by side over every fourth direction, each keeping its first best; the
// lanes' dot products are computed in the same order as Vec3Dot, so the result is the scalar
// search's.
int Vec3ToByteDir(const vec3_t v)
{
    if (!v)
        return 0;
    const ByteDirColumns &table = ByteDirTable();
    const VecLanes4 vx = {v[0], v[0], v[0], v[0]};
    const VecLanes4 vy = {v[1], v[1], v[1], v[1]};
    const VecLanes4 vz = {v[2], v[2], v[2], v[2]};
    VecLanes4 bestDot = {0.0f, 0.0f, 0.0f, 0.0f};
    IntLanes4 best = {0, 0, 0, 0};
    IntLanes4 index = {0, 1, 2, 3};
    const IntLanes4 step = {4, 4, 4, 4};
    for (int g = 0; g < ByteDirColumns::kGroups; ++g) {
        const VecLanes4 d = vx * table.x[g] + vy * table.y[g] + vz * table.z[g];
        // The strict comparison keeps the earlier index on a tie within a lane.
        const IntLanes4 better = d > bestDot;
        bestDot = better ? d : bestDot;
        best = better ? index : best;
        index += step;
    }
    int result = best[0];
    float resultDot = bestDot[0];
    for (int lane = 1; lane < 4; ++lane) {
        // Lanes interleave the table, so a later lane can hold a smaller index. If lane 0 has 8
        // and lane 1 has 5 with equal products, 5 must win to match a search in table order.
        if (bestDot[lane] > resultDot || (bestDot[lane] == resultDot && best[lane] < result)) {
            resultDot = bestDot[lane];
            result = best[lane];
        }
    }
    return result;
}

void ByteDirToVec3(int index, vec3_t out)
{
    // An index outside 0 to 161 yields the zero vector, so callers cannot count on unit length for
    // unchecked input.
    if (index < 0 || index >= NUMVERTEXNORMALS) {
        Vec3Clear(out);
        return;
    }
    Vec3Copy(bytedirs[index], out);
}

float ColorNormalize(const vec3_t v, vec3_t out)
{
    float max = v[0];
    if (v[1] > max)
        max = v[1];
    if (v[2] > max)
        max = v[2];
    // Black has no hue to scale, so out becomes white and the returned 0 carries the brightness;
    // multiplying the two still gives black. Otherwise (0.5, 0.25, 0) becomes (1, 0.5, 0) and 0.5
    // is returned.
    if (max == 0.0f) {
        Vec3Set(out, 1.0f, 1.0f, 1.0f);
        return 0.0f;
    }
    out[0] = v[0] / max;
    out[1] = v[1] / max;
    out[2] = v[2] / max;
    return max;
}

static float LargerMagnitude(float a, float b)
{
    float fa = std::fabs(a);
    float fb = std::fabs(b);
    return fa > fb ? fa : fb;
}

// Radius about the origin, not about the middle of the box: it reaches the farthest corner. Mins
// (-3, 0, 0) and maxs (1, 4, 0) give the corner (3, 4, 0) and radius 5.
float RadiusFromBounds(const vec3_t mins, const vec3_t maxs)
{
    vec3_t corner;
    corner[0] = LargerMagnitude(mins[0], maxs[0]);
    corner[1] = LargerMagnitude(mins[1], maxs[1]);
    corner[2] = LargerMagnitude(mins[2], maxs[2]);
    return Vec3Length(corner);
}

// Ignores height, which suits a cylinder around the z axis, and stays squared so that comparisons
// need no square root.
float Vec2BoundsRadiusSq(const vec3_t mins, const vec3_t maxs)
{
    float x = LargerMagnitude(mins[0], maxs[0]);
    float y = LargerMagnitude(mins[1], maxs[1]);
    return x * x + y * y;
}

float Vec2BoundsRadius(const vec3_t mins, const vec3_t maxs)
{
    return std::sqrt(Vec2BoundsRadiusSq(mins, maxs));
}

float Vec2DistanceSqToSegment(const vec2_t point, const vec2_t start, const vec2_t end)
{
    vec2_t seg = {end[0] - start[0], end[1] - start[1]};
    float segDot = Vec2Dot(seg, seg);
    ASSERT(segDot);

    vec2_t rel = {point[0] - start[0], point[1] - start[1]};
    // Position along the segment, scaled by its squared length: 0 is start and segDot is end. For
    // start (0, 0), end (4, 0) and point (1, 3) it is 4 of 16, so the nearest point is (1, 0) and
    // the result 9.
    float along = Vec2Dot(rel, seg);
    if (along <= 0.0f)
        return Vec2Dot(rel, rel);
    // Past the end the end point is nearest, so the division below is reached just for points
    // between the two ends.
    if (along >= segDot) {
        vec2_t fromEnd = {point[0] - end[0], point[1] - end[1]};
        return Vec2Dot(fromEnd, fromEnd);
    }
    float frac = along / segDot;
    vec2_t diff = {point[0] - (start[0] + frac * seg[0]), point[1] - (start[1] + frac * seg[1])};
    return Vec2Dot(diff, diff);
}

float Vec3DistanceSqToSegment(const vec3_t point, const vec3_t start, const vec3_t end)
{
    vec3_t seg;
    Vec3Sub(end, start, seg);
    float segDot = Vec3Dot(seg, seg);
    ASSERT(segDot);

    vec3_t rel;
    Vec3Sub(point, start, rel);
    // Same three cases as in the 2D version: before start, past end, or nearest to an inner point.
    float along = Vec3Dot(rel, seg);
    if (along <= 0.0f)
        return Vec3Dot(rel, rel);
    if (along >= segDot)
        return Vec3DistanceSq(end, point);
    vec3_t closest;
    Vec3Mad(start, along / segDot, seg, closest);
    return Vec3DistanceSq(closest, point);
}

void Vec3ProjectionCoords(const vec3_t normal, int *a, int *b)
{
    float ax = std::fabs(normal[0]);
    float ay = std::fabs(normal[1]);
    float az = std::fabs(normal[2]);
    // The axis with the largest part of the normal is dropped, so a polygon projected on the other
    // two does not collapse to a line. On ties z goes before y and y before x.
    if (az >= ax && az >= ay) {
        // The pair follows the cyclic order x, y, z for a positive normal and is swapped for a
        // negative one. A polygon thus keeps its winding as seen from the side its normal faces:
        // (0, 0, -1) gives a = 1, b = 0.
        if (normal[2] > 0.0f) {
            *a = 0;
            *b = 1;
        } else {
            *a = 1;
            *b = 0;
        }
    } else if (ay >= ax) {
        if (normal[1] > 0.0f) {
            *a = 2;
            *b = 0;
        } else {
            *a = 0;
            *b = 2;
        }
    } else {
        if (normal[0] > 0.0f) {
            *a = 1;
            *b = 2;
        } else {
            *a = 2;
            *b = 1;
        }
    }
}

// ---- approach ----

float LinearApproach(float target, float current, float rate, float deltaTime)
{
    float step = rate * deltaTime;
    float gap = target - current;
    // Landing on target when the step would overshoot prevents swinging around it. With rate 4 and
    // deltaTime 0.5 the step is 2: from 0 towards 10 the result is 2, and from 9 it is 10.
    if (std::fabs(gap) <= 0.001f || std::fabs(gap) < step)
        return target;
    if (gap > 0.0f)
        return current + step;
    return current - step;
}

// target moved by whole turns to lie within 180 degrees of current
static float UnwrapAngleNear(float target, float current)
{
    // Counts the whole turns between the two, rounded to nearest. For target 350 and current 10
    // that is 1, so the target becomes -10.
    float turns = std::floor((target - current) / 360.0f + 0.5f);
    return target - turns * 360.0f;
}

float LinearApproachAngle(float target, float current, float rate, float deltaTime)
{
    // Unwrapping first makes the plain approach take the short way: from 10 to 350 it moves 20
    // degrees down through 0, not 340 up. The result is then brought back into the -180 to 180
    // range, whatever range the inputs used.
    float result = LinearApproach(UnwrapAngleNear(target, current), current, rate, deltaTime);
    return AngleNormalize180(result);
}

float ProportionalApproach(float target, float current, float rate, float deltaTime)
{
    float gap = target - current;
    // The step shrinks along with the gap, so without this cutoff the value could creep towards
    // target for a long time.
    if (std::fabs(gap) <= 0.001f)
        return target;
    // rate * deltaTime is the share of the gap covered: 2 * 0.25 closes half of it, so a gap of 8
    // gives a step of 4. A share above 1 would overshoot and snaps to target instead.
    float step = gap * rate * deltaTime;
    if (std::fabs(step) > std::fabs(gap))
        return target;
    return current + step;
}

float ProportionalApproachAngle(float target, float current, float rate, float deltaTime)
{
    // The gap must be the short way round before it is scaled, since its size sets the speed as
    // well as the direction.
    float result = ProportionalApproach(UnwrapAngleNear(target, current), current, rate, deltaTime);
    return AngleNormalize180(result);
}
