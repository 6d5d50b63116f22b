/*
 * Plays an animation on an entity relative to a fixed start frame and moves the entity along it.
 * G_AnimScripted_Start fills a record with the start frame, the animation and the offset from the
 * entity's current pose. G_AnimScripted_Think turns the animation's delta into a world pose, fits
 * it to the ground in deathplant mode, fades the offset out and writes the result. The record at
 * ent->scrAnimScripted is the shared state: without it, thinking does nothing. Script commands
 * either start the animation directly or push an actor state and hand over to a script thread.
 */
#include "game/g_animscripted.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_entity_state.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/actor.h"
#include "game/actor_corpse.h"
#include "game/g_dobj.h"
#include "game/g_avoid.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_callbacks.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "game/sentient_fields.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/com_matrix.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

enum : int {
    ANIMSCRIPTED_TRACE_MASK = 0x820011,
    // 50 ms a frame is 20 frames a second; the blend steps here and the factor 20 in
    // G_AnimScripted_UpdateAvoidance both rest on it.
    SERVER_FRAME_MSEC = 50,
};

static constexpr float ANIMSCRIPTED_WEIGHT_BLEND_TIME = 0.2f;
static constexpr float GROUND_TRACE_UP = 18.0f;
static constexpr float PLACE_TRACE_UP = 36.0f;
static constexpr float PLACE_END_TRACE_MARGIN = 128.0f;
// Added once per think, so the ground tilt reaches full weight after about 20 thinks, one second
// at 50 ms each.
static constexpr float GROUND_LERP_STEP = 0.05f;
// The capsule's bottom lies at z 0, so the point where a downward trace stops can be stored as an
// entity origin without a height correction.
static constexpr vec3_t CAPSULE_MINS = {-15.0f, -15.0f, 0.0f};
static constexpr vec3_t CAPSULE_MAXS = {15.0f, 15.0f, 48.0f};

// Raises a script error when there is no tree. The null is still returned if that call comes back,
// so callers test the result.
XAnimTree_s *G_GetEntAnimTree(game_entity_t *ent)
{
    XAnimTree_s *tree = G_GetEntityAnimTree(ent);
    if (!tree) {
        Scr_Errorf(SCRIPTINSTANCE_SERVER,
                   "entity of type '%s', classname '%s', origin (%f, %f, %f) does not have an animation tree",
                   G_EntityTypeName(ent), ent->classname ? SL_ConvertToString(ent->classname) : "",
                   ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
    }
    return tree;
}

// Does nothing without a record. Any local pointer to the record is dead after this call, and the
// size passed to MT_Free has to match the one allocated in G_AnimScripted_GetRecord.
void G_AnimScripted_Free(game_entity_t *ent)
{
    if (!ent->scrAnimScripted)
        return;
    MT_Free(ent->scrAnimScripted, sizeof(scr_animscripted_t));
    ent->scrAnimScripted = nullptr;
}

static void G_AnimScripted_TraceCapsule(TraceResults *trace, const game_entity_t *ent, const vec3_t start,
                                        const vec3_t end)
{
    // The result starts out as a miss: fraction 1 and startsolid false. Callers accept a hit only
    // when startsolid is false and fraction is below 1.
    std::memset(trace, 0, sizeof(*trace));
    trace->fraction = 1.0f;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(trace, start, CAPSULE_MINS, CAPSULE_MAXS, end, ent->s.number, ANIMSCRIPTED_TRACE_MASK, &params);
}

// A delta (rotation and translation in the animation's space) taken through the start frame.
static void G_AnimScripted_ApplyDelta(const scr_animscripted_t *rec, const float *quat, const vec3_t trans,
                                      vec3_t origin, vec3_t angles)
{
    vec3_t local[3];
    vec3_t axis[3];
    // The translation is turned by the start axis before the start origin is added. With a start
    // at (100, 0, 0) facing yaw 90, a delta of 10 units forward ends at (100, 10, 0).
    AxisTransformVector(rec->axis, trans, origin);
    Vec3Add(origin, rec->origin, origin);
    QuatToAxis(quat, local);
    // The animation's rotation comes first and the start frame second. A delta yaw of 30 on a
    // start yaw of 90 gives 120; swapping the operands would give wrong angles once pitch or roll
    // is involved.
    AxisMultiply(local, rec->axis, axis);
    AxisToAngles(axis, angles);
}

static void G_AnimScripted_GetDelta(const game_entity_t *ent, const scr_animscripted_t *rec, vec3_t origin,
                                    vec3_t angles)
{
    // Without a server DObj the identity delta remains, so the resulting pose is the start frame
    // itself.
    vec4_t quat = {0.0f, 0.0f, 0.0f, 1.0f};
    vec3_t trans = {0.0f, 0.0f, 0.0f};
    if (const DObj *obj = Com_GetServerDObj(ent->s.number))
        XAnimCalcAbsDelta(obj, rec->anim, quat, trans);
    G_AnimScripted_ApplyDelta(rec, quat, trans, origin, angles);
}

// Deathplant setup: drops the start frame onto the ground, then measures the slope where the
// animation will end. The record must already exist, as it is written without a test.
void G_AnimScripted_Place(game_entity_t *ent, const XAnim_s *anims, unsigned int anim, const vec3_t origin,
                          const vec3_t angles)
{
    scr_animscripted_t *rec = ent->scrAnimScripted;
    TraceResults trace;
    // The search runs from 36 units above the requested origin to 18 below, 54 in all. A fraction
    // of 0.5 therefore puts the start 9 units above the request. If nothing is hit, or the trace
    // starts in solid, the requested origin is kept.
    vec3_t start = {origin[0], origin[1], origin[2] + PLACE_TRACE_UP};
    vec3_t end = {origin[0], origin[1], origin[2] - GROUND_TRACE_UP};
    G_AnimScripted_TraceCapsule(&trace, ent, start, end);
    if (!trace.startsolid && trace.fraction < 1.0f)
        Vec3Lerp(start, end, trace.fraction, rec->origin);
    else
        Vec3Copy(origin, rec->origin);
    rec->groundHeight = 0.0f;

    // Pitch is dropped so that the start frame doesn't lean forward or back; the tilt comes later
    // from groundOffsets.
    const vec3_t planted = {0.0f, angles[1], angles[2]};
    AnglesToAxis(planted, rec->axis);

    vec4_t quat;
    vec3_t trans;
    vec3_t endOrigin;
    vec3_t endAngles;
    // Time 1.0 is the end of the animation, so this delta leads to the final pose. It goes through
    // the frame just grounded, which is why the first trace has to be done before.
    XAnimGetDeltaAtTime(anims, anim, quat, trans, 1.0f);
    G_AnimScripted_ApplyDelta(rec, quat, trans, endOrigin, endAngles);

    // The end may lie far above or below the ground, so the search grows with the distance
    // travelled: a move of 40 units searches 168 units up and 168 down.
    const float reach = Vec3Length(trans) + PLACE_END_TRACE_MARGIN;
    Vec3Copy(endOrigin, start);
    Vec3Copy(endOrigin, end);
    start[2] += reach;
    end[2] -= reach;
    G_AnimScripted_TraceCapsule(&trace, ent, start, end);
    if (!trace.startsolid && trace.fraction < 1.0f) {
        vec3_t ground;
        Vec3Lerp(start, end, trace.fraction, ground);
        // The slope is taken relative to the final yaw, so its two values can be added to the
        // pitch and roll of the pose in G_AnimScripted_GroundTrace.
        Corpse_GetGroundSlope(ent, ANIMSCRIPTED_TRACE_MASK, ground, endAngles[1], &rec->groundOffsets[0],
                              &rec->groundOffsets[1], nullptr);
    } else {
        rec->groundOffsets[0] = 0.0f;
        rec->groundOffsets[1] = 0.0f;
    }
    // A negative value is a marker, not a weight: an animation under one second would end before
    // the 0.05 ramp is full, so G_AnimScripted_GroundTrace uses the animation's own weight
    // instead. Longer ones start the ramp at 0.
    rec->groundLerp = XAnimGetLength(anims, anim) < 1.0f ? -1.0f : 0.0f;
}

void G_AnimScripted_SetWeights(actor_t *actor, DObj *obj, XAnimTree_s *tree, unsigned int anim,
                               unsigned int rootAnim, float blendTime)
{
    (void)actor;
    if (!obj)
        return;
    // A rootAnim of 0 means that no root was given, and the goal weight is then set on the
    // animation without one.
    if (rootAnim)
        XAnimSetGoalWeightToRoot(obj, anim, rootAnim, 1.0f, blendTime, 1.0f, 0, 0, true, 0);
    else
        XAnimSetGoalWeight(obj, anim, 1.0f, blendTime, 1.0f, 0, 0, true, 0);
    // A blend node plays its children too (the ground-blend children), brought in over 0.2 s.
    const XAnim_s *anims = XAnimGetAnims(tree);
    // A leaf animation has no children, so the loop does nothing for it.
    const unsigned int children = XAnimGetNumChildren(anims, anim);
    for (unsigned int i = 0; i < children; ++i)
        XAnimSetGoalWeightNoParents(obj, XAnimGetChildAt(anims, anim, i), 1.0f, ANIMSCRIPTED_WEIGHT_BLEND_TIME, 1.0f,
                                    0, 0, true, 0);
}

// A running animation's record is reused rather than replaced, and only a new one is zeroed.
// Fields that G_AnimScripted_Start doesn't write, such as the ground values in normal mode, can
// therefore hold values from an earlier animation.
static scr_animscripted_t *G_AnimScripted_GetRecord(game_entity_t *ent)
{
    if (!ent->scrAnimScripted) {
        ent->scrAnimScripted = static_cast<scr_animscripted_t *>(MT_Alloc(sizeof(scr_animscripted_t),
                                                                           MT_TYPE_ANIMSCRIPTED));
        std::memset(ent->scrAnimScripted, 0, sizeof(scr_animscripted_t));
    }
    return ent->scrAnimScripted;
}

static void G_AnimScripted_SetBlendSteps(scr_animscripted_t *rec, float k)
{
    Vec3Scale(rec->originBlend, k, rec->originBlendStep);
    Vec3Scale(rec->anglesBlend, k, rec->anglesBlendStep);
    // Angle steps become magnitudes because G_AnimScripted_BlendAngles picks the direction from
    // the blend's sign. Origin steps keep their sign, as they are simply subtracted. An angle
    // blend of -40 with k 0.25 gives a step of 10.
    for (int i = 0; i < 3; ++i)
        rec->anglesBlendStep[i] = std::fabs(rec->anglesBlendStep[i]);
}

// Angle difference wrapped to [-180, 180).
static float G_AnimScripted_WrapAngle(float angle)
{
    // The shift by 180 moves the wrap point: 270 becomes 450, then 90, then -90. Exactly 180 comes
    // out as -180.
    return AngleNormalize360(angle + 180.0f) - 180.0f;
}

// Starts or restarts the animation. Both times are in seconds: blendTime fades the animation's
// weight in, while lerpTime spreads the move from the entity's current pose to the animated one.
void G_AnimScripted_Start(game_entity_t *ent, const vec3_t origin, const vec3_t angles, unsigned int anim,
                          unsigned int rootAnim, int mode, float blendTime, float lerpTime)
{
    XAnimTree_s *tree = G_GetEntAnimTree(ent);
    if (!tree)
        return;
    scr_animscripted_t *rec = G_AnimScripted_GetRecord(ent);
    rec->anim = static_cast<uint16_t>(anim);
    // The ground offsets of a short animation follow the weight of the animation itself.
    rec->groundBlendAnim = static_cast<uint16_t>(anim);
    rec->groundMode = static_cast<uint8_t>(mode);
    rec->started = 0;
    rec->rootAnim = static_cast<uint16_t>(rootAnim);
    // Set one frame back, so the blend window closes a frame earlier. At time 1000 with a lerpTime
    // of 0.5 it ends at 950 + 500 = 1450.
    rec->startTime = level.time - SERVER_FRAME_MSEC;
    rec->blendDuration = static_cast<int32_t>(lerpTime * 1000.0f);
    if (ent->s.eType == ET_SCRIPTMOVER)
        ent->s.lerp.u.scriptMover.animScriptedAnim = static_cast<int16_t>(anim);

    if (mode == ANIMSCRIPTED_MODE_DEATHPLANT) {
        G_AnimScripted_Place(ent, XAnimGetAnims(tree), anim, origin, angles);
    } else {
        Vec3Copy(origin, rec->origin);
        AnglesToAxis(angles, rec->axis);
    }
    DObj *obj = Com_GetServerDObj(ent->s.number);
    G_AnimScripted_SetWeights(ent->actor, obj, tree, anim, rootAnim, blendTime);
    if (g_dumpAnimsCommands && Dvar_GetInt(g_dumpAnimsCommands) == ent->s.number)
        Scr_PrintAnimDebugInfo("animscripted(internal)", XAnimGetAnims(tree), anim, 1.0f, blendTime, 1.0f);

    vec3_t poseOrigin;
    vec3_t poseAngles;
    // Needs rec->anim and the start frame, so it must follow their setup. The offset is current
    // pose minus animated pose; adding it back to the animated pose gives the place where the
    // entity stands now.
    G_AnimScripted_GetDelta(ent, rec, poseOrigin, poseAngles);
    Vec3Sub(ent->r.currentOrigin, poseOrigin, rec->originBlend);
    AnglesSubtract(ent->r.currentAngles, poseAngles, rec->anglesBlend);
    for (int i = 0; i < 3; ++i)
        rec->anglesBlend[i] = G_AnimScripted_WrapAngle(rec->anglesBlend[i]);

    // A positive lerpTime removes the offset in equal parts per frame: 0.5 s gives 50 / 500, a
    // tenth each time. With both times zero the offset is cleared and the entity goes straight to
    // the animated pose.
    if (lerpTime > 0.0f) {
        G_AnimScripted_SetBlendSteps(rec, static_cast<float>(SERVER_FRAME_MSEC) / rec->blendDuration);
    } else if (blendTime == 0.0f) {
        Vec3Clear(rec->originBlend);
        Vec3Clear(rec->originBlendStep);
        Vec3Clear(rec->anglesBlend);
        Vec3Clear(rec->anglesBlendStep);
    } else {
        // The blend time is in seconds here, as the step has always been computed.
        G_AnimScripted_SetBlendSteps(rec, static_cast<float>(SERVER_FRAME_MSEC) / blendTime);
    }
}

void G_AnimScripted_BlendOrigin(vec3_t origin, vec3_t blend, const vec3_t step, int startTime, int duration)
{
    // The remaining offset is added before it shrinks, so the first call applies all of it. With a
    // blend of 40 units, a step of 10 and a window of 950 to 1150, thinks at 1000, 1050 and 1100
    // add 40, 30 and 20. When the time is up or one unit or less is left, the rest is dropped.
    if (Vec3LengthSq(blend) > 1.0f && level.time < startTime + duration) {
        Vec3Add(origin, blend, origin);
        Vec3Sub(blend, step, blend);
    } else {
        Vec3Clear(blend);
    }
}

// Unlike the origin, each angle shrinks before it is added, and no time limit applies. A blend of
// 25 with a step of 10 adds 15, then 5, then the last 5, and is zero after that. Steps must not be
// negative, or the blend would grow instead of shrinking.
void G_AnimScripted_BlendAngles(vec3_t angles, vec3_t blend, const vec3_t step)
{
    for (int i = 0; i < 3; ++i) {
        const float b = blend[i];
        const float s = step[i];
        if (b == 0.0f)
            continue;
        if (b > s) {
            blend[i] -= s;
            angles[i] = AngleNormalize360(angles[i] + blend[i]);
        } else if (b < -s) {
            blend[i] += s;
            angles[i] = AngleNormalize360(angles[i] + blend[i]);
        } else {
            angles[i] += b;
            blend[i] = 0.0f;
        }
    }
}

static void G_AnimScripted_GroundTrace(const XAnimTree_s *tree, vec3_t angles, vec3_t origin, game_entity_t *ent)
{
    scr_animscripted_t *rec = ent->scrAnimScripted;
    TraceResults trace;
    // The search is centred on the animated height plus the last correction, so it can follow a
    // slope further than 18 units from the animation's own height. With the origin at z 100 and
    // ground found at 90, groundHeight becomes -10 and the next search at that height covers 108
    // down to 72.
    const vec3_t start = {origin[0], origin[1], origin[2] + rec->groundHeight + GROUND_TRACE_UP};
    const vec3_t end = {origin[0], origin[1], origin[2] + rec->groundHeight - GROUND_TRACE_UP};
    G_AnimScripted_TraceCapsule(&trace, ent, start, end);
    if (!trace.startsolid && trace.fraction < 1.0f) {
        const float baseZ = origin[2];
        Vec3Lerp(start, end, trace.fraction, origin);
        // The correction is measured against the animated height, saved before the lerp overwrote
        // origin. After a miss, both origin and groundHeight stay as they were.
        rec->groundHeight = origin[2] - baseZ;
    }
    float weight;
    // Chooses between the two modes set in G_AnimScripted_Place: negative follows the animation's
    // weight, anything else is a ramp capped at 1.
    if (rec->groundLerp < 0.0f) {
        weight = XAnimGetWeight(tree, rec->groundBlendAnim);
    } else {
        rec->groundLerp = std::fmin(rec->groundLerp + GROUND_LERP_STEP, 1.0f);
        weight = rec->groundLerp;
    }
    angles[0] += rec->groundOffsets[0] * weight;
    angles[2] += rec->groundOffsets[1] * weight;
}

static void G_AnimScripted_SetPosition(const vec3_t origin, const vec3_t angles, game_entity_t *ent)
{
    Vec3Copy(origin, ent->r.currentOrigin);
    Vec3Copy(angles, ent->r.currentAngles);
    // The attach offset is derived from the entity's current pose, so both copies have to be made
    // first.
    if (ent->tagInfo)
        G_SetAttachOffsetFromCurrent(ent, false);
}

static void G_AnimScripted_UpdateAvoidance(game_entity_t *ent, const vec3_t origin)
{
    if (ent->avoidHandle == AVOID_HANDLE_NONE)
        return;
    // A linked entity is carried by its parent, so its avoidance agent is switched off instead of
    // being given a velocity.
    if (ent->tagInfo) {
        Avoid_SetInactive(ent->avoidHandle);
        return;
    }
    // The distance moved in one 50 ms frame times 20 is units per second: 5 units give 100. This
    // relies on currentOrigin still holding the previous frame's position.
    const vec2_t velocity = {(origin[0] - ent->r.currentOrigin[0]) * 20.0f,
                             (origin[1] - ent->r.currentOrigin[1]) * 20.0f};
    Avoid_UpdateAgent(ent->avoidHandle, origin, velocity);
}

static bool G_AnimScripted_Finished(const game_entity_t *ent, const XAnimTree_s *tree, unsigned int anim)
{
    // A looped animation on a vehicle or vehicle corpse is never reported as finished here, so it
    // runs until it is stopped or replaced.
    const bool vehicle = ent->s.eType == ET_VEHICLE || ent->s.eType == ET_VEHICLE_CORPSE;
    if (vehicle && XAnimIsLooped(XAnimGetAnims(tree), anim))
        return false;
    return XAnimHasFinished(tree, anim);
}

// The animation is over: its weight fades out and a script mover stays where it ended.
static void G_AnimScripted_End(game_entity_t *ent, XAnimTree_s *tree)
{
    scr_animscripted_t *rec = ent->scrAnimScripted;
    if (DObj *obj = Com_GetServerDObj(ent->s.number))
        XAnimSetGoalWeight(obj, rec->anim, 0.0f, ANIMSCRIPTED_WEIGHT_BLEND_TIME, 1.0f, 0, 0, false, 0);
    (void)tree;
    // From here the order matters: the fade above reads rec->anim, and rec is dead once the record
    // is freed.
    rec->anim = 0;
    G_AnimScripted_Free(ent);
    if (ent->s.eType == ET_SCRIPTMOVER) {
        ent->s.lerp.u.scriptMover.animScriptedAnim = 0;
        G_HoldCurrentPosition(ent);
    }
}

// Advances the entity by one frame. The ground fit works on the pure animated pose, so it precedes
// the blending; avoidance compares the new origin with the old one, so it precedes
// G_AnimScripted_SetPosition.
void G_AnimScripted_Think(game_entity_t *ent)
{
    scr_animscripted_t *rec = ent->scrAnimScripted;
    if (!rec)
        return;
    XAnimTree_s *tree = ent->pAnimTree;
    // Reads the tree pointer directly, so an entity that has lost its tree drops its record
    // quietly instead of raising a script error.
    if (!tree || !rec->anim) {
        G_AnimScripted_Free(ent);
        return;
    }
    vec3_t origin;
    vec3_t angles;
    G_AnimScripted_GetDelta(ent, rec, origin, angles);
    if (rec->groundMode == ANIMSCRIPTED_MODE_DEATHPLANT)
        G_AnimScripted_GroundTrace(tree, angles, origin, ent);
    G_AnimScripted_BlendOrigin(origin, rec->originBlend, rec->originBlendStep, rec->startTime,
                               rec->blendDuration);
    G_AnimScripted_BlendAngles(angles, rec->anglesBlend, rec->anglesBlendStep);
    if (ent->s.eType == ET_SCRIPTMOVER && rec->startTime >= 1 && rec->startTime + rec->blendDuration < level.time)
        ent->s.lerp.u.scriptMover.animScriptedAnim = static_cast<int16_t>(rec->anim);
    G_AnimScripted_UpdateAvoidance(ent, origin);
    G_AnimScripted_SetPosition(origin, angles, ent);

    // The first think only marks the record as started. The end test begins with the second, so
    // even a very short animation sets the entity's pose at least twice.
    if (!rec->started) {
        rec->started = 1;
        return;
    }
    if (G_AnimScripted_Finished(ent, tree, rec->anim))
        G_AnimScripted_End(ent, tree);
}

static void G_AnimScripted_RefuseDeadActor(const game_entity_t *ent, const actor_t *actor)
{
    // Entities without an actor pass, as do living actors; the remaining lines only gather text
    // for the error, with fallbacks for a missing sentient, targetname or classname.
    if (!actor || actor->Physics.bIsAlive)
        return;
    const char *team = Sentient_NameForTeam(ent->sentient ? ent->sentient->eTeam : 0);
    const char *targetname = ent->targetname ? SL_ConvertToString(ent->targetname) : "<undefined>";
    const char *classname = ent->classname ? SL_ConvertToString(ent->classname) : "";
    Scr_Errorf(SCRIPTINSTANCE_SERVER,
               "tried to play a scripted animation on a dead AI; entity %i team %s origin %g %g %g targetname %s "
               "classname %s\n",
               ent->s.number, team, ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2],
               targetname, classname);
}

// Script arguments are a string, origin, angles and animation, then optionally the mode and a root
// animation. The animation starts at once from here, without an init thread.
void ScrCmd_animrelative(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_animrelative");
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent)
        return;
    if (!Com_GetServerDObj(ent->s.number)) {
        Scr_ObjectError(SCRIPTINSTANCE_SERVER, "No model exists.");
        return;
    }
    if (!G_GetEntAnimTree(ent))
        return;
    int mode = ANIMSCRIPTED_MODE_NORMAL;
    const unsigned int numParam = Scr_GetNumParam(SCRIPTINSTANCE_SERVER);
    // The mode is argument 4, so five arguments are needed before it may be read; the root
    // animation at index 5 needs six. Missing ones mean normal mode and no root.
    if (numParam >= 5) {
        const char *modeName = Scr_GetString(SCRIPTINSTANCE_SERVER, 4);
        if (!std::strcmp(modeName, "deathplant")) {
            mode = ANIMSCRIPTED_MODE_DEATHPLANT;
        } else if (std::strcmp(modeName, "normal") != 0) {
            Scr_Errorf(SCRIPTINSTANCE_SERVER, "Illegal mode %s for animScripted. Valid modes are normal and deathplant",
                       modeName);
            return;
        }
    }
    const unsigned int rootAnim = numParam >= 6 ? Scr_GetAnim(SCRIPTINSTANCE_SERVER, 5) : 0;
    const unsigned int anim = Scr_GetAnim(SCRIPTINSTANCE_SERVER, 3);
    vec3_t angles;
    vec3_t origin;
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 2, angles);
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 1, origin);
    Scr_GetString(SCRIPTINSTANCE_SERVER, 0);
    actor_t *actor = ent->actor;
    G_AnimScripted_RefuseDeadActor(ent, actor);
    G_AnimScripted_Start(ent, origin, angles, anim, rootAnim, mode, ANIMSCRIPTED_WEIGHT_BLEND_TIME, 0.0f);
    if (actor) {
        // Both modes are set so that the actor's own movement agrees with the point-relative
        // animation now driving it.
        actor->anim.eScriptAnimMode = AI_ANIM_POINT_RELATIVE;
        actor->anim.eAnimMode = AI_ANIM_POINT_RELATIVE;
    }
}

void ScrCmd_stopanimscripted(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_stopanimscripted");
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent)
        return;
    if (actor_t *actor = ent->actor) {
        const ai_state_stack_t &st = actor->state;
        // Pops only when the scripted state is on top of the stack; a different state there is
        // left alone.
        if (st.eSimulatedState[st.simulatedStateLevel] == AIS_SCRIPTEDANIM)
            Actor_PopState(actor);
    }
    // Cleared before the record is tested, so a script mover loses the animation from its entity
    // state even when its record is already gone.
    if (ent->s.eType == ET_SCRIPTMOVER)
        ent->s.lerp.u.scriptMover.animScriptedAnim = 0;
    const scr_animscripted_t *rec = ent->scrAnimScripted;
    if (!rec)
        return;
    if (rec->anim) {
        const float blendTime = Scr_GetNumParam(SCRIPTINSTANCE_SERVER) > 0 &&
                                        Scr_GetType(SCRIPTINSTANCE_SERVER, 0) != VAR_UNDEFINED
                                    ? Scr_GetFloat(SCRIPTINSTANCE_SERVER, 0)
                                    : ANIMSCRIPTED_WEIGHT_BLEND_TIME;
        XAnimTree_s *tree = G_GetEntAnimTree(ent);
        if (!tree)
            return;
        if (g_dumpAnimsCommands && Dvar_GetInt(g_dumpAnimsCommands) == ent->s.number)
            Scr_PrintAnimDebugInfo("stopanimscripted", XAnimGetAnims(tree), rec->anim, 0.0f, blendTime, 1.0f);
    }
    G_AnimScripted_Free(ent);
}

// The arguments of "animscripted" as the scripted-init thread receives them.
struct AnimScriptedArgs {
    vec3_t origin;
    vec3_t angles;
    unsigned int stateName;
    int subStateType; // VAR_UNDEFINED, VAR_INTEGER or VAR_STRING
    // Meaningful only when subStateType is VAR_INTEGER; subStateAlias likewise only for
    // VAR_STRING.
    int subStateIndex;
    unsigned int subStateAlias;
    const char *mode; // null: left undefined
};

static void G_AnimScripted_FindState(const game_entity_t *ent, const char *stateName)
{
    const AnimStateDef *def = BG_GetAnimStateDefForAiType(ent->s.lerp.u.actor.aiType & 0xFF);
    const unsigned int name = SL_FindLowercaseString(stateName);
    // All four conditions must hold. A name that was never made a string yields 0 and cannot match
    // a state, so it is refused without a search.
    if (def && def->states && name && BG_AnimStateDef_FindState(&ent->s, name) >= 0)
        return;
    const char *defName = def && def->aiType ? SL_ConvertToString(def->aiType) : "";
    Scr_Errorf(SCRIPTINSTANCE_SERVER, "ScrCmd_animscriptedInternal: state '%s' not found in AnimStateDef '%s'",
               stateName, defName);
}

static void G_AnimScripted_CheckMode(const char *mode)
{
    if (std::strcmp(mode, "normal") != 0 && std::strcmp(mode, "deathplant") != 0)
        Scr_Errorf(SCRIPTINSTANCE_SERVER, "Illegal mode %s for animScripted. Valid modes are normal and deathplant",
                   mode);
}

static void G_AnimScripted_ReadSubStateAndMode(AnimScriptedArgs *args)
{
    args->subStateType = VAR_UNDEFINED;
    args->mode = nullptr;
    const unsigned int numParam = Scr_GetNumParam(SCRIPTINSTANCE_SERVER);
    // The substate is argument 3. With fewer than four arguments both it and the mode stay
    // undefined, and the script thread receives them as such.
    if (numParam < 4)
        return;
    args->subStateType = Scr_GetType(SCRIPTINSTANCE_SERVER, 3);
    if (args->subStateType == VAR_INTEGER)
        args->subStateIndex = Scr_GetInt(SCRIPTINSTANCE_SERVER, 3);
    else if (args->subStateType == VAR_STRING)
        args->subStateAlias = Scr_GetConstString(SCRIPTINSTANCE_SERVER, 3);
    else if (args->subStateType != VAR_UNDEFINED)
        Scr_ParamError(SCRIPTINSTANCE_SERVER, 3,
                       "ScrCmd_animscriptedInternal: substate must be either int, string, or unspecified (to select "
                       "at random)");
    // Once a substate argument is present, even an undefined one, the mode defaults to "normal";
    // args->mode is null only when that argument is missing.
    args->mode = "normal";
    if (numParam >= 5 && Scr_GetType(SCRIPTINSTANCE_SERVER, 4) != VAR_UNDEFINED)
        args->mode = Scr_GetString(SCRIPTINSTANCE_SERVER, 4);
    G_AnimScripted_CheckMode(args->mode);
}

// The zombies' scripted-init thread on the entity: origin, angles, state name, substate, mode.
// Without the script (or with scripts off, where the handle is only a mark) nothing starts.
static void G_AnimScripted_StartInitThread(game_entity_t *ent, const AnimScriptedArgs &args)
{
    const char *handle = g_scr_data.zmScriptedInit;
    if (!handle || handle == reinterpret_cast<const char *>(1))
        return;
    // Arguments are pushed last to first, so the mode goes in first and the origin last. Undefined
    // stands in for missing ones, because the thread is started with a fixed count of five.
    if (args.mode)
        Scr_AddString(SCRIPTINSTANCE_SERVER, args.mode);
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    if (args.subStateType == VAR_INTEGER)
        Scr_AddInt(SCRIPTINSTANCE_SERVER, args.subStateIndex);
    else if (args.subStateType == VAR_STRING)
        Scr_AddConstString(SCRIPTINSTANCE_SERVER, args.subStateAlias);
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    Scr_AddConstString(SCRIPTINSTANCE_SERVER, args.stateName);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, args.angles);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, args.origin);
    Scr_FreeThread(SCRIPTINSTANCE_SERVER, GScr_ExecEntThread(ent, handle, 5));
}

// A linked entity keeps its parent's tag frame as it is now, inverted, for the animation's moves.
static void G_AnimScripted_RefreshParentFrame(game_entity_t *ent)
{
    if (!ent->tagInfo)
        return;
    mat4x3_t tag;
    G_GetTagFrame(ent, tag);
    // This inversion is valid for a pure rotation and offset, so the tag frame must carry no
    // scale.
    Mat4x3InvertOrthonormal(tag, ent->tagInfo->parentInvAxis);
}

// animscripted and animscriptedskiprestart play the same way, each under its own label.
static void G_AnimScripted_Play(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!Com_GetServerDObj(ent->s.number))
        Scr_ObjectError(SCRIPTINSTANCE_SERVER, "No model exists.");
    AnimScriptedArgs args = {};
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 0, args.origin);
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 1, args.angles);
    args.stateName = Scr_GetConstString(SCRIPTINSTANCE_SERVER, 2);
    G_AnimScripted_FindState(ent, SL_ConvertToString(args.stateName));
    G_AnimScripted_ReadSubStateAndMode(&args);
    actor_t *actor = ent->actor;
    G_AnimScripted_RefuseDeadActor(ent, actor);
    if (!actor)
        Scr_Error(SCRIPTINSTANCE_SERVER, "animscripted must be called on an AI only.", false);
    // The checks come before the push, and the push before the thread, so the init script starts
    // with the actor already in AIS_SCRIPTEDANIM, the state ScrCmd_stopanimscripted looks for.
    Actor_PushState(actor, AIS_SCRIPTEDANIM);
    G_AnimScripted_StartInitThread(ent, args);
    G_AnimScripted_RefreshParentFrame(ent);
}

void ScrCmd_animscripted(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_animscripted");
    G_AnimScripted_Play(entref);
}

void ScrCmd_animscriptedskiprestart(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_animscriptedskiprestart");
    G_AnimScripted_Play(entref);
}
