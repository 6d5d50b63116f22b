// The actor methods about moving and facing: melee, the pitch orientation of the prone record,
// the script orientation, path distance and move history queries, a predicted animation move,
// the prone fit, the may-move test, the look-ahead probe and the arrival motion.
#include <cmath>
#include <cstring>
#include <functional>

#include "bgame/bg_player_view.h"
#include "bgame/bg_pmove.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/actor_animscript.h"
#include "game/actor_dvars.h"
#include "game/actor_motion.h"
#include "game/actor_orient.h"
#include "game/actor_physics.h"
#include "game/actor_state.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/g_scr_actor_methods.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/path_follow.h"
#include "game/path_trace.h"
#include "qcommon/com_print.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// One row serves both directions: ReadOrientMode looks a mode up by name, and
// ActorCmd_GetOrientMode looks a name up by mode.
struct OrientName {
    const char *name;
    int mode;
};
// The orient modes by name, as "getorientmode" reports them.
const OrientName kOrientNames[] = {
    {"face angle", AI_ORIENT_DONT_CHANGE},
    {"face motion", AI_ORIENT_TO_MOTION},
    {"face enemy", AI_ORIENT_TO_ENEMY},
    {"face enemy or motion", AI_ORIENT_TO_ENEMY_OR_MOTION},
    {"face enemy or motion sidestep", AI_ORIENT_TO_ENEMY_OR_MOTION_SIDESTEP},
    {"face goal", AI_ORIENT_TO_GOAL},
};

// Raised by ReadOrientMode when no name matches. 'face default' is listed although ReadOrientMode
// doesn't know it, because ActorCmd_OrientMode handles that name before calling it. Keep the list
// in step with both functions.
const char kOrientModeError[] =
    "orientMode must be 'face angle', 'face current', 'face direction', 'face enemy', 'face enemy or motion', 'face "
    "goal', 'face motion', 'face point', or 'face default'\n'face direction' and 'face point' take a second "
    "argument that is a vector giving the way to face\n'face angle' takes a second argument that is a yaw angle\n";

// A miss adds nothing to the script's return values, so the caller gets an entity only when
// Actor_MeleeAttack reports one. Either vector may be null, and the two melee methods each leave
// at least one so.
void AddMeleeHit(actor_t *actor, const float *dir, const float *offset)
{
    if (game_entity_t *hit = Actor_MeleeAttack(actor, dir, offset))
        GScr_AddEntity(hit);
}

// The yaw the named mode faces, with its orient mode; false after the mode error.
bool ReadOrientMode(actor_t *actor, const char *name, int *mode, float *yaw, bool *hasYaw)
{
    *hasYaw = false;
    for (const OrientName &row : kOrientNames) {
        // Two rows are skipped on purpose. "face angle" needs a yaw argument and is handled below,
        // and the sidestep mode can be reported but not requested: asking for it by name ends in
        // the mode error.
        if (row.mode != AI_ORIENT_DONT_CHANGE && row.mode != AI_ORIENT_TO_ENEMY_OR_MOTION_SIDESTEP &&
            !std::strcmp(name, row.name)) {
            *mode = row.mode;
            return true;
        }
    }
    *mode = AI_ORIENT_DONT_CHANGE;
    // The four names from here on share AI_ORIENT_DONT_CHANGE and differ only in where the yaw
    // comes from. The name itself is not kept: after "face point", "getorientmode" for "script"
    // answers "face angle".
    if (!std::strcmp(name, "face angle")) {
        *yaw = Scr_GetFloat(kInst, 1);
        *hasYaw = true;
        return true;
    }
    if (!std::strcmp(name, "face current")) {
        *yaw = actor->orientation.desiredangle;
        *hasYaw = true;
        return true;
    }
    if (!std::strcmp(name, "face direction")) {
        vec3_t dir;
        Scr_GetVector(kInst, 1, dir);
        // A vector with no horizontal part has no yaw. The test is exact: (0, 0, 5) is refused,
        // while (0.001, 0, 5) still gives a direction.
        if (dir[0] == 0.0f && dir[1] == 0.0f) {
            Scr_Error(kInst, "cannot face (0, 0, *)", false);
            return false;
        }
        *yaw = Vec3ToYaw(dir);
        *hasYaw = true;
        return true;
    }
    if (!std::strcmp(name, "face point")) {
        vec3_t point;
        Scr_GetVector(kInst, 1, point);
        vec3_t dir;
        Vec3Sub(point, actor->ent->r.currentOrigin, dir);
        // A point less than one unit away horizontally gives no usable direction. With the actor
        // at (100, 200) and the point at (100.5, 200.5) the sum is 0.5, so hasYaw stays false.
        // That is no error: the caller still sets the mode and keeps the yaw it had.
        if (dir[0] * dir[0] + dir[1] * dir[1] >= 1.0f) {
            *yaw = Vec3ToYaw(dir);
            *hasYaw = true;
        }
        return true;
    }
    Scr_Error(kInst, kOrientModeError, false);
    return false;
}

// Runs the step with a collision context for the actor, its own when none is open.
void WithCollision(actor_t *actor, const std::function<void()> &step)
{
    // An open context is reused as it is, along with the vOrigin its opener set. Only when this
    // call opens its own is vOrigin first taken from the entity, so that the step starts where the
    // actor stands.
    actor_physics_t *phys = &actor->Physics;
    if (phys->pGjkContext) {
        step();
        return;
    }
    Vec3Copy(actor->ent->r.currentOrigin, phys->vOrigin);
    Actor_WithCollisionContext(phys, step);
}

// Draws green for a move that is allowed and red for a refused one. It does nothing while the dvar
// is unregistered or off.
void DebugMayMove(const vec3_t from, const vec3_t to, bool ok)
{
    if (!ai_debugMayMove || !ai_debugMayMove->current.enabled)
        return;
    static const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    G_DebugLine(from, to, ok ? green : red, 0);
}

// The ground below the destination, the drop from the start and the walk there.
bool MayMove(actor_t *actor, const vec3_t start, const vec3_t dest, bool checkDrop, bool allowShrink)
{
    game_entity_t *ent = actor->ent;
    // A linked actor is refused before any trace, so this case draws no debug line.
    if (G_EntIsLinked(ent))
        return false;
    // The probe spans 48 units to each side of the destination, with zero extents. For a
    // destination at z 100 it runs from 148 down to 52.
    const vec3_t above = {dest[0], dest[1], dest[2] + 48.0f};
    const vec3_t below = {dest[0], dest[1], dest[2] - 48.0f};
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, above, zero, zero, below, ent->s.number,
                   static_cast<int>(actor->Physics.iClipMask | 0xa000), &params);
    if (trace.allsolid) {
        DebugMayMove(above, below, false);
        return false;
    }
    // The fraction is measured from the top: 148 - 96 * 0.5 puts the ground at 100. When nothing
    // is hit the fraction is 1 and the ground counts as 52, so from a start at z 100 the drop is
    // 48 and is refused below.
    const float ground = above[2] + (below[2] - above[2]) * trace.fraction;
    // Only a descent is limited here; ground higher than the start passes on to the walk trace.
    // Exactly 32 units is still allowed.
    if (checkDrop && start[2] - ground > 32.0f) {
        DebugMayMove(start, dest, false);
        return false;
    }
    // A prone actor is traced with a narrower radius than a standing one.
    const float radius = actor->ProneInfo.prone ? 10.0f : 18.0f;
    vec3_t out;
    const bool ok = pathpredictiontrace(start, dest, ent->s.number, static_cast<int>(actor->Physics.iClipMask | 0x8004),
                                        out, 18.0f, allowShrink, radius, 48.0f, false, false);
    DebugMayMove(start, dest, ok);
    // The exposed behaviour holds off nudging the actor for a while after a check that passed.
    if (ok)
        actor->exposed.mayMoveCheckTime = level.time;
    return ok;
}

// The arrival motion "startcoverarrival" and "starttraversearrival" set up: a step a frame.
struct ArrivalMotion {
    vec3_t step;
    int framesLeft;
};
// Indexed by Actor_GetIndex. A slot with framesLeft at zero is idle.
ArrivalMotion s_arrivals[MAX_ACTORS];

constexpr int kArrivalFrames = 15;
constexpr float kArrivalShortDist = 4.0f;

// Towards origin: a fifteenth of the way a frame, or all of a short way at once; the actor stops
// where it is (no velocity, no path, no animation script) and faces the yaw.
struct ArrivalArgs {
    vec3_t origin;
    float yaw;
};

ArrivalArgs ReadArrivalArgs()
{
    ArrivalArgs args;
    Scr_GetVector(kInst, 0, args.origin);
    args.yaw = Scr_GetFloat(kInst, 1);
    return args;
}

// Call this after the state change, so that the yaw, the zero velocity and the cleared path set
// here are applied last. The yaw goes into the code orientation; the script orientation is left
// alone.
void StartArrival(actor_t *actor, const ArrivalArgs &args)
{
    const float *origin = args.origin;
    const float yaw = args.yaw;
    vec3_t offset;
    Vec3Sub(origin, actor->ent->r.currentOrigin, offset);
    ArrivalMotion &arrival = s_arrivals[Actor_GetIndex(actor)];
    // Only the horizontal distance picks the frame count, but the step carries the height too. An
    // offset of (30, 0, 15) takes 15 frames of (2, 0, 1); an offset of (3, 0, 40) is covered in
    // one frame, height included.
    arrival.framesLeft = offset[0] * offset[0] + offset[1] * offset[1] > kArrivalShortDist * kArrivalShortDist
                             ? kArrivalFrames
                             : 1;
    Vec3Scale(offset, 1.0f / static_cast<float>(arrival.framesLeft), arrival.step);
    Actor_SetDesiredYaw(&actor->orientation.codeOrient, yaw);
    Vec3Clear(actor->Physics.vVelocity);
    Actor_ClearPath(actor);
    Actor_KillAnimScript(actor);
}

} // namespace

// Clears the slot for one actor index, which also cancels a motion under way. A slot left with
// frames would move whichever actor next uses that index.
void Actor_ResetArrivalMotion(int index)
{
    s_arrivals[index] = {};
}

// Returns true on each frame that moved the actor, the last one included, and false once no frames
// are left. The step is added to the current origin rather than aimed at a stored target, so any
// other displacement during the motion carries through to the end point.
bool Actor_StepArrivalMotion(actor_t *self)
{
    ArrivalMotion &arrival = s_arrivals[Actor_GetIndex(self)];
    if (arrival.framesLeft <= 0)
        return false;
    --arrival.framesLeft;
    vec3_t origin;
    Vec3Add(self->ent->r.currentOrigin, arrival.step, origin);
    G_SetEntityOrigin(self->ent, origin);
    // The physics origin is kept equal to the entity's, so that physics code reading vOrigin sees
    // the new place.
    Vec3Copy(origin, self->Physics.vOrigin);
    return true;
}

void ActorCmd_StartCoverArrival(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    // Accepted only at the bottom of the state stack; with a state pushed on top the call is
    // ignored and reads no arguments.
    if (!actor || actor->state.stateLevel > 0)
        return;
    const ArrivalArgs args = ReadArrivalArgs();
    // No species has operations for the cover-arrival state: its start fails and the state
    // machine starts the exposed state in its place, under which the arrival motion runs.
    Actor_SetState(actor, AIS_COVERARRIVAL);
    StartArrival(actor, args);
}

void ActorCmd_StartTraverseArrival(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const ArrivalArgs args = ReadArrivalArgs();
    // Pushed rather than set, so the state below stays on the stack. Unlike the cover arrival,
    // this works at any stack level.
    Actor_PushState(actor, AIS_NEGOTIATION);
    StartArrival(actor, args);
}

void ActorCmd_Melee(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t dir;
    const bool hasDir = Scr_HasParam(kInst, 0);
    if (hasDir)
        Scr_GetVector(kInst, 0, dir);
    // dir is filled only when the script passed one, so null goes in its place otherwise.
    AddMeleeHit(actor, hasDir ? dir : nullptr, nullptr);
}

void ActorCmd_MeleeWithOffset(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t offset;
    Scr_GetVector(kInst, 0, offset);
    AddMeleeHit(actor, nullptr, offset);
}

// Undoes the pitch in three places: the two flags, the body pitch in the entity state, and the
// entity's own angles, where yaw and roll are kept.
void ActorCmd_ClearPitchOrient(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    actor->ProneInfo.flagA = 0;
    actor->ProneInfo.flagB = 0;
    game_entity_t *ent = actor->ent;
    ent->s.lerp.u.actor.proneInfo.fBodyPitch = 0;
    const vec3_t angles = {0.0f, ent->r.currentAngles[1], ent->r.currentAngles[2]};
    G_SetEntityAngles(ent, angles);
}

// Raises the two flags only; no pitch is written here.
void ActorCmd_SetPitchOrient(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    actor->ProneInfo.flagA = 1;
    actor->ProneInfo.flagB = 1;
}

void ActorCmd_OrientMode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const char *name = Scr_GetString(kInst, 0);
    // Handled first because it removes the script orientation instead of choosing a mode, and
    // ReadOrientMode would answer it with the mode error.
    if (!std::strcmp(name, "face default")) {
        Actor_ClearScriptOrient(actor);
        return;
    }
    int mode = AI_ORIENT_INVALID;
    float yaw = 0.0f;
    bool hasYaw = false;
    if (!ReadOrientMode(actor, name, &mode, &yaw, &hasYaw))
        return;
    ai_orient_t &orient = actor->orientation.scriptOrient;
    // Modes without a yaw change only eMode; the desired yaw from an earlier call stays in place.
    orient.eMode = mode;
    if (!hasYaw)
        return;
    Actor_SetDesiredYaw(&orient, yaw);
    // The optional third argument also applies the yaw to the body. It must be an integer above
    // zero: a float such as 1.0 is ignored, and modes without a yaw never get this far.
    if (Scr_GetNumParam(kInst) > 2 && Scr_GetType(kInst, 2) == VAR_INTEGER && Scr_GetInt(kInst, 2) > 0)
        Actor_SetBodyYaw(actor, yaw);
}

void ActorCmd_GetOrientMode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // Without an argument the code orientation is reported, not the one that "orientmode" sets.
    const char *which = Scr_GetNumParam(kInst) ? Scr_GetString(kInst, 0) : "code";
    const ai_orient_t *orient;
    if (!I_stricmp(which, "code")) {
        orient = &actor->orientation.codeOrient;
    } else if (!I_stricmp(which, "script")) {
        orient = &actor->orientation.scriptOrient;
    } else {
        // An unknown selector prints to the console and returns no value; it raises no script
        // error.
        Com_PrintError(CON_CHANNEL_AI, "Invalid orient mode %s requested!\n", which);
        return;
    }
    // Stays as the answer when the stored mode has no row in the table.
    const char *name = "face default";
    for (const OrientName &row : kOrientNames) {
        if (row.mode == orient->eMode)
            name = row.name;
    }
    Scr_AddString(kInst, name);
}

void ActorCmd_ShouldFaceMotion(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddBool(kInst, Actor_ShouldFaceMotion(actor));
}

// Answers with a float, 1.0 or 0.0, rather than a bool.
void ActorCmd_WithinApproxPathDist(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddFloat(kInst, Path_EndWithinDist(&actor->navigation.Path, Scr_GetFloat(kInst, 0)) ? 1.0f : 0.0f);
}

// Gives the horizontal direction of recent movement, or the path's look-ahead direction when the
// history is no use. Without a path nothing is returned.
void ActorCmd_GetMoveHistoryAverage(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor || !Actor_HasPath(actor))
        return;
    vec3_t sum;
    Actor_GetMoveHistorySum(actor, sum);
    sum[2] = 0.0f;
    const float *ahead = actor->navigation.Path.lookaheadDir;
    // The order matters: Vec3Normalize scales sum in place, so the dot product after it compares
    // directions. 0.707 is about 45 degrees. A sum of (3, 4) becomes (0.6, 0.8); against a
    // look-ahead of (1, 0) the dot is 0.6 and the look-ahead is returned, against (0, 1) it is 0.8
    // and the history is returned.
    if (actor->moveHistoryStraight || Vec3Normalize(sum) == 0.0f ||
        sum[0] * ahead[0] + sum[1] * ahead[1] < 0.707f) {
        Scr_AddVector(kInst, ahead);
        return;
    }
    Scr_AddVector(kInst, sum);
}

void ActorCmd_GetAnglesToLikelyEnemyPath(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    // The angles are read only after the update succeeded; otherwise the script gets no value.
    if (actor && Actor_UpdateLikelyEnemyPathNode(actor))
        Scr_AddVector(kInst, actor->sight.faceLikelyEnemyPathAngles);
}

void ActorCmd_PredictOriginAndAngles(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    if (G_EntIsLinked(actor->ent)) {
        Scr_Error(kInst, "cannot predict when linked to an entity", false);
        return;
    }
    if (actor->anim.eAnimMode == AI_ANIM_NOPHYSICS) {
        Scr_Error(kInst, "cannot predict when using no physics", false);
        return;
    }
    // The mode is saved because the move needs a real one: an unknown mode is replaced by both
    // deltas for this step, then put back. bUseGoalWeight is not restored.
    const int mode = actor->anim.eAnimMode;
    if (mode == AI_ANIM_UNKNOWN)
        actor->anim.eAnimMode = AI_ANIM_USE_BOTH_DELTAS;
    actor->anim.bUseGoalWeight = 1;
    WithCollision(actor, [&] {
        Actor_UpdateAnglesAndDelta(actor);
        Actor_DoMove(actor);
    });
    actor->anim.eAnimMode = mode;
    // Relinks the entity after the step, since the world's links depend on where it stands.
    SV_LinkEntity(actor->ent);
}

void ActorCmd_IsDeflected(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddInt(kInst, actor->Physics.bHitSomething);
}

// Tests the origin and yaw the script gives, not the actor's own; the actor supplies only its
// entity number.
void ActorCmd_CheckProne(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    const float yaw = Scr_GetFloat(kInst, 1);
    const bool alreadyProne = Scr_GetInt(kInst, 2) != 0;
    Scr_AddBool(kInst, BG_CheckProne(nullptr, actor->ent->s.number, origin, 15.0f, 48.0f, yaw, nullptr, nullptr,
                                     alreadyProne, true, true, PMOVE_HANDLER_SERVER, false, 50.0f));
}

void ActorCmd_MayMoveToPoint(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t dest;
    Scr_GetVector(kInst, 0, dest);
    const bool checkDrop = Scr_GetOptionalInt(kInst, 1, 1) != 0;
    // Differs from the two-point form in its start, the actor's origin, and in letting the trace
    // shrink. The drop check is on unless the script passes 0.
    Scr_AddBool(kInst, MayMove(actor, actor->ent->r.currentOrigin, dest, checkDrop, true));
}

void ActorCmd_MayMoveFromPointToPoint(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t from;
    vec3_t to;
    Scr_GetVector(kInst, 0, from);
    Scr_GetVector(kInst, 1, to);
    const bool checkDrop = Scr_GetOptionalInt(kInst, 2, 1) != 0;
    Scr_AddBool(kInst, MayMove(actor, from, to, checkDrop, false));
}

void ActorCmd_CalcLookaheadPos(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    const int steps = Scr_GetInt(kInst, 1);
    // Checked after the arguments are read; without a path the script gets no array.
    if (!Actor_HasPath(actor))
        return;
    path_t &path = actor->navigation.Path;
    path.fLookaheadAmount = 21845.334f;
    // Advances the look-ahead up to the requested number of times from the same origin, stopping
    // early at the path's end. A count of zero or less leaves the look-ahead as it was.
    for (int i = 0; i < steps && !(path.flags & PATH_LOOKAHEAD_AT_END); ++i)
        Path_UpdateLookahead(&path, origin, false, false, true, false);
    vec3_t position;
    // From a current point of (100, 0, 0), a distance of 50 along (0, 1, 0) gives (100, 50, 0).
    Vec3Mad(path.vCurrPoint, path.fLookaheadDist, path.lookaheadDir, position);
    const int next = path.lookaheadNextNode;
    // Each value is added first and then filed under its key. "position" is always present; the
    // other two keys depend on the path.
    Scr_MakeArray(kInst);
    Scr_AddVector(kInst, position);
    Scr_AddArrayStringIndexed(kInst, scr_const.position);
    if (next >= 0 && next < path.wPathLen) {
        Scr_AddVector(kInst, path.pts[next].vOrigPoint);
        Scr_AddArrayStringIndexed(kInst, scr_const.node);
        // The following point is at the lower index, so index 0 has none. It is also withheld
        // where the negotiation starts.
        if (next != path.wNegotiationStartNode && next > 0) {
            Scr_AddVector(kInst, path.pts[next - 1].vOrigPoint);
            Scr_AddArrayStringIndexed(kInst, scr_const.next_node);
        }
    }
    // The probe has altered the path's look-ahead, so the path is dropped and the actor needs a
    // new one. This must come last, as the points are read above.
    Actor_ClearPath(actor);
}
