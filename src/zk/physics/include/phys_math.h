#pragma once
// Vectors, rotations and the small checks and box routines the rigid-body, joint, broad-phase
// and collision code share. Vectors are three floats in a 16-byte slot; rotations and
// placements are rows: the x, y and z axes, and for a transform the origin after them.
#include <cstdint>

struct alignas(16) phys_vec3 {
    float x, y, z, w;

    phys_vec3() = default;
    constexpr phys_vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};
static_assert(sizeof(phys_vec3) == 16);

inline phys_vec3 operator+(const phys_vec3 &a, const phys_vec3 &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline phys_vec3 operator-(const phys_vec3 &a, const phys_vec3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline phys_vec3 operator-(const phys_vec3 &a)
{
    return {-a.x, -a.y, -a.z};
}
inline phys_vec3 operator*(const phys_vec3 &a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float phys_sqr(float v)
{
    return v * v;
}
inline float phys_dot(const phys_vec3 &a, const phys_vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline phys_vec3 phys_cross(const phys_vec3 &a, const phys_vec3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline phys_vec3 phys_vec_min(const phys_vec3 &a, const phys_vec3 &b)
{
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline phys_vec3 phys_vec_max(const phys_vec3 &a, const phys_vec3 &b)
{
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

float Vec3Length(const phys_vec3 &v);

// Rows of a rotation: the images of the x, y and z axes.
struct alignas(16) phys_mat33 {
    phys_vec3 x, y, z;
};

// Axis rows, then the origin.
struct alignas(16) phys_transform {
    phys_mat33 m_axes;
    phys_vec3 m_origin;
};
static_assert(sizeof(phys_transform) == 64);

phys_mat33 phys_mat33_identity();
// The rotation applied to a vector. For a body's axis rows this takes a world vector into the
// body's frame.
phys_vec3 phys_mat33_apply(const phys_mat33 &rotation, const phys_vec3 &v);
// The vector turned by axis rows: x * axes.x + y * axes.y + z * axes.z. For a body's axes this
// takes a vector of the body's frame into world space.
phys_vec3 phys_mat33_transpose_apply(const phys_mat33 &axes, const phys_vec3 &v);
// Each output row is the rotation applied to the matching input row; out may be axes.
void phys_mat33_mul(phys_mat33 *out, const phys_mat33 &rotation, const phys_mat33 &axes);

// Transforms in the row layout. Compose: out's axis rows are b's rows expressed in a's axes,
// and (for the whole transform) out's origin is b's origin placed by a; out may be a or b.
void phys_rotate_compose(phys_mat33 *out, const phys_mat33 &a, const phys_mat33 &b);
void phys_transform_compose(phys_transform *out, const phys_transform &a, const phys_transform &b);
// The three axis rows and the origin, three floats each: the fourth lanes of out stay.
void phys_transform_copy(phys_transform *out, const phys_transform &in);
void phys_transform_identity(phys_transform *out);
// The transform that undoes in; out may be in.
void phys_transform_invert(phys_transform *out, const phys_transform &in);
// A packed 3 x 4 matrix (axis rows, then the origin, three floats each) into the row layout.
void phys_transform_unpack(const float packed[12], phys_transform *out);

// v / |v|; a zero vector is reported ("na > 0.0f") and gives zero.
void phys_normalize(phys_vec3 *out, const phys_vec3 &v);
// A unit vector perpendicular to the unit vector n.
phys_vec3 phys_perpendicular_unit(const phys_vec3 &n);

// Checks that report and return false; they never change their inputs.
bool phys_check_unit(const phys_vec3 &v);
bool phys_check_perpendicular(const phys_vec3 &a, const phys_vec3 &b);
bool phys_check_orthonormal(const phys_mat33 &axes);
// The same tests without a report, for values that come from outside: the text of the first
// failed test, or null when all pass.
const char *phys_unit_failure(const phys_vec3 &v);
const char *phys_perpendicular_failure(const phys_vec3 &a, const phys_vec3 &b);
const char *phys_orthonormal_failure(const phys_mat33 &axes);

// The rotation of angle min(clamp, |w| * t) about w / |w|; false with the identity when |w| < 1e-5.
bool RotationFromAngularVelocity(phys_mat33 *out, const phys_vec3 &w, float t, float clamp);

// The shortest-arc rotation taking the unit vector a onto the unit vector b; the identity when
// |a x b|^2 < 1e-5 (a and b parallel or opposite).
void phys_rotation_between(phys_mat33 *out, const phys_vec3 &a, const phys_vec3 &b);

// The box covering a box moved by t.
void phys_swept_box(const phys_vec3 &mins, const phys_vec3 &maxs, const phys_vec3 &t, phys_vec3 *out_mins,
                    phys_vec3 *out_maxs);
// Half of the larger extent of two boxes per axis, and each box's midpoint kept that far inside
// the union of the two boxes.
void phys_common_half_extent(const phys_vec3 &a_mins, const phys_vec3 &a_maxs, const phys_vec3 &b_mins,
                             const phys_vec3 &b_maxs, phys_vec3 *centre_a, phys_vec3 *centre_b, phys_vec3 *half_extent);
