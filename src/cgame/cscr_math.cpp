#include "cgame/cscr_math.h"

#include <algorithm>
#include <cmath>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_print.h"
#include "universal/com_matrix.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

float Arg(unsigned int index)
{
    return Scr_GetFloat(kInst, index);
}

void VecArg(unsigned int index, vec3_t out)
{
    Scr_GetVector(kInst, index, out);
}

void TwoVectors(vec3_t a, vec3_t b)
{
    VecArg(0, a);
    VecArg(1, b);
}

void ReturnFloat(float value)
{
    Scr_AddFloat(kInst, value);
}

void ReturnVector(const vec3_t v)
{
    Scr_AddVector(kInst, v);
}

float ArcArg()
{
    return std::clamp(Arg(0), -1.0f, 1.0f);
}

float Clamp01(float t)
{
    return std::clamp(t, 0.0f, 1.0f);
}

// The points a and b of a line, d = b - a, w = p - a and t = (w.d) / (d.d); false after the
// error a zero-length line raises.
struct LinePoint {
    vec3_t a, b, dir, ap;
    float t;
};

bool ReadLinePoint(const char *zeroLengthError, LinePoint *line)
{
    vec3_t p;
    TwoVectors(line->a, line->b);
    VecArg(2, p);
    Vec3Sub(line->b, line->a, line->dir);
    const float lengthSq = Vec3LengthSq(line->dir);
    if (lengthSq == 0.0f) {
        Scr_ParamError(kInst, 0, zeroLengthError);
        return false;
    }
    Vec3Sub(p, line->a, line->ap);
    line->t = Vec3Dot(line->ap, line->dir) / lengthSq;
    return true;
}

} // namespace

void CScr_RandomInt()
{
    const int max = Scr_GetInt(kInst, 0);
    if (max <= 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "RandomInt parm: %d  ", max);
        Scr_Error(kInst, "RandomInt parm must be positive integer.\n", false);
        return;
    }
    Scr_AddInt(kInst, RandomIntRange(0, max));
}

void CScr_RandomFloat()
{
    ReturnFloat(RandomFloatRange(0.0f, Arg(0)));
}

void CScr_RandomIntRange()
{
    const int min = Scr_GetInt(kInst, 0);
    const int max = Scr_GetInt(kInst, 1);
    if (min >= max) {
        Com_Printf(CON_CHANNEL_SCRIPT, "RandomIntRange parms: %d %d ", min, max);
        Scr_Error(kInst, "RandomIntRange range must be positive integer.\n", false);
        return;
    }
    Scr_AddInt(kInst, RandomIntRange(min, max));
}

void CScr_RandomFloatRange()
{
    const float min = Arg(0);
    const float max = Arg(1);
    if (max < min) {
        Com_Printf(CON_CHANNEL_SCRIPT, "CScr_RandomFloatRange parms: %g %g ", min, max);
        Scr_Error(kInst, "Scr_RandomFloatRange range must be positive float.\n", false);
        return;
    }
    ReturnFloat(RandomFloatRange(min, max));
}

void CScr_Sin()
{
    ReturnFloat(std::sin(Arg(0) * kDegToRad));
}

void CScr_Cos()
{
    ReturnFloat(std::cos(Arg(0) * kDegToRad));
}

void CScr_Tan()
{
    const float radians = Arg(0) * kDegToRad;
    const float cosine = std::cos(radians);
    if (cosine == 0.0f) {
        Scr_Error(kInst, "divide by 0", false);
        return;
    }
    ReturnFloat(std::sin(radians) / cosine);
}

void CScr_ASin()
{
    ReturnFloat(std::asin(ArcArg()) * kRadToDeg);
}

void CScr_ACos()
{
    ReturnFloat(std::acos(ArcArg()) * kRadToDeg);
}

void CScr_ATan()
{
    ReturnFloat(std::atan(Arg(0)) * kRadToDeg);
}

void CScr_Min()
{
    const float a = Arg(0);
    const float b = Arg(1);
    ReturnFloat(b < a ? b : a);
}

void CScr_Max()
{
    const float a = Arg(0);
    const float b = Arg(1);
    ReturnFloat(b > a ? b : a);
}

void CScr_Floor()
{
    ReturnFloat(std::floor(Arg(0)));
}

void CScr_Ceil()
{
    ReturnFloat(std::ceil(Arg(0)));
}

void CScr_Sqrt()
{
    // A negative argument would give NaN, which no script value may hold.
    ReturnFloat(std::sqrt(std::max(Arg(0), 0.0f)));
}

void CScr_LerpFloat()
{
    const float a = Arg(0);
    const float b = Arg(1);
    ReturnFloat(a + (b - a) * Clamp01(Arg(2)));
}

void CScr_LerpVector()
{
    vec3_t a, b, out;
    TwoVectors(a, b);
    const float t = Clamp01(Arg(2));
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
    ReturnVector(out);
}

void CScr_GetMinBitCountForNum()
{
    const int n = Scr_GetInt(kInst, 0);
    if (n <= 0) {
        Scr_Error(kInst, "GScr_GetMinBitCountForNum: parm must be positive integer.\n", false);
        return;
    }
    Scr_AddInt(kInst, 32 - __builtin_clz(static_cast<unsigned int>(n)));
}

void CScr_VectorFromLineToPoint()
{
    LinePoint line;
    if (!ReadLinePoint("The two points on the line must be different from each other", &line))
        return;
    vec3_t out;
    Vec3Mad(line.ap, -line.t, line.dir, out);
    ReturnVector(out);
}

void CScr_PointOnSegmentNearestToPoint()
{
    LinePoint line;
    if (!ReadLinePoint("Line segment must not have zero length", &line))
        return;
    vec3_t out;
    if (line.t < 0.0f)
        Vec3Copy(line.a, out);
    else if (line.t > 1.0f)
        Vec3Copy(line.b, out);
    else
        Vec3Mad(line.a, line.t, line.dir, out);
    ReturnVector(out);
}

void CScr_Distance()
{
    vec3_t a, b;
    TwoVectors(a, b);
    ReturnFloat(Vec3Distance(a, b));
}

void CScr_Distance2D()
{
    vec3_t a, b;
    TwoVectors(a, b);
    ReturnFloat(std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1])));
}

void CScr_DistanceSquared()
{
    vec3_t a, b;
    TwoVectors(a, b);
    ReturnFloat(Vec3DistanceSq(a, b));
}

void CScr_Length()
{
    vec3_t v;
    VecArg(0, v);
    ReturnFloat(Vec3Length(v));
}

void CScr_LengthSquared()
{
    vec3_t v;
    VecArg(0, v);
    ReturnFloat(Vec3LengthSq(v));
}

void CScr_Closer()
{
    vec3_t reference, a, b;
    VecArg(0, reference);
    VecArg(1, a);
    VecArg(2, b);
    Scr_AddInt(kInst, Vec3DistanceSq(reference, a) < Vec3DistanceSq(reference, b) ? 1 : 0);
}

void CScr_VectorDot()
{
    vec3_t a, b;
    TwoVectors(a, b);
    ReturnFloat(Vec3Dot(a, b));
}

void CScr_VectorCross()
{
    vec3_t a, b, out;
    TwoVectors(a, b);
    Vec3Cross(a, b, out);
    ReturnVector(out);
}

void CScr_VectorNormalize()
{
    vec3_t v, out;
    VecArg(0, v);
    float length = Vec3Length(v);
    if (length == 0.0f)
        length = 1.0f;
    Vec3Scale(v, 1.0f / length, out);
    ReturnVector(out);
}

void CScr_VectorLerp()
{
    vec3_t a, b, out;
    TwoVectors(a, b);
    const float t = Arg(2);
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + t * (b[i] - a[i]);
    ReturnVector(out);
}

void CScr_CombineAngles()
{
    vec3_t a, b, axisA[3], axisB[3], product[3], out;
    TwoVectors(a, b);
    AnglesToAxis(a, axisA);
    AnglesToAxis(b, axisB);
    AxisMultiply(axisB, axisA, product);
    AxisToAngles(product, out);
    ReturnVector(out);
}

void CScr_AbsAngleClamp180()
{
    const float angle = AngleNormalize360(Arg(0));
    ReturnFloat(angle > 180.0f ? 360.0f - angle : angle);
}

void CScr_ForwardRotateAroundUpByAngle()
{
    vec3_t angles, forward, right, up, out;
    VecArg(0, angles);
    const float degrees = Arg(1);
    AnglesToVectors(angles, forward, right, up);
    RotatePointAroundVector(out, up, forward, degrees);
    ReturnVector(out);
}
