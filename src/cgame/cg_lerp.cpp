/*
 * Places entities for the frame: each one gets a pose origin and angles, either blended between
 * the two current snapshots or evaluated on the client clock. CG_SetFrameInterpolation must run
 * first, since the blend reads the fraction it leaves in CgameGlobals. CG_CalcEntityLerpPositions
 * then picks the way by trajectory type and hands blending to CG_InterpolateEntityPosition, which
 * also steps the scripted moves of client-only entities and notifies their scripts. Players' view
 * angles are stored for the body animation before pitch and roll are cleared from the pose.
 * Separate helpers ease out position and angle errors that their callers keep.
 */
#include "cgame/cg_lerp.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_trajectory.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_physics_entity.h"
#include "cgame/cg_ragdoll.h"
#include "cgame/cscr_movers.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr uint32_t kFlagMoveNotify = 1u << 30;
constexpr uint32_t kFlagRotateNotify = 1u << 31;
// Degrees per unit of fBodyPitch: 16384 units come to about 90 degrees.
constexpr float kProneUnitDegrees = 0.0054933317f;

void NotifyEntity(int localClientNum, const centity_t *cent, const char *name)
{
    // Without a running client script system the notify is dropped, not queued. AdvanceStage
    // clears its flag either way, so a dropped "movedone" is not sent later.
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    Scr_NotifyNumClient(localClientNum, cent->nextState.number, 0, SL_GetString(name, 0), 0);
}

// A client-only entity's stage of a script move or rotation that ended gives way to the next;
// once none is left, the one notify. True while the trajectory changed.
bool AdvanceStage(int localClientNum, const CgameGlobals *cgameGlob, centity_t *cent, bool rotation)
{
    const uint32_t flag = rotation ? kFlagRotateNotify : kFlagMoveNotify;
    trajectory_t &tr = rotation ? cent->nextState.lerp.apos : cent->nextState.lerp.pos;
    // The end time itself still belongs to the stage: with trTime 1000 and trDuration 500, time
    // 1500 returns here and 1501 goes on.
    if (!(cent->flags & flag) || tr.trTime + tr.trDuration >= cgameGlob->time)
        return false;
    // Placed by other means (the script set its origin or angles): the move is over where it is.
    if (tr.trType == TR_STATIONARY) {
        // Clearing the flag keeps the notify to one, because the test above then returns at once
        // on later frames. False is returned as the trajectory is unchanged and the caller's pose
        // still holds.
        cent->flags &= ~flag;
        NotifyEntity(localClientNum, cent, rotation ? "rotatedone" : "movedone");
        return false;
    }
    // The mover record, found by entity number, holds the stages of the move and of the rotation
    // apart, so both can run at once and end at different times.
    CScrMover &mover = CScr_GetMover(localClientNum, cent->nextState.number);
    const CScrMoverStages &stages = rotation ? mover.rotations : mover.moves;
    if (CG_SetTrajectoryMove(&tr, stages.speed, stages.linearTime, stages.decelTime, stages.accelEnd,
                             stages.decelStart, stages.final, cgameGlob->time)) {
        cent->flags &= ~flag;
        NotifyEntity(localClientNum, cent, rotation ? "rotatedone" : "movedone");
    }
    // True also after the last stage, since the trajectory was rewritten there too and the caller
    // has to evaluate it again.
    return true;
}

// The caller has already evaluated the old stage into the pose; when the stage changed, the origin
// is evaluated again so that this frame shows the new one.
void CheckMoveDone(int localClientNum, const CgameGlobals *cgameGlob, centity_t *cent)
{
    if (AdvanceStage(localClientNum, cgameGlob, cent, false))
        BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->time, cent->pose.origin);
}

void CheckRotateDone(int localClientNum, const CgameGlobals *cgameGlob, centity_t *cent)
{
    if (AdvanceStage(localClientNum, cgameGlob, cent, true))
        BG_EvaluateTrajectoryFast(&cent->nextState.lerp.apos, cgameGlob->time, cent->pose.angles);
}

void ZeroPitchAndRoll(vec3_t angles)
{
    angles[0] = 0.0f;
    angles[2] = 0.0f;
}

// Movers past the 64th are left out of the frame's list without notice.
void RecordMover(CgameGlobals *cgameGlob, const centity_t *cent)
{
    if (cgameGlob->moversCount < CG_MAX_MOVERS)
        cgameGlob->movers[cgameGlob->moversCount++] = cent->nextState.number;
}

// What a player's model turns by: its movement direction, lean and the pose's angles.
template <class Info> void StoreView(Info *ci, float moveDir, float lean, const vec3_t angles)
{
    // A template because cg_client_info_t and clientinfo_t are unrelated types that share these
    // three members.
    ci->lerpMoveDir = moveDir;
    ci->lerpLean = lean;
    Vec3Copy(angles, ci->playerAngles);
}

// A player's view goes to both client records: the shared game's, which poses the body, and the
// client game's.
void StorePlayerView(CgameGlobals *cgameGlob, cg_client_info_t *ci, float moveDir, float lean, const vec3_t angles)
{
    StoreView(ci, moveDir, lean, angles);
    // The index comes from the record's place in the array, so ci must point into this cgameGlob's
    // clientinfo.
    const int clientNum = static_cast<int>(ci - cgameGlob->clientinfo);
    StoreView(&cgameGlob->bgs.clientinfo[clientNum], moveDir, lean, angles);
}

// A corpse's record in the corpse slots (entities 18 to 21); null for a number outside them.
clientinfo_t *CorpseInfo(int localClientNum, const centity_t *cent)
{
    const int index = cent->nextState.number - CG_MAX_CLIENTS;
    if (index < 0 || index >= CG_MAX_CLIENT_CORPSES)
        return nullptr;
    return &CG_GetLocalClientStatics(localClientNum)->corpseinfo[index];
}

cg_client_info_t *PlayerInfo(CgameGlobals *cgameGlob, const centity_t *cent)
{
    const int clientNum = cent->nextState.clientNum;
    // Callers must test for null: a client number of 18 or more has no record, and its view is
    // then not stored.
    return clientNum < CG_MAX_CLIENTS ? &cgameGlob->clientinfo[clientNum] : nullptr;
}

} // namespace

float LerpAngle(float from, float to, float fraction)
{
    float d = to - from;
    // Adding 0.5 before the floor picks the nearest whole turn to take off. From 350 to 10, d is
    // -340, the floor gives -1 and d becomes 20, so half way is 360, not 180. The result is not
    // wrapped back into one turn. A difference of exactly 180 turns the negative way.
    d = 360.0f * (d / 360.0f - std::floor(d / 360.0f + 0.5f));
    return from + d * fraction;
}

int CG_SetFrameInterpolation(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->snap && cgameGlob->nextSnap);
    const int delta = cgameGlob->nextSnap->serverTime - cgameGlob->snap->serverTime;
    cgameGlob->frameInterpolation = 0.0f;
    // Two snapshots with the same server time would divide by zero; the fraction then stays 0,
    // which shows the current snapshot.
    if (delta != 0) {
        const float fraction = static_cast<float>(cgameGlob->time - cgameGlob->snap->serverTime) / delta;
        // Only the lower end is held. With snapshots at 1000 and 1050, time 1025 gives 0.5, time
        // 990 gives 0 and time 1060 gives 1.2, which carries entities past the next snapshot's
        // pose.
        if (fraction > 0.0f)
            cgameGlob->frameInterpolation = fraction;
    }
    return delta;
}

void CG_UpdateFakeEntityAngles(CgameGlobals *cgameGlob, centity_t *cent, int localClientNum)
{
    ASSERT(cent->nextState.number >= CG_MAX_SNAPSHOT_ENTITIES);
    // The order matters: the running stage is evaluated first, and CheckRotateDone overwrites the
    // angles if that stage has just ended.
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.apos, cgameGlob->time, cent->pose.angles);
    CheckRotateDone(localClientNum, cgameGlob, cent);
}

void CG_InterpolateEntityPosition(CgameGlobals *cgameGlob, centity_t *cent, int localClientNum)
{
    ASSERT(cgameGlob->snap && cgameGlob->nextSnap);
    // Client-only entities are numbered from 1024 up and have no snapshot pair to blend, so
    // nextState alone drives them.
    if (cent->nextState.number >= CG_MAX_SNAPSHOT_ENTITIES) {
        BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->time, cent->pose.origin);
        CheckMoveDone(localClientNum, cgameGlob, cent);
        CG_UpdateFakeEntityAngles(cgameGlob, cent, localClientNum);
        return;
    }
    const float f = cgameGlob->frameInterpolation;
    const int snapTime = cgameGlob->snap->serverTime;
    const int nextTime = cgameGlob->nextSnap->serverTime;
    vec3_t current;
    vec3_t next;
    // Each end is evaluated at its own snapshot's time, so both stay fixed while the pair is
    // current and only the fraction moves the entity.
    BG_EvaluateTrajectoryFast(&cent->prevState.pos, snapTime, current);
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, nextTime, next);
    for (int i = 0; i < 3; ++i)
        cent->pose.origin[i] = current[i] + f * (next[i] - current[i]);
    BG_EvaluateTrajectoryFast(&cent->prevState.apos, snapTime, current);
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.apos, nextTime, next);
    // Angles go through LerpAngle so that a turn across 0 or 360 takes the short way.
    for (int i = 0; i < 3; ++i)
        cent->pose.angles[i] = LerpAngle(current[i], next[i], f);
    if (cent->nextState.eType == ET_PLAYER) {
        if (cg_client_info_t *ci = PlayerInfo(cgameGlob, cent)) {
            const LerpEntityStatePlayer &from = cent->prevState.u.player;
            const LerpEntityStatePlayer &to = cent->nextState.lerp.u.player;
            StorePlayerView(cgameGlob, ci,
                            LerpAngle(static_cast<float>(from.movementDir), static_cast<float>(to.movementDir), f),
                            LerpAngle(from.leanf, to.leanf, f), cent->pose.angles);
        }
        // Must follow the store above, which needs the full angles; the pose itself keeps only
        // yaw, so the model stays upright.
        ZeroPitchAndRoll(cent->pose.angles);
    } else if (cent->nextState.eType == ET_ACTOR) {
        // The pose's actor block is what the prone controller bends the body by.
        cent->pose.u.actor.pronePitch = LerpAngle(cent->prevState.u.actor.proneInfo.fBodyPitch * kProneUnitDegrees,
                                                  cent->nextState.lerp.u.actor.proneInfo.fBodyPitch * kProneUnitDegrees, f);
    }
}

namespace {

// The mover's key poses at the two snapshots' server times, for riders and prediction.
void UpdateMoverState(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->snap && cgameGlob->nextSnap);
    const int snapTime = cgameGlob->snap->serverTime;
    const int nextTime = cgameGlob->nextSnap->serverTime;
    vec3_t origin[2];
    vec3_t angles[2];
    if (cent->nextState.clientLinkInfo) {
        // A mover the client links carries its own pose at both keys.
        for (int key = 0; key < 2; ++key) {
            Vec3Copy(cent->pose.origin, origin[key]);
            Vec3Copy(cent->pose.angles, angles[key]);
        }
    } else {
        BG_EvaluateTrajectoryFast(&cent->prevState.pos, snapTime, origin[0]);
        BG_EvaluateTrajectoryFast(&cent->prevState.apos, snapTime, angles[0]);
        BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, nextTime, origin[1]);
        BG_EvaluateTrajectoryFast(&cent->nextState.lerp.apos, nextTime, angles[1]);
    }
    // The history is created on first use and started from the earlier key. If none can be had,
    // the mover goes without one. Both keys are then added, earlier time first.
    PosHistory *history = BG_FindClientPositionHistory(localClientNum, cent);
    if (!history) {
        history = BG_CreateClientPositionHistory(localClientNum, cent);
        if (!history)
            return;
        PosHistory_Init(history, origin[0], angles[0], snapTime);
    }
    PosHistory_Add(history, origin[0], angles[0], snapTime);
    PosHistory_Add(history, origin[1], angles[1], nextTime);
}

} // namespace

void CG_UpdateMoverState(int localClientNum, int entnum)
{
    UpdateMoverState(localClientNum, CG_GetEntity(localClientNum, entnum));
}

void CG_CalcEntityLerpPositions(int localClientNum, centity_t *cent)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // Done before anything below moves the entity, so a mover with clientLinkInfo records the pose
    // it had on entry.
    if (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_POSITION_HISTORY) {
        UpdateMoverState(localClientNum, cent);
        RecordMover(cgameGlob, cent);
    }
    // A vehicle placed here is finished: none of the trajectory handling below touches its pose.
    if (CG_PlaceNitrousVehicle(localClientNum, cent))
        return;
    // The current snapshot's type decides, not the next one's, so an entity about to enter or
    // leave physics is still treated as what it was.
    const int type = cent->prevState.pos.trType;
    if (type == TR_PHYSICS) {
        // A physics missile follows its client physics object; other physics entities are
        // placed between the snapshots.
        if (cent->nextState.eType == ET_MISSILE)
            CG_UpdatePhysicsEntity(cent, localClientNum);
        else
            CG_InterpolateEntityPosition(cgameGlob, cent, localClientNum);
        return;
    }
    // Out of physics: the object's last pose is where the trajectory starts.
    if (CG_DestroyEntityPhysObj(cent)) {
        // Without the new base, the evaluation below would start from the snapshot's base and the
        // entity could jump away from where physics left it.
        Vec3Copy(cent->pose.origin, cent->prevState.pos.trBase);
        Vec3Copy(cent->pose.angles, cent->prevState.apos.trBase);
    } else if (cent->pose.physObjId == -1) {
        cent->pose.physObjId = 0;
    }
    // TR_INTERPOLATE is not blended towards a next state that is in physics, and TR_LINEAR_STOP is
    // blended only for entity numbers below 18.
    const bool interpolated = (type == TR_INTERPOLATE && cent->nextState.lerp.pos.trType != TR_PHYSICS) ||
                              (type == TR_LINEAR_STOP && cent->nextState.number < CG_MAX_CLIENTS);
    if (interpolated) {
        CG_InterpolateEntityPosition(cgameGlob, cent, localClientNum);
        return;
    }
    BG_EvaluateTrajectoryFast(&cent->prevState.pos, cgameGlob->time, cent->pose.origin);
    BG_EvaluateTrajectoryFast(&cent->prevState.apos, cgameGlob->time, cent->pose.angles);
    if (cent->nextState.number >= CG_MAX_SNAPSHOT_ENTITIES)
        CG_UpdateFakeEntityAngles(cgameGlob, cent, localClientNum);
    const float moveDir = static_cast<float>(cent->nextState.lerp.u.player.movementDir);
    const float lean = cent->nextState.lerp.u.player.leanf;
    if (cent->nextState.eType == ET_PLAYER) {
        if (cg_client_info_t *ci = PlayerInfo(cgameGlob, cent))
            StorePlayerView(cgameGlob, ci, moveDir, lean, cent->pose.angles);
        ZeroPitchAndRoll(cent->pose.angles);
    } else if (cent->nextState.eType == ET_PLAYER_CORPSE) {
        if (clientinfo_t *ci = CorpseInfo(localClientNum, cent))
            StoreView(ci, moveDir, lean, cent->pose.angles);
        ZeroPitchAndRoll(cent->pose.angles);
    }
    CG_InterpolateEntityPosition(cgameGlob, cent, localClientNum);
    // Comes last, so the interpolation above cannot overwrite a pose the ragdoll sets.
    if (CG_IsRagdollTrajectory(&cent->prevState.pos))
        CG_UpdateRagdoll(cent, localClientNum);
}

void CG_SmoothOrigin(int localClientNum, vec3_t delta, vec3_t origin, float rate)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const float lengthSq = Vec3LengthSq(delta);
    // Also guards the division by length below.
    if (lengthSq == 0.0f)
        return;
    const float length = std::sqrt(lengthSq);
    // The share of delta to take off this frame. With rate 40 and a 50 ms frame the step is 2
    // units; a delta 8 long gives 0.25, shrinks to 6, and origin is offset by those 6. The caller
    // must keep delta between frames for the easing to continue.
    const float s = rate * cgameGlob->frametime * 0.001f / length;
    if (s < 1.0f && lengthSq < 100.0f) {
        Vec3Scale(delta, 1.0f - s, delta);
        Vec3Add(origin, delta, origin);
        return;
    }
    // A delta of 10 units or more, or one the step would use up, is added whole once and then
    // cleared.
    Vec3Add(origin, delta, origin);
    Vec3Clear(delta);
}

void CG_SmoothAngles(vec3_t angles, vec3_t delta, int localClientNum, float rate)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // Each axis is eased by itself. With rate 100 and a 50 ms frame the step is 5 degrees: a delta
    // of 12 adds 7, then 2, then the last 2, and is zero after that.
    const float step = rate * cgameGlob->frametime * 0.001f;
    for (int i = 0; i < 3; ++i) {
        float &d = delta[i];
        if (d == 0.0f)
            continue;
        if (d > step) {
            d -= step;
            angles[i] = AngleNormalize360(angles[i] + d);
        } else if (d < -step) {
            d += step;
            angles[i] = AngleNormalize360(angles[i] + d);
        } else {
            angles[i] += d;
            d = 0.0f;
        }
    }
}

void CG_NotifyTeamChanged(int localClientNum, centity_t *cent)
{
    // The value is compared as a whole, so a change in either the team or the owner part sends the
    // notify.
    if (cent->prevState.faction.teamAndOwnerIndex != cent->nextState.lerp.faction.teamAndOwnerIndex)
        NotifyEntity(localClientNum, cent, "team_changed");
}
