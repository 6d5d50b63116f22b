/*
 * Moves movers and physics entities for a frame and carries along what rests on them.
 * G_MoverRunFrame updates the tag link, lets G_MoverAdvance work out the new position and then
 * runs the think. G_MoverAdvance records that position in the entity's history before G_MoverStep,
 * because G_MoverPush takes its move from the two newest samples there. Physics entities go
 * through G_RunPhysicsEntity instead, which makes a body, reads it back and drops it when it is
 * done. The s_movers list is filled here and handed out by the accessors at the end, next to the
 * rope functions, which release joints and ragdolls held by an entity.
 */
#include "game/g_mover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_pmove.h"
#include "bgame/bg_trajectory.h"
#include "DynEntity/dynent_constraints.h"
#include "game/g_csindex.h"
#include "game/g_main.h"
#include "game/pathnode_parented.h"
#include "game/g_local.h"
#include "game/g_slidemove.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "glass/glass_server.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_objects.h"
#include "qcommon/cm_local.h"
#include "game/g_scr_const.h"
#include "physics/phys_world.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_print.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "xanim/dobj.h"
#include "xanim/dobj_utils.h"
#include "xanim/xmodel.h"
#include "zk/physics/include/physics_system.h"

namespace {


enum : int {
    ENTITY_BODY_OBJECT_TYPE = 1,
    ENTITY_BODY_NO_SHARED_ID = -1,
};

// use points at the model's own preset or at preset in this same struct, so the struct must not be
// copied and must outlive the call that reads use.
struct entity_body_preset_t {
    PhysPreset preset = {};
    const PhysPreset *use = nullptr;
};

// A brush model's default preset from its bounds and its first brush's surface type; a model
// instance's own preset, else a default from its first model. False without either.
bool EntityBodyPreset(const game_entity_t *ent, entity_body_preset_t *out)
{
    vec3_t size;
    if (ent->classname == scr_const.script_brushmodel) {
        if (ent->s.index >= cm.numSubModels)
            return false;
        const CollisionModel *model = &cm.cmodels[ent->s.index];
        const int stype = gjk_brush_model_surface_type(ent->s.index);
        Vec3Sub(model->maxs, model->mins, size);
        Phys_PresetFillDefaults(&out->preset, size, stype < 0 ? GJK_SURFACE_TYPE_DEFAULT : stype);
        out->use = &out->preset;
        return true;
    }
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    const XModel *model = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    if (!model)
        return false;
    if (model->physPreset) {
        out->use = model->physPreset;
        return true;
    }
    Vec3Sub(model->maxs, model->mins, size);
    // The surface type is the six bits from bit 20 up: flags of 0x500000 give 5. A model without
    // collision surfaces takes the default type.
    const int stype = model->collSurfs && model->collSurfCount > 0 ? (model->collSurfs[0].surfFlags >> 20) & 0x3F
                                                                     : GJK_SURFACE_TYPE_DEFAULT;
    Phys_PresetFillDefaults(&out->preset, size, stype);
    out->use = &out->preset;
    return true;
}

void SetPhysObj(game_entity_t *ent, physObjId id)
{
    ent->physObjId = static_cast<int32_t>(reinterpret_cast<intptr_t>(id));
}

constexpr int PUSH_CONTENTS = 0x6008180;
constexpr int SLIDE_CLIP_MASK = 0x2810011;
constexpr int TR_MOVER_SET = TR_INTERPOLATE; // a position other code sets each frame
constexpr int TR_MOVER_NO_REACH = TR_MOVER_PUSH; // moving without a reached notification
// G_MoverStep leaves position types 11 to 14 alone: no push and no reached call.
constexpr int FIRST_SKIPPED_TR = 11;
constexpr int LAST_SKIPPED_TR = 14;

int s_movers[MAX_MOVERS];
int s_moversCount;

bool IsStationary(const game_entity_t *ent)
{
    return ent->s.lerp.pos.trType == TR_STATIONARY && ent->s.lerp.apos.trType == TR_STATIONARY;
}

void ListMover(const game_entity_t *ent)
{
    // Listed once: a mover listed twice would be saved after its own rewind and restored to it.
    const int entnum = static_cast<int>(ent - g_entities);
    if (std::find(s_movers, s_movers + s_moversCount, entnum) != s_movers + s_moversCount)
        return;
    // A full list leaves the mover out rather than write past the array.
    if (s_moversCount < MAX_MOVERS)
        s_movers[s_moversCount++] = entnum;
}

// A tag-linked entity whose model has no physics collision is placed by its link update.
bool IsPlacedByLink(const game_entity_t *ent)
{
    if (!ent->tagInfo || !SV_EntityHasDObj(ent))
        return false;
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    return obj && !DObjHasPhysCollmap(obj);
}

const PosHistorySample &Newest(const PosHistory *history)
{
    return history->samples[history->newest];
}

const PosHistorySample &Previous(const PosHistory *history)
{
    // Adding POS_HISTORY_SAMPLES - 1 instead of taking 1 away keeps the index from going negative:
    // newest 0 gives the last slot of the ring.
    return history->samples[(history->newest + POS_HISTORY_SAMPLES - 1) % POS_HISTORY_SAMPLES];
}

// Movers whose position others set each frame: the step runs over the last recorded move.
void AdvanceBySetPosition(game_entity_t *ent)
{
    const PosHistory *history =
        BG_MoverHistoryRecord(ent, ent->r.currentOrigin, ent->r.currentAngles, level.time);
    trajectory_t &pos = ent->s.lerp.pos;
    trajectory_t &apos = ent->s.lerp.apos;
    const uint8_t savedTypes[2] = {pos.trType, apos.trType};
    // TR_MOVER_NO_REACH keeps G_MoverStep from calling reached, since no trajectory is being run
    // to its end here. The real types return after the step.
    pos.trType = TR_MOVER_NO_REACH;
    apos.trType = TR_MOVER_NO_REACH;
    vec3_t savedDeltas[2];
    if (history) {
        Vec3Copy(pos.trDelta, savedDeltas[0]);
        Vec3Copy(apos.trDelta, savedDeltas[1]);
        // During the step the deltas hold the last move and the entity stands where it was before
        // it: for a move from x 100 to 104 the delta is 4 and the origin 100.
        Vec3Sub(Newest(history).origin, Previous(history).origin, pos.trDelta);
        Vec3Sub(Newest(history).angles, Previous(history).angles, apos.trDelta);
        Vec3Copy(Previous(history).origin, ent->r.currentOrigin);
        Vec3Copy(Previous(history).angles, ent->r.currentAngles);
    }
    G_MoverStep(ent, history);
    pos.trType = savedTypes[0];
    apos.trType = savedTypes[1];
    if (history) {
        Vec3Copy(savedDeltas[0], pos.trDelta);
        Vec3Copy(savedDeltas[1], apos.trDelta);
        // Back to the position that was set, whatever the step left in the entity.
        Vec3Copy(Newest(history).origin, ent->r.currentOrigin);
        Vec3Copy(Newest(history).angles, ent->r.currentAngles);
    }
}

bool TrajectoryDone(const trajectory_t &tr)
{
    // True from the end time itself on: start 1000 and duration 500 are done at 1500.
    return level.time >= tr.trTime + tr.trDuration;
}

void CallReached(game_entity_t *ent)
{
    if (const auto reached = entityHandlers[ent->handler].reached)
        reached(ent);
}

// The box that can hold what stands on the mover, swept by its move.
void PushBox(const game_entity_t *mover, const vec3_t move, const vec3_t amove, vec3_t mins, vec3_t maxs)
{
    vec3_t boxMins;
    vec3_t boxMaxs;
    Vec3Copy(mover->r.mins, boxMins);
    Vec3Copy(mover->r.maxs, boxMaxs);
    vec3_t modelMins;
    vec3_t modelMaxs;
    // A script mover's model can reach beyond its linked box, so the box that holds both is used.
    if (mover->s.eType == ET_SCRIPTMOVER && mover->model && G_GetModelBounds(mover->model, modelMins, modelMaxs)) {
        for (int i = 0; i < 3; ++i) {
            boxMins[i] = std::min(boxMins[i], modelMins[i]);
            boxMaxs[i] = std::max(boxMaxs[i], modelMaxs[i]);
        }
    }
    // The bounds are not rotated, so a mover that is turned or turning is covered by the box of a
    // sphere around its origin instead.
    const bool turning = mover->r.currentAngles[0] || mover->r.currentAngles[1] || mover->r.currentAngles[2] ||
                         amove[0] || amove[1] || amove[2];
    if (!turning) {
        for (int i = 0; i < 3; ++i) {
            // The margin of one unit also finds what just touches the mover's faces.
            mins[i] = mover->r.currentOrigin[i] + boxMins[i] - 1.0f;
            maxs[i] = mover->r.currentOrigin[i] + boxMaxs[i] + 1.0f;
        }
    } else {
        vec3_t extent;
        // Measures to the farthest corner there could be: mins (-3, 0, 0) and maxs (2, 4, 0) give
        // an extent of (3, 4, 0) and a radius of 5.
        for (int i = 0; i < 3; ++i)
            extent[i] = std::max(std::fabs(boxMins[i]), std::fabs(boxMaxs[i]));
        const float radius = std::sqrt(Vec3Dot(extent, extent));
        for (int i = 0; i < 3; ++i) {
            mins[i] = mover->r.currentOrigin[i] - radius;
            maxs[i] = mover->r.currentOrigin[i] + radius;
        }
    }
    for (int i = 0; i < 3; ++i) {
        // currentOrigin is still the place before the move, so the box grows toward the move: a
        // rise of 8 adds 8 to maxs[2] and leaves mins[2] alone.
        if (move[i] > 0.0f)
            maxs[i] += move[i];
        else
            mins[i] += move[i];
    }
}

bool IsCarried(const game_entity_t *ent, const game_entity_t *mover)
{
    // A linked entity follows its parent through its link; carrying it as well would move it
    // twice.
    if (ent->client || ent->tagInfo)
        return false;
    const int type = ent->s.eType;
    const bool kind = type == ET_MISSILE || type == ET_ITEM || type == ET_PLAYER || type == ET_ACTOR ||
                      ent->isPhysicsObject;
    return kind && ent->s.groundEntityNum == mover->s.number && !G_EntInLinkChain(mover, ent);
}

// Destroys the body and freezes the entity where it now is. The bases take the current position
// because a stationary trajectory evaluates to its base. PHYS_OBJ_ID_DEAD marks a failed creation,
// so there is no body to destroy for it.
void StopPhysics(game_entity_t *ent, int groundEntityNum)
{
    const physObjId id = G_EntityPhysObj(ent);
    Phys_Lock();
    if (id != PHYS_OBJ_ID_NULL && id != PHYS_OBJ_ID_DEAD)
        Phys_ObjDestroy(id);
    Phys_Unlock();
    SetPhysObj(ent, PHYS_OBJ_ID_NULL);
    ent->s.lerp.pos.trType = TR_STATIONARY;
    ent->s.lerp.apos.trType = TR_STATIONARY;
    ent->s.groundEntityNum = static_cast<int16_t>(groundEntityNum);
    Vec3Copy(ent->r.currentOrigin, ent->s.lerp.pos.trBase);
    Vec3Copy(ent->r.currentAngles, ent->s.lerp.apos.trBase);
}

int OwnerGroundEntity(const game_entity_t *ent)
{
    if (!ent->r.ownerNum.isDefined())
        return ENTITYNUM_NONE;
    return ent->r.ownerNum.ent()->s.groundEntityNum;
}

void NotifyStationary(game_entity_t *ent)
{
    GScr_Notify(ent, scr_const.stationary, 0);
}

} // namespace

// A body for the entity from its brush model's or model instance's geometry and preset;
// PHYS_OBJ_ID_NULL when it has neither.
physObjId G_CreateEntityBody(const game_entity_t *ent, const vec3_t position, const vec4_t quat,
                             const vec3_t velocity)
{
    entity_body_preset_t preset;
    if (!EntityBodyPreset(ent, &preset)) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Failed to create physics object for '%s'.  No physics preset.\n",
                         ent->classname ? SL_ConvertToString(ent->classname) : "");
        return PHYS_OBJ_ID_NULL;
    }
    gjk_geom_list list = {};
    create_gjk_geom_collision_visitor visitor(&list);
    gjk_gentity_create(ent, &visitor, -1, true, false);
    // A preset without geometry makes no body either; no warning is printed here for that case.
    if (!list.m_head)
        return PHYS_OBJ_ID_NULL;
    return Phys_ObjCreate(position, quat, velocity, preset.use, &list, ENTITY_BODY_NO_SHARED_ID, ent->s.number,
                          ENTITY_BODY_OBJECT_TYPE);
}

// The order counts: the link update comes before the entity's own move, and the think runs last
// and so sees this frame's position. Movers with a position history are listed before either step
// changes them.
void G_MoverRunFrame(game_entity_t *ent)
{
    if (ent->s.lerp.eFlags2 & EF2_POSITION_HISTORY)
        ListMover(ent);
    if (ent->tagInfo)
        G_GeneralLink(ent);
    G_MoverAdvance(ent);
    G_RunThink(ent);
}

void G_MoverAdvance(game_entity_t *ent)
{
    if (IsStationary(ent) || IsPlacedByLink(ent))
        return;
    if (ent->flags & FL_MOVER_SLIDE) {
        G_MoverSlideMove(ent);
        return;
    }
    // Both position and angles must be set from outside; a mover with just one of them set goes on
    // to the evaluation below.
    if (ent->s.lerp.pos.trType == TR_MOVER_SET && ent->s.lerp.apos.trType == TR_MOVER_SET) {
        AdvanceBySetPosition(ent);
        return;
    }
    vec3_t origin;
    vec3_t angles;
    BG_EvaluateTrajectoryFast(&ent->s.lerp.pos, level.time, origin);
    BG_EvaluateTrajectoryFast(&ent->s.lerp.apos, level.time, angles);
    vec3_t oldOrigin;
    // Kept because the step can change currentOrigin, and the comparison further down needs the
    // value from before it.
    Vec3Copy(ent->r.currentOrigin, oldOrigin);
    const PosHistory *history = BG_MoverHistoryRecord(ent, origin, angles, level.time);
    G_MoverStep(ent, history);
    // With a history the step has already dealt with the position, through G_MoverPush for an
    // ordinary mover.
    if (history)
        return;
    // A missing dvar counts as switched on.
    const dvar_t *workaround = Dvar_FindByName("tu8_script_mover_workaround");
    if ((!workaround || Dvar_GetBool(workaround)) && !VecNCompareEpsilon(ent->r.currentOrigin, oldOrigin, 0.0f, 3))
        return;
    Vec3Copy(origin, ent->r.currentOrigin);
    Vec3Copy(angles, ent->r.currentAngles);
}

void G_MoverStep(game_entity_t *ent, const PosHistory *history)
{
    // Read once, so a reached call that changes the position's type does not affect the later
    // tests of posType. The angles' type is read after that call and does see its changes. When
    // both trajectories end in the same frame, reached can run twice.
    const int posType = ent->s.lerp.pos.trType;
    if (posType == TR_PHYSICS) {
        GlassSv_PredictTouch(ent);
        G_RunPhysicsEntity(ent);
        SV_LinkEntity(ent);
        return;
    }
    if (posType >= FIRST_SKIPPED_TR && posType <= LAST_SKIPPED_TR)
        return;
    if (ent->flags & FL_MOVER_SLIDE) {
        G_MoverSlideMove(ent);
        return;
    }
    // Without a history there are no two samples to take a move from, so nothing is pushed.
    if (history)
        G_MoverPush(history, ent);
    if (posType != TR_STATIONARY && posType != TR_PHYSICS && posType != TR_MOVER_NO_REACH &&
        TrajectoryDone(ent->s.lerp.pos))
        CallReached(ent);
    const int aposType = ent->s.lerp.apos.trType;
    if (aposType != TR_STATIONARY && aposType != TR_MOVER_NO_REACH && posType != TR_PHYSICS &&
        TrajectoryDone(ent->s.lerp.apos))
        CallReached(ent);
}

void G_MoverPush(const PosHistory *history, game_entity_t *mover)
{
    const PixNamedEventScope profile("G_MoverPush");
    vec3_t move;
    vec3_t amove;
    Vec3Sub(Newest(history).origin, Previous(history).origin, move);
    Vec3Sub(Newest(history).angles, Previous(history).angles, amove);
    vec3_t mins;
    vec3_t maxs;
    PushBox(mover, move, amove, mins, maxs);
    // Unlinked so that the area query does not return the mover itself; it is linked again once it
    // stands at its new place.
    SV_UnlinkEntity(mover);
    // Static and thus shared by all calls: G_MoverPush must not be entered again while the loop
    // below walks the list.
    static int list[MAX_GENTITY_COUNT];
    const int count = CM_AreaEntities(mins, maxs, list, MAX_GENTITY_COUNT, PUSH_CONTENTS);
    PosHistory_GetAtTime(history, level.time, mover->r.currentOrigin, mover->r.currentAngles);
    SV_LinkEntity(mover);
    vec3_t axis[3];
    AnglesToAxis(mover->r.currentAngles, axis);
    Path_UpdateParentedNodes(mover->s.number, axis, mover->r.currentOrigin, amove[1]); // the yaw turned
    for (int i = 0; i < count; ++i) {
        game_entity_t *ent = &g_entities[list[i]];
        if (!IsCarried(ent, mover))
            continue;
        G_MoverPushEntity(ent, mover, move, amove, history);
        // Recorded after the push, so that the rider's own history holds the place it was carried
        // to.
        BG_MoverHistoryRecord(ent, ent->r.currentOrigin, ent->r.currentAngles, level.time);
    }
}

void G_MoverPushEntity(game_entity_t *ent, const game_entity_t *, const vec3_t, const vec3_t amove,
                       const PosHistory *history)
{
    PosHistory_TransformByLastStep(history, ent->r.currentOrigin);
    // The trajectory base follows the origin, or the next evaluation would put the entity back
    // where it stood.
    Vec3Copy(ent->r.currentOrigin, ent->s.lerp.pos.trBase);
    if (ent->s.eType == ET_MISSILE || ent->s.eType == ET_ITEM) {
        // Other kinds are carried without being turned. The current angles and their base take the
        // same turn, so that they do not drift apart.
        Vec3Add(ent->r.currentAngles, amove, ent->r.currentAngles);
        Vec3Add(ent->s.lerp.apos.trBase, amove, ent->s.lerp.apos.trBase);
    }
    // A missile resting on the mover keeps the surface it rests on: its normal turns with it.
    if (ent->s.eType == ET_MISSILE)
        PosHistory_RotateByLastStep(history, ent->missile.stuckNormal);
    // A linked entity must be linked again, as its link still reflects the old position. One that
    // was not linked stays so.
    if (ent->r.linked)
        SV_LinkEntity(ent);
}

void G_MoverSlideMove(game_entity_t *ent)
{
    int clipMask = SLIDE_CLIP_MASK;
    // What hangs on the mover must not block it, so the children's contents leave the mask. A
    // child with contents 0x10000 turns 0x2810011 into 0x2800011, and for this move nothing else
    // is hit by that bit either.
    for (const game_entity_t *child = ent->tagChildren; child; child = child->tagInfo ? child->tagInfo->next : nullptr)
        clipMask &= ~child->r.contents;
    stepslide_params_t params{};
    // Milliseconds to seconds: a frame of 50 ms gives 0.05.
    params.frameTime = static_cast<float>(level.time - level.previousTime) * 0.001f;
    params.mins = ent->moverSlide.mins;
    params.maxs = ent->moverSlide.maxs;
    // Origin and velocity are passed as pointers into the entity, so the slide's result needs no
    // copying back.
    params.origin = ent->r.currentOrigin;
    params.velocity = ent->moverSlide.velocity;
    params.applyGravity = 1;
    params.passEntityNum = ent->s.number;
    params.clipMask = clipMask;
    params.clipVelocity = PM_ClipVelocity;
    G_StepSlideMove(&params);
}

void G_RunPhysicsEntity(game_entity_t *ent)
{
    ASSERT(ent->s.lerp.pos.trType == TR_PHYSICS && ent->s.lerp.apos.trType == TR_PHYSICS);
    // The body is made on the entity's first physics frame. A failed attempt leaves
    // PHYS_OBJ_ID_DEAD rather than PHYS_OBJ_ID_NULL, so it is not repeated.
    if (G_EntityPhysObj(ent) == PHYS_OBJ_ID_NULL) {
        G_PhysEntCreate(ent);
        if (G_EntityPhysObj(ent) != PHYS_OBJ_ID_DEAD)
            ent->s.lerp.pos.trDuration = 0;
    }
    // With both types stationary G_MoverAdvance returns early from the next frame on, so the
    // entity no longer comes through here.
    if (G_EntityPhysObj(ent) == PHYS_OBJ_ID_DEAD) {
        ent->s.lerp.pos.trType = TR_STATIONARY;
        ent->s.lerp.apos.trType = TR_STATIONARY;
        NotifyStationary(ent);
        return;
    }
    G_PhysEntReadState(ent);
    if (ent->s.eType != ET_MISSILE)
        Vec3Copy(ent->r.currentAngles, ent->s.lerp.apos.trBase);
    if (ent->s.eType == ET_MISSILE) {
        // A missile's body ends by age, not by coming to rest. At exactly PHYSICS_MISSILE_LIFETIME
        // it is still kept.
        if (level.time - ent->s.lerp.u.missile.launchTime > PHYSICS_MISSILE_LIFETIME)
            StopPhysics(ent, OwnerGroundEntity(ent));
        NotifyStationary(ent);
    } else if (G_EntityPhysObj(ent) == PHYS_OBJ_ID_NULL || Phys_ObjIsLostOrAtRest(G_EntityPhysObj(ent))) {
        // Other entities stop once their body is lost or at rest, and then count the world as
        // their ground.
        StopPhysics(ent, ENTITYNUM_WORLD);
        NotifyStationary(ent);
    }
    // The base loses its fractions toward zero, 12.7 becoming 12 and -3.9 becoming -3, while
    // currentOrigin keeps them.
    for (float &component : ent->s.lerp.pos.trBase)
        component = std::trunc(component);
}

// The name a failed body reports: the first model's, else the class's.
static const char *PhysicsEntityName(const game_entity_t *ent)
{
    if (const DObj *obj = Com_GetServerDObj(ent->s.number)) {
        if (const XModel *model = DObjGetModel(obj, 0))
            return model->name;
    }
    return ent->classname ? SL_ConvertToString(ent->classname) : "";
}

void G_PhysEntCreate(game_entity_t *ent)
{
    const bool brushModel = ent->classname == scr_const.script_brushmodel;
    // A brush model takes its geometry from the map's collision models and needs no DObj.
    if (!brushModel && !SV_EntityHasDObj(ent)) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Trying to put an entity (%d) in physics with no model (no dobj).\n",
                         ent->s.number);
        SetPhysObj(ent, PHYS_OBJ_ID_DEAD);
        return;
    }
    Phys_Lock();
    vec3_t velocity = {0.0f, 0.0f, 0.0f};
    // A missile hands its trajectory's velocity on to the body; anything else starts at rest.
    if (ent->s.eType == ET_MISSILE)
        Vec3Copy(ent->s.lerp.pos.trDelta, velocity);
    vec4_t quat;
    AnglesToQuat(ent->s.lerp.apos.trBase, quat);
    const physObjId id = ent->s.number >= 0 && ent->s.number < MAX_GENTITY_COUNT
                             ? G_CreateEntityBody(ent, ent->s.lerp.pos.trBase, quat, velocity)
                             : PHYS_OBJ_ID_NULL;
    if (id != PHYS_OBJ_ID_NULL)
        SetPhysObj(ent, id);
    else
        SetPhysObj(ent, PHYS_OBJ_ID_DEAD);
    Phys_Unlock();
    // Printed after the unlock, so that the physics lock is not held while the name is looked up.
    if (id == PHYS_OBJ_ID_NULL)
        Com_PrintWarning(CON_CHANNEL_PHYS, "Failed to create physics object for '%s'.\n", PhysicsEntityName(ent));
}

// Needs a live body, so creation must have succeeded first. The position goes to the trajectory
// base too, but the angles go to currentAngles alone; G_RunPhysicsEntity copies them to their base
// for everything but missiles.
void G_PhysEntReadState(game_entity_t *ent)
{
    ASSERT(G_EntityPhysObj(ent) != PHYS_OBJ_ID_NULL && G_EntityPhysObj(ent) != PHYS_OBJ_ID_DEAD);
    vec4_t quat;
    Phys_Lock();
    Phys_ObjGetInterpolatedState(G_EntityPhysObj(ent), ent->r.currentOrigin, quat);
    Phys_Unlock();
    Vec3Copy(ent->r.currentOrigin, ent->s.lerp.pos.trBase);
    QuatToAngles(quat, ent->r.currentAngles);
}

physObjId G_EntityPhysObj(const game_entity_t *ent)
{
    return reinterpret_cast<physObjId>(static_cast<intptr_t>(ent->physObjId));
}

// Walks up from other's parent, so it tells whether other hangs from self, directly or through
// further links. An entity does not count as being in its own chain, and one without a tag link
// gives false.
bool G_EntInLinkChain(const game_entity_t *self, const game_entity_t *other)
{
    ASSERT(self && other);
    for (const game_entity_t *parent = other->tagInfo ? other->tagInfo->parent : nullptr; parent;
         parent = parent->tagInfo ? parent->tagInfo->parent : nullptr) {
        if (parent == self)
            return true;
    }
    return false;
}

// Ropes

// The game entity a rope constraint hangs from: the number of its first end that is a script
// entity, -1 when neither end is.
static int G_RopeConstraintEntity(const DynEntityConstraint &constraint)
{
    if (constraint.targetKind1 == DYNENT_CONSTRAINT_END_SCRIPT)
        return constraint.targetIndex1;
    if (constraint.targetKind2 == DYNENT_CONSTRAINT_END_SCRIPT)
        return constraint.targetIndex2;
    return -1;
}

// The index counts ropes and passes over other constraints: in a list of rope, hinge, rope the
// second rope has index 1. Gives -1 when no rope hangs from the entity.
int G_RopeIndexForEntity(int entnum)
{
    int rope = 0;
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        const DynEntityConstraint &constraint = cm.constraints[i];
        if (constraint.type != CONSTRAINT_ROPE)
            continue;
        if (G_RopeConstraintEntity(constraint) == entnum)
            return rope;
        ++rope;
    }
    return -1;
}

// The rope's live joint goes; a handle still being made holds no joint yet.
static void G_ReleaseRopeJoint(DynEntityConstraint &constraint)
{
    if (constraint.handle && constraint.handle != CONSTRAINT_IN_PROGRESS) {
        Phys_Lock();
        phys_destroy_rbc_dist(static_cast<rbc_dist *>(constraint.handle));
        Phys_Unlock();
    }
    // Cleared so that a second release finds nothing and does not destroy the same joint twice.
    constraint.handle = nullptr;
}

// Stops at the first rope that hangs from the entity. The ragdoll is detached in any case, even
// when no rope was found.
void G_DetachEntityRopes(int entnum)
{
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        DynEntityConstraint &constraint = cm.constraints[i];
        if (constraint.type != CONSTRAINT_ROPE || G_RopeConstraintEntity(constraint) != entnum)
            continue;
        G_ReleaseRopeJoint(constraint);
        break;
    }
    Ragdoll_DetachFromEntity(entnum);
}

// Finds the rope by the ropeIndex stored in its constraint; an index that matches none changes
// nothing.
void G_RopeDynEntSnapped(int ropeIndex)
{
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        DynEntityConstraint &constraint = cm.constraints[i];
        if (constraint.type != CONSTRAINT_ROPE || constraint.ropeIndex != ropeIndex)
            continue;
        G_ReleaseRopeJoint(constraint);
        const int entnum = G_RopeConstraintEntity(constraint);
        // A rope with no script entity at either end gives -1 and has no ragdoll to detach.
        if (entnum >= 0)
            Ragdoll_DetachFromEntity(entnum);
        return;
    }
}

void G_ListMover(const game_entity_t *ent)
{
    ListMover(ent);
}

void G_ClearMovers()
{
    // Resetting the count is enough: the old numbers stay in the array but lie past its valid
    // part.
    s_moversCount = 0;
}

// Hands out the list itself, not a copy. The count returned is the number of valid entries, and it
// no longer fits once another mover is listed or the list is cleared.
int G_GetMovers(const int **outList)
{
    *outList = s_movers;
    return s_moversCount;
}
