/*
 * Turns script calls on mover entities into trajectories, which are later advanced phase by phase.
 * ReadMoveTimes checks the timing arguments, PlanMove works out the first phase and the points
 * where later phases begin, and PlannedMove holds it all back until the numbers prove finite.
 * ScriptMover_Reached then goes through NextPhase whenever a phase's time has run out, and
 * notifies script once the last one ends. Position and rotation use the same code with separate
 * trajectory and move-info records. The spawn functions at the end set up the entities these
 * commands work on.
 */
#include "game/g_scr_mover.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_mover.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xmodel.h"

namespace {

const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;

enum : int {
    CONTENTS_SOLID = 1,
    CONTENTS_SCRIPT_MODEL = 0x2080,
    SPAWNFLAG_MOVER_FLAGS = 1,
    FL_MOVER_SPAWNFLAG = 0x40000800,
    SVF_SCRIPT_MODEL = 0x4,
    PITCH = 0,
    YAW = 1,
    ROLL = 2,
    // A mask over clientLinkInfo: StartMove takes a nonzero value under it as a sign that the
    // entity is linked.
    CLIENT_LINK_PARENT = 0xFFFF,
};

// Seconds. An acceleration or deceleration shorter than this is not given a phase by PlanMove;
// when both are shorter, the whole move runs at constant speed.
constexpr float PLAIN_MOVE_TIME = 0.002f;

bool IsMoverClass(const game_entity_t *ent)
{
    const unsigned int name = ent->classname;
    return name == scr_const.script_brushmodel || name == scr_const.script_model ||
           name == scr_const.script_origin || name == scr_const.light;
}

game_entity_t *GetMover(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!IsMoverClass(ent))
        Scr_ObjectError(inst, va("entity %i is not a script_brushmodel, script_model, script_origin, or light",
                                 entref.entnum));
    return ent;
}

// All in seconds. The total includes the other two, so the constant-speed part is what remains: a
// total of 3 with accel 1 and decel 0.5 leaves 1.5.
struct MoveTimes {
    float total;
    float accel;
    float decel;
};

// Accel plus decel may exceed the total by a rounding step; beyond it the times don't fit.
float FitTotalTime(float total, float accel, float decel)
{
    // The planners subtract accel and decel from the total to get the middle time. Returning the
    // slightly enlarged total keeps a sum that is over by rounding alone from leaving a negative
    // middle time.
    if (accel + decel > total) {
        const float scaled = total * 1.0000005f;
        if (accel + decel > scaled)
            Scr_Error(inst, "accel time plus decel time is greater than total time", false);
        return scaled;
    }
    return total;
}

// A phase of the time argument index gave, in whole milliseconds from the level time (plus the
// milliseconds already after it): a phase whose end no int holds would end before it starts.
int PhaseMsec(unsigned int index, float seconds, int after = 0)
{
    // The subtraction is done on the INT_MAX side so that the test itself cannot overflow. At
    // level time 1000000 with nothing after it, the longest phase accepted is 2146483647 ms.
    const int msec = Scr_SecondsToMsec(inst, index, seconds);
    if (msec > INT_MAX - level.time - after)
        Scr_ParamErrorf(inst, index, "%g seconds is out of range", seconds);
    return msec;
}

// Reads arguments 1 to 3; argument 0 belongs to the caller, as a goal, distance, angle or
// velocity. Accel and decel are optional and stay 0 when not passed.
MoveTimes ReadMoveTimes()
{
    MoveTimes times{};
    times.total = Scr_GetFloat(inst, 1);
    if (times.total <= 0.0f)
        Scr_ParamError(inst, 1, "total time must be positive");
    // Called for its range check alone; the result is dropped because the planners work in
    // seconds.
    PhaseMsec(1, times.total);
    // A total under one millisecond would truncate to a duration of 0, and StartLinearPhase
    // divides by the duration.
    if (times.total < 0.001f)
        times.total = 0.001f;
    if (Scr_GetNumParam(inst) > 2) {
        times.accel = Scr_GetFloat(inst, 2);
        if (times.accel < 0.0f)
            Scr_ParamError(inst, 2, "accel time must be nonnegative");
    }
    if (Scr_GetNumParam(inst) > 3) {
        times.decel = Scr_GetFloat(inst, 3);
        if (times.decel < 0.0f)
            Scr_ParamError(inst, 3, "decel time must be nonnegative");
    }
    times.total = FitTotalTime(times.total, times.accel, times.decel);
    return times;
}

// Each phase begins at the current level time, whatever the trajectory held before. The meaning of
// delta depends on the type: for the linear, accelerating and decelerating phases it is the
// full-speed velocity in units per second.
void StartPhase(trajectory_t *tr, int type, int duration, const vec3_t base, const vec3_t delta)
{
    tr->trType = static_cast<uint8_t>(type);
    tr->trTime = level.time;
    // Speeding up or slowing down divides by the phase's milliseconds: a shorter one lasts one.
    if (type == TR_ACCELERATE || type == TR_DECELERATE)
        duration = std::max(duration, 1);
    tr->trDuration = duration;
    Vec3Copy(base, tr->trBase);
    Vec3Copy(delta, tr->trDelta);
}

int Milliseconds(float seconds)
{
    // Truncates, so 0.0019 s becomes 1 ms and anything below a millisecond becomes 0. Callers that
    // divide by the result have to rule out 0 first.
    return static_cast<int>(seconds * 1000.0f);
}

// A linear phase from..to over the milliseconds.
void StartLinearPhase(trajectory_t *tr, const vec3_t from, const vec3_t to, int duration)
{
    // The delta is a speed per second, hence the 1000: covering 100 units in 500 ms gives 200. The
    // duration must not be 0; PlanMove gets at least 1 from the clamp in ReadMoveTimes, and
    // NextPhase tests for it.
    vec3_t delta;
    Vec3Sub(to, from, delta);
    Vec3Scale(delta, 1000.0f / static_cast<float>(duration), delta);
    StartPhase(tr, TR_LINEAR_STOP, duration, from, delta);
}

bool IsFinite(const float *v, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

// The trajectory code takes finite numbers only: a plan whose speed or distance overflowed is
// refused with the text before it is evaluated.
void CheckedEvaluate(const trajectory_t *tr, int time, float *out, const char *refusal)
{
    // Only the inputs are tested here. A result that overflows during evaluation is caught
    // afterwards by PlannedMove::Commit.
    if (!IsFinite(tr->trBase, 3) || !IsFinite(tr->trDelta, 3))
        Scr_ParamError(inst, 0, refusal);
    BG_EvaluateTrajectoryFast(tr, time, out);
}

// Fills the first phase into tr and the rest into info: pos1 is where acceleration ends, pos2
// where constant speed ends and pos3 the goal. NextPhase depends on this layout. On return,
// current holds the value at the level time.
void PlanMove(trajectory_t *tr, entityMoveInfo_t *info, const vec3_t target, const MoveTimes &times,
              float *current, const char *refusal)
{
    // A move already under way is cut short where it is now, so the new plan starts there without
    // a jump. A stationary trajectory uses the current value passed in.
    if (tr->trType != TR_STATIONARY)
        BG_EvaluateTrajectoryFast(tr, level.time, current);
    vec3_t move;
    Vec3Sub(target, current, move);
    if (times.accel < PLAIN_MOVE_TIME && times.decel < PLAIN_MOVE_TIME) {
        info->midTime = times.total;
        // A zero decelTime tells NextPhase that the move is finished when this linear phase ends.
        info->decelTime = 0.0f;
        Vec3Copy(target, info->pos3);
        StartLinearPhase(tr, current, target, Milliseconds(times.total));
    } else {
        info->midTime = times.total - times.accel - times.decel;
        info->decelTime = times.decel;
        const float length = Vec3Length(move);
        // Accelerating and decelerating cover half the distance that full speed would in the same
        // time, so length = speed * (total - accel/2 - decel/2). For 100 units in 2 s with 0.5 s
        // at each end, speed is 200 / 3 = 66.7; the phases then cover 16.7, 66.7 and 16.7.
        info->speed = 2.0f * length / (2.0f * times.total - times.accel - times.decel);
        vec3_t velocity;
        // A move to the present position has length 0 and a zero vector; dividing by 1 instead
        // gives a zero velocity rather than NaN.
        Vec3Scale(move, info->speed / (length != 0.0f ? length : 1.0f), velocity);
        if (times.accel > PLAIN_MOVE_TIME) {
            StartPhase(tr, TR_ACCELERATE, Milliseconds(times.accel), current, velocity);
            CheckedEvaluate(tr, level.time + tr->trDuration, info->pos1, refusal);
        } else {
            // Without an acceleration phase the move begins in its middle phase, or directly in
            // deceleration when the middle is too short to matter.
            Vec3Copy(current, info->pos1);
            if (info->midTime > PLAIN_MOVE_TIME) {
                const int duration = Milliseconds(info->midTime);
                vec3_t delta;
                // The duration loses its fraction of a millisecond, so the speed is raised to
                // match and the phase still ends at pos2. A middle time of 0.0035 s runs for 3 ms
                // at 3.5 / 3 of the velocity.
                Vec3Scale(velocity, info->midTime * 1000.0f / static_cast<float>(duration), delta);
                StartPhase(tr, TR_LINEAR_STOP, duration, current, delta);
            } else {
                StartPhase(tr, TR_DECELERATE, Milliseconds(times.decel), current, velocity);
            }
        }
        Vec3Mad(info->pos1, info->midTime, velocity, info->pos2);
        Vec3Copy(target, info->pos3);
    }
    // Time 0 reads as "no trajectory time" to the trajectory code.
    if (tr->trTime == 0) {
        // The start moves on by a millisecond and the duration gives one up, so the phase still
        // ends at the same time. A duration of 1 is kept, since 0 would be divided by.
        tr->trTime = 1;
        if (tr->trDuration > 1)
            --tr->trDuration;
    }
    CheckedEvaluate(tr, level.time, current, refusal);
}

// A move planned on copies of the entity's trajectory, move info and current value: it reaches
// the entity only when every number of it is finite, else argument 0 is refused with the text.
struct PlannedMove {
    // The members start as copies because PlanMove does not write all of them: a plain move leaves
    // pos1, pos2 and speed as they were. The refusal text is held by pointer and must outlive the
    // plan; the callers pass string literals.
    trajectory_t tr;
    entityMoveInfo_t info;
    vec3_t current;
    const char *refusal;

    PlannedMove(const trajectory_t &from, const entityMoveInfo_t &fromInfo, const float *fromCurrent,
                const char *refusalText)
        : tr(from), info(fromInfo), refusal(refusalText)
    {
        Vec3Copy(fromCurrent, current);
    }
    void Commit(trajectory_t *to, entityMoveInfo_t *toInfo, float *toCurrent) const
    {
        // Everything is tested before the first write, so the entity never ends up with a new
        // trajectory beside old phase points.
        if (!IsFinite(tr.trBase, 3) || !IsFinite(tr.trDelta, 3) || !IsFinite(info.pos1, 3) ||
            !IsFinite(info.pos2, 3) || !IsFinite(info.pos3, 3) || !IsFinite(&info.speed, 1) ||
            !IsFinite(current, 3))
            Scr_ParamError(inst, 0, refusal);
        *to = tr;
        *toInfo = info;
        Vec3Copy(current, toCurrent);
    }
};

void StartMove(game_entity_t *ent, const vec3_t target, const MoveTimes &times)
{
    // The check comes before any planning, so a linked entity keeps its trajectory unchanged.
    if (ent->s.clientLinkInfo & CLIENT_LINK_PARENT)
        Scr_Error(inst,
                  "MoveTo called on linked entity.  MoveTo will never terminate and send move_done, as linked "
                  "entity over-rides this entities position.  Unlink before calling.",
                  false);
    PlannedMove plan(ent->s.lerp.pos, ent->mover.pos, ent->r.currentOrigin, "the move is too far");
    PlanMove(&plan.tr, &plan.info, target, times, plan.current, plan.refusal);
    plan.Commit(&ent->s.lerp.pos, &ent->mover.pos, ent->r.currentOrigin);
    // A planned move replaces a slide. ReachTrajectory asserts that this flag is clear when a
    // phase ends, so it has to go before the move gets that far.
    ent->flags &= ~FL_MOVER_SLIDE;
    SV_LinkEntity(ent);
}

void StartRotation(game_entity_t *ent, const vec3_t target, const MoveTimes &times)
{
    PlannedMove plan(ent->s.lerp.apos, ent->mover.angle, ent->r.currentAngles, "the rotation is too large");
    PlanMove(&plan.tr, &plan.info, target, times, plan.current, plan.refusal);
    plan.Commit(&ent->s.lerp.apos, &ent->mover.angle, ent->r.currentAngles);
    SV_LinkEntity(ent);
}

// The offset is along a world axis, not the entity's own, and is added to the current origin.
void MoveAlongAxis(scr_entref_t entref, int axis)
{
    game_entity_t *ent = GetMover(entref);
    const float distance = Scr_GetFloat(inst, 0);
    const MoveTimes times = ReadMoveTimes();
    vec3_t target;
    Vec3Copy(ent->r.currentOrigin, target);
    target[axis] += distance;
    StartMove(ent, target, times);
}

// The angle is added as given, without wrapping, so 720 makes two full turns. ScrCmd_RotateTo
// instead takes the shorter way round.
void RotateAboutAxis(scr_entref_t entref, int axis)
{
    game_entity_t *ent = GetMover(entref);
    const float angle = Scr_GetFloat(inst, 0);
    const MoveTimes times = ReadMoveTimes();
    vec3_t target;
    Vec3Copy(ent->r.currentAngles, target);
    target[axis] += angle;
    StartRotation(ent, target, times);
}

// A velocity script hands a trajectory must be a number on every axis; refused with the
// builtin's own text rather than the reader's.
void ReadFiniteVelocity(unsigned int index, const char *command, vec3_t velocity)
{
    Scr_GetRawVector(inst, index, velocity);
    if (!std::isfinite(velocity[0]) || !std::isfinite(velocity[1]) || !std::isfinite(velocity[2]))
        Scr_Error(inst,
                  va("invalid velocity parameter in %s command: %f %f %f", command, velocity[0], velocity[1],
                     velocity[2]),
                  false);
}

// Turns the entity at once about one axis of its own orientation (0 forward, 1 left, 2 up).
void DevAddRotation(scr_entref_t entref, int axisIndex)
{
    game_entity_t *ent = GetMover(entref);
    const float degrees = Scr_GetFloat(inst, 0);
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    vec3_t turned[3];
    // Rotates all three axes of the orientation about the chosen one and converts the result back
    // to angles. The results go to a separate array because axis[axisIndex] must stay unchanged as
    // the pivot for the whole loop.
    for (int i = 0; i < 3; ++i)
        RotatePointAroundVector(turned[i], axis[axisIndex], axis[i], degrees);
    vec3_t angles;
    AxisToAngles(turned, angles);
    G_SetEntityAngles(ent, angles);
    SV_LinkEntity(ent);
}

void SetSolidity(scr_entref_t entref, bool solid)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->classname == scr_const.script_origin) {
        Com_DPrintf(CON_CHANNEL_SCRIPT,
                    "cannot use the solid/notsolid commands on a script_origin entity( number %i )\n",
                    entref.entnum);
        return;
    }
    // EF_NONSOLID and the contents change together, and the entity is linked again afterwards with
    // its new contents. Solid models and rockets get the script model contents, other classes
    // plain solid.
    if (solid) {
        ent->s.lerp.eFlags &= ~EF_NONSOLID;
        const bool model = ent->classname == scr_const.script_model || ent->classname == scr_const.rocket;
        ent->r.contents = model ? CONTENTS_SCRIPT_MODEL : CONTENTS_SOLID;
    } else {
        ent->s.lerp.eFlags |= EF_NONSOLID;
        ent->r.contents = 0;
    }
    SV_LinkEntity(ent);
}

void SetEFlag(scr_entref_t entref, int bit)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (Scr_GetInt(inst, 0))
        ent->s.lerp.eFlags |= bit;
    else
        ent->s.lerp.eFlags &= ~bit;
}

// Phase changes

bool PhaseOver(const trajectory_t &tr)
{
    // A trajectory at rest has no phase to end, whatever its old times say. A phase begun at 1000
    // with a duration of 500 is over from 1500 on.
    return tr.trType != TR_STATIONARY && level.time >= tr.trTime + tr.trDuration;
}

// Starts the phase after the one that ended; false when the move is over.
bool NextPhase(trajectory_t *tr, const entityMoveInfo_t &info)
{
    // Compared in whole milliseconds, so a middle part under 1 ms is skipped and acceleration
    // leads directly to deceleration. This also keeps StartLinearPhase from dividing by 0.
    const int midTime = Milliseconds(info.midTime);
    if (tr->trType == TR_ACCELERATE && midTime > 0) {
        StartLinearPhase(tr, info.pos1, info.pos2, midTime);
        return true;
    }
    // The full-speed velocity is not stored, so it is rebuilt from the direction pos2 to pos3 and
    // the saved speed. The new phase starts from pos2 itself, which drops any rounding left by the
    // phase before.
    if ((tr->trType == TR_ACCELERATE || tr->trType == TR_LINEAR_STOP) && info.decelTime > 0.0f) {
        vec3_t velocity;
        Vec3Sub(info.pos3, info.pos2, velocity);
        Vec3Normalize(velocity);
        Vec3Scale(velocity, info.speed, velocity);
        StartPhase(tr, TR_DECELERATE, Milliseconds(info.decelTime), info.pos2, velocity);
        return true;
    }
    // A gravity move has no planned goal and rests wherever it has come to; this is evaluated
    // while the type and start time still describe the fall. Other moves rest on pos3 exactly.
    if (tr->trType == TR_GRAVITY || tr->trType == TR_RAGDOLL_GRAVITY)
        BG_EvaluateTrajectoryFast(tr, level.time, tr->trBase);
    else
        Vec3Copy(info.pos3, tr->trBase);
    tr->trTime = level.time;
    tr->trType = TR_STATIONARY;
    return false;
}

// The phase change of one trajectory; true when its move ended now.
bool ReachTrajectory(game_entity_t *ent, trajectory_t *tr, const entityMoveInfo_t &info, float *current)
{
    if (!PhaseOver(*tr))
        return false;
    // A sliding mover must not have its phases advanced here; StartMove and ScrCmd_StopMoveSlide
    // clear the flag.
    ASSERT(!(ent->flags & FL_MOVER_SLIDE));
    const bool ended = !NextPhase(tr, info);
    // Evaluated after the phase change, so the entity takes its value from the new phase, or from
    // the resting base when the move is over.
    BG_EvaluateTrajectoryFast(tr, level.time, current);
    SV_LinkEntity(ent);
    return ended;
}

void NormalizeRestAngles(game_entity_t *ent)
{
    // Rotations may end outside the usual ranges, since targets are not wrapped. The resting base
    // and the current angles are wrapped alike so that they agree: a yaw of 450 becomes 90, a
    // pitch of 270 becomes -90.
    for (float *angles : {ent->s.lerp.apos.trBase, ent->r.currentAngles}) {
        angles[PITCH] = AngleNormalize180(angles[PITCH]);
        angles[YAW] = AngleNormalize360(angles[YAW]);
        angles[ROLL] = AngleNormalize180(angles[ROLL]);
    }
}

// Common set-up of every script mover.
void ScriptMoverInit(game_entity_t *ent)
{
    // This overwrites svFlags and the handler, so a spawn function that wants its own values has
    // to set them after the call, as SP_script_model does.
    ent->s.lerp.eFlags |= EF_SCRIPT_MOVER;
    ent->handler = ENT_HANDLER_SCRIPT_MOVER;
    ent->r.svFlags = 0;
    ent->s.eType = ET_SCRIPTMOVER;
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    G_SetEntityAngles(ent, ent->r.currentAngles);
    ent->flags |= FL_SUPPORTS_LINKTO;
}

// A map mover whose model is no good is freed, with the error line naming it.
void KillInvalidMover(game_entity_t *ent, const char *className, const char *modelKind)
{
    // The origin is read through a pointer into the entity, so the message has to be printed
    // before the entity is freed.
    const float *origin = ent->r.currentOrigin;
    Com_PrintError(CON_CHANNEL_ERROR, "Killing %s at (%f %f %f) because the %s is invalid.\n", className, origin[0],
                   origin[1], origin[2], modelKind);
    G_FreeEntity(ent);
}

void ApplyMoverSpawnFlags(game_entity_t *ent)
{
    if (ent->spawnflags & SPAWNFLAG_MOVER_FLAGS)
        ent->flags |= FL_MOVER_SPAWNFLAG;
}

} // namespace

void ScrCmd_MoveTo(scr_entref_t entref)
{
    game_entity_t *ent = GetMover(entref);
    vec3_t target;
    Scr_GetVector(inst, 0, target);
    const MoveTimes times = ReadMoveTimes();
    StartMove(ent, target, times);
}

void ScrCmd_MoveX(scr_entref_t entref)
{
    MoveAlongAxis(entref, 0);
}

void ScrCmd_MoveY(scr_entref_t entref)
{
    MoveAlongAxis(entref, 1);
}

void ScrCmd_MoveZ(scr_entref_t entref)
{
    MoveAlongAxis(entref, 2);
}

void ScrCmd_MoveGravity(scr_entref_t entref)
{
    game_entity_t *ent = GetMover(entref);
    vec3_t velocity;
    ReadFiniteVelocity(0, "movegravity", velocity);
    const float time = Scr_GetFloat(inst, 1);
    // The time only sets when the phase ends; it does not shape the path, which follows from the
    // velocity and gravity. When it is up, NextPhase stops the mover where it is.
    StartPhase(&ent->s.lerp.pos, TR_GRAVITY, PhaseMsec(1, time), ent->r.currentOrigin, velocity);
    BG_EvaluateTrajectoryFast(&ent->s.lerp.pos, level.time, ent->r.currentOrigin);
    SV_LinkEntity(ent);
}

void ScrCmd_MoveSlide(scr_entref_t entref)
{
    game_entity_t *ent = GetMover(entref);
    vec3_t centre;
    Scr_GetVector(inst, 0, centre);
    const float radius = Scr_GetFloat(inst, 1);
    vec3_t velocity;
    ReadFiniteVelocity(2, "moveslide", velocity);
    // Only records the slide. The box is a cube around the centre: centre (0, 0, 32) with radius
    // 16 gives mins (-16, -16, 16) and maxs (16, 16, 48).
    ent->flags |= FL_MOVER_SLIDE;
    for (int i = 0; i < 3; ++i) {
        ent->moverSlide.mins[i] = centre[i] - radius;
        ent->moverSlide.maxs[i] = centre[i] + radius;
    }
    Vec3Copy(velocity, ent->moverSlide.velocity);
    ent->s.lerp.pos.trType = TR_INTERPOLATE;
}

void ScrCmd_StopMoveSlide(scr_entref_t entref)
{
    game_entity_t *ent = GetMover(entref);
    ent->flags &= ~FL_MOVER_SLIDE;
    ent->s.lerp.pos.trType = TR_STATIONARY;
}

void ScrCmd_RotateTo(scr_entref_t entref)
{
    game_entity_t *ent = GetMover(entref);
    vec3_t goal;
    Scr_GetVector(inst, 0, goal);
    const MoveTimes times = ReadMoveTimes();
    vec3_t target;
    // Wrapping the difference to half a turn picks the shorter way. From 350 to 10 the difference
    // -340 becomes 20, so the target is 370 and the turn goes forward; NormalizeRestAngles brings
    // it back to 10 at the end.
    for (int i = 0; i < 3; ++i)
        target[i] = ent->r.currentAngles[i] + AngleNormalize180(goal[i] - ent->r.currentAngles[i]);
    StartRotation(ent, target, times);
}

void ScrCmd_RotatePitch(scr_entref_t entref)
{
    RotateAboutAxis(entref, PITCH);
}

void ScrCmd_RotateYaw(scr_entref_t entref)
{
    RotateAboutAxis(entref, YAW);
}

void ScrCmd_RotateRoll(scr_entref_t entref)
{
    RotateAboutAxis(entref, ROLL);
}

void ScrCmd_DevAddPitch(scr_entref_t entref)
{
    // The index names the axis turned about: pitch turns about the left axis, yaw about up and
    // roll about forward.
    DevAddRotation(entref, 1);
}

void ScrCmd_DevAddYaw(scr_entref_t entref)
{
    DevAddRotation(entref, 2);
}

void ScrCmd_DevAddRoll(scr_entref_t entref)
{
    DevAddRotation(entref, 0);
}

void ScrCmd_Vibrate(scr_entref_t entref)
{
    game_entity_t *ent = GetMover(entref);
    vec3_t direction;
    Scr_GetVector(inst, 0, direction);
    const float amplitude = Scr_GetFloat(inst, 1);
    const int period = PhaseMsec(2, Scr_GetFloat(inst, 2));
    // A sine over no time has no value: its evaluation divides by the period.
    if (period <= 0)
        Scr_ParamError(inst, 2, "period must be at least 1 ms");
    // The period is passed as time already used, because PhaseOver later adds it to a start time
    // that lies this far ahead.
    const int time = PhaseMsec(3, Scr_GetFloat(inst, 3), period);
    Vec3Normalize(direction);
    Vec3Scale(direction, amplitude, direction);
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    // Splits the push into the entity's own frame: its forward part rocks the pitch, its sideways
    // part the roll, and yaw stays still. With all angles 0, direction (1, 0, 0) and amplitude 5
    // give a pitch swing of 5 and no roll.
    const vec3_t amplitudes = {Vec3Dot(direction, axis[0]), 0.0f, -Vec3Dot(direction, axis[1])};
    // When the vibration ends, NextPhase copies pos3 into the resting base, so the starting angles
    // have to be saved there.
    Vec3Copy(ent->r.currentAngles, ent->mover.angle.pos3);
    StartPhase(&ent->s.lerp.apos, TR_SINE, period, ent->r.currentAngles, amplitudes);
    // The start is put in the future to set the length, as the duration already holds the period.
    // At level time 5000 with period 100 and time 2000, the vibration is over at 7000 + 100 =
    // 7100.
    ent->s.lerp.apos.trTime = level.time + time;
}

// Here the speed is given and the end angles follow from it, the reverse of PlanMove. At 90
// degrees a second for 3 s with 1 s of accel and 1 s of decel, the phases turn 45, 90 and 45,
// ending 180 further on.
void ScrCmd_RotateVelocity(scr_entref_t entref)
{
    game_entity_t *ent = GetMover(entref);
    vec3_t velocity;
    Scr_GetVector(inst, 0, velocity);
    const MoveTimes times = ReadMoveTimes();
    PlannedMove plan(ent->s.lerp.apos, ent->mover.angle, ent->r.currentAngles, "the angular velocity is too large");
    trajectory_t *tr = &plan.tr;
    entityMoveInfo_t *info = &plan.info;
    float *current = plan.current;
    if (tr->trType != TR_STATIONARY)
        BG_EvaluateTrajectoryFast(tr, level.time, current);
    if (times.accel == 0.0f && times.decel == 0.0f) {
        info->decelTime = 0.0f;
        info->midTime = times.total;
        StartPhase(tr, TR_LINEAR_STOP, Milliseconds(times.total), current, velocity);
        CheckedEvaluate(tr, level.time + tr->trDuration, info->pos3, plan.refusal);
    } else {
        info->midTime = times.total - times.accel - times.decel;
        info->decelTime = times.decel;
        // NextPhase needs this speed to rebuild the velocity for the deceleration phase.
        info->speed = Vec3Length(velocity);
        if (times.accel > 0.0f) {
            StartPhase(tr, TR_ACCELERATE, Milliseconds(times.accel), current, velocity);
            CheckedEvaluate(tr, level.time + tr->trDuration, info->pos1, plan.refusal);
        } else {
            Vec3Copy(current, info->pos1);
            if (info->midTime != 0.0f)
                StartPhase(tr, TR_LINEAR_STOP, Milliseconds(info->midTime), current, velocity);
            else
                StartPhase(tr, TR_DECELERATE, Milliseconds(times.decel), current, velocity);
        }
        Vec3Mad(info->pos1, info->midTime, velocity, info->pos2);
        if (times.decel == 0.0f) {
            Vec3Copy(info->pos2, info->pos3);
        } else {
            // A scratch trajectory, never given to the entity: evaluating it at its end shows
            // where slowing down from pos2 would stop, which becomes the goal.
            trajectory_t decel{};
            StartPhase(&decel, TR_DECELERATE, Milliseconds(times.decel), info->pos2, velocity);
            CheckedEvaluate(&decel, decel.trTime + decel.trDuration, info->pos3, plan.refusal);
        }
    }
    CheckedEvaluate(tr, level.time, current, plan.refusal);
    plan.Commit(&ent->s.lerp.apos, &ent->mover.angle, ent->r.currentAngles);
    SV_LinkEntity(ent);
}

void ScrCmd_Solid(scr_entref_t entref)
{
    SetSolidity(entref, true);
}

void ScrCmd_NotSolid(scr_entref_t entref)
{
    SetSolidity(entref, false);
}

void ScrCmd_SetCanDamage(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    ent->takedamage = static_cast<uint8_t>(Scr_GetInt(inst, 0));
}

void ScrCmd_PhysicsLaunch(scr_entref_t entref)
{
    game_entity_t *ent = GetMover(entref);
    vec3_t contact, force;
    Scr_GetOptionalVector(inst, 0, 0.0f, contact);
    Scr_GetOptionalVector(inst, 1, 0.0f, force);
    if (ent->classname == scr_const.script_brushmodel) {
        const int handle = SV_BrushModelForEntity(ent);
        // The handle is tested first, as a negative one must not reach the model lookup. A brush
        // model needs brushes to make a body from; other movers need a model, tested through their
        // DObj.
        if (handle < 0 || !CM_ClipHandleToModel(static_cast<clipHandle_t>(handle))->leaf.leafBrushNode) {
            const float *origin = ent->r.currentOrigin;
            Com_Printf(CON_CHANNEL_SCRIPT, "WARNING: Brushmodel without brushes '%s' (%.1f %.1f %.1f)\n",
                       ent->targetname ? SL_ConvertToString(ent->targetname) : "", origin[0], origin[1], origin[2]);
            Scr_Error(inst, "Can't put a brush model with out brushes into physics", false);
        }
    } else if (!SV_EntityHasDObj(ent)) {
        Scr_Error(inst, "Can't put an entity with out a model into physics", false);
    }
    // The first script vector ends up in the angle trajectory's delta and the second in the
    // position's. Either one left out is zero.
    G_SetPhysicsTrajectories(&ent->s.lerp.pos, &ent->s.lerp.apos, contact, force);
}

void ScrCmd_SetCheapFlag(scr_entref_t entref)
{
    SetEFlag(entref, EF_CHEAP);
}

void ScrCmd_IgnoreCheapEntityFlag(scr_entref_t entref)
{
    SetEFlag(entref, EF_IGNORE_CHEAP);
}

void ScriptMover_Reached(game_entity_t *ent)
{
    // Position and rotation run on separate clocks, so both are tested on each call and both may
    // end in the same one. The angles are wrapped before the notify, while the entity is already
    // at rest.
    if (ReachTrajectory(ent, &ent->s.lerp.pos, ent->mover.pos, ent->r.currentOrigin))
        GScr_Notify(ent, scr_const.movedone, 0);
    if (ReachTrajectory(ent, &ent->s.lerp.apos, ent->mover.angle, ent->r.currentAngles)) {
        NormalizeRestAngles(ent);
        GScr_Notify(ent, scr_const.rotatedone, 0);
    }
}

void G_SetPhysicsTrajectories(trajectory_t *pos, trajectory_t *apos, const vec3_t angleDelta, const vec3_t posDelta)
{
    // Where the entity is now, read before its time and duration change: a mover launched in the
    // middle of a move starts its body there, not where the current phase began.
    vec3_t origin;
    vec3_t angles;
    BG_EvaluateTrajectoryFast(pos, level.time, origin);
    BG_EvaluateTrajectoryFast(apos, level.time, angles);
    // trDuration counts the launches of a body already in physics.
    pos->trDuration = pos->trType == TR_PHYSICS ? pos->trDuration + 1 : 0;
    pos->trTime = level.time;
    Vec3Copy(origin, pos->trBase);
    Vec3Copy(angles, apos->trBase);
    Vec3Copy(posDelta, pos->trDelta);
    Vec3Copy(angleDelta, apos->trDelta);
    pos->trType = TR_PHYSICS;
    apos->trType = TR_PHYSICS;
}

// A script model without a model of its own (a brush model's number is none) stays: the level's
// scripts may give it one later.
void SP_script_model(game_entity_t *ent, const SpawnVar *)
{
    G_UpdateEntityDObj(ent);
    ScriptMoverInit(ent);
    // Set after ScriptMoverInit, which clears svFlags.
    ent->r.svFlags |= SVF_SCRIPT_MODEL;
    ent->r.contents = CONTENTS_SCRIPT_MODEL;
    if (ent->model) {
        // The model's own contents are added to the script model bits, and the bounds are filled
        // in before linking so that the entity is linked at its real size.
        if (const XModel *model = G_GetModel(ent->model))
            ent->r.contents |= model->contents;
        G_GetModelBounds(ent->model, ent->r.mins, ent->r.maxs);
    }
    SV_LinkEntity(ent);
    ent->handler = ENT_HANDLER_SCRIPT_MODEL;
    ApplyMoverSpawnFlags(ent);
}

void SP_script_origin(game_entity_t *ent, const SpawnVar *)
{
    ScriptMoverInit(ent);
    ent->r.contents = 0;
    SV_LinkEntity(ent);
    ent->r.svFlags |= SVF_NOCLIENT;
}

void SP_script_brushmodel(game_entity_t *ent, const SpawnVar *)
{
    // The brush model is set before the common set-up. On failure the entity has been freed, so
    // the function must return without touching it again.
    if (SV_BrushModelForEntity(ent) < 0 || !SV_SetBrushModel(ent)) {
        KillInvalidMover(ent, "script_brushmodel", "brush model");
        return;
    }
    ScriptMoverInit(ent);
    SV_LinkEntity(ent);
    ApplyMoverSpawnFlags(ent);
}
