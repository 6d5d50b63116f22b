#include "game/g_scr_main.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_dobj.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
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

void ReturnFloat(float value)
{
    Scr_AddFloat(kInst, value);
}

void ReturnVector(const vec3_t value)
{
    Scr_AddVector(kInst, value);
}

float Clamp01(float t)
{
    if (t <= 0.0f)
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    return t;
}

// The two vector arguments 0 and 1.
void TwoVectors(vec3_t a, vec3_t b)
{
    VecArg(0, a);
    VecArg(1, b);
}

// An arc function's argument in [-1, 1]; outside it the script error names the value.
float ArcArg()
{
    const float x = Arg(0);
    if (x < -1.0f || x > 1.0f)
        Scr_Errorf(kInst, "%g out of range", x);
    return x;
}

// A profiling event around one plain computation.
struct NamedEvent {
    explicit NamedEvent(const char *name) { PIXBeginNamedEvent(0, name); }
    ~NamedEvent() { PIXEndNamedEvent(); }
    NamedEvent(const NamedEvent &) = delete;
    NamedEvent &operator=(const NamedEvent &) = delete;
};

} // namespace

void GScr_RandomInt()
{
    const int max = Scr_GetInt(kInst, 0);
    if (max <= 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "RandomInt parm: %d  ", max);
        Scr_Error(kInst, "RandomInt parm must be positive integer.\n", false);
    }
    Scr_AddInt(kInst, G_RandomIntRange(0, max));
}

void GScr_RandomFloat()
{
    ReturnFloat(G_RandomFloatRange(0.0f, Arg(0)));
}

void GScr_RandomIntRange()
{
    const int min = Scr_GetInt(kInst, 0);
    const int max = Scr_GetInt(kInst, 1);
    if (min >= max) {
        Com_Printf(CON_CHANNEL_SCRIPT, "RandomIntRange parms: %d %d ", min, max);
        Scr_Error(kInst, "RandomIntRange's second parameter must be greater than the first.\n", false);
    }
    Scr_AddInt(kInst, G_RandomIntRange(min, max));
}

void GScr_RandomFloatRange()
{
    const float min = Arg(0);
    const float max = Arg(1);
    if (max <= min) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Scr_RandomFloatRange parms: %f %f ", min, max);
        Scr_Error(kInst, "Scr_RandomFloatRange's second parameter must be greater than the first.\n", false);
    }
    ReturnFloat(G_RandomFloatRange(min, max));
}

void GScr_Log()
{
    ReturnFloat(std::log(Arg(0)));
}

void GScr_Sin()
{
    ReturnFloat(std::sin(Arg(0) * kDegToRad));
}

void GScr_Cos()
{
    ReturnFloat(std::cos(Arg(0) * kDegToRad));
}

// The angle in radians is rounded to single precision first, so 90 degrees does not give an
// exact zero cosine.
void GScr_Tan()
{
    const float radians = Arg(0) * kDegToRad;
    const float cosine = std::cos(radians);
    if (cosine == 0.0f)
        Scr_Error(kInst, "divide by 0", false);
    ReturnFloat(std::sin(radians) / cosine);
}

void GScr_ASin()
{
    ReturnFloat(std::asin(ArcArg()) * kRadToDeg);
}

void GScr_ACos()
{
    ReturnFloat(std::acos(ArcArg()) * kRadToDeg);
}

void GScr_ATan()
{
    ReturnFloat(std::atan(Arg(0)) * kRadToDeg);
}

void GScr_Min()
{
    const float a = Arg(0);
    const float b = Arg(1);
    ReturnFloat(b < a ? b : a);
}

void GScr_Max()
{
    const float a = Arg(0);
    const float b = Arg(1);
    ReturnFloat(b > a ? b : a);
}

void GScr_Floor()
{
    ReturnFloat(std::floor(Arg(0)));
}

void GScr_Ceil()
{
    ReturnFloat(std::ceil(Arg(0)));
}

void GScr_Sqrt()
{
    ReturnFloat(std::sqrt(Arg(0)));
}

void GScr_Pow()
{
    ReturnFloat(std::pow(Arg(0), Arg(1)));
}

void GScr_LerpFloat()
{
    const float a = Arg(0);
    const float b = Arg(1);
    ReturnFloat(a + (b - a) * Clamp01(Arg(2)));
}

void GScr_LerpVector()
{
    vec3_t a, b, out;
    TwoVectors(a, b);
    const float t = Clamp01(Arg(2));
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
    ReturnVector(out);
}

void GScr_DiffTrack()
{
    const float value = Arg(0);
    ReturnFloat(ProportionalApproach(Arg(1), value, Arg(2), Arg(3)));
}

void GScr_DiffTrackAngle()
{
    const float angle = Arg(0);
    ReturnFloat(ProportionalApproachAngle(Arg(1), angle, Arg(2), Arg(3)));
}

void GScr_GetMinBitCountForNum()
{
    const int n = Scr_GetInt(kInst, 0);
    if (n <= 0)
        Scr_Error(kInst, "GScr_GetMinBitCountForNum: parm must be positive integer.\n", false);
    Scr_AddInt(kInst, static_cast<int>(std::bit_width(static_cast<uint32_t>(n))));
}

namespace {

// The line or segment a to b and the point p of arguments 0 to 2: the direction b - a, p - a,
// and the position of p's projection along the direction (0 at a, 1 at b).
struct LinePoint {
    vec3_t a, b, dir, ap;
    float t;
};

LinePoint ReadLinePoint(const char *zeroLengthError)
{
    LinePoint line;
    vec3_t p;
    TwoVectors(line.a, line.b);
    VecArg(2, p);
    Vec3Sub(line.b, line.a, line.dir);
    const float lengthSq = Vec3LengthSq(line.dir);
    if (lengthSq == 0.0f)
        Scr_ParamError(kInst, 0, zeroLengthError);
    Vec3Sub(p, line.a, line.ap);
    line.t = Vec3Dot(line.ap, line.dir) / lengthSq;
    return line;
}

} // namespace

void GScr_VectorFromLineToPoint()
{
    const LinePoint line = ReadLinePoint("The two points on the line must be different from each other");
    vec3_t out;
    Vec3Mad(line.ap, -line.t, line.dir, out);
    ReturnVector(out);
}

void GScr_PointOnSegmentNearestToPoint()
{
    const LinePoint line = ReadLinePoint("Line segment must not have zero length");
    vec3_t out;
    if (line.t < 0.0f)
        Vec3Copy(line.a, out);
    else if (line.t > 1.0f)
        Vec3Copy(line.b, out);
    else
        Vec3Mad(line.a, line.t, line.dir, out);
    ReturnVector(out);
}

void GScr_Distance()
{
    const NamedEvent event("Distance");
    vec3_t a, b;
    TwoVectors(a, b);
    ReturnFloat(Vec3Distance(a, b));
}

namespace {

float Distance2DSquared()
{
    vec3_t a, b;
    TwoVectors(a, b);
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    return dx * dx + dy * dy;
}

} // namespace

void GScr_Distance2D()
{
    const NamedEvent event("Distance2D");
    ReturnFloat(std::sqrt(Distance2DSquared()));
}

void GScr_Distance2DSquared()
{
    ReturnFloat(Distance2DSquared());
}

void GScr_DistanceSquared()
{
    vec3_t a, b;
    TwoVectors(a, b);
    ReturnFloat(Vec3DistanceSq(a, b));
}

void GScr_Length()
{
    vec3_t v;
    VecArg(0, v);
    ReturnFloat(Vec3Length(v));
}

void GScr_LengthSquared()
{
    vec3_t v;
    VecArg(0, v);
    ReturnFloat(Vec3LengthSq(v));
}

void GScr_Closer()
{
    vec3_t reference, a, b;
    VecArg(0, reference);
    VecArg(1, a);
    VecArg(2, b);
    Scr_AddInt(kInst, Vec3DistanceSq(reference, a) < Vec3DistanceSq(reference, b) ? 1 : 0);
}

void GScr_VectorDot()
{
    const NamedEvent event("VectorDot");
    vec3_t a, b;
    TwoVectors(a, b);
    ReturnFloat(Vec3Dot(a, b));
}

void GScr_VectorCross()
{
    const NamedEvent event("VectorCross");
    vec3_t a, b, out;
    TwoVectors(a, b);
    Vec3Cross(a, b, out);
    ReturnVector(out);
}

void GScr_VectorNormalize()
{
    const NamedEvent event("VectorNormalize");
    vec3_t v, out;
    VecArg(0, v);
    float length = Vec3Length(v);
    if (length == 0.0f)
        length = 1.0f;
    Vec3Scale(v, 1.0f / length, out);
    ReturnVector(out);
}

void GScr_VectorLerp()
{
    vec3_t a, b, out;
    TwoVectors(a, b);
    const float t = Arg(2);
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + t * (b[i] - a[i]);
    ReturnVector(out);
}

void GScr_CombineAngles()
{
    vec3_t a, b, axisA[3], axisB[3], product[3], out;
    TwoVectors(a, b);
    AnglesToAxis(a, axisA);
    AnglesToAxis(b, axisB);
    AxisMultiply(axisB, axisA, product);
    AxisToAngles(product, out);
    ReturnVector(out);
}

void GScr_AbsAngleClamp180()
{
    const float angle = AngleNormalize360(Arg(0));
    ReturnFloat(angle > 180.0f ? 360.0f - angle : angle);
}

void GScr_AbsAngleClamp360()
{
    ReturnFloat(AngleNormalize360(Arg(0)));
}

// The shorter way round from one angle to the other; the result is not wrapped.
void GScr_AngleLerp()
{
    const float from = Arg(0);
    const float to = Arg(1);
    const float fraction = Arg(2);
    float turns = (to - from) * 0.0027777778f;
    turns -= std::floor(turns + 0.5f);
    ReturnFloat(from + turns * 360.0f * fraction);
}

void GScr_RotatePoint()
{
    vec3_t point, angles, axis[3], out;
    vec4_t quat;
    VecArg(0, point);
    VecArg(1, angles);
    AnglesToQuat(angles, quat);
    QuatToAxis(quat, axis);
    for (int i = 0; i < 3; ++i)
        out[i] = point[0] * axis[0][i] + point[1] * axis[1][i] + point[2] * axis[2][i];
    ReturnVector(out);
}

// Every client fades its sound to the level over the time (seconds, sent as whole milliseconds).
void GScr_SoundFade()
{
    const float fadeLevel = Scr_GetFloat(kInst, 0);
    const int fadeMs = Scr_GetNumParam(kInst) > 1 ? Scr_GetMsec(kInst, 1) : 0;
    SV_SendGameCommandToClient(-1, SV_CMD_RELIABLE, va("%c %f %i\n", 'b', fadeLevel, fadeMs));
}
