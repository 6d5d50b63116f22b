/*
 * Moves and turns client entities on script commands by writing a trajectory into the entity's
 * next state, one for position and one for angles. Most commands go through one template, which
 * reads and checks the arguments and plans the first stage: acceleration, constant speed or
 * deceleration. The plan also stores where each stage ends in a per-client, per-entity record, and
 * a separate step function takes a trajectory on to its next stage or to rest. Planning works on
 * copies, so a refused move leaves the entity and its record as they were. The gravity move keeps
 * no stage record and writes its trajectory directly.
 */
#include "cgame/cscr_movers.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_methods.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// Moving and rotating have separate flags, trajectories and stage records, so an entity can do
// both at once.
constexpr uint32_t kFlagMoving = 1u << 30;
constexpr uint32_t kFlagRotating = 1u << 31;

CScrMover s_movers[MAX_LOCAL_CLIENTS][CSCR_MAX_ENTITIES];

struct MoveTimes {
    float total;
    float accel;
    float decel;
};

// The time arguments 1..3; false after the raised error.
bool ReadMoveTimes(MoveTimes *times)
{
    *times = MoveTimes{};
    times->total = Scr_GetFloat(kInst, 1);
    if (times->total <= 0.0f) {
        Scr_ParamError(kInst, 1, "total time must be positive");
        return false;
    }
    // Whole milliseconds of the total must fit an int.
    Scr_SecondsToMsec(kInst, 1, times->total);
    if (times->total < 0.001f)
        times->total = 0.001f;
    // Argument 0 is the target or offset, so a count above 2 means an acceleration time was
    // passed. Times left out stay 0 from the reset at the top.
    const unsigned int numParams = Scr_GetNumParam(kInst);
    if (numParams > 2) {
        times->accel = Scr_GetFloat(kInst, 2);
        if (times->accel < 0.0f) {
            Scr_ParamError(kInst, 2, "accel time must be nonnegative");
            return false;
        }
    }
    if (numParams > 3) {
        times->decel = Scr_GetFloat(kInst, 3);
        if (times->decel < 0.0f) {
            Scr_ParamError(kInst, 3, "decel time must be nonnegative");
            return false;
        }
    }
    if (times->accel + times->decel > times->total) {
        // Float rounding can push the two parts just over a total they were meant to fill. An
        // excess within this tiny margin stretches the total instead of raising an error, which
        // keeps the constant-speed time, total minus both parts, from going clearly negative.
        const float scaled = times->total * 1.0000005f;
        if (times->accel + times->decel > scaled) {
            Scr_Error(kInst, "accel time plus decel time is greater than total time", false);
            return false;
        }
        times->total = scaled;
    }
    return true;
}

// A stage of that many seconds must end where the clock's int still reaches.
bool FitsAfter(int now, float seconds)
{
    // The sum is made in 64 bits because it could overflow an int. The extra 1 covers rounding:
    // 0.0016 seconds truncates to 1 ms here, but Msec makes it 2.
    if (static_cast<int64_t>(now) + static_cast<int64_t>(seconds * 1000.0f) + 1 > INT_MAX) {
        Scr_ParamErrorf(kInst, 1, "%g seconds is out of range", seconds);
        return false;
    }
    return true;
}

int Msec(float seconds)
{
    return static_cast<int>(std::lround(seconds * 1000.0f));
}

// Delta is a rate per second, not a distance, in all the stages planned here; base is the value at
// now.
void StartStage(trajectory_t *tr, int type, int now, int duration, const vec3_t base, const vec3_t delta)
{
    tr->trType = static_cast<uint8_t>(type);
    tr->trTime = now;
    // A stage that divides by its duration lasts at least a millisecond.
    tr->trDuration = duration > 0 ? duration : 1;
    Vec3Copy(base, tr->trBase);
    Vec3Copy(delta, tr->trDelta);
}

// Whether the evaluator can take the trajectory as it stands: a known type, finite numbers, and
// a duration for the types that divide by it. An entity's trajectory comes from a snapshot or an
// earlier move; one that cannot be evaluated is not, and the move starts from the current value.
bool CanEvaluate(const trajectory_t &tr)
{
    // A stationary trajectory is refused too, so the caller's current value is used for an entity
    // at rest.
    if (tr.trType == TR_STATIONARY || tr.trType >= NUM_TRTYPES || !Vec3IsFinite(tr.trBase) || !Vec3IsFinite(tr.trDelta))
        return false;
    const bool divides = tr.trType == TR_SINE || tr.trType == TR_ACCELERATE || tr.trType == TR_DECELERATE;
    return !divides || tr.trDuration != 0;
}

// The trajectory's value now when it can be evaluated, else the current value.
void StartValue(const trajectory_t &tr, int now, const float *current, vec3_t start)
{
    // The copy comes first so that start holds a value even when the evaluation is skipped.
    Vec3Copy(current, start);
    if (CanEvaluate(tr))
        BG_EvaluateTrajectoryFast(&tr, now, start);
}

// The first stage towards target (or along velocity when target is null) from the current value;
// the plan reaches the entity only when every number of it is finite (false, nothing changed,
// otherwise).
bool PlanStages(trajectory_t *tr, float *current, CScrMoverStages *stages, const float *target,
                const float *velocityArg, const MoveTimes &times, int now)
{
    // All work is done on copies, and the originals are written only after the finite checks at
    // the end.
    trajectory_t plan = *tr;
    CScrMoverStages info = *stages;
    vec3_t start;
    StartValue(plan, now, current, start);
    vec3_t move, velocity;
    if (target) {
        Vec3Sub(target, start, move);
    } else {
        Vec3Scale(velocityArg, times.total, move);
    }
    // With neither acceleration nor deceleration there is a single linear stage. The zero
    // deceleration time stored here is what makes the next step go straight to rest.
    if (times.accel == 0.0f && times.decel == 0.0f) {
        Vec3Scale(move, 1.0f / times.total, velocity);
        StartStage(&plan, TR_LINEAR_STOP, now, Msec(times.total), start, velocity);
        info.linearTime = times.total;
        info.decelTime = 0.0f;
        Vec3Add(start, move, info.final);
    } else {
        info.linearTime = times.total - times.accel - times.decel;
        info.decelTime = times.decel;
        if (target) {
            const float length = Vec3Length(move);
            // The peak speed that covers the distance when both ramps average half of it. For 100
            // units in 4 seconds with 1 second ramps it is 200 / (8 - 2) = 33.3: 16.7 units in
            // each ramp and 66.7 in the 2 seconds between.
            info.speed = 2.0f * length / (2.0f * times.total - times.accel - times.decel);
            // A target equal to the start has no direction; the zero factor avoids dividing by its
            // length.
            Vec3Scale(move, length != 0.0f ? info.speed / length : 0.0f, velocity);
            Vec3Copy(target, info.final);
        } else {
            Vec3Copy(velocityArg, velocity);
            info.speed = Vec3Length(velocity);
            Vec3Add(start, move, info.final);
        }
        // The end of the acceleration is taken from the evaluator itself, at the stage's rounded
        // duration, so the next stage begins where this one really stops.
        if (times.accel > 0.0f) {
            StartStage(&plan, TR_ACCELERATE, now, Msec(times.accel), start, velocity);
            if (CanEvaluate(plan))
                BG_EvaluateTrajectoryFast(&plan, now + plan.trDuration, info.accelEnd);
            else
                Vec3Copy(plan.trDelta, info.accelEnd); // not finite: refused below
        } else {
            Vec3Copy(start, info.accelEnd);
            if (info.linearTime == 0.0f)
                StartStage(&plan, TR_DECELERATE, now, Msec(times.decel), start, velocity);
            else
                StartStage(&plan, TR_LINEAR_STOP, now, Msec(info.linearTime), start, velocity);
        }
        // Without constant-speed time this equals the end of the acceleration. For a velocity of
        // 90 and a deceleration of 0.5 seconds, the final value below lies 22.5 past this point.
        Vec3Mad(info.accelEnd, info.linearTime, velocity, info.decelStart);
        // A rotation by velocity rests where its deceleration ends: half the speed over its time.
        if (!target)
            Vec3Mad(info.decelStart, info.decelTime * 0.5f, velocity, info.final);
    }
    vec3_t value = {0.0f, 0.0f, 0.0f};
    if (CanEvaluate(plan))
        BG_EvaluateTrajectoryFast(&plan, now, value);
    if (!CanEvaluate(plan) || !Vec3IsFinite(value) || !Vec3IsFinite(info.accelEnd) ||
        !Vec3IsFinite(info.decelStart) || !std::isfinite(info.speed))
        return false;
    *tr = plan;
    *stages = info;
    // The pose is set to the new plan's value at now, so it agrees with the trajectory at once.
    Vec3Copy(value, current);
    return true;
}

// Move and Rotate take a destination, Velocity a turning rate in degrees per second. Rotate and
// Velocity both drive the angles.
enum class Kind { Move, Rotate, Velocity };

// Reads the target of the argument by how, then plans the stage on the entity.
template <class Target> void Start(scr_entref_t entref, Kind kind, Target &&makeTarget)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const bool rotate = kind != Kind::Move;
    float *current = rotate ? cent->pose.angles : cent->pose.origin;
    trajectory_t *tr = rotate ? &cent->nextState.lerp.apos : &cent->nextState.lerp.pos;
    vec3_t target;
    // The callback gets the current pose, so relative commands add their offset to that. The plan
    // itself starts from the running trajectory's value at now, which lets a new command take over
    // a move in progress.
    if (!makeTarget(current, target))
        return;
    MoveTimes times;
    if (!ReadMoveTimes(&times))
        return;
    CScrMover &mover = CScr_GetMover(entref.client, entref.entnum);
    const int now = CG_GetLocalClientTime(entref.client);
    if (!FitsAfter(now, times.total))
        return;
    // A refused plan raises before anything of the entity changes.
    CScrMoverStages *stages = rotate ? &mover.rotations : &mover.moves;
    const bool planned = kind == Kind::Velocity ? PlanStages(tr, current, stages, nullptr, target, times, now)
                                                : PlanStages(tr, current, stages, target, nullptr, times, now);
    if (!planned) {
        Scr_ParamError(kInst, 0, "the move is too large");
        return;
    }
    cent->flags |= rotate ? kFlagRotating : kFlagMoving;
}

void MoveAlong(scr_entref_t entref, int axis)
{
    Start(entref, Kind::Move, [axis](const float *current, vec3_t target) {
        Vec3Copy(current, target);
        target[axis] += Scr_GetFloat(kInst, 0);
        return true;
    });
}

// The offset is not wrapped, so 720 gives two full turns.
void RotateAbout(scr_entref_t entref, int axis)
{
    Start(entref, Kind::Rotate, [axis](const float *current, vec3_t target) {
        Vec3Copy(current, target);
        target[axis] += Scr_GetFloat(kInst, 0);
        return true;
    });
}

} // namespace

// Turns an entity from code rather than from a script command: a refusal returns false and raises
// no script error here. The turn is added to the angles the trajectory has now, at constant speed.
bool CScr_RotateEntity(int localClientNum, centity_t *cent, const vec3_t turn, float seconds, int now)
{
    // Zero and negative times become one millisecond, as the plan divides by the total. A NaN
    // passes this comparison unchanged and is caught by the finite test, which must come before
    // Msec rounds the value.
    MoveTimes times{seconds < 0.001f ? 0.001f : seconds, 0.0f, 0.0f};
    if (!std::isfinite(times.total) || static_cast<int64_t>(now) + Msec(times.total) + 1 > INT_MAX)
        return false;
    vec3_t start, target;
    StartValue(cent->nextState.lerp.apos, now, cent->pose.angles, start);
    Vec3Add(start, turn, target);
    CScrMover &mover = CScr_GetMover(localClientNum, cent->nextState.number);
    if (!PlanStages(&cent->nextState.lerp.apos, cent->pose.angles, &mover.rotations, target, nullptr, times, now))
        return false;
    cent->flags |= kFlagRotating;
    return true;
}

bool CScr_CanEvaluateTrajectory(const trajectory_t &tr)
{
    return CanEvaluate(tr);
}

// Neither index is checked, so both must be within the array's bounds. The reference is to static
// storage and stays valid.
CScrMover &CScr_GetMover(int localClientNum, int entnum)
{
    return s_movers[localClientNum][entnum];
}

// Takes a trajectory on to its next stage, skipping those without time, and returns 0 when a stage
// was started or 1 when it came to rest. It does not test whether the running stage is over; that
// is up to the caller.
int CG_SetTrajectoryMove(trajectory_t *tr, float speed, float linearTime, float decelTime, const vec3_t start,
                         const vec3_t end, const vec3_t stop, int now)
{
    const int linearMs = Msec(linearTime);
    if (tr->trType == TR_ACCELERATE && linearMs > 0) {
        vec3_t velocity;
        Vec3Sub(end, start, velocity);
        // The velocity comes from the two ends and the rounded duration, not from speed, so the
        // stage lands on end: 60 units in 1500 ms give 40 per second.
        Vec3Scale(velocity, 1000.0f / static_cast<float>(linearMs), velocity);
        // The script's ends are finite, their distance need not be: such a move just stops.
        if (Vec3IsFinite(velocity)) {
            StartStage(tr, TR_LINEAR_STOP, now, linearMs, start, velocity);
            return 0;
        }
    }
    // An acceleration straight into the deceleration has no constant-speed stage between.
    if ((tr->trType == TR_LINEAR_STOP || tr->trType == TR_ACCELERATE) && decelTime > 0.0f) {
        vec3_t velocity;
        Vec3Sub(stop, end, velocity);
        Vec3Normalize(velocity);
        // The direction runs from the start of the deceleration to the rest point, and speed is
        // the rate at which the stage begins.
        Vec3Scale(velocity, speed, velocity);
        if (Vec3IsFinite(velocity)) {
            StartStage(tr, TR_DECELERATE, now, Msec(decelTime), end, velocity);
            return 0;
        }
    }
    // A gravity move has no planned end and rests wherever it is now; other types snap to stop,
    // which drops any rounding left over. The evaluation needs the old type and start time, so it
    // must precede the two writes below.
    if (tr->trType == TR_GRAVITY || tr->trType == TR_RAGDOLL_GRAVITY)
        BG_EvaluateTrajectoryFast(tr, now, tr->trBase);
    else
        Vec3Copy(stop, tr->trBase);
    tr->trTime = now;
    tr->trType = TR_STATIONARY;
    return 1;
}

void CScr_MoveTo(scr_entref_t entref)
{
    Start(entref, Kind::Move, [](const float *, vec3_t target) {
        Scr_GetVector(kInst, 0, target);
        return true;
    });
}

void CScr_MoveX(scr_entref_t entref)
{
    MoveAlong(entref, 0);
}

void CScr_MoveY(scr_entref_t entref)
{
    MoveAlong(entref, 1);
}

void CScr_MoveZ(scr_entref_t entref)
{
    MoveAlong(entref, 2);
}

void CScr_RotateTo(scr_entref_t entref)
{
    Start(entref, Kind::Rotate, [](const float *current, vec3_t target) {
        vec3_t wanted;
        Scr_GetVector(kInst, 0, wanted);
        // The shortest signed turn of each component, in [-180, 180).
        for (int i = 0; i < 3; ++i) {
            // From 350 to a wanted 10, fmod leaves -340, which becomes a turn of 20. A half turn
            // always comes out as -180.
            float turn = std::fmod(wanted[i] - current[i], 360.0f);
            if (turn < -180.0f)
                turn += 360.0f;
            else if (turn >= 180.0f)
                turn -= 360.0f;
            // The target may lie outside 0 to 360, such as 370 in that case, because the plan
            // moves in a straight line between the numbers and a wrapped 10 would turn the long
            // way round.
            target[i] = current[i] + turn;
        }
        return true;
    });
}

void CScr_RotatePitch(scr_entref_t entref)
{
    RotateAbout(entref, 0);
}

void CScr_RotateYaw(scr_entref_t entref)
{
    RotateAbout(entref, 1);
}

void CScr_RotateRoll(scr_entref_t entref)
{
    RotateAbout(entref, 2);
}

// The vector is a rate: (0, 90, 0) over 2 seconds without ramps turns the yaw by 180 degrees.
void CScr_RotateVelocity(scr_entref_t entref)
{
    Start(entref, Kind::Velocity, [](const float *, vec3_t velocity) {
        Scr_GetVector(kInst, 0, velocity);
        return true;
    });
}

void CScr_MoveGravity(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    vec3_t velocity;
    Scr_GetRawVector(kInst, 0, velocity);
    if (!Vec3IsFinite(velocity)) {
        Scr_Errorf(kInst, "invalid velocity parameter in client movegravity command: %f %f %f", velocity[0],
                   velocity[1], velocity[2]);
        return;
    }
    const float seconds = Scr_GetFloat(kInst, 1);
    const int duration = Scr_SecondsToMsec(kInst, 1, seconds * 10.0f);
    if (duration <= 0) {
        Scr_ParamError(kInst, 1, "movegravity time must be positive");
        return;
    }
    const int now = CG_GetLocalClientTime(0);
    if (!FitsAfter(now, seconds * 10.0f))
        return;
    trajectory_t *tr = &cent->nextState.lerp.pos;
    vec3_t start;
    // The start is read before the trajectory is overwritten, so an entity already moving falls
    // from where it is now.
    StartValue(*tr, now, cent->pose.origin, start);
    StartStage(tr, TR_GRAVITY, now, duration, start, velocity);
    BG_EvaluateTrajectoryFast(tr, now, cent->pose.origin);
}
