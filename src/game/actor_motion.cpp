/*
 * Turns an actor's animation or path into one frame of movement. Actor_UpdateAnglesAndDelta picks
 * the physics type from the animation mode and writes the wanted displacement to
 * Physics.prevanimdelta; Actor_DoMove then runs the physics on it and commits Physics.vOrigin to
 * the entity. That order is required, since Actor_DoMove resets the physics type when it is done.
 * Code moves take only their speed from the animation and their direction from the path's
 * lookahead, with a short history of past directions kept beside them. Linked actors skip all this
 * and follow their tag.
 */
#include "game/actor_motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor_animscript.h"
#include "game/actor_close.h"
#include "game/actor_dvars.h"
#include "game/actor_goal.h"
#include "game/actor_orient.h"
#include "game/g_scr_actor_methods.h"
#include "game/actor_think.h"
#include "game/g_dobj.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_avoid.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/path_follow.h"
#include "game/path_query.h"
#include "game/sentient.h"
#include "glass/glass_server.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/blackbox_profilelog.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"

namespace {

constexpr float THINK_SECONDS = 0.05f;
// Squared length 0.001: a shorter vector gives no usable direction.
constexpr float MIN_TURN_DELTA_SQ = 0.000001f;
constexpr float LOOKAHEAD_TURN_DIST = 24.0f;
constexpr float SPEED_MIN_FACTOR = 0.6f;
constexpr float MOMENTUM_MIN_SPEED = 15.0f;
constexpr float STRAIGHT_DOT = 0.985f;
constexpr float EASE_START_FACTOR = 0.0625f;
constexpr float NEGOTIATION_REACH_FACTOR = 0.005f;
constexpr float STUCK_NODE_RADIUS = 384.0f;
constexpr float STUCK_NODE_HEIGHT = 128.0f;
constexpr float STUCK_STEP = 8.0f;
constexpr float STUCK_DROP_BELOW = 18.0f;
constexpr float LOOKAHEAD_RISE = 4.0f;
constexpr float MOON_FALL_SPEED = -300.0f;
constexpr float FAILED_MOVE_PATH_DIST = 64.0f;
constexpr int GROUND_CONFIRM_TIME = 2000;
constexpr int STUCK_NODE_COUNT = 64;
constexpr int SENTIENT_DODGE_WAIT = 500;
constexpr uint32_t PATH_MOMENTUM = 0x2;
constexpr uint32_t PATH_STRAIGHT = 0x400;

float Yaw(const float *v)
{
    return RadToDeg(std::atan2(v[1], v[0]));
}

bool IsEntitySentient(int entnum)
{
    return entnum >= 0 && entnum < ENTITYNUM_WORLD && g_entities[entnum].sentient;
}

float TurnRate(const actor_t *self)
{
    // The actor's own rate wins only when positive; zero or less falls back to the dvar.
    const float own = self->orientation.fLookYawRate;
    return own > 0.0f ? own : Dvar_GetFloat(ai_turnRate);
}

// Direction D of the code move: the last move turned toward the lookahead at the turn rate, or
// the lookahead itself.
void MoveDirection(actor_t *self, float *out)
{
    const path_t &path = self->navigation.Path;
    const float *last = self->Physics.prevanimdelta;
    // Points are numbered back from the goal, so index 0 is the path's end. The lookahead must be
    // heading for a point before that, and not for the start of a negotiation, to count here.
    const bool nearNode = path.lookaheadNextNode > 0 && path.lookaheadNextNode != path.wNegotiationStartNode;
    // Gradual turning needs a previous move long enough to have a yaw. Without one, or close to
    // the end of the path, the actor takes the lookahead directly, so that a slow turn cannot
    // carry it past the point.
    if (self->orientation.facemotion && Dvar_GetBool(ai_useBetterLookahead) && !Com_SessionMode_IsZombiesGame() &&
        (nearNode || path.fLookaheadDist > LOOKAHEAD_TURN_DIST) &&
        last[0] * last[0] + last[1] * last[1] > MIN_TURN_DELTA_SQ) {
        const float from = Yaw(last);
        // Degrees allowed in one think. At a rate of 360 the step is 18, so a last move at yaw 0
        // with the lookahead at 90 gives a direction of 18.
        const float step = TurnRate(self) * THINK_SECONDS;
        const float yaw = DegToRad(from + std::clamp(AngleDelta(Yaw(path.lookaheadDir), from), -step, step));
        out[0] = std::cos(yaw);
        out[1] = std::sin(yaw);
        return;
    }
    out[0] = path.lookaheadDir[0];
    out[1] = path.lookaheadDir[1];
}

// Move direction M: D, the lookahead, or their blend by the speed fraction.
void BlendDirection(const actor_t *self, const float *dir, float speed, float *out)
{
    const float *ahead = self->navigation.Path.lookaheadDir;
    if (Dvar_GetBool(ai_useLeanRunAnimations) && !Com_SessionMode_IsZombiesGame()) {
        out[0] = dir[0];
        out[1] = dir[1];
        return;
    }
    // The speed is per think, so times 20 makes it per second. With an assumed speed of 200, half
    // is 100: a speed of 7.5 is 150 per second and f is 0.5. At 100 or less the turned direction
    // is used, at 200 or more the lookahead.
    const float half = Actor_AssumedSpeed(self->species) * 0.5f;
    const float f = (speed * 20.0f - half) / half;
    if (f <= 0.0f) {
        out[0] = dir[0];
        out[1] = dir[1];
    } else if (f >= 1.0f) {
        out[0] = ahead[0];
        out[1] = ahead[1];
    } else {
        out[0] = dir[0] * (1.0f - f) + ahead[0] * f;
        out[1] = dir[1] * (1.0f - f) + ahead[1] * f;
        // A mix of two differing directions is shorter than a full one, so its length is restored.
        Vec2Normalize(out);
    }
}

void ModeDeltaXY(actor_t *self, const vec3_t translation)
{
    // The animation's vertical part is dropped, leaving height to the physics.
    self->Physics.prevanimdelta[0] = translation[0];
    self->Physics.prevanimdelta[1] = translation[1];
    self->Physics.prevanimdelta[2] = 0.0f;
}

// Mode 1 "(code)".
void CodeMove(actor_t *self, const vec3_t translation)
{
    actor_physics_t *phys = &self->Physics;
    phys->ePhysicsType = AIPHYS_NORMAL;
    if (self->anim.movemode && Actor_HasPath(self) && !self->navigation.pCloseEnt.isDefined()) {
        // Only the length of the animation's horizontal motion is used; its direction is ignored
        // in favour of the path's.
        const float speed = std::sqrt(translation[0] * translation[0] + translation[1] * translation[1]);
        Actor_MoveAlongPath(self, speed);
        // Must follow Actor_MoveAlongPath, because near the end it replaces the displacement just
        // written with the easing one.
        Actor_UpdatePathEnd(self);
        if (Dvar_GetBool(ai_useFacingTranslation)) {
            const float yaw = DegToRad(self->ent->r.currentAngles[1]);
            Vec3Set(phys->prevanimdelta, std::cos(yaw) * speed, std::sin(yaw) * speed, 0.0f);
        }
    } else {
        // An actor that has a path but may not move now still refreshes the lookahead and
        // direction history, so both are current when it sets off again.
        if (Actor_HasPath(self)) {
            Path_UpdateLookahead(&self->navigation.Path, self->ent->r.currentOrigin,
                                 Actor_IsHitEntityBlocking(self, phys->iHitEntnum), false, true, true);
            Actor_AccumulateMoveHistory(self);
        }
        Vec3Clear(phys->prevanimdelta);
    }
    if (Dvar_GetInt(ai_showPaths))
        Actor_DrawPath(self);
}

bool LinkedToTag(const game_entity_t *ent)
{
    return ent->tagInfo != nullptr;
}

// A link that blends to its tag closes half the turn and a quarter of the way each frame.
void BlendLinkOffset(tagInfo_s *link)
{
    vec4_t quat;
    // Averaging with the identity rotation (0, 0, 0, 1) and normalizing halves the angle: a 90
    // degree turn becomes 45. An offset of 16 units becomes 12. Repeated each frame, both shrink
    // toward the tag without a jump.
    AxisToQuat(link->axis, quat);
    quat[0] *= 0.5f;
    quat[1] *= 0.5f;
    quat[2] *= 0.5f;
    quat[3] += (1.0f - quat[3]) * 0.5f;
    Vec4Normalize(quat);
    QuatToAxis(quat, link->axis);
    Vec3Scale(link->axis[3], 0.75f, link->axis[3]);
}

// The link places a linked actor: no path, no motion of its own.
void FollowLink(actor_t *self)
{
    game_entity_t *ent = self->ent;
    tagInfo_s *link = ent->tagInfo;
    const bool blend = link->blendToParent != 0;
    if (blend)
        BlendLinkOffset(link);
    // A blending link takes the tag's whole turn: no link here asks to blend the yaw alone.
    const bool yawOnly = self->orientation.bFixedLinkYawOnly && !blend;
    G_SetPoseFromAttachment(ent, yawOnly ? FIXED_LINK_ANGLES_YAW_ONLY : FIXED_LINK_ANGLES, nullptr);
    G_UpdateEntity(ent);
    // Path, velocity and displacement are emptied so that nothing left from before the link moves
    // the actor once it is released.
    Actor_ClearPath(self);
    Vec3Clear(self->Physics.vVelocity);
    Vec3Clear(self->Physics.prevanimdelta);
    // Read only after the entity has been posed, so that physics and the avoidance slot hold the
    // position the link gave.
    Vec3Copy(ent->r.currentOrigin, self->Physics.vOrigin);
    Avoid_UpdateSlot(ent->avoidHandle, self->Physics.vOrigin, self->Physics.vVelocity);
}

void RotateDeltaIntoWorld(actor_t *self)
{
    float *d = self->Physics.prevanimdelta;
    const vec3_t angles = {0.0f, self->orientation.desiredangle, 0.0f};
    vec3_t forward;
    vec3_t right;
    vec3_t up;
    AnglesToVectors(angles, forward, right, up);
    vec3_t world;
    // The delta is forward, left, up, while the axis points right, hence the minus. At yaw 90 a
    // delta of (10, 2, 0) becomes (-2, 10, 0). The result goes through a temporary because each
    // component needs all three old values.
    for (int i = 0; i < 3; ++i)
        world[i] = forward[i] * d[0] - right[i] * d[1] + up[i] * d[2];
    Vec3Copy(world, d);
}

float Gravity(const game_entity_t *ent)
{
    if (Com_SessionMode_IsZombiesGame() && ent->script_noteworthy &&
        !std::strcmp(SL_ConvertToString(ent->script_noteworthy), "moon_gravity"))
        return Dvar_GetFloat(bg_moonGravity);
    return Dvar_GetFloat(bg_gravity);
}

// After a step with the close-entity handling the move still fails when the way ahead climbs,
// the step was asked to rise and did not, or when the actor left the node graph.
bool CloseMoveStillFails(actor_t *self)
{
    actor_physics_t *phys = &self->Physics;
    const path_t &path = self->navigation.Path;
    // A climb of more than 4 units ahead with an upward step that gained no height means the actor
    // is pressed against the slope or ledge.
    if (path.lookaheadDir[2] * path.fLookaheadDist > LOOKAHEAD_RISE && phys->prevanimdelta[2] > 0.0f &&
        self->ent->r.currentOrigin[2] >= phys->vOrigin[2])
        return true;
    if (Sentient_NearestNode(self->sentient))
        return false;
    // A missing node may be an outdated answer, so it is dropped and looked up again before the
    // actor counts as off the graph.
    Sentient_InvalidateNearestNode(self->sentient);
    return Sentient_NearestNode(self->sentient) == nullptr;
}

bool ChooseMove(actor_t *self)
{
    // A code move with movemode set and no close entity goes through the close-entity step.
    // Otherwise stepping away from a close entity comes first, with the same step as fallback for
    // code moves, and plain physics is left for the rest.
    const bool codeMove = self->anim.eAnimMode == AI_ANIM_MOVE_CODE && Actor_HasPath(self);
    if (codeMove && self->anim.movemode && !self->navigation.pCloseEnt.isDefined())
        return Actor_MoveWithCloseEnt(self) && !CloseMoveStillFails(self);
    if (Actor_ShouldMoveAwayFromCloseEnt(self)) {
        if (Actor_MoveAwayFromCloseEnt(self))
            return true;
        if (codeMove)
            return Actor_MoveWithCloseEnt(self) && !CloseMoveStillFails(self);
        return false;
    }
    // The physics run starts from vOrigin, so it must hold the entity's present position.
    Vec3Copy(self->ent->r.currentOrigin, self->Physics.vOrigin);
    return Actor_RunPhysics(&self->Physics) != 0;
}

// The old collision back end lets a failed zombie move through.
void ForceMove(actor_t *self)
{
    actor_physics_t *phys = &self->Physics;
    // Applies the whole displacement with no collision test, so the actor passes through whatever
    // stopped it.
    Vec3Add(self->ent->r.currentOrigin, phys->prevanimdelta, phys->vOrigin);
    phys->vVelocity[2] = 0.0f;
    self->navigation.Path.wDodgeEntity = ENTITYNUM_NONE;
    self->navigation.Path.fLookaheadDist = std::max(self->navigation.Path.fLookaheadDist, FAILED_MOVE_PATH_DIST);
}

// The node nearest in 3-D among those around the point.
const path_node_t *NearestNode(const vec3_t point)
{
    path_query_result_t found[STUCK_NODE_COUNT];
    const int count = Path_NodesInCylinder(point, nullptr, STUCK_NODE_RADIUS, STUCK_NODE_HEIGHT, found,
                                           STUCK_NODE_COUNT, -1, 0);
    const path_node_t *best = nullptr;
    float bestSq = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float d = Vec3DistanceSq(point, found[i].node->constant.origin);
        // bestSq has no meaning until the first node is taken, hence the test on best. With no
        // node around, the result is null.
        if (!best || d < bestSq) {
            best = found[i].node;
            bestSq = d;
        }
    }
    return best;
}

void RecoverFromStuck(actor_t *self)
{
    actor_physics_t *phys = &self->Physics;
    game_entity_t *ent = self->ent;
    // The first remedy is to drop the avoidance flags and repeat the same move; only if that fails
    // too is the actor nudged.
    ent->flags &= ~ACTOR_AVOID_FLAGS;
    Vec3Copy(ent->r.currentOrigin, phys->vOrigin);
    if (Actor_RunPhysics(phys))
        return;
    // The failed run may have changed vOrigin, so the nudge starts again from the entity's
    // position.
    Vec3Copy(ent->r.currentOrigin, phys->vOrigin);
    const path_node_t *node = NearestNode(phys->vOrigin);
    if (node) {
        // Height is corrected a little per failed frame, and never sideways. A node 20 units up
        // raises the actor 8, 8 and then 4 over three such frames. A node up to 18 units below
        // changes nothing; one further down lowers the actor by 8.
        const float dz = node->constant.origin[2] - phys->vOrigin[2];
        if (dz > 0.0f)
            phys->vOrigin[2] += std::min(dz, STUCK_STEP);
        else if (dz < -STUCK_DROP_BELOW)
            phys->vOrigin[2] -= STUCK_STEP;
    }
    phys->vVelocity[2] = 0.0f;
}

void CommitGroundEntity(actor_t *self, uint16_t before)
{
    game_entity_t *ent = self->ent;
    const actor_physics_t &phys = self->Physics;
    if (Com_SessionMode_IsZombiesGame()) {
        // With this flag set, an actor in the air keeps its last ground entity until it falls
        // faster than 300.
        const bool keep = (static_cast<uint32_t>(ent->s.lerp.eFlags2) & EF2_POSITION_HISTORY) &&
                          phys.wGroundEntNum == ENTITYNUM_NONE && phys.vVelocity[2] >= MOON_FALL_SPEED;
        if (!keep)
            ent->s.groundEntityNum = phys.wGroundEntNum;
    } else if (phys.wGroundEntNum == ENTITYNUM_NONE) {
        // Short hops do not clear the ground entity: last confirmed at 10000, it stays until
        // 12000. A linked actor loses it at once.
        if (LinkedToTag(ent) || level.time - self->groundConfirmTime >= GROUND_CONFIRM_TIME)
            ent->s.groundEntityNum = ENTITYNUM_NONE;
    } else if (phys.wGroundEntNum == ent->s.groundEntityNum) {
        self->groundConfirmTime = std::max(self->groundConfirmTime, level.time);
    } else {
        ent->s.groundEntityNum = phys.wGroundEntNum;
        self->groundConfirmTime = level.time;
    }
    // Compares the physics' own ground numbers, so script hears of leaving the ground at once even
    // while the entity still shows the old ground.
    if (phys.wGroundEntNum != before)
        GScr_Notify(ent, scr_const.groundEntChanged, 0);
}

// The end of the walkable part of the path.
const float *WalkableEnd(const actor_t *self)
{
    const path_t &path = self->navigation.Path;
    // Without a negotiation the index is clamped to 0, the path's goal. The pointer leads into the
    // path itself, so read it before the path is cleared.
    return path.pts[std::max<int>(path.wNegotiationStartNode, 0)].vOrigPoint;
}

float SpeedSq(const actor_t *self)
{
    return Vec3LengthSq(self->Physics.vVelocity);
}

} // namespace

bool Actor_PathEndEasing(const actor_t *self)
{
    // The path keeps the time of its last clear there too: an end time from before this path's
    // generation belongs to a path that is gone.
    const path_t &path = self->navigation.Path;
    // Zero means that no easing is under way.
    return path.iPathEndTime != 0 && path.iPathEndTime > path.iPathTime;
}

void Actor_GetAnimDeltas(actor_t *self, float *yawChange, vec3_t translation)
{
    *yawChange = 0.0f;
    // Outputs are zeroed first, so an actor without a model or animation tree reports no motion.
    Vec3Clear(translation);
    const DObj *obj = Com_GetServerDObj(self->ent->s.number);
    if (!obj || !self->ent->pAnimTree)
        return;
    float rot[2];
    XAnimCalcDelta(obj, 0, rot, translation, self->anim.bUseGoalWeight != 0);
    // A scale of zero or less means unscaled, not motionless.
    if (self->anim.animtranslationscale > 0.0f)
        Vec3Scale(translation, self->anim.animtranslationscale, translation);
    *yawChange = RadToDeg(2.0f * std::atan2(rot[0], rot[1]));
    if (Dvar_GetInt(ai_debugAnimDeltas) == self->ent->s.number)
        Com_Printf(CON_CHANNEL_AI, "deltas = %g %g %g\n", translation[0], translation[1], translation[2]);
}

float Actor_GetAnimTranslationSpeed(actor_t *self)
{
    // The result is horizontal distance per think, not per second.
    float yaw;
    vec3_t translation;
    Actor_GetAnimDeltas(self, &yaw, translation);
    return std::sqrt(translation[0] * translation[0] + translation[1] * translation[1]);
}

void Actor_UpdateOriginAndAngles(actor_t *self)
{
    const PixNamedEventScope event("updateoriginandangles");
    ProfileLogScope move(PROFILELOG_ACTOR_MOVETHINK);
    // An arrival step that returns true has taken over this frame's motion, so no further move may
    // be added.
    if (self->anim.eAnimMode == AI_ANIM_NOPHYSICS || Actor_StepArrivalMotion(self))
        return;
    game_entity_t *ent = self->ent;
    if (LinkedToTag(ent)) {
        FollowLink(self);
        return;
    }
    Actor_UpdateAnglesAndDelta(self);
    Actor_DoMove(self);
    GlassSv_PredictTouch(ent);
    // Bumping into another sentient starts a 500 ms wait, renewed at each bump, unless dodging is
    // switched off.
    if (IsEntitySentient(self->Physics.iHitEntnum) && !self->navigation.nododgemove)
        self->navigation.teammovewaittime = level.time + SENTIENT_DODGE_WAIT;
}

void Actor_UpdateOriginAndAnglesScripted(actor_t *self)
{
    ASSERT(!LinkedToTag(self->ent));
    ASSERT(self->anim.eAnimMode != AI_ANIM_MOVE_CODE);
    Actor_UpdateAnglesAndDelta(self);
    Actor_DoMove(self);
    // The animation advances last, so this move uses the delta from before the advance.
    Actor_AdvanceAnimation(self->ent);
}

void Actor_UpdateAnglesAndDelta(actor_t *self)
{
    const PixNamedEventScope event("updateanglesanddelta");
    path_t &path = self->navigation.Path;
    const int mode = self->anim.eAnimMode;
    // Outside code moves Actor_UpdatePathEnd does not run, so a path whose easing time has run out
    // is dropped here.
    if (mode != AI_ANIM_MOVE_CODE && Actor_PathEndEasing(self) && path.iPathEndTime <= level.time) {
        Actor_ClearPath(self);
        // Zeroed after the clear, because the path keeps the time of its clear in the same field.
        path.iPathEndTime = 0;
    }
    float yawChange = 0.0f;
    vec3_t translation;
    Actor_GetAnimDeltas(self, &yawChange, translation);
    actor_physics_t *phys = &self->Physics;
    switch (mode) {
    case AI_ANIM_MOVE_CODE:
        // The animation's turn is discarded; the facing comes from Actor_DecideOrientation below.
        yawChange = 0.0f;
        CodeMove(self, translation);
        break;
    case AI_ANIM_USE_POS_DELTAS:
        yawChange = 0.0f;
        ModeDeltaXY(self, translation);
        phys->ePhysicsType = AIPHYS_NORMAL_ANIM;
        break;
    case AI_ANIM_USE_ANGLE_DELTAS:
        Vec3Clear(phys->prevanimdelta);
        phys->ePhysicsType = AIPHYS_NORMAL;
        break;
    case AI_ANIM_USE_BOTH_DELTAS:
        ModeDeltaXY(self, translation);
        phys->ePhysicsType = AIPHYS_NORMAL_ANIM;
        break;
    case AI_ANIM_USE_BOTH_DELTAS_NOCLIP:
        Vec3Copy(translation, phys->prevanimdelta);
        phys->ePhysicsType = AIPHYS_NOCLIP;
        break;
    case AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY:
        Vec3Copy(translation, phys->prevanimdelta);
        phys->ePhysicsType = AIPHYS_NOGRAVITY;
        break;
    case AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS:
        ModeDeltaXY(self, translation);
        phys->ePhysicsType = AIPHYS_ZONLY;
        break;
    case AI_ANIM_POINT_RELATIVE:
        Vec3Clear(phys->vVelocity);
        Vec3Clear(phys->prevanimdelta);
        phys->ePhysicsType = AIPHYS_ZONLY;
        // The actor holds its present angles, and the early return keeps the orientation code from
        // turning it.
        Actor_SetLookAngles(self, self->ent->r.currentAngles[0], self->ent->r.currentAngles[1]);
        return;
    case AI_ANIM_SLIDE:
        Vec3Copy(translation, phys->prevanimdelta);
        phys->ePhysicsType = AIPHYS_SLIDE;
        break;
    default:
        ASSERT_MSG(false, "bad eAnimMode value: %d", mode);
        return;
    }
    if (Dvar_GetInt(ai_debugAnimDeltas) == self->ent->s.number)
        Com_Printf(CON_CHANNEL_AI, "yawChange = %g\n", yawChange);
    // The animation's turn goes in before the orientation is decided, so the decision and the body
    // yaw already include it.
    if (yawChange != 0.0f)
        Actor_RotateOrientation(self, 0.0f, yawChange);
    Actor_DecideOrientation(self);
    Actor_UpdateBodyYaw(self);
    Actor_UpdateLookAngles(self);
}

bool Actor_MoveAlongPath(actor_t *self, float speed)
{
    path_t *path = &self->navigation.Path;
    ASSERT(path->wPathLen > 0);
    if (Com_SessionMode_IsZombiesGame()) {
        Path_UpdateLookahead(path, self->ent->r.currentOrigin,
                             Actor_IsHitEntityBlocking(self, self->Physics.iHitEntnum), false, true, true);
    } else {
        Path_UpdateLookahead(path, self->ent->r.currentOrigin, false, false, false, false);
    }
    float dir[2];
    MoveDirection(self, dir);
    float move[2];
    BlendDirection(self, dir, speed, move);
    // Without a corridor test of the path a side offset cannot be checked: the actor keeps to the
    // path.
    const float k = std::max(path->lookaheadDir[0] * path->lookaheadDir[0] + path->lookaheadDir[1] * path->lookaheadDir[1],
                             MIN_TURN_DELTA_SQ);
    // Slows the actor on slopes by the horizontal share of the lookahead. If its square is 0.5,
    // the factor is about 0.79; below about 0.22 the 0.6 floor applies.
    speed *= std::max(SPEED_MIN_FACTOR, std::pow(k, 0.333f));
    // One step may not go past the lookahead point, or the actor would overshoot corners.
    speed = std::min(speed, path->fLookaheadDist);
    if (Actor_IsDogSpecies(self->species) && (path->flags & PATH_MOMENTUM))
        speed = Actor_ApplyPathMomentum(self, move, speed);
    // The displacement uses the turned direction, while the history stores the blended one,
    // including any momentum. Momentum therefore affects this step through its speed only.
    Vec3Set(self->Physics.prevanimdelta, dir[0] * speed, dir[1] * speed, 0.0f);
    self->moveHistory[self->moveHistoryIndex][0] = move[0];
    self->moveHistory[self->moveHistoryIndex][1] = move[1];
    return Actor_RotateMoveHistory(self);
}

void Actor_UpdateLean(actor_t *self, const float *dir)
{
    actor_navigation_t &nav = self->navigation;
    const path_t &path = nav.Path;
    const bool nearNegotiation = path.wNegotiationStartNode > 0 && path.wPathLen == path.wNegotiationStartNode + 2 &&
                                 Vec2DistanceSq(self->ent->r.currentOrigin, WalkableEnd(self)) < 100.0f * 100.0f &&
                                 std::fabs(self->ent->r.currentOrigin[2] - WalkableEnd(self)[2]) < 80.0f;
    if (nearNegotiation) {
        // Closing in on a negotiation, the amount goes halfway to 1 on each call: 0, 0.5, 0.75.
        // With the remembered direction zeroed, the momentum blend afterwards only shortens the
        // new direction, and normalizing restores it.
        nav.leanamount = (nav.leanamount + 1.0f) * 0.5f;
        nav.leanDir[0] = nav.leanDir[1] = 0.0f;
    } else {
        // For unit directions this is the cosine of the turn: 1 when running straight, 0 for a
        // right angle.
        nav.leanamount = nav.leanDir[0] * dir[0] + nav.leanDir[1] * dir[1];
    }
    self->ent->s.un2.animState.fLeanAmount = nav.leanamount;
}

float Actor_ApplyPathMomentum(actor_t *self, float *dir, float speed)
{
    actor_navigation_t &nav = self->navigation;
    // At low speed there is neither lean nor slowdown, but the direction is still remembered below
    // for the next step.
    if (speed > MOMENTUM_MIN_SPEED) {
        Actor_UpdateLean(self, dir);
        // Turning left (the old direction lies to the right of the new one) leans left.
        if (nav.leanamount > 0.0f && nav.leanDir[0] * dir[1] - nav.leanDir[1] * dir[0] > 0.0f) {
            nav.leanamount = -nav.leanamount;
            self->ent->s.un2.animState.fLeanAmount = nav.leanamount;
        }
        const float momentum = Dvar_GetFloat(ai_pathMomentum);
        dir[0] += (nav.leanDir[0] - dir[0]) * momentum;
        dir[1] += (nav.leanDir[1] - dir[1]) * momentum;
        Vec2Normalize(dir);
        // A lean amount of 1 keeps the full speed, 0 leaves three quarters of it.
        speed *= ((nav.leanamount + 1.0f) * 0.5f + 1.0f) * 0.5f;
    }
    nav.leanDir[0] = dir[0];
    nav.leanDir[1] = dir[1];
    return speed;
}

void Actor_ClearMoveHistory(actor_t *self)
{
    std::memset(self->moveHistory, 0, sizeof(self->moveHistory));
    self->moveHistoryIndex = 0;
}

void Actor_ResetMoveState(actor_t *self)
{
    Actor_ClearMoveHistory(self);
    self->ent->flags &= ~ACTOR_AVOID_FLAGS;
}

void Actor_GetMoveHistorySum(const actor_t *self, vec3_t out)
{
    // Older moves count less here because Actor_RotateMoveHistory has already faded their slots.
    Vec3Clear(out);
    for (const auto &slot : self->moveHistory) {
        out[0] += slot[0];
        out[1] += slot[1];
    }
}

bool Actor_RotateMoveHistory(actor_t *self)
{
    auto &h = self->moveHistory;
    const int i = self->moveHistoryIndex;
    // i is the slot just filled, p the one before it and pp the one before that; adding the
    // history size keeps the remainder from going negative.
    const int p = (i + ACTOR_MOVE_HISTORY - 1) % ACTOR_MOVE_HISTORY;
    const int pp = (i + ACTOR_MOVE_HISTORY - 2) % ACTOR_MOVE_HISTORY;
    const auto dot = [&](int a, int b) { return h[a][0] * h[b][0] + h[a][1] * h[b][1]; };
    const auto cross = [&](int a, int b) { return h[a][0] * h[b][1] - h[a][1] * h[b][0]; };
    // Must be tested before the fading below, while the previous slot still has its full length.
    // For unit directions 0.985 allows a bend of about 10 degrees.
    self->moveHistoryStraight = (self->navigation.Path.flags & PATH_STRAIGHT) && dot(i, p) > STRAIGHT_DOT;
    // Holds when the last two turns went the same way, or one was straight, and neither exceeded a
    // right angle. The older move is then replaced by the newest, so the history's sum follows a
    // steady curve sooner.
    if (cross(pp, p) * cross(i, p) <= 0.0f && dot(i, p) >= 0.0f && dot(pp, p) >= 0.0f) {
        h[pp][0] = h[i][0];
        h[pp][1] = h[i][1];
    }
    int n = 1;
    for (int k = 1; k < ACTOR_MOVE_HISTORY; ++k, ++n) {
        const int slot = (i + k) % ACTOR_MOVE_HISTORY;
        // The oldest slot is scaled by 1/2, the next by 2/3 and so on. For a history of four
        // slots, a move is scaled by 3/4, 2/3 and 1/2 in turn, leaving 3/4, 1/2 and 1/4 of it: an
        // even fade until its slot is reused.
        const float scale = static_cast<float>(n) / static_cast<float>(n + 1);
        h[slot][0] *= scale;
        h[slot][1] *= scale;
    }
    self->moveHistoryIndex = (i + 1) % ACTOR_MOVE_HISTORY;
    return self->moveHistoryIndex == 0;
}

void Actor_AccumulateMoveHistory(actor_t *self)
{
    const float *ahead = self->navigation.Path.lookaheadDir;
    // Fills one slot over ten 50 ms frames: the first rotates the history and sets a tenth of the
    // lookahead, the other nine add a tenth each, making one full-length entry every 500 ms.
    if ((level.time / 50) % 10 != 0) {
        self->moveHistory[self->moveHistoryIndex][0] += ahead[0] * 0.1f;
        self->moveHistory[self->moveHistoryIndex][1] += ahead[1] * 0.1f;
        return;
    }
    Actor_RotateMoveHistory(self);
    self->moveHistory[self->moveHistoryIndex][0] = ahead[0] * 0.1f;
    self->moveHistory[self->moveHistoryIndex][1] = ahead[1] * 0.1f;
}

void Actor_UpdatePathEnd(actor_t *self)
{
    path_t &path = self->navigation.Path;
    const float *origin = self->ent->r.currentOrigin;
    if (path.fStopAnimDistSq > 0.0f) {
        const float d = Vec2DistanceSq(origin, path.vFinalGoal);
        // The flag makes each notify fire once per crossing of the stop distance: stop_soon on
        // coming inside it, run if the actor is then carried out again.
        if (path.bStopAnimNotified && d > path.fStopAnimDistSq) {
            GScr_Notify(self->ent, scr_const.run, 0);
            path.bStopAnimNotified = 0;
        } else if (!path.bStopAnimNotified && d < path.fStopAnimDistSq && Path_IsLookaheadAtEnd(&path) &&
                   !Actor_IsMeleeChargeReady(self)) {
            Scr_AddFloat(SCRIPTINSTANCE_SERVER, std::sqrt(d));
            GScr_Notify(self->ent, scr_const.stop_soon, 1);
            path.bStopAnimNotified = 1;
        }
    }
    // With a stop distance set, the stopping animation handles the halt, so no easing begins here.
    if (Actor_CheckStopAtPathEnd(self) || path.fStopAnimDistSq > 0.0f)
        return;
    const float *end = WalkableEnd(self);
    if (!Actor_PathEndEasing(self)) {
        const float e = Vec2DistanceSq(end, origin);
        if (e != 0.0f && !Path_IsLookaheadAtEnd(&path))
            return;
        // Easing starts within a quarter of the velocity's length: at 200 the limit is 200 * 200 *
        // 0.0625 = 2500, or 50 units.
        if (e > SpeedSq(self) * EASE_START_FACTOR)
            return;
        path.iPathEndTime = level.time + ACTOR_STOP_TIME;
    }
    float *delta = self->Physics.prevanimdelta;
    if (path.iPathEndTime > level.time) {
        // An ease-out: with four intervals left r is 1/4 and the step covers 1.75 * 0.25 = 0.4375
        // of the remaining way. With one interval left r is 1 and the step lands exactly on the
        // end.
        const float r = static_cast<float>(ACTOR_THINK_INTERVAL) / static_cast<float>(path.iPathEndTime - level.time);
        for (int i = 0; i < 3; ++i)
            delta[i] = (end[i] - origin[i]) * (2.0f - r) * r;
        return;
    }
    vec3_t last;
    // The offset is taken before the clear, since end points into the path; it then becomes the
    // final step.
    Vec3Sub(end, origin, last);
    Actor_ClearPath(self);
    path.iPathEndTime = 0;
    Vec3Copy(last, delta);
}

bool Actor_CheckStopAtPathEnd(actor_t *self)
{
    // Returning true means no easing in this frame. Once easing has begun, false lets it run to
    // its end.
    if (Actor_PathEndEasing(self))
        return false;
    const path_t &path = self->navigation.Path;
    if (self->Physics.wGroundEntNum == ENTITYNUM_NONE || path.wPathLen <= 0)
        return true;
    if (path.wNegotiationStartNode <= 0)
        return path.bStopAnimNotified || self->arrivalPending || Actor_IsMeleeChargeReady(self);
    const float *point = WalkableEnd(self);
    const float *origin = self->ent->r.currentOrigin;
    // The reach grows with speed: at 200 it is the square root of 200, about 14 units. Traversal
    // begins only if the state push succeeded, and this frame's step then ends exactly on the
    // negotiation start.
    if (Vec2DistanceSq(point, origin) <= SpeedSq(self) * NEGOTIATION_REACH_FACTOR + MIN_TURN_DELTA_SQ &&
        Actor_PushState(self, AIS_NEGOTIATION) && Actor_BeginNegotiationTraversal(self)) {
        float *delta = self->Physics.prevanimdelta;
        Vec3Sub(point, origin, delta);
    }
    return true;
}

void Actor_DoMove(actor_t *self)
{
    const PixNamedEventScope event("domove");
    game_entity_t *ent = self->ent;
    actor_physics_t *phys = &self->Physics;
    ASSERT(ent && phys->iEntNum == ent->s.number);
    ASSERT(phys->ePhysicsType != AIPHYS_BAD);
    // Saved before the physics overwrites it, so that a change of ground can be detected
    // afterwards.
    const uint16_t groundBefore = phys->wGroundEntNum;
    // These two types already carry a world-space displacement; the others hold the animation's,
    // relative to the actor's facing.
    if (phys->ePhysicsType != AIPHYS_NORMAL && phys->ePhysicsType != AIPHYS_MOVE_TO_POINT)
        RotateDeltaIntoWorld(self);
    phys->fGravity = Gravity(ent);
    bool moved = ChooseMove(self);
    if (!moved && Dvar_GetInt(phys_ai_collision_mode) == 0 && Com_SessionMode_IsZombiesGame()) {
        ForceMove(self);
        moved = true;
    }
    if (!moved)
        RecoverFromStuck(self);
    // Committed after a failed move as well, so the height nudge takes effect.
    Vec3Copy(phys->vOrigin, ent->r.currentOrigin);
    phys->eStepType = phys->ePhysicsType;
    // Marks the type as used up: the assert above fails if another move starts without choosing a
    // type first.
    phys->ePhysicsType = AIPHYS_BAD;
    CommitGroundEntity(self, groundBefore);
}

void Actor_MoveToPoint(actor_t *self, const vec3_t point)
{
    actor_physics_t *phys = &self->Physics;
    phys->ePhysicsType = AIPHYS_MOVE_TO_POINT;
    // Asks for the whole horizontal distance in a single step and leaves the height to the
    // physics.
    Vec3Set(phys->prevanimdelta, point[0] - self->ent->r.currentOrigin[0], point[1] - self->ent->r.currentOrigin[1],
            0.0f);
    Actor_DoMove(self);
}

int Actor_ScriptPredictAnim(actor_t *self, bool notetracks)
{
    Actor_AdvanceAnimation(self->ent, notetracks);
    return 1;
}
