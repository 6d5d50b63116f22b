// The number and vector builtins both script instances share: each takes its arguments from
// and returns its value to the instance it is instantiated for. A builtin that raises a script
// error returns at once, pushing nothing.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace scr_math {

inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.295776f;

template <scriptInstance_t Inst> float Arg(unsigned int index)
{
    return Scr_GetFloat(Inst, index);
}

template <scriptInstance_t Inst> void VecArg(unsigned int index, vec3_t out)
{
    Scr_GetVector(Inst, index, out);
}

template <scriptInstance_t Inst> void TwoVectors(vec3_t a, vec3_t b)
{
    VecArg<Inst>(0, a);
    VecArg<Inst>(1, b);
}

// The line or segment a to b and the point p of arguments 0 to 2: the direction b - a, p - a,
// and the position of p's projection along the direction (0 at a, 1 at b); false after the
// error a zero-length line raises.
struct LinePoint {
    vec3_t a, b, dir, ap;
    float t;
};

// Callers must return at once on false: t and ap are not set then, and the error is already
// raised.
template <scriptInstance_t Inst> bool ReadLinePoint(const char *zeroLengthError, LinePoint *line)
{
    vec3_t p;
    TwoVectors<Inst>(line->a, line->b);
    VecArg<Inst>(2, p);
    Vec3Sub(line->b, line->a, line->dir);
    const float lengthSq = Vec3LengthSq(line->dir);
    // Guards the division below. It is an exact test, so very short but nonzero lines are
    // accepted.
    if (lengthSq == 0.0f) {
        Scr_ParamError(Inst, 0, zeroLengthError);
        return false;
    }
    Vec3Sub(p, line->a, line->ap);
    // For a = (0, 0, 0), b = (10, 0, 0) and p = (5, 3, 0) this is 50 / 100 = 0.5. Values below 0
    // or above 1 mean the projection lies outside the segment.
    line->t = Vec3Dot(line->ap, line->dir) / lengthSq;
    return true;
}

// Script angles are in degrees: an argument of 30 gives about 0.5.
template <scriptInstance_t Inst> void Sin()
{
    Scr_AddFloat(Inst, std::sin(Arg<Inst>(0) * kDegToRad));
}

template <scriptInstance_t Inst> void Cos()
{
    Scr_AddFloat(Inst, std::cos(Arg<Inst>(0) * kDegToRad));
}

// The angle in radians is rounded to single precision first, so 90 degrees does not give an
// exact zero cosine.
template <scriptInstance_t Inst> void Tan()
{
    const float radians = Arg<Inst>(0) * kDegToRad;
    const float cosine = std::cos(radians);
    // Catches only an exact zero; near 90 degrees the result is a very large finite number instead
    // of an error.
    if (cosine == 0.0f) {
        Scr_Error(Inst, "divide by 0", false);
        return;
    }
    Scr_AddFloat(Inst, std::sin(radians) / cosine);
}

// The result is in degrees from -90 to 90; an argument of 1 gives about 45.
template <scriptInstance_t Inst> void ATan()
{
    Scr_AddFloat(Inst, std::atan(Arg<Inst>(0)) * kRadToDeg);
}

// The result is pushed as a float, and equal arguments give the first one.
template <scriptInstance_t Inst> void Min()
{
    const float a = Arg<Inst>(0);
    const float b = Arg<Inst>(1);
    Scr_AddFloat(Inst, b < a ? b : a);
}

template <scriptInstance_t Inst> void Max()
{
    const float a = Arg<Inst>(0);
    const float b = Arg<Inst>(1);
    Scr_AddFloat(Inst, b > a ? b : a);
}

// Rounds toward negative infinity and still pushes a float: -1.5 gives -2, where Ceil gives -1.
template <scriptInstance_t Inst> void Floor()
{
    Scr_AddFloat(Inst, std::floor(Arg<Inst>(0)));
}

template <scriptInstance_t Inst> void Ceil()
{
    Scr_AddFloat(Inst, std::ceil(Arg<Inst>(0)));
}

// A negative argument would give NaN, which no script value may hold.
template <scriptInstance_t Inst> void Sqrt()
{
    Scr_AddFloat(Inst, std::sqrt(std::max(Arg<Inst>(0), 0.0f)));
}

template <scriptInstance_t Inst> void LerpFloat()
{
    const float a = Arg<Inst>(0);
    const float b = Arg<Inst>(1);
    // The fraction is clamped, so the result stays between the two ends: from 10 to 20, a fraction
    // of 1.5 gives 20.
    Scr_AddFloat(Inst, a + (b - a) * Clamp01(Arg<Inst>(2)));
}

template <scriptInstance_t Inst> void LerpVector()
{
    vec3_t a, b, out;
    TwoVectors<Inst>(a, b);
    const float t = Clamp01(Arg<Inst>(2));
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
    Scr_AddVector(Inst, out);
}

template <scriptInstance_t Inst> void GetMinBitCountForNum()
{
    const int n = Scr_GetInt(Inst, 0);
    // Zero is refused along with negatives; a negative value would otherwise become a huge
    // unsigned one below.
    if (n <= 0) {
        Scr_Error(Inst, "GScr_GetMinBitCountForNum: parm must be positive integer.\n", false);
        return;
    }
    // The position of the highest set bit, counted from 1: 1 gives 1, 7 gives 3 and 8 gives 4.
    Scr_AddInt(Inst, static_cast<int>(std::bit_width(static_cast<uint32_t>(n))));
}

template <scriptInstance_t Inst> void VectorFromLineToPoint()
{
    LinePoint line;
    if (!ReadLinePoint<Inst>("The two points on the line must be different from each other", &line))
        return;
    vec3_t out;
    // Takes the part along the line away from p - a, which leaves the perpendicular from the line
    // to the point. With p = (5, 3, 0) and the line from the origin to (10, 0, 0) that is (0, 3,
    // 0). t is not clamped, as the line has no ends here.
    Vec3Mad(line.ap, -line.t, line.dir, out);
    Scr_AddVector(Inst, out);
}

template <scriptInstance_t Inst> void PointOnSegmentNearestToPoint()
{
    LinePoint line;
    if (!ReadLinePoint<Inst>("Line segment must not have zero length", &line))
        return;
    vec3_t out;
    // Outside the segment the nearest point is an end, copied exactly. On the segment from the
    // origin to (10, 0, 0), p = (15, 3, 0) has t = 1.5 and gives (10, 0, 0).
    if (line.t < 0.0f)
        Vec3Copy(line.a, out);
    else if (line.t > 1.0f)
        Vec3Copy(line.b, out);
    else
        Vec3Mad(line.a, line.t, line.dir, out);
    Scr_AddVector(Inst, out);
}

template <scriptInstance_t Inst> void Distance()
{
    vec3_t a, b;
    TwoVectors<Inst>(a, b);
    Scr_AddFloat(Inst, Vec3Distance(a, b));
}

// Returns its value instead of pushing it, so that Distance2D can take the root first; a caller
// that wants the square has to push it. The third component is ignored: (0, 0, 0) and (3, 4, 100)
// give 25.
template <scriptInstance_t Inst> float Distance2DSquared()
{
    vec3_t a, b;
    TwoVectors<Inst>(a, b);
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    return dx * dx + dy * dy;
}

template <scriptInstance_t Inst> void Distance2D()
{
    Scr_AddFloat(Inst, std::sqrt(Distance2DSquared<Inst>()));
}

template <scriptInstance_t Inst> void DistanceSquared()
{
    vec3_t a, b;
    TwoVectors<Inst>(a, b);
    Scr_AddFloat(Inst, Vec3DistanceSq(a, b));
}

template <scriptInstance_t Inst> void Length()
{
    vec3_t v;
    VecArg<Inst>(0, v);
    Scr_AddFloat(Inst, Vec3Length(v));
}

template <scriptInstance_t Inst> void LengthSquared()
{
    vec3_t v;
    VecArg<Inst>(0, v);
    Scr_AddFloat(Inst, Vec3LengthSq(v));
}

template <scriptInstance_t Inst> void Closer()
{
    vec3_t reference, a, b;
    VecArg<Inst>(0, reference);
    VecArg<Inst>(1, a);
    VecArg<Inst>(2, b);
    // Squared distances order the same way as distances, so no root is needed. A tie gives 0, as
    // the first point must be strictly closer.
    Scr_AddInt(Inst, Vec3DistanceSq(reference, a) < Vec3DistanceSq(reference, b) ? 1 : 0);
}

template <scriptInstance_t Inst> void VectorDot()
{
    vec3_t a, b;
    TwoVectors<Inst>(a, b);
    Scr_AddFloat(Inst, Vec3Dot(a, b));
}

// The argument order matters: swapping the two vectors flips the sign of the result.
template <scriptInstance_t Inst> void VectorCross()
{
    vec3_t a, b, out;
    TwoVectors<Inst>(a, b);
    Vec3Cross(a, b, out);
    Scr_AddVector(Inst, out);
}

// A zero vector stays zero.
template <scriptInstance_t Inst> void VectorNormalize()
{
    vec3_t v, out;
    VecArg<Inst>(0, v);
    float length = Vec3Length(v);
    // Dividing by 1 avoids a division by zero, which would turn the components into NaN.
    if (length == 0.0f)
        length = 1.0f;
    Vec3Scale(v, 1.0f / length, out);
    Scr_AddVector(Inst, out);
}

template <scriptInstance_t Inst> void VectorLerp()
{
    vec3_t a, b, out;
    TwoVectors<Inst>(a, b);
    // Not clamped, unlike LerpVector: from the origin to (10, 0, 0), a fraction of 1.5 gives (15,
    // 0, 0).
    const float t = Arg<Inst>(2);
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + t * (b[i] - a[i]);
    Scr_AddVector(Inst, out);
}

template <scriptInstance_t Inst> void CombineAngles()
{
    vec3_t a, b, axisA[3], axisB[3], product[3], out;
    TwoVectors<Inst>(a, b);
    AnglesToAxis(a, axisA);
    AnglesToAxis(b, axisB);
    // Angles cannot simply be added per component, so both become rotation matrices. The product
    // depends on the order, and swapping the arguments generally gives different angles.
    AxisMultiply(axisB, axisA, product);
    AxisToAngles(product, out);
    Scr_AddVector(Inst, out);
}

template <scriptInstance_t Inst> void AbsAngleClamp180()
{
    const float angle = AngleNormalize360(Arg<Inst>(0));
    // Folds the upper half of the circle back, giving the size of the turn from 0 to 180: 270
    // gives 90, and -90 is normalized to 270 first and gives 90 too.
    Scr_AddFloat(Inst, angle > 180.0f ? 360.0f - angle : angle);
}

} // namespace scr_math
