/*
 * Implements the number and vector builtins of the client script instance: each reads its
 * arguments by index and hands its result back to the script system. Many forward to the scr_math
 * templates, instantiated for the client instance, while the random, arc sine, arc cosine and
 * rotation functions work here through small argument and return helpers. A refused random range
 * prints the offending values, raises a script error and returns without a result.
 */
#include "cgame/cscr_math.h"

#include <algorithm>
#include <cmath>

#include "cgame/cscr_entities.h"
#include "clientscript/scr_math_builtins.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_print.h"
#include "universal/com_matrix.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
using scr_math::kRadToDeg;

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

void ReturnVector(const vec3_t v)
{
    Scr_AddVector(kInst, v);
}

// Rounding can push a computed sine or cosine just past 1, where asin and acos give NaN. Clamping
// makes 1.0001 count as 1, so CScr_ASin returns 90 degrees.
float ArcArg()
{
    return std::clamp(Arg(0), -1.0f, 1.0f);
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
    // Equal bounds are refused here, unlike in CScr_RandomFloatRange: (5, 5) is an error for
    // integers but passes for floats.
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
    scr_math::Sin<kInst>();
}

void CScr_Cos()
{
    scr_math::Cos<kInst>();
}

void CScr_Tan()
{
    scr_math::Tan<kInst>();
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
    scr_math::ATan<kInst>();
}

void CScr_Min()
{
    scr_math::Min<kInst>();
}

void CScr_Max()
{
    scr_math::Max<kInst>();
}

void CScr_Floor()
{
    scr_math::Floor<kInst>();
}

void CScr_Ceil()
{
    scr_math::Ceil<kInst>();
}

void CScr_Sqrt()
{
    scr_math::Sqrt<kInst>();
}

void CScr_LerpFloat()
{
    scr_math::LerpFloat<kInst>();
}

void CScr_LerpVector()
{
    scr_math::LerpVector<kInst>();
}

void CScr_GetMinBitCountForNum()
{
    scr_math::GetMinBitCountForNum<kInst>();
}

void CScr_VectorFromLineToPoint()
{
    scr_math::VectorFromLineToPoint<kInst>();
}

void CScr_PointOnSegmentNearestToPoint()
{
    scr_math::PointOnSegmentNearestToPoint<kInst>();
}

void CScr_Distance()
{
    // A named local lives until the function returns, so the event spans the distance call below.
    const CScrProfileEvent event("CScr_Distance");
    scr_math::Distance<kInst>();
}

void CScr_Distance2D()
{
    scr_math::Distance2D<kInst>();
}

void CScr_DistanceSquared()
{
    scr_math::DistanceSquared<kInst>();
}

void CScr_Length()
{
    scr_math::Length<kInst>();
}

void CScr_LengthSquared()
{
    scr_math::LengthSquared<kInst>();
}

void CScr_Closer()
{
    scr_math::Closer<kInst>();
}

void CScr_VectorDot()
{
    scr_math::VectorDot<kInst>();
}

void CScr_VectorCross()
{
    scr_math::VectorCross<kInst>();
}

void CScr_VectorNormalize()
{
    scr_math::VectorNormalize<kInst>();
}

void CScr_VectorLerp()
{
    scr_math::VectorLerp<kInst>();
}

void CScr_CombineAngles()
{
    scr_math::CombineAngles<kInst>();
}

void CScr_AbsAngleClamp180()
{
    scr_math::AbsAngleClamp180<kInst>();
}

void CScr_ForwardRotateAroundUpByAngle()
{
    vec3_t angles, forward, right, up, out;
    VecArg(0, angles);
    const float degrees = Arg(1);
    // Up is perpendicular to forward, so the turned vector stays in the plane of forward and right
    // and keeps its length. Angles of (0, 0, 0) with 180 degrees turn (1, 0, 0) into (-1, 0, 0).
    // The right vector is not used further.
    AnglesToVectors(angles, forward, right, up);
    RotatePointAroundVector(out, up, forward, degrees);
    ReturnVector(out);
}
