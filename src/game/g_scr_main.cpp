/*
 * Backs the script builtins for math, random numbers, vectors and sound fading, bound to the
 * server's script instance. The math calls read their arguments by index from the running native
 * call, compute, and push a result for the script; no state is kept here between calls. Much of
 * the arithmetic sits in the scr_math templates, which take the instance as a template argument,
 * so their wrappers do little more than name it. Several builtins check their arguments first and
 * raise a script error for an empty range or a value outside the function's domain.
 */
#include "game/g_scr_main.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "clientscript/scr_math_builtins.h"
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

// Has to be a compile-time constant, because it is also used as a template argument.
constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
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

void ReturnVector(const vec3_t value)
{
    Scr_AddVector(kInst, value);
}

// An arc function's argument in [-1, 1]; outside it the script error names the value.
float ArcArg()
{
    const float x = Arg(0);
    if (x < -1.0f || x > 1.0f)
        Scr_Errorf(kInst, "%g out of range", x);
    return x;
}

} // namespace

void GScr_RandomInt()
{
    const int max = Scr_GetInt(kInst, 0);
    // A bound of 0 or less leaves no range to draw from. The error text is fixed, so the bad value
    // is printed to the script channel first.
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
    // Equal bounds are refused as well: 5 and 5 is an error, 5 and 6 is the narrowest pair
    // accepted.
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
    const float x = Arg(0);
    // The logarithm of 0 is minus infinity and that of a negative number is not a number, so both
    // stop here.
    if (x <= 0.0f)
        Scr_Errorf(kInst, "%g out of range", x);
    ReturnFloat(std::log(x));
}

void GScr_Sin()
{
    scr_math::Sin<kInst>();
}

void GScr_Cos()
{
    scr_math::Cos<kInst>();
}

// The angle in radians is rounded to single precision first, so 90 degrees does not give an
// exact zero cosine.
void GScr_Tan()
{
    scr_math::Tan<kInst>();
}

void GScr_ASin()
{
    // std::asin gives radians while scripts work in degrees: an argument of 1 gives pi/2, returned
    // as about 90.
    ReturnFloat(std::asin(ArcArg()) * kRadToDeg);
}

void GScr_ACos()
{
    ReturnFloat(std::acos(ArcArg()) * kRadToDeg);
}

void GScr_ATan()
{
    scr_math::ATan<kInst>();
}

void GScr_Min()
{
    scr_math::Min<kInst>();
}

void GScr_Max()
{
    scr_math::Max<kInst>();
}

void GScr_Floor()
{
    scr_math::Floor<kInst>();
}

void GScr_Ceil()
{
    scr_math::Ceil<kInst>();
}

void GScr_Sqrt()
{
    scr_math::Sqrt<kInst>();
}

// A power that is no number (a negative base to a fractional power) or beyond a float's range is
// refused: no script value may hold one.
void GScr_Pow()
{
    const float x = Arg(0);
    const float y = Arg(1);
    const float result = std::pow(x, y);
    // One test catches both cases: -8 to the power 0.5 is not a number, and 10 to the power 39
    // overflows a float. Zero to a negative power is infinite and is refused too. The message
    // names the base, not the exponent or the result.
    if (!std::isfinite(result))
        Scr_Errorf(kInst, "%g out of range", x);
    ReturnFloat(result);
}

void GScr_LerpFloat()
{
    scr_math::LerpFloat<kInst>();
}

void GScr_LerpVector()
{
    scr_math::LerpVector<kInst>();
}

void GScr_DiffTrack()
{
    const float value = Arg(0);
    // The first two script arguments change places here: argument 1 goes to the helper first and
    // argument 0 second.
    ReturnFloat(ProportionalApproach(Arg(1), value, Arg(2), Arg(3)));
}

void GScr_DiffTrackAngle()
{
    const float angle = Arg(0);
    ReturnFloat(ProportionalApproachAngle(Arg(1), angle, Arg(2), Arg(3)));
}

void GScr_GetMinBitCountForNum()
{
    scr_math::GetMinBitCountForNum<kInst>();
}

void GScr_VectorFromLineToPoint()
{
    scr_math::VectorFromLineToPoint<kInst>();
}

void GScr_PointOnSegmentNearestToPoint()
{
    scr_math::PointOnSegmentNearestToPoint<kInst>();
}

void GScr_Distance()
{
    // The scope object needs a name so that it lives to the end of the function and covers the
    // whole calculation.
    const PixNamedEventScope event("Distance");
    scr_math::Distance<kInst>();
}

void GScr_Distance2D()
{
    const PixNamedEventScope event("Distance2D");
    scr_math::Distance2D<kInst>();
}

void GScr_Distance2DSquared()
{
    // This helper hands its value back instead of returning it to the script, so the wrapper has
    // to push it.
    ReturnFloat(scr_math::Distance2DSquared<kInst>());
}

void GScr_DistanceSquared()
{
    scr_math::DistanceSquared<kInst>();
}

void GScr_Length()
{
    scr_math::Length<kInst>();
}

void GScr_LengthSquared()
{
    scr_math::LengthSquared<kInst>();
}

void GScr_Closer()
{
    scr_math::Closer<kInst>();
}

void GScr_VectorDot()
{
    const PixNamedEventScope event("VectorDot");
    scr_math::VectorDot<kInst>();
}

void GScr_VectorCross()
{
    const PixNamedEventScope event("VectorCross");
    scr_math::VectorCross<kInst>();
}

void GScr_VectorNormalize()
{
    const PixNamedEventScope event("VectorNormalize");
    scr_math::VectorNormalize<kInst>();
}

void GScr_VectorLerp()
{
    scr_math::VectorLerp<kInst>();
}

void GScr_CombineAngles()
{
    scr_math::CombineAngles<kInst>();
}

void GScr_AbsAngleClamp180()
{
    scr_math::AbsAngleClamp180<kInst>();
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
    // The difference is taken in turns, and subtracting the nearest whole turn leaves at most
    // about half a turn either way. From 350 to 10 it is -0.944 turns, which becomes 0.056, or 20
    // degrees; at fraction 0.5 the result is 360, not 0.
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
    // The rows of axis are the rotated unit axes, so the sum turns a point from local into rotated
    // space: (1, 0, 0) comes out as axis[0]. The result needs its own vector, since each component
    // reads all of point.
    for (int i = 0; i < 3; ++i)
        out[i] = point[0] * axis[0][i] + point[1] * axis[1][i] + point[2] * axis[2][i];
    ReturnVector(out);
}

// Every client fades its sound to the level over the time (seconds, sent as whole milliseconds).
void GScr_SoundFade()
{
    const float fadeLevel = Scr_GetFloat(kInst, 0);
    // The time is optional; without it the fade is sent with 0 milliseconds.
    const int fadeMs = Scr_GetNumParam(kInst) > 1 ? Scr_GetMsec(kInst, 1) : 0;
    SV_SendGameCommandToClient(-1, SV_CMD_RELIABLE, va("%c %f %i\n", 'b', fadeLevel, fadeMs));
}
