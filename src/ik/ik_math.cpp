/*
 * Solves a two-bone limb towards a target and supplies the matrix and quaternion steps around it.
 * Locals in the pre-IK and post-IK arrays become world matrices by walking up the parents, and the
 * results stay in per-pass caches bound to the IKState. The solver reads the top bone's world
 * matrix, finds the bend from the limb lengths and the target distance, and returns new matrices
 * for the top and middle bones. Code that changes a post-IK local must clear the cache from that
 * bone on before the next world lookup, as IK_RotateBone does.
 */
#include "ik/ik_math.h"

#include <cmath>
#include <cstring>

#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// Tolerance of IK_CheckMatrix: an axis row of length 0.998 to 1.002 still counts as unit length.
constexpr float IK_CHECK_EPSILON = 0.002f;
// Quaternion dot product above which IK_LerpMatrix blends linearly; 0.95 is a half angle of about
// 18 degrees, so rotations less than about 36 degrees apart take that path.
constexpr float IK_LERP_SLERP_LIMIT = 0.95f;

bool IK_IsFinite(float f)
{
    return std::isfinite(f);
}

float IK_Dot3(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void IK_SetRow(float row[4], const float *v, float w)
{
    row[0] = v[0];
    row[1] = v[1];
    row[2] = v[2];
    row[3] = w;
}

bool IK_MatrixFinite(const float m[4][4])
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (!IK_IsFinite(m[i][j]))
                return false;
        }
    }
    return true;
}

// Pairs a matrix array with its world cache by pointer identity. An array other than the two bound
// to the state gets null, and its world matrices are then computed anew on each call.
float (*IK_CacheOf(IKState *state, float (*array)[4][4]))[4][4]
{
    if (array == state->matArrayPostIK)
        return state->worldCachePostIK;
    if (array == state->matArrayPreIK)
        return state->worldCachePreIK;
    return nullptr;
}

// A dvar that is not registered counts as off.
bool IK_ParanoidChecks()
{
    const dvar_t *d = g_ikSystem.dvars[IKDVAR_PARANOID_MATRIX_CHECKS];
    return d && Dvar_GetBool(d);
}

// The matrix IK_RotateBone turns: a limb target for the four end bones, else the bone's post-IK local.
float (*IK_RotatedMatrix(IKState *state, int ikBone))[4]
{
    switch (ikBone) {
    case IKBONE_LHAND:
        return state->handTargets[0];
    case IKBONE_RHAND:
        return state->handTargets[1];
    case IKBONE_LFOOT:
        return state->footTargets[0];
    case IKBONE_RFOOT:
        return state->footTargets[1];
    default:
        return state->matArrayPostIK[ikBone];
    }
}

// Turns the three axis rows by r and leaves the translation row alone, so the bone turns about its
// own origin. The product goes through a local buffer because m is both input and output.
void IK_RotateRows(float m[4][4], const float r[3][3])
{
    float rows[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            rows[i][j] = m[i][0] * r[0][j] + m[i][1] * r[1][j] + m[i][2] * r[2][j];
    }
    for (int i = 0; i < 3; ++i)
        IK_SetRow(m[i], rows[i], 0.0f);
}

// Shared solver of legs and arms. It works in world space, and the out matrices are written only
// after a full solve, so a false return leaves them as the caller passed them. A mirrored limb has
// its top matrix flipped before the solve and both results flipped back after it; the two steps
// must stay paired.
bool IK_SolveTwoBone(IKState *state, int chain, const IKJointVars *j, const float *target, float outTop[4][4],
                     float outMiddle[4][4], bool mirror)
{
    const IKLimbChain &c = state->ikSystem->chains[chain];
    if (state->objBone[c.effector] == IK_NO_OBJ_BONE)
        return false;
    float top[4][4];
    IK_GetBoneWorldMatrix(state, c.top, state->matArrayPostIK, top);
    if (mirror)
        IK_MirrorMatrix(top);
    vec3_t t;
    Vec3Copy(target, t);
    const float *p = top[3];
    vec3_t toTarget;
    Vec3Sub(t, p, toTarget);
    float len = Vec3Length(toTarget);
    const float reach = j->UpperLength + j->LowerLength;
    // A target out of reach is pulled in along the same line: with a reach of 20 and a distance of
    // 25 the offset is scaled by 0.8, and the limb points straight at the target.
    if (len > reach) {
        Vec3Scale(toTarget, reach / len, toTarget);
        len = reach;
    }
    vec3_t d;
    Vec3Scale(toTarget, len > 0.0f ? 1.0f / len : 0.0f, d);
    // Law of cosines with its constant parts held in the joint variables: cosA is the angle
    // between the upper bone and the line to the target, cosB that of the lower bone. The zero
    // test avoids a division by zero.
    float cosA = len > 0.0f ? j->upperTerm / len + j->invTwoUpper * len : 1.0f;
    float cosB = len > 0.0f ? j->lowerTerm / len + j->invTwoLower * len : 1.0f;
    // Rounding or a target too close for the two lengths can push a cosine past 1, and the square
    // roots below would then give NaN.
    cosA = std::fmax(-1.0f, std::fmin(1.0f, cosA));
    cosB = std::fmax(-1.0f, std::fmin(1.0f, cosB));
    const float sinA = std::sqrt(1.0f - cosA * cosA);
    const float sinB = std::sqrt(1.0f - cosB * cosB);
    vec3_t pole;
    // IK_BuildTwoBoneMatrices crosses d with this pole, which leaves the part of the top bone's
    // third axis perpendicular to d. The limb therefore keeps bending in about the plane it
    // already had.
    Vec3Cross(top[2], d, pole);
    float solvedTop[4][4], solvedMiddle[4][4];
    IK_BuildTwoBoneMatrices(j->UpperLength, sinA, cosA, sinB, cosB, p, d, pole, solvedTop, solvedMiddle);
    // Bone data of the model and its animations far outside any skeleton can overflow on the way:
    // the solve then ends here, leaving the limb as it was.
    if (!IK_MatrixFinite(solvedTop) || !IK_MatrixFinite(solvedMiddle))
        return false;
    IK_CheckMatrix(solvedTop);
    IK_CheckMatrix(solvedMiddle);
    if (mirror) {
        IK_MirrorMatrix(solvedTop);
        IK_MirrorMatrix(solvedMiddle);
    }
    IK_MatrixCopy(solvedTop, outTop);
    IK_MatrixCopy(solvedMiddle, outMiddle);
    return true;
}

} // namespace

void IK_MatrixIdentity(float out[4][4])
{
    ASSERT(out);
    std::memset(out, 0, 16 * sizeof(float));
    out[0][0] = out[1][1] = out[2][2] = out[3][3] = 1.0f;
}

void IK_MatrixCopy(const float in[4][4], float out[4][4])
{
    std::memcpy(out, in, 16 * sizeof(float));
}

// The scale stretches the axis rows but not the origin. IK_CheckMatrix expects unit rows, so a
// matrix built with a scale other than 1 does not pass it.
void IK_MatrixFromAxisOrigin(float out[4][4], const float *origin, const float axis[3][3], float scale)
{
    for (int i = 0; i < 3; ++i) {
        const vec3_t row = {axis[i][0] * scale, axis[i][1] * scale, axis[i][2] * scale};
        IK_SetRow(out[i], row, 0.0f);
    }
    IK_SetRow(out[3], origin, 1.0f);
}

// Applies the rotation rows and ignores the translation, so it suits directions and offsets. out
// is written while v is still being read, hence the two must differ.
void IK_RotateVector(const float *v, const float m[4][4], float *out)
{
    ASSERT(v != out);
    for (int i = 0; i < 3; ++i)
        out[i] = v[0] * m[0][i] + v[1] * m[1][i] + v[2] * m[2][i];
}

// Dividing by the squared length lets q have any length but zero. For q = (0, 0, 2, 2) lenSq is 8
// and s is 0.25, so row 0 becomes (0, 1, 0), a quarter turn about z.
void IK_QuatToAxis(const float *q, float out[3][3])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float lenSq = x * x + y * y + z * z + w * w;
    ASSERT(lenSq > 0.0f);
    const float s = 2.0f / lenSq;
    const float rows[3][3] = {
        {1.0f - s * (y * y + z * z), s * (x * y + z * w), s * (x * z - y * w)},
        {s * (x * y - z * w), 1.0f - s * (x * x + z * z), s * (y * z + x * w)},
        {s * (x * z + y * w), s * (y * z - x * w), 1.0f - s * (x * x + y * y)},
    };
    std::memcpy(out, rows, sizeof(rows));
}

void IK_QuatTransToMatrix(const float *q, const float *t, float out[4][4])
{
    for (int i = 0; i < 4; ++i)
        ASSERT(!std::isnan(q[i]));
    float axis[3][3];
    IK_QuatToAxis(q, axis);
    IK_MatrixFromAxisOrigin(out, t, axis, 1.0f);
}

// Each candidate is the unit quaternion times four times one of its own components: w, z, x, then
// y. A candidate whose component is near zero is mostly rounding error, so the first one of
// sufficient size is taken. m must be a pure rotation.
void IK_MatrixToQuatCandidate(const float m[3][3], float *out)
{
    const float candidates[4][4] = {
        {m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0], m[0][0] + m[1][1] + m[2][2] + 1.0f},
        {m[0][2] + m[2][0], m[2][1] + m[1][2], m[2][2] - m[1][1] - m[0][0] + 1.0f, m[0][1] - m[1][0]},
        {m[0][0] - m[1][1] - m[2][2] + 1.0f, m[0][1] + m[1][0], m[0][2] + m[2][0], m[1][2] - m[2][1]},
        {m[0][1] + m[1][0], m[1][1] - m[0][0] - m[2][2] + 1.0f, m[1][2] + m[2][1], m[2][0] - m[0][2]},
    };
    for (int i = 0; i < 4; ++i) {
        const float *c = candidates[i];
        const float sizeSq = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3];
        // The squared size is 16 times the squared component, so 1 means a component of at least
        // 0.25; a unit quaternion has one of 0.5 or more. A half turn about z gives candidate 0 a
        // size of 0, and candidate 1 = (0, 0, 4, 0) is used.
        if (sizeSq >= 1.0f || i == 3) {
            ASSERT_MSG(sizeSq >= 1.0f, "(testSizeSq) = %g", static_cast<double>(sizeSq));
            ASSERT(sizeSq != 0.0f);
            std::memcpy(out, c, 4 * sizeof(float));
            return;
        }
    }
}

void IK_MatrixToQuat(const float m[3][3], float *out)
{
    float c[4];
    IK_MatrixToQuatCandidate(m, c);
    const float sizeSq = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3];
    const float inv = sizeSq > 0.0f ? 1.0f / std::sqrt(sizeSq) : 0.0f;
    for (int i = 0; i < 4; ++i)
        out[i] = c[i] * inv;
}

void IK_MatrixToQuatTrans(const float m[4][4], float *quat, float *trans)
{
    const float rot[3][3] = {{m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}};
    IK_MatrixToQuat(rot, quat);
    Vec3Copy(m[3], trans);
}

// Negating two rows is a half turn about the third axis, so the matrix stays a proper rotation.
// Doing it twice restores the input, which the solver relies on.
void IK_MirrorMatrix(float m[4][4])
{
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = -m[i][j];
    }
}

void IK_CheckMatrix(const float m[4][4])
{
    if (!IK_ParanoidChecks())
        return;
    ASSERT_MSG(IK_MatrixFinite(m), "(IK_MatrixIsValid( mat ))");
    for (int i = 0; i < 3; ++i) {
        ASSERT_MSG(m[i][3] == 0.0f, "mat[%i][3] == %f", i, static_cast<double>(m[i][3]));
        const float len = std::sqrt(IK_Dot3(m[i], m[i]));
        ASSERT_MSG(std::fabs(len - 1.0f) <= IK_CHECK_EPSILON, "len == %f", static_cast<double>(len));
    }
    ASSERT_MSG(std::fabs(m[3][3] - 1.0f) <= IK_CHECK_EPSILON, "mat[3][3] == %f", static_cast<double>(m[3][3]));
    for (int i = 0; i < 3; ++i) {
        // The pairs 0-1, 1-2 and 2-0 cover the three axes.
        const float dot = IK_Dot3(m[i], m[(i + 1) % 3]);
        ASSERT_MSG(std::fabs(dot) < IK_CHECK_EPSILON, "dot == %f", static_cast<double>(dot));
    }
}

void IK_MatrixMultiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    ASSERT(a != out && b != out);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    }
}

// The dot products multiply by the transpose of b's axes, which equals the inverse only while
// those rows are unit length and perpendicular. With a at (5, 0, 0), b at (2, 0, 0) and b's rows
// (0, 1, 0), (-1, 0, 0), (0, 0, 1), the translation becomes (0, -3, 0). The result is built
// locally, so out may be a or b.
void IK_MatrixRelative(const float a[4][4], const float b[4][4], float out[4][4])
{
    float r[4][4];
    for (int i = 0; i < 3; ++i) {
        const vec3_t row = {IK_Dot3(a[i], b[0]), IK_Dot3(a[i], b[1]), IK_Dot3(a[i], b[2])};
        IK_SetRow(r[i], row, 0.0f);
    }
    vec3_t offset;
    Vec3Sub(a[3], b[3], offset);
    const vec3_t t = {IK_Dot3(offset, b[0]), IK_Dot3(offset, b[1]), IK_Dot3(offset, b[2])};
    IK_SetRow(r[3], t, 1.0f);
    IK_MatrixCopy(r, out);
}

// Multiplies the local by the parent's world matrix, recursing until a bone has no parent. With a
// cache, ancestors are stored on the way too, so later siblings stop early.
void IK_GetBoneWorldMatrix(IKState *state, int ikBone, float (*array)[4][4], float out[4][4])
{
    float(*cache)[4][4] = IK_CacheOf(state, array);
    // Element [3][3] doubles as the filled flag: a finished world matrix has 1 there, a cleared
    // entry 0.
    if (cache && cache[ikBone][3][3] != 0.0f) {
        IK_CheckMatrix(cache[ikBone]);
        IK_MatrixCopy(cache[ikBone], out);
        return;
    }
    const int parent = state->ikSystem->parents[ikBone];
    float world[4][4];
    if (parent < 0) {
        IK_MatrixCopy(array[ikBone], world);
    } else {
        float parentWorld[4][4];
        IK_GetBoneWorldMatrix(state, parent, array, parentWorld);
        IK_MatrixMultiply(array[ikBone], parentWorld, world);
    }
    if (cache) {
        IK_MatrixCopy(world, cache[ikBone]);
        if (array == state->matArrayPostIK)
            state->postIKCacheValid = 1;
    }
    IK_MatrixCopy(world, out);
}

// Clears by index, not by walking the hierarchy: it also drops unrelated later bones, and it is
// complete only while children have higher indices than their parents. The pre-IK cache is left
// alone.
void IK_InvalidateWorldCache(IKState *state, int ikBone)
{
    if (!state->worldCachePostIK)
        return;
    for (int i = ikBone; i < IKBONE_COUNT; ++i)
        state->worldCachePostIK[i][3][3] = 0.0f;
}

// Returns a at t = 0 and b at t = 1, blending rotation and translation separately. Going through
// unit quaternions drops scale. Both inputs are read in full before out is written.
void IK_LerpMatrix(const float a[4][4], const float b[4][4], float t, float out[4][4])
{
    float qa[4], qb[4], ta[3], tb[3];
    IK_MatrixToQuatTrans(a, qa, ta);
    IK_MatrixToQuatTrans(b, qb, tb);
    float d = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    float sign = 1.0f;
    // q and -q are the same rotation; flipping the sign takes the shorter way round.
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    float wa = 1.0f - t;
    float wb = t;
    // Near-equal rotations would divide by a sine close to zero, so they keep the linear weights,
    // and the normalisation below restores unit length.
    if (d <= IK_LERP_SLERP_LIMIT) {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    float q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = wa * qa[i] + sign * wb * qb[i];
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (len != 0.0f) {
        for (float &c : q)
            c /= len;
    } else {
        q[3] = 1.0f;
    }
    float axis[3][3];
    IK_QuatToAxis(q, axis);
    vec3_t trans;
    for (int i = 0; i < 3; ++i)
        trans[i] = ta[i] + (tb[i] - ta[i]) * t;
    IK_MatrixFromAxisOrigin(out, trans, axis, 1.0f);
}

// Mode 0 turns an ordinary bone about the model's axes: its world matrix is rotated, then taken
// back into the parent's frame. Other modes, and the limb targets in any mode, are turned directly
// in the axes their matrix is stored in.
void IK_RotateBone(IKState *state, int ikBone, const float *angles, int mode)
{
    if (!IK_IsBoneAnimated(state, ikBone))
        return;
    // Skips turns whose angle vector is shorter than about 0.32: (0.2, 0.2, 0) sums to 0.08 and is
    // ignored, (0.3, 0.2, 0) sums to 0.13 and is applied.
    if (angles[0] * angles[0] + angles[1] * angles[1] + angles[2] * angles[2] < 0.1f)
        return;
    vec3_t r[3];
    AnglesToAxis(angles, r);
    float(*m)[4] = IK_RotatedMatrix(state, ikBone);
    const bool target = m != state->matArrayPostIK[ikBone];
    if (mode == 0 && !target) {
        float world[4][4];
        IK_GetBoneWorldMatrix(state, ikBone, state->matArrayPostIK, world);
        IK_RotateRows(world, r);
        const int parent = state->ikSystem->parents[ikBone];
        if (parent >= 0) {
            float parentWorld[4][4];
            IK_GetBoneWorldMatrix(state, parent, state->matArrayPostIK, parentWorld);
            IK_MatrixRelative(world, parentWorld, m);
        } else {
            IK_MatrixCopy(world, m);
        }
    } else {
        IK_RotateRows(m, r);
    }
    // Must follow the write to m, or this bone and its children would keep world matrices from
    // before the turn.
    IK_InvalidateWorldCache(state, ikBone);
    state->appliedMask |= 1u << ikBone;
}

// Builds both bones in the plane of dir and b, with n as their common third axis. The upper bone
// leans from dir towards b by angle A and the lower bone leans back by angle B. dir must be unit
// length.
void IK_BuildTwoBoneMatrices(float upper, float sinA, float cosA, float sinB, float cosB, const float *top,
                             const float *dir, const float *pole, float outTop[4][4], float outMiddle[4][4])
{
    vec3_t n;
    Vec3Cross(dir, pole, n);
    // A pole that is zero or parallel to dir gives no usable normal, so a fixed one replaces it
    // instead of normalising a vector near zero.
    if (Vec3Length(n) < 0.01f)
        Vec3Set(n, 0.0f, 0.0f, 1.0f);
    else
        Vec3Normalize(n);
    vec3_t b;
    Vec3Cross(n, dir, b);
    float frame[4][4];
    IK_SetRow(frame[0], dir, 0.0f);
    IK_SetRow(frame[1], b, 0.0f);
    IK_SetRow(frame[2], n, 0.0f);
    IK_SetRow(frame[3], top, 1.0f);
    IK_CheckMatrix(frame);
    vec3_t row;
    for (int i = 0; i < 3; ++i)
        row[i] = cosA * dir[i] + sinA * b[i];
    IK_SetRow(outTop[0], row, 0.0f);
    vec3_t middle;
    // The joint lies at the end of the upper bone: with upper = 10, cosA = 0.5 and sinA = 0.866 it
    // is 5 along dir and 8.66 along b from the top.
    Vec3Mad(top, upper, row, middle);
    for (int i = 0; i < 3; ++i)
        row[i] = -sinA * dir[i] + cosA * b[i];
    IK_SetRow(outTop[1], row, 0.0f);
    IK_SetRow(outTop[2], n, 0.0f);
    IK_SetRow(outTop[3], top, 1.0f);
    for (int i = 0; i < 3; ++i)
        row[i] = cosB * dir[i] - sinB * b[i];
    IK_SetRow(outMiddle[0], row, 0.0f);
    for (int i = 0; i < 3; ++i)
        row[i] = sinB * dir[i] + cosB * b[i];
    IK_SetRow(outMiddle[1], row, 0.0f);
    IK_SetRow(outMiddle[2], n, 0.0f);
    IK_SetRow(outMiddle[3], middle, 1.0f);
}

bool IK_SolveTwoBoneLeg(IKState *state, int chain, const IKJointVars *joints, const float *target,
                        float outTop[4][4], float outMiddle[4][4], bool mirror)
{
    return IK_SolveTwoBone(state, chain, joints, target, outTop, outMiddle, mirror);
}

bool IK_SolveTwoBoneArm(IKState *state, int chain, const IKJointVars *joints, const float *target,
                        float outTop[4][4], float outMiddle[4][4], bool mirror)
{
    return IK_SolveTwoBone(state, chain, joints, target, outTop, outMiddle, mirror);
}

void phys_relative_placement(phys_transform *out, const phys_transform &P, const phys_transform &Q)
{
    // The copy of P and the offset are taken before out is written, because out may be P.
    const phys_transform frame = P;
    const phys_vec3 offset = Q.m_origin - frame.m_origin;
    phys_mat33_mul(&out->m_axes, frame.m_axes, Q.m_axes);
    out->m_origin = phys_mat33_apply(frame.m_axes, offset);
}
